#include <fmt/core.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/file_shelf.hpp"
#include "shell/hosts.hpp"
#include "shell/resources.hpp"
#include "shell/router.hpp"

namespace korvessa::shell {

namespace {
// Written by the signal handler, read by the watcher thread.
int g_stop_pipe[2] = {-1, -1};
}  // namespace

std::filesystem::path resolve_data_dir(const std::optional<std::filesystem::path>& flag) {
  if (flag && !flag->empty()) return *flag;
  if (const char* dir = std::getenv("KORVESSA_DATA_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "korvessa-zidazir";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" /
         "korvessa-zidazir";
}

int run_serve(const ServeOptions& serve, HostOptions host) {
  FileShelf files;
  ApiContext context{resolve_data_dir(host.data_dir), files};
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
  std::thread watcher([&server] {
    char byte;
    while (read(g_stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    server.stop();
  });

  fmt::print("Korvessa Zidazir is running at {}\n", server.address());
  fmt::print("Open that address in a browser on this computer. Press Ctrl+C to stop.\n");
  std::fflush(stdout);
  server.run();

  char byte = 0;
  (void)!write(g_stop_pipe[1], &byte, 1);  // releases the watcher if no signal came
  watcher.join();
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  close(g_stop_pipe[0]);
  close(g_stop_pipe[1]);
  return 0;
}

}  // namespace korvessa::shell
