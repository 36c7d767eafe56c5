#pragma once
// The platform half of the desktop host: one window with a web view. Everything the window
// does that is not tied to a toolkit sits behind DesktopServices; a NativeHost implements
// the window, the application scheme, the system's open handler, downloads and the close
// guard for one toolkit (gtk_host.cpp: GTK 3 and WebKitGTK; a WebView2 host would be a
// second one). No toolkit type appears here.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/http.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace korvessa::shell {

struct WindowSettings {
  std::string label = "main";
  std::string title = "Korvessa Zidazir";
  int width = 1180;  // logical pixels
  int height = 820;
  int min_width = 390;
  int min_height = 640;
  std::string start_path = "/index.html";
  std::string icon_svg;  // the window's icon, an SVG text (empty: the toolkit's own)
  // The web view keeps its page storage and cache here.
  std::filesystem::path web_data_dir;
  std::filesystem::path web_cache_dir;
};

// What the window asks of the shell. Called on the toolkit's main thread unless noted.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Answers a request to the application scheme. Safe to call from any thread.
  [[nodiscard]] virtual HttpResponse serve(const HttpRequest& request) = 0;
  // Runs a bridge call from the page.
  [[nodiscard]] virtual Result<support::Json> invoke(std::string_view command,
                                                     const support::Json& args) = 0;
  // The text to confirm before the window closes, or nullopt when closing is safe.
  [[nodiscard]] virtual std::optional<std::string> leave_warning() = 0;
  // Where a download the page starts with the suggested name is saved, in `downloads`.
  [[nodiscard]] virtual std::filesystem::path save_path(const std::filesystem::path& downloads,
                                                        std::string_view suggested_name) = 0;
  // The download the page offered as `suggested_name` goes to `written`, whose name may
  // differ (" (1)" added when the name was taken): the screen names the file that exists.
  virtual void saved_as(std::string_view suggested_name, const std::filesystem::path& written) = 0;
};

class NativeHost {
 public:
  virtual ~NativeHost() = default;
  // Connects to the display; false when there is none.
  [[nodiscard]] virtual bool open_display(int& argc, char**& argv) = 0;
  // Creates the window, loads the start page and runs until the window closes. Returns the
  // exit status; an Error when the window could not run.
  [[nodiscard]] virtual Result<int> run(const WindowSettings& window,
                                        DesktopServices& services) = 0;
  // Opens `address` with the system's default handler (already checked by the bridge).
  [[nodiscard]] virtual Status open_external(std::string_view address) = 0;
  // Shows the folder downloads are saved in, in the system's file manager.
  [[nodiscard]] virtual Status show_downloads() = 0;
  // Says why the data folder cannot be used (`why`) and lets the user choose another; the
  // folder chosen, or nullopt when they would rather quit. Needs the display.
  [[nodiscard]] virtual std::optional<std::filesystem::path> choose_data_folder(
      std::string_view why) = 0;
  // Brings the window forward, as another start of the program asks. Safe to call from any
  // thread; does nothing before the window exists.
  virtual void present() = 0;
};

// The host for this platform. The window's toolkit is a module of the program loaded only
// now, so that commands that open no window never load it: an Error names the module and
// why it could not be loaded.
[[nodiscard]] Result<std::unique_ptr<NativeHost>> make_native_host();

// The name of the module's one entry point: `NativeHost* korvessa_window_host()`, a host
// the caller owns.
inline constexpr const char* k_window_module_entry = "korvessa_window_host";

}  // namespace korvessa::shell
