#include "cli/cli.hpp"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

// Whether the standard handle `which` leads somewhere (a console, a file or a pipe).
bool goes_somewhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The program is built for the graphical subsystem, so that the window opens without a
// console. A command started from a console writes to it and reads from it, unless its
// input or output was sent elsewhere (a file, a pipe).
void attach_parent_console() {
  const bool in = goes_somewhere(STD_INPUT_HANDLE);
  const bool out = goes_somewhere(STD_OUTPUT_HANDLE);
  const bool err = goes_somewhere(STD_ERROR_HANDLE);
  if ((in && out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!in) (void)std::freopen("CONIN$", "r", stdin);
  if (!out) (void)std::freopen("CONOUT$", "w", stdout);
  if (!err) (void)std::freopen("CONOUT$", "w", stderr);
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  attach_parent_console();
  // The same bytes as on Linux: JSON and text go out with line feeds, as files hold them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  return korvessa::cli::run(argc, argv);
}
