// The desktop program on Windows: the browser host shown in a window of the system's Edge or
// Chrome in app mode, with the same data folder claim, door and files to open as the window
// on Linux. A WebView2 window can take its place behind the same entry point.

#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "shell/hosts.hpp"
#include "shell/serve_host.hpp"
#include "store/data_dir.hpp"
#include "support/paths.hpp"

namespace korvessa::shell {

namespace {

std::wstring wide(std::string_view text) {
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  if (size > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  }
  return out;
}

// Says why the data folder cannot be used and lets the user choose another: the folder
// chosen, or nullopt when they would rather quit.
std::optional<std::filesystem::path> choose_data_folder(const std::string& why) {
  if (auto folder = support::environment_path("KORVESSA_SELFTEST_DIR")) {
    // A test cannot press buttons: it records the question and answers with the folder in
    // KORVESSA_SELFTEST_CHOOSE, or declines without one.
    std::ofstream(*folder / "data-folder-question.txt") << why;
    return support::environment_path("KORVESSA_SELFTEST_CHOOSE");
  }
  const std::wstring text = wide(why + "\n\nChoose another folder?");
  if (::MessageBoxW(nullptr, text.c_str(), L"Korvessa Zidazir",
                    MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND) != IDOK) {
    return std::nullopt;
  }
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  BROWSEINFOW browse{};
  browse.lpszTitle = L"Choose a folder for Korvessa Zidazir's data";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  std::optional<std::filesystem::path> chosen;
  if (PIDLIST_ABSOLUTE list = ::SHBrowseForFolderW(&browse)) {
    wchar_t path[MAX_PATH] = {};
    if (::SHGetPathFromIDListW(list, path)) chosen = support::path_from_wide(path);
    ::CoTaskMemFree(list);
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return chosen;
}

}  // namespace

int run_desktop(HostOptions host, int /*argc*/, char** /*argv*/) {
  // A folder of the user's is never taken: the program asks for another one instead; declined,
  // the folder is refused with the reason.
  std::filesystem::path data_dir = resolve_data_dir(host.data_dir);
  while (store::holds_foreign_files(data_dir)) {
    std::optional<std::filesystem::path> chosen =
        choose_data_folder(foreign_folder_question(data_dir));
    if (!chosen) break;
    data_dir = std::filesystem::absolute(*chosen);
  }
  host.data_dir = data_dir;
  ServeOptions serve;
  serve.app_window = true;
  return run_serve(serve, std::move(host));
}

}  // namespace korvessa::shell
