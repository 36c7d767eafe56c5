#include "cli/cli.hpp"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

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

std::wstring widen(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// With no console to show it, the standard error stream goes to a temporary file, and a run
// that fails shows what it wrote there in a message box: the same text a console would show
// (no Edge or Chrome, a data folder that cannot be made or is refused). The variable
// KORVESSA_NO_MESSAGE_BOX leaves the box out, for a program started by scripts.
class ErrorBox {
 public:
  ErrorBox() {
    if (const wchar_t* off = _wgetenv(L"KORVESSA_NO_MESSAGE_BOX"); off && *off) return;
    wchar_t folder[MAX_PATH + 1];
    wchar_t file[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0) return;
    if (GetTempFileNameW(folder, L"kvz", 0, file) == 0) return;
    if (_wfreopen(file, L"w+b", stderr) == nullptr) {
      DeleteFileW(file);
      return;
    }
    m_file = file;
  }
  ErrorBox(const ErrorBox&) = delete;
  ErrorBox& operator=(const ErrorBox&) = delete;

  // Shows the captured text when `status` is a failure and something was written.
  void finish(int status) {
    if (m_file.empty()) return;
    std::string text;
    std::fflush(stderr);
    if (status != 0 && std::fseek(stderr, 0, SEEK_SET) == 0) {
      char buffer[4096];
      std::size_t read = 0;
      while ((read = std::fread(buffer, 1, sizeof buffer, stderr)) > 0) text.append(buffer, read);
    }
    std::fclose(stderr);
    DeleteFileW(m_file.c_str());
    m_file.clear();
    // A box holds a few lines; the last ones say what ended the run.
    constexpr std::size_t k_shown = 2000;
    if (text.size() > k_shown) text = "..." + text.substr(text.size() - k_shown);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    MessageBoxW(nullptr, widen(text).c_str(), L"Korvessa Zidazir",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }

 private:
  std::wstring m_file;
};

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  const bool errors_seen = attach_parent_console();
  std::optional<ErrorBox> box;
  if (!errors_seen) box.emplace();
  // The same bytes as on Linux: JSON and text go out with line feeds, as files hold them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  const int status = korvessa::cli::run(argc, argv);
  if (box) box->finish(status);
  return status;
#else
  return korvessa::cli::run(argc, argv);
#endif
}
