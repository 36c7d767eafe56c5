#pragma once
// Entry points of the two hosts, as the command line starts them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/http.hpp"
#include "shell/serve_host.hpp"
#include "store/key_value_store.hpp"

namespace korvessa::shell {

struct HostOptions {
  std::optional<std::filesystem::path> data_dir;  // --data-dir, when given
  // Builds the application core for the host; empty means core_api_factory().
  ApiFactory api;
  // Files to open in the window: project files are imported and opened, backups offered
  // for restoring. Handed to the program that already holds the data folder when one runs.
  std::vector<std::filesystem::path> open_files;
};

// The folder the core keeps its store in (store::data_dir): `flag` when given, else
// $KORVESSA_DATA_DIR, else $XDG_DATA_HOME/korvessa-zidazir, else
// ~/.local/share/korvessa-zidazir.
[[nodiscard]] std::filesystem::path resolve_data_dir(
    const std::optional<std::filesystem::path>& flag);

// What the desktop program asks when its data folder `dir` holds the user's own files.
[[nodiscard]] std::string foreign_folder_question(const std::filesystem::path& dir);

// Runs a piece of the core's long work (an export, an intake...) somewhere.
using LongWorkRunner = std::function<void(std::function<void()> work)>;

// The factory of the application core that the hosts carry. Empty while the executable is
// built without a core; the hosts then serve the interface files and answer API calls 503.
// The core's long work runs on threads of its own unless `run_long_work` takes it.
[[nodiscard]] ApiFactory core_api_factory(LongWorkRunner run_long_work = {});

// The same core over a store of the caller's (a store held in memory, for tests and fuzzing);
// the data folder still holds the work folder and the render cache.
[[nodiscard]] std::unique_ptr<ApiHandler> core_api_over(std::unique_ptr<store::KeyValueStore> store,
                                                        ApiContext& context,
                                                        LongWorkRunner run_long_work = {});

// `korvessa serve`: prints the address to open, serves until SIGINT or SIGTERM. Returns the
// exit status.
// When another program already holds the data folder, prints where it runs and returns 0.
int run_serve(const ServeOptions& serve, HostOptions host);

// The line that tells where the program holding a data folder runs, from its hello.
[[nodiscard]] std::string running_elsewhere_message(const support::Json& hello);

// `korvessa [FILE...]` without a subcommand: the desktop window, with `host.open_files`
// opened in it. `argc` and `argv` go to the toolkit.
// Returns the exit status: 101 when the application context cannot be built, 1 when there
// is no display (with a line on stderr that suggests `korvessa serve`) or the window fails.
int run_desktop(HostOptions host, int argc, char** argv);

}  // namespace korvessa::shell
