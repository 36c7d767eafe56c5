#include <fmt/core.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/app_window.hpp"
#include "shell/file_shelf.hpp"
#include "shell/hosts.hpp"
#include "shell/instance.hpp"
#include "shell/resources.hpp"
#include "shell/router.hpp"
#include "store/data_dir.hpp"

namespace korvessa::shell {

namespace {
// Written by the signal handler, read by the watcher thread.
int g_stop_pipe[2] = {-1, -1};
}  // namespace

std::filesystem::path resolve_data_dir(const std::optional<std::filesystem::path>& flag) {
  return store::data_dir(flag);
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
  if (const auto* hello = std::get_if<support::Json>(&*claim)) {
    // The program that holds the folder serves it; opening the store twice would lose edits.
    (void)ask_running(data_dir, support::Json{{"op", "raise"}});
    fmt::print("{}\n", running_elsewhere_message(*hello));
    return 0;
  }
  clear_work_dir(data_dir / "work");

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
  ServeHost server(router, serve);

  if (Status bound = server.bind(); !bound) {
    fmt::print(stderr, "korvessa: {}\n", bound.error().message);
    return 1;
  }
  Result<std::unique_ptr<InstanceServer>> door =
      InstanceServer::start(data_dir, [&](const support::Json& request) -> support::Json {
        const std::string op = support::get_string(request, "op");
        if (op == "hello") return support::Json{{"host", "serve"}, {"address", server.address()}};
        if (op == "raise") return support::Json{{"ok", true}};
        return router.peer(request);
      });
  if (!door) {
    fmt::print(stderr, "korvessa: {}\n", door.error().message);
    return 1;
  }

  // The browser's requests wait on the bound socket until the server runs.
  std::optional<ChildProcess> window;
  if (serve.app_window) {
    Result<ChildProcess> opened = open_app_window(server.address(), data_dir);
    if (!opened) {
      fmt::print(stderr, "korvessa: {}\n", opened.error().message);
      return 1;
    }
    window.emplace(std::move(*opened));
  }

  // SIGINT and SIGTERM write a byte into a pipe; a watcher thread reads it and stops the
  // server. A handler, unlike a blocked-signal mask, covers threads that libraries started
  // before main.
  if (pipe(g_stop_pipe) != 0) {
    fmt::print(stderr, "korvessa: cannot create a pipe\n");
    return 1;
  }
  struct sigaction action = {};
  action.sa_handler = [](int) {
    char byte = 1;
    (void)!write(g_stop_pipe[1], &byte, 1);
  };
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction old_int, old_term;
  sigaction(SIGINT, &action, &old_int);
  sigaction(SIGTERM, &action, &old_term);
  std::atomic<bool> signalled{false};
  std::thread watcher([&server, &signalled] {
    char byte = 0;
    while (read(g_stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    signalled = byte != 0;
    server.stop();
  });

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
  int status = 0;
  if (window) {
    window->terminate();  // stopped by a signal: the window goes too
    window_watch.join();
    if (window_status != 0 && !signalled) {
      // A browser that cannot start ends at once; its own messages went nowhere.
      fmt::print(stderr, "korvessa: the window's browser ended with status {}\n", window_status);
      status = 1;
    }
  }

  char byte = 0;
  (void)!write(g_stop_pipe[1], &byte, 1);  // releases the watcher if no signal came
  watcher.join();
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  close(g_stop_pipe[0]);
  close(g_stop_pipe[1]);
  return status;
}

}  // namespace korvessa::shell
