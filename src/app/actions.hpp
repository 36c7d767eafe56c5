#pragma once
// Actions: the small JSON messages the web interface sends, each carried out on the
// application core. {"type": "setProductField", "field": "title", "text": "Planner"}.

#include <string>

#include "app/app_core.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace korvessa::app {

// Carries out `action` on `core` and returns the effects for the host. An action whose
// "type" is unknown, or that lacks a field it needs, is an error naming it; the core is then
// unchanged. Adding files and the host's failed effects are the host's own messages.
[[nodiscard]] Result<Effects> dispatch_action(AppCore& core, const support::Json& action);

}  // namespace korvessa::app
