#include "store/data_dir.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#endif

#include <cstdlib>
#include <string>
#include <system_error>

#include "store/private_files.hpp"

namespace korvessa::store {

namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
#ifdef _WIN32
  // The environment in UTF-16, as Windows keeps it.
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide.c_str());
#else
  const char* value = std::getenv(name);
#endif
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::filesystem::path data_dir(const std::optional<std::filesystem::path>& override_dir) {
  if (override_dir && !override_dir->empty()) return *override_dir;
  if (auto dir = env_path("KORVESSA_DATA_DIR")) return *dir;
#ifdef _WIN32
  // %APPDATA%\Korvessa Zidazir: the user's roaming application data.
  PWSTR roaming = nullptr;
  std::filesystem::path base = ".";
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming) == S_OK) {
    base = std::filesystem::path(roaming);
  }
  CoTaskMemFree(roaming);
  return base / k_windows_data_folder_name;
#else
  // The XDG rule ignores a relative XDG_DATA_HOME.
  if (auto base = env_path("XDG_DATA_HOME"); base && base->is_absolute()) {
    return *base / k_data_folder_name;
  }
  const auto home = env_path("HOME").value_or(std::filesystem::path("."));
  return home / ".local" / "share" / k_data_folder_name;
#endif
}

Status prepare_data_dir(const std::filesystem::path& dir) {
  std::error_code error;
  const auto status = std::filesystem::status(dir, error);
  const bool existed = std::filesystem::is_directory(status);
  if (!existed) {
    std::filesystem::create_directories(dir, error);
    if (error) {
      return make_error(ErrorCategory::io,
                        "cannot create the data folder " + dir.string() + ": " + error.message());
    }
  }
  // A folder an older version made readable to others is tightened once, with all it holds.
  if (!existed ||
      (status.permissions() & std::filesystem::perms::all) != std::filesystem::perms::owner_all) {
    tighten_permissions(dir);
  }
  return make_private_folder(dir);
}

Result<std::unique_ptr<SqliteStore>> open_store_in(const std::filesystem::path& dir,
                                                   SqliteOptions options) {
  KORVESSA_TRY(prepare_data_dir(dir));
  return SqliteStore::open(dir / k_store_file_name, options);
}

}  // namespace korvessa::store
