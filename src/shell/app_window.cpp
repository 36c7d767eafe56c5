#include "shell/app_window.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "store/data_dir.hpp"
#include "store/private_files.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::shell {

namespace {

bool is_program(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
#ifdef _WIN32
  return true;
#else
  return ::access(path.c_str(), X_OK) == 0;
#endif
}

#ifdef _WIN32

std::optional<std::filesystem::path> environment_path(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return support::path_from_wide(value);
}

// One argument as the program's command-line parser reads it back: quoted when it holds a
// space, a tab or a quote, with the backslashes before a quote doubled.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

#else

// `name` looked up in the folders of PATH, as a shell would.
std::optional<std::filesystem::path> in_path(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    const std::filesystem::path path = support::path_from_utf8(name);
    return is_program(path) ? std::optional(path) : std::nullopt;
  }
  const std::string folders =
      support::environment_text("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::string_view rest = folders;
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    std::filesystem::path candidate =
        support::path_from_utf8(folder.empty() ? "." : folder) / support::path_from_utf8(name);
    if (is_program(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

#endif

}  // namespace

std::optional<std::filesystem::path> find_app_browser() {
#ifdef _WIN32
  if (auto chosen = environment_path(L"KORVESSA_BROWSER")) {
    return is_program(*chosen) ? chosen : std::nullopt;
  }
  struct Place {
    const wchar_t* root;
    const wchar_t* rest;
  };
  static constexpr std::array k_places{
      Place{L"ProgramFiles(x86)", L"Microsoft\\Edge\\Application\\msedge.exe"},
      Place{L"ProgramFiles", L"Microsoft\\Edge\\Application\\msedge.exe"},
      Place{L"ProgramFiles", L"Google\\Chrome\\Application\\chrome.exe"},
      Place{L"ProgramFiles(x86)", L"Google\\Chrome\\Application\\chrome.exe"},
      Place{L"LOCALAPPDATA", L"Google\\Chrome\\Application\\chrome.exe"},
      Place{L"LOCALAPPDATA", L"Chromium\\Application\\chrome.exe"},
  };
  for (const Place& place : k_places) {
    if (auto root = environment_path(place.root)) {
      std::filesystem::path candidate = *root / place.rest;
      if (is_program(candidate)) return candidate;
    }
  }
  return std::nullopt;
#else
  if (auto chosen = support::environment_text("KORVESSA_BROWSER")) return in_path(*chosen);
  for (const char* name : {"microsoft-edge", "microsoft-edge-stable", "google-chrome",
                           "google-chrome-stable", "chromium", "chromium-browser"}) {
    if (auto found = in_path(name)) return found;
  }
  return std::nullopt;
#endif
}

std::vector<std::string> app_window_arguments(std::string_view address,
                                              const std::filesystem::path& profile_dir,
                                              const WindowSettings& window) {
  return {
      fmt::format("--app={}", address),
      fmt::format("--user-data-dir={}", support::path_text(profile_dir)),
      fmt::format("--window-size={},{}", window.width, window.height),
      "--no-first-run",
      "--no-default-browser-check",
  };
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
#ifdef _WIN32
    : m_process(std::exchange(other.m_process, nullptr)),
#else
    : m_pid(std::exchange(other.m_pid, -1)),
#endif
      m_ended(other.m_ended.load()) {
}

#ifdef _WIN32

Result<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments) {
  std::wstring line;
  append_quoted(line, program.wstring());
  for (const std::string& argument : arguments) {
    const std::u16string wide = support::to_utf16(argument);
    append_quoted(line, std::wstring(wide.begin(), wide.end()));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    return make_error(ErrorCategory::io, fmt::format("cannot start {}: error {}",
                                                     support::path_text(program), GetLastError()));
  }
  CloseHandle(info.hThread);
  ChildProcess child;
  child.m_process = info.hProcess;
  return child;
}

ChildProcess::~ChildProcess() {
  if (m_process == nullptr) return;
  if (!m_ended) {
    TerminateProcess(m_process, 1);
    WaitForSingleObject(m_process, INFINITE);
  }
  CloseHandle(m_process);
}

int ChildProcess::wait() {
  WaitForSingleObject(m_process, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(m_process, &status);
  m_ended = true;
  return int(status);
}

void ChildProcess::terminate() {
  if (m_process != nullptr && !m_ended) TerminateProcess(m_process, 1);
}

void ChildProcess::bring_forward() {
  if (m_process == nullptr || m_ended) return;
  struct Search {
    DWORD pid;
    HWND found = nullptr;
  } search{GetProcessId(m_process)};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid != search->pid || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) {
          return TRUE;
        }
        search->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) return;
  if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
  SetForegroundWindow(search.found);
}

#else

Result<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments) {
  std::vector<std::string> all{support::path_text(program)};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // A browser talks a lot on its output; none of it is the program's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    return make_error(
        ErrorCategory::io,
        fmt::format("cannot start {}: {}", support::path_text(program), std::strerror(failed)));
  }
  ChildProcess child;
  child.m_pid = pid;
  return child;
}

ChildProcess::~ChildProcess() {
  if (m_pid <= 0 || m_ended) return;
  ::kill(m_pid, SIGTERM);
  while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

int ChildProcess::wait() {
  int status = 0;
  while (::waitpid(m_pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = 0;
      break;
    }
  }
  m_ended = true;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void ChildProcess::terminate() {
  if (m_pid > 0 && !m_ended) ::kill(m_pid, SIGTERM);
}

void ChildProcess::bring_forward() {}

#endif

std::string launcher_page(std::string_view address) {
  // The address is the host's own; written as a JavaScript string all the same.
  return "<!doctype html>\n<meta charset=\"utf-8\">\n<meta name=\"referrer\" "
         "content=\"no-referrer\">\n<title>Korvessa Zidazir</title>\n<script>location.replace(" +
         support::stringify(support::Json(std::string(address)), 0) + ")</script>\n";
}

std::string file_address(const std::filesystem::path& file) {
  const std::u8string generic = file.generic_u8string();
  const std::string path(generic.begin(), generic.end());
  return std::string(path.starts_with('/') ? "file://" : "file:///") +
         support::percent_encode(path, "-._~/:");
}

Result<ChildProcess> open_app_window(std::string_view address,
                                     const std::filesystem::path& data_dir) {
  const std::optional<std::filesystem::path> browser = find_app_browser();
  if (!browser) {
    return make_error(ErrorCategory::not_found,
                      "no Edge, Chrome or Chromium was found to show the window in (set "
                      "KORVESSA_BROWSER to a browser's program); run `korvessa serve` and open "
                      "the printed address in a browser");
  }
  const std::filesystem::path profile =
      store::cache_dir(data_dir) / store::k_browser_profile_folder_name;
  std::error_code ec;
  std::filesystem::create_directories(profile, ec);
  std::filesystem::permissions(profile, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  const std::filesystem::path launcher = data_dir / k_launcher_file_name;
  std::filesystem::remove(launcher, ec);
  KORVESSA_TRY(store::write_private_file(launcher, launcher_page(address)));
  return ChildProcess::start(
      *browser, app_window_arguments(file_address(launcher), profile, WindowSettings{}));
}

}  // namespace korvessa::shell
