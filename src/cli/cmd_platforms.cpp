// `korvessa platforms [--json]`: the platform list, one line per profile or as JSON.

#include <fmt/core.h>

#include <memory>
#include <string>

#include "catalogue/catalogue.hpp"
#include "catalogue/catalogue_json.hpp"
#include "catalogue/platform_rules.hpp"
#include "cli/commands.hpp"
#include "support/json.hpp"

namespace korvessa::cli {

namespace {

int print_platforms(bool as_json) {
  const auto profiles = catalogue::platform_list();
  if (as_json) {
    support::Json array = support::Json::array();
    for (const catalogue::PlatformProfile& profile : profiles) {
      support::Json object = catalogue::profile_to_json(profile);
      object["rulesStatus"] = catalogue::rule_status(profile.id);
      object["rules"] = catalogue::rules_to_json(profile.id);
      array.push_back(std::move(object));
    }
    fmt::print("{}\n", support::stringify(array));
    return k_exit_ok;
  }
  for (const catalogue::PlatformProfile& p : profiles) {
    const std::string title = fmt::format("{}/{}", p.title_max, p.title_safe);
    fmt::print("{:<18} {:<21} {:<12} title {:<8} tags {}/{}\n", p.id, p.name.en, p.group, title,
               p.tag_max, p.tag_safe);
  }
  return k_exit_ok;
}

}  // namespace

void register_platforms(CLI::App& app, Action& action) {
  CLI::App* command = app.add_subcommand(
      "platforms", "List the platform profiles: id, name, group, title and tag limits");
  auto as_json = std::make_shared<bool>(false);
  command->add_flag(
      "--json", *as_json,
      "Print the full profiles as a JSON array, each with its platform rules and their sources");
  command->callback(
      [&action, as_json] { action = [as_json] { return print_platforms(*as_json); }; });
}

}  // namespace korvessa::cli
