#include "cli/cli.hpp"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/texts.hpp"
#include "store/data_dir.hpp"
#include "store/start_language.hpp"
#include "support/paths.hpp"

namespace {

// Whether the standard handle `which` leads somewhere (a console, a file or a pipe).
bool goes_somewhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The program is built for the graphical subsystem, so that the window opens without a
// console. A command started from a console writes to it and reads from it, unless its
// input or output was sent elsewhere (a file, a pipe). Returns whether what goes to the
// standard error stream can be seen: false when the program was started by a double-click
// or from the Start menu, with no console and no file to take it.
bool attach_parent_console() {
  const bool in = goes_somewhere(STD_INPUT_HANDLE);
  const bool out = goes_somewhere(STD_OUTPUT_HANDLE);
  const bool err = goes_somewhere(STD_ERROR_HANDLE);
  if (in && out && err) return true;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return err;
  if (!in) (void)std::freopen("CONIN$", "r", stdin);
  if (!out) (void)std::freopen("CONOUT$", "w", stdout);
  if (!err) (void)std::freopen("CONOUT$", "w", stderr);
  SetConsoleOutputCP(CP_UTF8);
  return true;
}

// The command line as Windows keeps it, in UTF-16, turned into UTF-8 arguments once: the C
// runtime's own `argv` holds them in the ANSI code page, which garbles any name outside it.
std::vector<std::string> utf8_arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(korvessa::support::utf8_from_wide(wide[i]));
  LocalFree(wide);
  return arguments;
}

// The data folder a start was given (--data-dir), else the usual one: the interface language
// of the message box is the one stored there.
std::filesystem::path start_data_dir(const std::vector<std::string>& arguments) {
  constexpr std::string_view k_flag = "--data-dir";
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == k_flag && i + 1 < arguments.size()) {
      return korvessa::support::path_from_utf8(arguments[i + 1]);
    }
    if (argument.starts_with(k_flag) && argument.size() > k_flag.size() &&
        argument[k_flag.size()] == '=') {
      return korvessa::support::path_from_utf8(argument.substr(k_flag.size() + 1));
    }
  }
  return korvessa::store::data_dir();
}

// With no console to show them, the errors of a failing run go to a message box: the program
// runs itself again with standard error sent to a temporary file (the C runtime of a program
// started without standard handles cannot redirect its own), waits for it, and shows what it
// wrote there when it fails. That is the text a console shows: no Edge or Chrome, a data folder
// that cannot be made or is refused. The variable KORVESSA_NO_MESSAGE_BOX leaves the box out,
// for a program started by scripts. Returns the exit status of the run, or nothing when it
// could not be started so (the program then runs in this process).
std::optional<int> run_showing_errors() {
  if (const wchar_t* off = _wgetenv(L"KORVESSA_NO_MESSAGE_BOX"); off && *off) return {};
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  wchar_t program[32768];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"kvz", 0, name) == 0) {
    return {};
  }
  const DWORD length = GetModuleFileNameW(nullptr, program, 32768);
  if (length == 0 || length == 32768) return {};
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE errors = CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (errors == INVALID_HANDLE_VALUE) return {};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = errors;
  PROCESS_INFORMATION process{};
  std::wstring command_line = GetCommandLineW();
  if (!CreateProcessW(program, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    CloseHandle(errors);
    return {};
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);

  std::string text;
  if (status != 0 && SetFilePointer(errors, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(errors, buffer, sizeof buffer, &read, nullptr) && read > 0) {
      text.append(buffer, read);
    }
  }
  CloseHandle(errors);
  // A box holds a few lines; the last ones say what ended the run.
  constexpr std::size_t k_shown = 2000;
  if (text.size() > k_shown) text = "..." + text.substr(text.size() - k_shown);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) {
    // The reason is the console's text; the line above it is in the interface language.
    const std::string lang =
        korvessa::store::stored_interface_language(start_data_dir(utf8_arguments()));
    text = std::string(korvessa::app::text(lang, "startFailed")) + "\n\n" + text;
    MessageBoxW(nullptr, korvessa::support::wide_from_utf8(text).c_str(), L"Korvessa Zidazir",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  return static_cast<int>(status);
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  if (!attach_parent_console()) {
    if (std::optional<int> status = run_showing_errors()) return *status;
  }
  // The same bytes as on Linux: JSON and text go out with line feeds, as files hold them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> arguments = utf8_arguments();
  if (!arguments.empty()) {
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return korvessa::cli::run(static_cast<int>(arguments.size()), pointers.data());
  }
#endif
  return korvessa::cli::run(argc, argv);
}
