// The desktop host's start-up and the toolkit-free half of its window.

#include <fmt/core.h>
#include <pthread.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "model/build_settings.hpp"
#include "shell/bridge.hpp"
#include "shell/downloads.hpp"
#include "shell/file_shelf.hpp"
#include "shell/hosts.hpp"
#include "shell/instance.hpp"
#include "shell/native_host.hpp"
#include "shell/resources.hpp"
#include "shell/router.hpp"
#include "store/data_dir.hpp"
#include "support/paths.hpp"

namespace korvessa::shell {

namespace {

constexpr int k_exit_context_failed = 101;
constexpr std::size_t k_context_stack = 8u << 20;

// Everything the window needs, built before it opens.
struct Context {
  WindowSettings window;
  FileShelf files;
  std::unique_ptr<ApiHandler> core;
  std::unique_ptr<Router> router;
};

Status build_context(Context& context, const HostOptions& host) {
  std::filesystem::path data_dir = resolve_data_dir(host.data_dir);
  context.window.web_data_dir = data_dir / "webview";
  context.window.web_cache_dir = data_dir / "webview-cache";
  std::error_code ec;
  for (const auto& dir : {context.window.web_data_dir, context.window.web_cache_dir}) {
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
      return make_error(ErrorCategory::io, fmt::format("cannot create the folder {}: {}",
                                                       support::path_text(dir), ec.message()));
    }
  }
  // The start page must be there and intact, or the window would stay empty.
  Result<std::string> start = ResourceTable::builtin().read(context.window.start_path);
  if (!start) return start.error();
  if (Result<std::string> icon = ResourceTable::builtin().read("/icon.svg")) {
    context.window.icon_svg = std::move(*icon);
  }

  ApiFactory factory = host.api ? host.api : core_api_factory();
  if (factory) {
    ApiContext api_context{data_dir, context.files, SavedBy::window};
    Result<std::unique_ptr<ApiHandler>> core = factory(api_context);
    if (!core) return core.error();
    context.core = std::move(core).value();
  }
  context.router =
      std::make_unique<Router>(ResourceTable::builtin(), context.files, context.core.get());
  return Ok{};
}

// Builds the context on a thread with an 8 MiB stack and waits for it. nullopt when the
// thread could not be started.
std::optional<Status> build_context_on_large_stack(Context& context, const HostOptions& host) {
  struct Job {
    Context& context;
    const HostOptions& host;
    Status status = Ok{};
  } job{context, host};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return std::nullopt;
  pthread_attr_setstacksize(&attributes, k_context_stack);
  pthread_t thread;
  int started = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        try {
          job->status = build_context(job->context, job->host);
        } catch (const std::exception& e) {
          job->status = make_error(ErrorCategory::internal, e.what());
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) return std::nullopt;
  pthread_join(thread, nullptr);
  return job.status;
}

class Services : public DesktopServices {
 public:
  Services(Router& router, NativeHost& native) : m_router(router), m_native(native) {}

  HttpResponse serve(const HttpRequest& request) override { return m_router.handle(request); }

  Result<support::Json> invoke(std::string_view command, const support::Json& args) override {
    return invoke_bridge(
        command, args, [this](std::string_view address) { return m_native.open_external(address); },
        [this] { return m_native.show_downloads(); });
  }

  std::optional<std::string> leave_warning() override { return m_router.leave_warning(); }

  std::filesystem::path save_path(const std::filesystem::path& downloads,
                                  std::string_view suggested_name) override {
    return free_download_path(
        downloads, safe_download_name(suggested_name), [](const std::filesystem::path& p) {
          std::error_code ec;
          return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
        });
  }

  void saved_as(std::string_view suggested_name, const std::filesystem::path& written) override {
    (void)m_router.peer(support::Json{{"op", "fileWritten"},
                                      {"offered", std::string(suggested_name)},
                                      {"written", support::path_text(written.filename())}});
  }

 private:
  Router& m_router;
  NativeHost& m_native;
};

}  // namespace

int run_desktop(HostOptions host, int argc, char** argv) {
  std::filesystem::path data_dir = resolve_data_dir(host.data_dir);
  // The window, made when it is first needed: asking for a folder, or running.
  std::unique_ptr<NativeHost> native;
  const auto open_window = [&](bool tell) -> bool {
    if (native) return true;
    Result<std::unique_ptr<NativeHost>> made = make_native_host();
    if (!made) {
      if (!tell) return false;
      fmt::print(stderr,
                 "korvessa: cannot open the window: {}; run `korvessa serve` and open the "
                 "printed address in a browser\n",
                 made.error().message);
      return false;
    }
    if (!(*made)->open_display(argc, argv)) {
      if (!tell) return false;
      fmt::print(stderr,
                 "korvessa: no display is available for the window; run `korvessa serve` and "
                 "open the printed address in a browser\n");
      return false;
    }
    native = std::move(*made);
    return true;
  };
  // A folder of the user's is never taken: the window asks for another one instead.
  while (store::holds_foreign_files(data_dir)) {
    if (!open_window(false)) break;  // no window to ask in: the claim refuses the folder
    std::optional<std::filesystem::path> chosen =
        native->choose_data_folder(foreign_folder_question(data_dir));
    if (!chosen) break;
    data_dir = std::filesystem::absolute(*chosen);
  }
  Result<Claim> claim = claim_data_dir(data_dir);
  if (!claim) {
    fmt::print(stderr, "korvessa: cannot start the desktop app: {}\n", claim.error().message);
    return k_exit_context_failed;
  }
  const std::vector<support::Json> opens = open_requests(host.open_files);
  const bool unreadable = opens.size() != host.open_files.size();
  if (const auto* hello = std::get_if<support::Json>(&*claim)) {
    // One window per data folder: the files go to the one that runs, and it comes forward.
    const bool opened = hand_over(data_dir, opens);
    fmt::print("{}\n", running_elsewhere_message(*hello));
    return unreadable || !opened ? 1 : 0;
  }
  store::clear_work_folders(data_dir);
  host.data_dir = data_dir;

  Context context;
  std::optional<Status> built = build_context_on_large_stack(context, host);
  if (!built) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return k_exit_context_failed;
  }
  if (!built->ok()) {
    fmt::print(stderr, "korvessa: cannot start the desktop app: {}\n", built->error().message);
    return k_exit_context_failed;
  }

  if (!open_window(true)) return 1;
  Router& router = *context.router;
  // The core opens them once the page has started it.
  for (const support::Json& request : opens) (void)router.peer(request);
  Result<std::unique_ptr<InstanceServer>> door =
      InstanceServer::start(data_dir, [&](const support::Json& request) -> support::Json {
        const std::string op = support::get_string(request, "op");
        if (op == "hello") return support::Json{{"host", "window"}};
        if (op == "raise") {
          native->present();
          return support::Json{{"ok", true}};
        }
        return router.peer(request);
      });
  if (!door) {
    fmt::print(stderr, "korvessa: cannot start the desktop app: {}\n", door.error().message);
    return k_exit_context_failed;
  }
  Services services(*context.router, *native);
  Result<int> status = native->run(context.window, services);
  if (!status) {
    fmt::print(stderr, "error while running Korvessa Zidazir desktop app: {}\n",
               status.error().message);
    return 1;
  }
  return *status;
}

}  // namespace korvessa::shell
