#pragma once
// Operations on the project record: new and demo projects, identifiers, naming, the
// effective sales selection, the platform scope and the normalisation applied on saving
// and opening. All are pure: they take a project and return a changed copy.

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "model/project.hpp"
#include "support/ids.hpp"
#include "support/time.hpp"

namespace korvessa::model {

// Id of the demo project, by which it is recognised everywhere.
inline constexpr std::string_view k_demo_project_id = "korvessa-publish-demo-project";
// Provider used when a project names none.
inline constexpr std::string_view k_default_provider_id = "offline-manual-review";
// Prefix every generated identifier of the program uses (only its fallback form shows it).
inline constexpr std::string_view k_id_prefix = "dp";
// Effective sales selection meaning "drafts for all six sales languages".
inline constexpr std::string_view k_all_sales_languages = "all";

// The default project name in interface language `lang`: "Yeni Proje" for Turkish and
// "New Project" for anything else.
[[nodiscard]] std::string_view new_project_name(std::string_view lang);

// A fresh identifier from `ids` with the program's prefix.
[[nodiscard]] std::string generate_id(support::IdGenerator& ids);

// A new project for interface language `lang` (`tr` or `en`), created now.
[[nodiscard]] Project make_new_project(std::string_view lang, support::IdGenerator& ids,
                                       const support::Clock& clock);

// The demo project, created now. Its sales selection and provider are absent until the first
// save fills them in.
[[nodiscard]] Project make_demo_project(const support::Clock& clock);

// The demo cover: an SVG document of 1200 x 1200 units (the decoded form).
[[nodiscard]] std::string demo_cover_svg();
// The demo cover as "data:image/svg+xml;utf8," followed by the SVG with `#` written "%23"
// (and `%` as "%25"), so that one decoding yields the document.
[[nodiscard]] std::string demo_cover_data_url();

// True when `name` trimmed is empty or one of the default names of the six languages
// ("Yeni Proje", "New Project", "Nuevo proyecto", ...). Case matters.
[[nodiscard]] bool is_placeholder_name(std::string_view name);

// Project name follows the trimmed product name while the project name is a placeholder,
// the product name is not blank and `projectNameEdited` is not true.
[[nodiscard]] Project apply_automatic_naming(Project project);

// The project name keeps following the product name as it is typed: while
// `projectNameEdited` is not true and the name is a placeholder or still the previous
// product name (`previous_product_name`, trimmed), it becomes the new product name trimmed,
// or the default name in the project's `appLanguage` once the product name is blank.
// Typing "Ceramic Mug" letter by letter names the project "Ceramic Mug", not "C".
[[nodiscard]] Project follow_product_name(Project project, std::string_view previous_product_name);

// The user names the project: `name`, or the default name in the project's `appLanguage`
// when `name` is empty; `projectNameEdited` becomes true.
[[nodiscard]] Project set_project_name(Project project, std::string_view name);

// The name shown in project lists for interface language `lang`.
[[nodiscard]] std::string display_name(const Project& project, std::string_view lang);
// The same for the project `id` named `name`.
[[nodiscard]] std::string display_name(std::string_view id, std::string_view name,
                                       std::string_view lang);

// `all`, or the sales language code the project's listings are made in: the selection when
// set and not empty, else `outputLanguage` when not empty, else `tr`.
[[nodiscard]] std::string effective_sales_selection(const Project& project);

// The scope mode whose platforms are the ticked ones of every group, not only the project's.
inline constexpr std::string_view k_scope_across = "across";

// The platforms the project prepares, in platform-list order, from its group, scope mode,
// active, ticked and starred platforms. In `across` scope they are the ticked platforms of
// any group.
[[nodiscard]] std::vector<const catalogue::PlatformProfile*> platform_scope(const Project& project);

// The copy that a save stores: selection and provider defaults, automatic naming,
// `updatedAt` = `now`. Nothing else changes.
[[nodiscard]] Project normalize_for_save(Project project, support::EpochMs now);

// The copy that opening a project works on: `appLanguage` = `lang` and the selection and
// provider defaults.
[[nodiscard]] Project normalize_for_open(Project project, std::string_view lang);

// Fills every named field that was absent when read (in the project, its product and its
// images) with the value a new project for `lang` created at `now` has, so that screens find
// the whole record. `id`, the sales selection and the provider stay as they are: saving
// derives the last two from the project's own output language.
[[nodiscard]] Project complete_with_defaults(Project project, std::string_view lang,
                                             support::EpochMs now);

// The items of a keywords text: split at commas, semicolons, `#` and line feeds, each
// trimmed, empty ones dropped; duplicates kept. "a, b;c#d\ne" gives five items. The one
// rule behind the keyword count, the readiness check, the preview tags and the guide.
[[nodiscard]] std::vector<std::string> keyword_items(std::string_view keywords);

}  // namespace korvessa::model
