#pragma once
// The window as a browser in app mode: Edge, Chrome or Chromium shows the loopback host's
// address in a window of its own, without the browser's bars, with a profile of its own in
// the data folder (so that it is a browser process of its own, not a tab handed to one the
// user already runs). The program watches that process and ends when the window closes; the
// page's leave guard asks first, as in any browser.

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/native_host.hpp"
#include "support/result.hpp"

namespace korvessa::shell {

// The browser that shows the app window: $KORVESSA_BROWSER when set (a path, or a name looked
// up in PATH), else the first one installed of Edge, Chrome and Chromium. Nothing when none is.
[[nodiscard]] std::optional<std::filesystem::path> find_app_browser();

// The arguments that open `address` as an app window of `window`'s size, keeping the
// browser's profile in `profile_dir`.
[[nodiscard]] std::vector<std::string> app_window_arguments(
    std::string_view address, const std::filesystem::path& profile_dir,
    const WindowSettings& window);

// A program started by this one, with its output left out. The process is asked to end when
// the object goes without wait() having seen it end.
class ChildProcess {
 public:
  [[nodiscard]] static Result<ChildProcess> start(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  // Waits until the process has ended; its exit status (128 + the signal when one ended it).
  int wait();
  // Asks the process to end (it may take a moment); wait() then returns.
  void terminate();
  // Brings the process's windows forward (on Windows; elsewhere the window is not a browser's).
  void bring_forward();

 private:
  ChildProcess() = default;
#ifdef _WIN32
  void* m_process = nullptr;  // HANDLE
#else
  int m_pid = -1;
#endif
  std::atomic<bool> m_ended{false};  // wait() runs on a thread of its own
};

// The page the window opens first, in the data folder: it sends the browser on to the
// host's address. The address carries the session's token, which a command line would show
// to every user of the computer; this file is its owner's alone.
inline constexpr std::string_view k_launcher_file_name = "korvessa-open.html";

// The launcher's text for `address`, and the file address that opens `file` in a browser
// (file:///C:/... on Windows; every byte outside ASCII letters, digits and "-._~/:" encoded).
[[nodiscard]] std::string launcher_page(std::string_view address);
[[nodiscard]] std::string file_address(const std::filesystem::path& file);

// Opens `address` in an app window of the found browser, its profile in `data_dir`'s
// "browser-profile" folder (made owner-only), through the launcher page written into
// `data_dir`. An Error says why it could not.
[[nodiscard]] Result<ChildProcess> open_app_window(std::string_view address,
                                                   const std::filesystem::path& data_dir);

}  // namespace korvessa::shell
