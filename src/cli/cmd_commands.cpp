#include "cli/commands.hpp"

namespace korvessa::cli {

void register_commands(CLI::App& app, Action& action) {
  // Subcommands register here, one line each.
  register_serve(app, action);
  register_platforms(app, action);
  register_categories(app, action);
  register_demo(app, action);
  register_review(app, action);
  register_draft(app, action);
  register_quality(app, action);
  register_projects(app, action);
  register_backup(app, action);
  register_fit(app, action);
  register_export(app, action);
  register_feed(app, action);
  register_import(app, action);
  register_spell(app, action);
}

}  // namespace korvessa::cli
