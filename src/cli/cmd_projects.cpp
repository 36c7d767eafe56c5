// `korvessa projects [--json] [--data-dir DIR]`: the projects of the local store, most
// recently saved first, with display name, id and last save time.

#include <fmt/core.h>

#include <memory>
#include <optional>
#include <string>

#include "cli/commands.hpp"
#include "cli/store_access.hpp"
#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "support/json.hpp"

namespace korvessa::cli {

namespace {

struct ProjectsOptions {
  bool as_json = false;
  std::string data_dir;
};

int list_projects(const ProjectsOptions& options) {
  const auto dir = command_data_dir(options.data_dir);
  auto opened = store::open_store_in(dir);
  if (!opened.ok()) {
    fmt::print(stderr, "korvessa: {}\n", opened.error().message);
    return k_exit_failure;
  }
  tell_if_read_only(dir, *opened.value());
  store::KeyValueStore& db = *opened.value();
  const std::string lang = store::read_interface_language(db);
  // Listing changes nothing: a store without projects lists none, and unreadable entries
  // are reported, not set aside.
  const store::ProjectsRead read = store::read_projects(db);
  const std::vector<model::Project>& projects = read.projects;
  const int status = read.damaged.empty() ? k_exit_ok : k_exit_failure;
  if (!read.damaged.empty()) fmt::print(stderr, "korvessa: {}\n", unreadable_message(read));
  if (options.as_json) {
    support::Json array = support::Json::array();
    for (const auto& p : projects) {
      array.push_back(support::Json{{"id", p.id},
                                    {"name", p.name},
                                    {"displayName", model::display_name(p, lang)},
                                    {"updatedAt", p.updated_at}});
    }
    fmt::print("{}\n", support::stringify(array));
    return status;
  }
  for (const auto& p : projects) {
    fmt::print("{:<24}  {:<36}  {}\n", p.updated_at, p.id, model::display_name(p, lang));
  }
  return status;
}

}  // namespace

void register_projects(CLI::App& app, Action& action) {
  CLI::App* command = app.add_subcommand(
      "projects", "List the stored projects: last save time, id and name, newest first");
  auto options = std::make_shared<ProjectsOptions>();
  command->add_flag("--json", options->as_json, "Print the projects as a JSON array");
  command->add_option("--data-dir", options->data_dir,
                      fmt::format("Folder of the local store ({})", k_default_data_dir_help));
  command->callback([&action, options] { action = [options] { return list_projects(*options); }; });
}

}  // namespace korvessa::cli
