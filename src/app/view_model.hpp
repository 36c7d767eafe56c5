#pragma once
// The view model: one JSON object with everything the current screen shows, texts already in
// the interface language and every derived value computed here, so that the web interface
// only draws it. Images are referenced by address ("/api/image/<id>"), never inlined.

#include <string>
#include <string_view>

#include "app/app_core.hpp"
#include "support/json.hpp"

namespace korvessa::app {

// The address under which the host serves the open project's item `image_id`.
[[nodiscard]] std::string image_address(std::string_view image_id);

// The screen of `core` as the interface draws it:
//   { "lang", "documentLang", "documentTitle", "screen": "home"|"work", "texts": {key: text},
//     "languages", "leaveWarning", "longWork": [...], "home": {...} | "work": {...} }
// The workspace carries the frame and the panel of the open step only.
[[nodiscard]] support::Json build_view_model(const AppCore& core);

// The long work still running or waiting to be collected, in the order it was started:
// [{ "kind": "export"|"intake"|"dryRun", "projectId", "percent": 0..100, "label" }].
// Cheap: the page asks for it while work runs.
[[nodiscard]] support::Json long_work_view(const AppCore& core);

}  // namespace korvessa::app
