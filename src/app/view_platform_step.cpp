// Step 1, Platform: groups, platforms, scope and the combined limits.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "app/texts.hpp"
#include "app/view_parts.hpp"
#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "drafting/providers.hpp"
#include "drafting/quality.hpp"
#include "export/manifests.hpp"
#include "images/slots.hpp"
#include "model/project_ops.hpp"
#include "review/readiness.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::app::view {

namespace {

// clang-format off
constexpr std::size_t k_rule_platforms = 4;
constexpr std::size_t k_rules_per_platform = 2;
// clang-format on

}  // namespace

PlatformStepView platform_step(const AppCore& core, const model::Project& project,
                               const std::vector<const catalogue::PlatformProfile*>& scope,
                               const StepScores& scores) {
  const std::string& lang = core.interface_language();
  std::vector<Choice> groups;
  for (std::string_view group : catalogue::k_groups) {
    groups.push_back(Choice{.id = str(group),
                            .label = catalogue::group_label(group).get(lang),
                            .active = project.group == group,
                            .action = action<"chooseGroup", "id">(group)});
  }
  const bool all_scope = project.scope_mode == "all";
  const bool across = project.scope_mode == model::k_scope_across;
  auto tile_of = [&](const catalogue::PlatformProfile& profile) {
    const bool favorite = contains(project.favorite_platform_ids, profile.id);
    const bool ticked = contains(project.selected_platform_ids, profile.id);
    const std::string& name = catalogue::profile_name(profile, lang);
    return PlatformTile{
        .id = profile.id,
        .name = name,
        .favorite = favorite,
        .star_label = support::replace_all(str(text(lang, "favoriteOf")), "{name}", name),
        .highlighted = all_scope || ticked || (project.scope_mode == "favorites" && favorite),
        .disabled = all_scope,
        .tick = action<"tickPlatform", "id">(profile.id),
        .star = action<"starPlatform", "id">(profile.id)};
  };
  // Across groups the platform in focus may be any group's: the menu lists them group by
  // group.
  std::vector<const catalogue::PlatformProfile*> platforms;
  for (std::string_view group : catalogue::k_groups) {
    if (!across && group != project.group) continue;
    const auto of_group = core.group_platforms(group, true);
    platforms.insert(platforms.end(), of_group.begin(), of_group.end());
  }
  std::vector<MenuEntry> platform_entries;
  std::vector<PlatformTile> tiles;
  for (const auto* profile : platforms) {
    const bool favorite = contains(project.favorite_platform_ids, profile->id);
    const std::string& name = catalogue::profile_name(*profile, lang);
    platform_entries.push_back(entry(profile->id, favorite ? "★ " + name : name,
                                     action<"choosePlatform", "id">(profile->id)));
    tiles.push_back(tile_of(*profile));
  }
  std::vector<TileGroup> tile_groups;
  if (across) {
    for (std::string_view group : catalogue::k_groups) {
      TileGroup shown{.id = str(group)};
      int ticked = 0;
      for (const auto* profile : core.group_platforms(group, true)) {
        shown.tiles.push_back(tile_of(*profile));
        if (shown.tiles.back().highlighted) ++ticked;
      }
      shown.heading =
          catalogue::group_label(group).get(lang) + " • " +
          support::replace_all(str(text(lang, "tickedCount")), "{count}", std::to_string(ticked));
      tile_groups.push_back(std::move(shown));
    }
  }
  std::vector<Choice> scopes;
  for (std::string_view mode : {"single", "favorites", "selected", "all", "across"}) {
    scopes.push_back(Choice{.id = str(mode),
                            .label = str(text(lang, mode)),
                            .active = project.scope_mode == mode,
                            .action = action<"chooseScope", "id">(mode)});
  }
  std::vector<std::string> scope_names;
  for (const auto* profile : scope) scope_names.push_back(catalogue::profile_name(*profile, lang));
  const auto limits = catalogue::combined_limits(scope);

  std::vector<std::string> rules;
  for (std::size_t i = 0; i < scope.size() && i < k_rule_platforms; ++i) {
    const auto& profile = *scope[i];
    const std::string& name = catalogue::profile_name(profile, lang);
    const auto* own = profile.critical_rules.find(lang);
    const auto& list = (own && !own->empty()) ? *own : profile.critical_rules.en;
    if (!list.empty()) {
      for (std::size_t r = 0; r < list.size() && r < k_rules_per_platform; ++r) {
        rules.push_back(name + ": " + list[r]);
      }
    } else if (!profile.slots.empty()) {
      const auto& slot = profile.slots.front();
      rules.push_back(name + ": " + slot.label.get(lang) + " " +
                      str(text(lang, slot.min > 0 ? "required" : "recommended")) + " • " +
                      slot.preset);
    }
  }

  return PlatformStepView{
      .title = str(text(lang, "platform")),
      .score_label = score_label(lang, 0, scores),
      .groups = std::move(groups),
      .sales_menu = sales_menu(lang, project),
      .platform_menu =
          menu(text(lang, "platform"), project.active_platform_id, std::move(platform_entries)),
      .scope_label = str(text(lang, "scope")),
      .scopes = std::move(scopes),
      .tiles =
          project.scope_mode == "single" || across ? std::nullopt : std::optional(std::move(tiles)),
      .tile_groups = {across ? std::optional(std::move(tile_groups)) : std::nullopt},
      .selected_line = str(text(lang, "selectedPlatforms")) + ": " +
                       (scope_names.empty() ? std::string("—") : join(scope_names, " • ")),
      .limit_line = str(text(lang, "commonLimit")) + ": " + std::to_string(limits.title_safe) +
                    "/" + std::to_string(limits.title_max),
      .rules_title = str(text(lang, "criticalRules")),
      .rules = std::move(rules),
  };
}

}  // namespace korvessa::app::view
