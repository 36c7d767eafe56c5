// The desktop program on Windows: the browser host shown in a window of the system's Edge or
// Chrome in app mode, with the same data folder claim, door and files to open as the window
// on Linux. A WebView2 window can take its place behind the same entry point.

#include "shell/hosts.hpp"
#include "shell/serve_host.hpp"

namespace korvessa::shell {

int run_desktop(HostOptions host, int /*argc*/, char** /*argv*/) {
  ServeOptions serve;
  serve.app_window = true;
  return run_serve(serve, std::move(host));
}

}  // namespace korvessa::shell
