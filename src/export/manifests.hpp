#pragma once
// The JSON manifests of the archive's system folders, the export record the exports log
// keeps, and the export tree preview shown before anything is exported.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "export/platform_files.hpp"
#include "model/export_record.hpp"
#include "model/project.hpp"
#include "support/json.hpp"

namespace korvessa::export_ {

// What the desktop program reports as its runtime mode.
inline constexpr std::string_view k_runtime_mode_desktop = "desktop-app";

// The sales languages whose folders the archive holds: the six for `selection` "all", else
// the one `selection` names (the project's own selection when `selection` is empty).
[[nodiscard]] std::vector<std::string> export_sales_languages(const model::Project& project,
                                                              std::string_view selection);

// The profile's version, "v2026" when it has none.
[[nodiscard]] std::string profile_version(const catalogue::PlatformProfile& platform);

// `manifest.json` of the root system folder. `project` carries the effective selection in
// `salesLanguageSelection`.
[[nodiscard]] support::Json root_manifest(
    const model::Project& project, std::span<const catalogue::PlatformProfile* const> platforms,
    std::span<const std::string> sales_languages, const Readiness& readiness,
    std::string_view exported_at, std::string_view runtime_mode);

// `manifest.json` of a root platform folder's system folder. Its warnings are those that
// name the platform (Turkish or English name as a substring) or hold no colon at all.
[[nodiscard]] support::Json platform_manifest(const catalogue::PlatformProfile& platform,
                                              const PlatformFolderPlan& plan,
                                              const Readiness& readiness,
                                              std::string_view exported_at);

// "sales=<selection>", "folders=<codes joined by />", then "<English name>/<its slug>" per
// platform.
[[nodiscard]] std::vector<std::string> package_summary(
    std::string_view selection, std::span<const std::string> sales_languages,
    std::span<const catalogue::PlatformProfile* const> platforms);

// The record of a finished export; `id` and `at` are the caller's.
[[nodiscard]] model::ExportRecord export_record(
    const model::Project& project, std::span<const catalogue::PlatformProfile* const> platforms,
    std::span<const std::string> sales_languages, int score, std::string file_name);

// The export tree preview: "Korvessa_Publish_Export/" and the simplified tree below it,
// names from the export text table in `interface_language`. With `selection` "all" it shows
// the language folders of `sales_languages` (all six when empty), otherwise the root
// platform folders and then the language folder of each of `sales_languages` with its
// platform folders.
[[nodiscard]] std::vector<std::string> export_tree_preview(
    std::span<const catalogue::PlatformProfile* const> platforms,
    std::string_view interface_language, std::string_view selection,
    std::span<const std::string> sales_languages);

}  // namespace korvessa::export_
