#pragma once
// Registration of every subcommand. Each sets `action` from its callback when chosen.

#include "cli/cli.hpp"

namespace korvessa::cli {

void register_commands(CLI::App& app, Action& action);

// One function per subcommand file (cmd_<name>.cpp); add a line to commands.cpp for each.
void register_serve(CLI::App& app, Action& action);
void register_platforms(CLI::App& app, Action& action);
void register_categories(CLI::App& app, Action& action);
void register_demo(CLI::App& app, Action& action);
void register_review(CLI::App& app, Action& action);
void register_draft(CLI::App& app, Action& action);
void register_quality(CLI::App& app, Action& action);
void register_projects(CLI::App& app, Action& action);
void register_backup(CLI::App& app, Action& action);
void register_fit(CLI::App& app, Action& action);
void register_export(CLI::App& app, Action& action);
void register_feed(CLI::App& app, Action& action);
void register_import(CLI::App& app, Action& action);
void register_spell(CLI::App& app, Action& action);

}  // namespace korvessa::cli
