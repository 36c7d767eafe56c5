#include "cli/commands.hpp"

namespace korvessa::cli {

void register_commands(CLI::App& app, Action& action) {
  // Subcommands register here, one line each.
  register_serve(app, action);
  (void)app;
  (void)action;
}

}  // namespace korvessa::cli
