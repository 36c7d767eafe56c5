#include <memory>
#include <string>

#include "cli/commands.hpp"
#include "shell/hosts.hpp"
#include "support/paths.hpp"

namespace korvessa::cli {

void register_serve(CLI::App& app, Action& action) {
  struct Options {
    int port = -1;  // none named
    std::string data_dir;
    bool app_window = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* serve = app.add_subcommand(
      "serve", "Serve the interface to a browser on this computer (127.0.0.1 only)");
  serve
      ->add_option("--port", options->port,
                   "Port to listen on; 0 picks a free one. Without it, the port of the "
                   "folder's last run when it is free")
      ->check(CLI::Range(0, 65535));
  serve->add_option("--data-dir", options->data_dir, "Folder that holds the local store");
  serve->add_flag("--app-window", options->app_window,
                  "Show the interface in a window of Edge, Chrome or Chromium (app mode, a "
                  "profile of its own in the data folder) and stop when it closes");
  serve->callback([&action, options] {
    action = [options] {
      shell::ServeOptions serve_options;
      serve_options.port = options->port;
      serve_options.app_window = options->app_window;
      shell::HostOptions host;
      if (!options->data_dir.empty()) host.data_dir = support::path_from_utf8(options->data_dir);
      return shell::run_serve(serve_options, std::move(host));
    };
  });
}

}  // namespace korvessa::cli
