#pragma once
// The view model's parts, one per screen part of the interface (home, the workspace frame
// and its four steps), each in a file of its own, and the small helpers they share. Only the
// view model's files include this.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_core.hpp"
#include "app/texts.hpp"
#include "app/view_model.hpp"
#include "app/view_types.hpp"
#include "catalogue/catalogue.hpp"
#include "model/project_ops.hpp"
#include "review/readiness.hpp"
#include "support/json.hpp"
#include "support/text.hpp"

namespace korvessa::app::view {

using support::Json;

inline std::string str(std::string_view s) { return std::string(s); }

inline int whole(double value) { return static_cast<int>(std::lround(value)); }

inline int units(std::string_view s) { return static_cast<int>(support::utf16_length(s)); }

inline std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

inline bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

inline Menu menu(std::string_view label, std::string_view value, std::vector<MenuEntry> entries) {
  return Menu{.label = str(label), .value = str(value), .entries = std::move(entries)};
}

// An entry of a menu: what it shows and the action the page sends, unchanged, when the user
// chooses it.
inline MenuEntry entry(std::string_view id, std::string_view label, ActionValue action) {
  return MenuEntry{.id = str(id), .label = str(label), .action = std::move(action)};
}

inline Menu sales_menu(std::string_view lang, const model::Project& project) {
  std::vector<MenuEntry> entries;
  for (const auto& e : k_sales_language_menu) {
    entries.push_back(
        entry(e.id, sales_language_name(lang, e.id), action<"chooseSalesLanguage", "value">(e.id)));
  }
  return menu(text(lang, "outputLang"), model::effective_sales_selection(project),
              std::move(entries));
}

// A project's name as the interface shows it (`model::display_name`), with the archived
// markers, which the stored name keeps in Turkish, in the interface language `lang`.
inline std::string shown_name(std::string_view id, std::string_view name, std::string_view lang) {
  std::string shown;
  while (name.starts_with(k_archive_prefix)) {
    shown += text(lang, "archivedMarker");
    name.remove_prefix(k_archive_prefix.size());
  }
  return shown + model::display_name(id, name, lang);
}

inline std::string platform_names(const std::vector<std::string>& ids, std::string_view lang) {
  std::vector<std::string> names;
  for (const auto& id : ids) {
    if (const auto* profile = catalogue::find_platform(id)) {
      names.push_back(catalogue::profile_name(*profile, lang));
    }
  }
  return join(names, " • ");
}

// The lines of the issues to fix, at most `limit`: each issue with what its Fix lands on, and
// the missing-role issues of one role over several platforms as one line naming them.
[[nodiscard]] std::vector<IssueView> issue_lines(
    std::string_view lang, const std::vector<review::ReadinessIssue>& issues,
    const std::vector<const catalogue::PlatformProfile*>& scope, std::size_t limit);

// The home screen.
[[nodiscard]] HomeView home_view(const AppCore& core);
// The workspace: the frame (top bar, menu, step bar) and the open step.
[[nodiscard]] WorkView work_view(const AppCore& core, const model::Project& project);
// The four steps.
[[nodiscard]] PlatformStepView platform_step(
    const AppCore& core, const model::Project& project,
    const std::vector<const catalogue::PlatformProfile*>& scope, const StepScores& scores);
// The product step's Offer card (view_offer_card.cpp).
[[nodiscard]] OfferCardView offer_card(const AppCore& core, const model::Project& project);
[[nodiscard]] ProductStepView product_step(
    const AppCore& core, const model::Project& project,
    const std::vector<const catalogue::PlatformProfile*>& scope, const StepScores& scores);
[[nodiscard]] ImagesStepView images_step(
    const AppCore& core, const model::Project& project,
    const std::vector<const catalogue::PlatformProfile*>& scope, const StepScores& scores);
[[nodiscard]] PreviewStepView preview_step(
    const AppCore& core, const model::Project& project,
    const std::vector<const catalogue::PlatformProfile*>& scope,
    const review::ReadinessView& review, const StepScores& scores);

}  // namespace korvessa::app::view
