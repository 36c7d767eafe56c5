#include "cli/cli.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "shell/hosts.hpp"
#include "support/paths.hpp"

namespace korvessa::cli {

int fail(std::string_view message) {
  fmt::print(stderr, "korvessa: {}\n", message);
  return k_exit_failure;
}

int run(int argc, char** argv) {
  CLI::App app{"Korvessa Zidazir: one product description, upload-ready kits for every platform",
               "korvessa"};
  app.set_version_flag("--version", "Korvessa Zidazir 1.0.0");
  app.require_subcommand(0, 1);
  app.footer(
      "Without a subcommand, korvessa opens the desktop window, with the FILEs given; a window "
      "already open on the same data folder takes them instead.");

  Action action;
  std::vector<std::string> files;
  std::string data_dir;
  app.add_option(
      "--data-dir", data_dir,
      fmt::format("Folder of the local store for the window ({})", k_default_data_dir_help));
  app.add_option("FILE", files,
                 "Project files (.kpublish) to open in the window, backups (.ppb) to restore");
  register_commands(app, action);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    fmt::print(stderr, "korvessa: {}\n", what.empty() ? e.get_name() : what);
    return k_exit_usage;
  }
  if (!action) {
    // A word that names no file is more likely a mistyped command than a file to open.
    for (const std::string& file : files) {
      std::error_code ec;
      if (!std::filesystem::exists(support::path_from_utf8(file), ec)) {
        fmt::print(stderr, "korvessa: '{}' is neither a command nor a file\n", file);
        return k_exit_usage;
      }
    }
    shell::HostOptions host;
    if (!data_dir.empty()) host.data_dir = support::path_from_utf8(data_dir);
    for (const std::string& file : files) host.open_files.push_back(support::path_from_utf8(file));
    return shell::run_desktop(std::move(host), argc > 0 ? 1 : 0, argv);
  }
  try {
    return action();
  } catch (const std::exception& e) {
    fmt::print(stderr, "korvessa: {}\n", e.what());
    return k_exit_failure;
  }
}

}  // namespace korvessa::cli
