#include <fmt/core.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "shell/app_window.hpp"
#include "shell/file_shelf.hpp"
#include "shell/hosts.hpp"
#include "shell/instance.hpp"
#include "shell/resources.hpp"
#include "shell/router.hpp"
#include "shell/stop_signal.hpp"
#include "store/data_dir.hpp"
#include "store/private_files.hpp"
#include "support/paths.hpp"

namespace korvessa::shell {

std::filesystem::path resolve_data_dir(const std::optional<std::filesystem::path>& flag) {
  return store::data_dir(flag);
}

namespace {

// The port the last `korvessa serve` on the folder listened on, kept beside the store.
constexpr std::string_view k_last_port_file_name = "serve-port";

std::optional<int> read_last_port(const std::filesystem::path& data_dir) {
  std::ifstream in(data_dir / k_last_port_file_name);
  int port = 0;
  if (!(in >> port) || port <= 0 || port > 65535) return std::nullopt;
  return port;
}

void write_last_port(const std::filesystem::path& data_dir, int port) {
  (void)store::write_private_file(data_dir / k_last_port_file_name, std::to_string(port) + "\n");
}

}  // namespace

std::string foreign_folder_question(const std::filesystem::path& dir) {
  return fmt::format(
      "The folder {} holds files that are not Korvessa Zidazir's, so it is not used for the "
      "program's data and nothing in it is changed.\n\nChoose a new or empty folder, or one "
      "that already holds Korvessa Zidazir's data.",
      support::path_text(dir));
}

std::string running_elsewhere_message(const support::Json& hello) {
  const std::string address = support::get_string(hello, "address");
  if (!address.empty()) return "Korvessa Zidazir is already running at " + address;
  return "Korvessa Zidazir is already open in a window on this computer";
}

int run_serve(const ServeOptions& serve, HostOptions host) {
  const std::filesystem::path data_dir = resolve_data_dir(host.data_dir);
  Result<Claim> claim = claim_data_dir(data_dir);
  if (!claim) {
    fmt::print(stderr, "korvessa: {}\n", claim.error().message);
    return 1;
  }
  const std::vector<support::Json> opens = open_requests(host.open_files);
  const bool unreadable = opens.size() != host.open_files.size();
  if (const auto* hello = std::get_if<support::Json>(&*claim)) {
    // The program that holds the folder serves it; opening the store twice would lose edits.
    const bool opened = hand_over(data_dir, opens);
    fmt::print("{}\n", running_elsewhere_message(*hello));
    return unreadable || !opened ? 1 : 0;
  }
  store::clear_work_folders(data_dir);

  FileShelf files;
  ApiContext context{data_dir, files};
  ApiFactory factory = host.api ? host.api : core_api_factory();
  std::unique_ptr<ApiHandler> core;
  if (factory) {
    Result<std::unique_ptr<ApiHandler>> built = factory(context);
    if (!built) {
      fmt::print(stderr, "korvessa: {}\n", built.error().message);
      return 1;
    }
    core = std::move(built).value();
  }
  Router router(ResourceTable::builtin(), files, core.get());
  // Without a port named, the last run's port when it is free: a tab still open on the old
  // address stays on the same origin, so that the new address opened in it finds the typing
  // it kept unsent.
  ServeOptions options = serve;
  const std::optional<int> last = serve.port < 0 ? read_last_port(data_dir) : std::nullopt;
  if (serve.port < 0) options.port = last.value_or(0);
  auto served = std::make_unique<ServeHost>(router, options);
  Status bound = served->bind();
  if (!bound && last) {
    options.port = 0;
    served = std::make_unique<ServeHost>(router, options);
    bound = served->bind();
  }
  if (!bound) {
    fmt::print(stderr, "korvessa: {}\n", bound.error().message);
    return 1;
  }
  ServeHost& server = *served;
  if (serve.port < 0) write_last_port(data_dir, server.port());
  // The core opens them once the page has started it.
  for (const support::Json& request : opens) (void)router.peer(request);
  // The browser window, when there is one; the door brings it forward.
  std::optional<ChildProcess> window;
  std::mutex window_mutex;
  Result<std::unique_ptr<InstanceServer>> door =
      InstanceServer::start(data_dir, [&](const support::Json& request) -> support::Json {
        const std::string op = support::get_string(request, "op");
        if (op == "hello") return support::Json{{"host", "serve"}, {"address", server.address()}};
        if (op == "raise") {
          std::lock_guard lock(window_mutex);
          if (window) window->bring_forward();
          return support::Json{{"ok", true}};
        }
        return router.peer(request);
      });
  if (!door) {
    fmt::print(stderr, "korvessa: {}\n", door.error().message);
    return 1;
  }

  // The browser's requests wait on the bound socket until the server runs.
  if (serve.app_window) {
    Result<ChildProcess> opened = open_app_window(server.address(), data_dir);
    if (!opened) {
      fmt::print(stderr, "korvessa: {}\n", opened.error().message);
      return 1;
    }
    std::lock_guard lock(window_mutex);
    window.emplace(std::move(*opened));
  }
  Result<std::unique_ptr<StopOnSignal>> signals = StopOnSignal::start([&server] { server.stop(); });
  if (!signals) {
    fmt::print(stderr, "korvessa: {}\n", signals.error().message);
    return 1;
  }

  fmt::print("Korvessa Zidazir is running at {}\n", server.address());
  if (window) {
    fmt::print("It is open in a window of its own; closing that window stops it.\n");
  } else {
    fmt::print("Open that address in a browser on this computer. Press Ctrl+C to stop.\n");
  }
  std::fflush(stdout);
  std::thread window_watch;
  int window_status = 0;
  if (window) {
    window_watch = std::thread([&] {
      window_status = window->wait();
      server.stop();
    });
  }
  server.run();
  if (!window) return 0;
  window->terminate();  // stopped by a signal: the window goes too
  window_watch.join();
  std::error_code ignored;
  std::filesystem::remove(data_dir / k_launcher_file_name, ignored);
  if (window_status != 0 && !(*signals)->signalled()) {
    // A browser that cannot start ends at once; its own messages went nowhere.
    fmt::print(stderr, "korvessa: the window's browser ended with status {}\n", window_status);
    return 1;
  }
  return 0;
}

}  // namespace korvessa::shell
