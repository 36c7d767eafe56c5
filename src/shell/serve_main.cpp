#include <fmt/core.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/file_shelf.hpp"
#include "shell/hosts.hpp"
#include "shell/resources.hpp"
#include "shell/router.hpp"

namespace korvessa::shell {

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

  // SIGINT and SIGTERM go to one waiting thread, which stops the server; every other thread,
  // the server's pool included, starts with them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  if (Status bound = server.bind(); !bound) {
    fmt::print(stderr, "korvessa: {}\n", bound.error().message);
    return 1;
  }
  std::thread waiter([&server, stop_signals] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    server.stop();
  });

  fmt::print("Korvessa Zidazir is running at {}\n", server.address());
  fmt::print("Open that address in a browser on this computer. Press Ctrl+C to stop.\n");
  std::fflush(stdout);
  server.run();
  pthread_kill(waiter.native_handle(), SIGTERM);  // releases the waiter if no signal came
  waiter.join();
  return 0;
}

}  // namespace korvessa::shell
