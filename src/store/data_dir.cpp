#include "store/data_dir.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

#include "store/data_lock.hpp"
#include "store/private_files.hpp"
#include "support/paths.hpp"

namespace korvessa::store {

using support::environment_path;

#ifdef _WIN32
namespace {

// The user's known folder `which` (FOLDERID_RoamingAppData, FOLDERID_LocalAppData) with the
// program's folder name; "." for the system's folder when Windows does not say.
std::filesystem::path known_folder(REFKNOWNFOLDERID which) {
  PWSTR found = nullptr;
  std::filesystem::path base = ".";
  if (SHGetKnownFolderPath(which, 0, nullptr, &found) == S_OK)
    base = support::path_from_wide(found);
  CoTaskMemFree(found);
  return base / k_windows_data_folder_name;
}

}  // namespace
#endif

std::filesystem::path cache_dir(const std::filesystem::path& dir) {
#ifdef _WIN32
  std::error_code error;
  const std::filesystem::path usual = known_folder(FOLDERID_RoamingAppData);
  if (dir.lexically_normal() == usual.lexically_normal() ||
      std::filesystem::equivalent(dir, usual, error)) {
    return known_folder(FOLDERID_LocalAppData);
  }
#endif
  return dir;
}

std::filesystem::path data_dir(const std::optional<std::filesystem::path>& override_dir) {
  if (override_dir && !override_dir->empty()) return *override_dir;
  if (auto dir = environment_path("KORVESSA_DATA_DIR")) return *dir;
#ifdef _WIN32
  // %APPDATA%\Korvessa Zidazir: the user's roaming application data.
  return known_folder(FOLDERID_RoamingAppData);
#else
  // The XDG rule ignores a relative XDG_DATA_HOME.
  if (auto base = environment_path("XDG_DATA_HOME"); base && base->is_absolute()) {
    return *base / k_data_folder_name;
  }
  const auto home = environment_path("HOME").value_or(std::filesystem::path("."));
  return home / ".local" / "share" / k_data_folder_name;
#endif
}

namespace {

namespace fs = std::filesystem;

// The names this program writes in its data folder: files, then folders it alone fills.
constexpr std::string_view k_own_files[] = {k_marker_file_name,
                                            k_store_file_name,
                                            "local-store.sqlite3-wal",
                                            "local-store.sqlite3-shm",
                                            "local-store.sqlite3-journal",
                                            "local-store.sqlite3.check",
                                            k_lock_file_name,
                                            "korvessa.sock",
                                            "korvessa-open.html",
                                            "korvessa-door.key",
                                            "serve-port"};
constexpr std::string_view k_own_folders[] = {
    k_work_folder_name, "damaged",       k_render_cache_folder_name,
    "webview",          "webview-cache", k_browser_profile_folder_name};
// The work folder of earlier versions: only their exports in it are the program's.
constexpr std::string_view k_old_work_folder_name = "work";

constexpr std::string_view k_marker_text =
    "This folder holds the data of Korvessa Zidazir: its projects, history and settings.\n"
    "Removing the folder removes them.\n";

bool is_there(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// What earlier versions left in their work folder: finished exports ("export-<id>.zip") and
// the temporaries of unfinished ones.
bool is_old_export(const fs::path& file) {
  const std::string name = support::path_text(file.filename());
  if (name.starts_with(".export-")) return name.ends_with(".part");
  return name.starts_with("export-") &&
         (name.ends_with(".zip") ||
          (name.find(".korvessa-") != std::string::npos && name.ends_with(".tmp")));
}

// Whether every entry of `dir` has a name this program gives (an earlier version's folder
// whose store is not made yet, say). A "work" folder is not enough: it is a common name.
bool holds_only_own_names(const fs::path& dir) {
  std::error_code error;
  for (auto it = fs::directory_iterator(dir, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    const std::string name = support::path_text(it->path().filename());
    const auto same = [&](std::string_view own) { return name == own; };
    if (std::ranges::none_of(k_own_files, same) && std::ranges::none_of(k_own_folders, same))
      return false;
  }
  return !error;
}

}  // namespace

bool holds_foreign_files(const fs::path& dir) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) return false;
  return !is_there(dir / k_marker_file_name) && !is_there(dir / k_store_file_name) &&
         !holds_only_own_names(dir);
}

Status prepare_data_dir(const fs::path& dir) {
  std::error_code error;
  const auto status = fs::status(dir, error);
  if (fs::exists(status) && !fs::is_directory(status)) {
    return make_error(ErrorCategory::io, "cannot create the data folder " +
                                             support::path_text(dir) +
                                             ": a file of that name is there");
  }
  if (!fs::exists(status)) {
    // Made owner-only from the start (on Windows with an access list of the user's alone).
    KORVESSA_TRY(make_private_folder(dir, "data folder"));
    // Another program starting at the same moment may have marked it first.
    const Status marked = write_private_file(dir / k_marker_file_name, k_marker_text);
    if (!marked.ok() && !is_there(dir / k_marker_file_name)) return marked;
    return Ok{};
  }
  const bool marked = is_there(dir / k_marker_file_name);
  const bool has_store = is_there(dir / k_store_file_name);
  if (holds_foreign_files(dir)) {
    return make_error(ErrorCategory::io,
                      "the folder " + support::path_text(dir) +
                          " holds files that are not Korvessa Zidazir's, so it is not used as "
                          "the data folder: choose a new or empty folder with --data-dir (or "
                          "KORVESSA_DATA_DIR)");
  }
  // Owner-only: the folder, then what the program made in it. A read-only folder that
  // already holds the store is still used for reading.
  const Status folder = make_private_folder(dir);
  if (!folder.ok() && !has_store) return folder;
  if (!marked && folder.ok()) (void)write_private_file(dir / k_marker_file_name, k_marker_text);
  for (std::string_view name : k_own_files) {
    if (is_there(dir / name)) tighten_permissions(dir / name);
  }
  for (std::string_view name : k_own_folders) {
    if (is_there(dir / name)) tighten_permissions(dir / name);
  }
  for (auto it = fs::directory_iterator(dir / k_old_work_folder_name, error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    if (is_old_export(it->path())) tighten_permissions(it->path());
  }
  return Ok{};
}

void clear_work_folders(const fs::path& dir) {
  std::error_code error;
  for (auto it = fs::directory_iterator(dir / k_work_folder_name, error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
  for (auto it = fs::directory_iterator(dir / k_old_work_folder_name, error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    if (is_old_export(it->path()) && fs::is_regular_file(it->symlink_status(ignored)))
      fs::remove(it->path(), ignored);
  }
  if (cache_dir(dir) != dir) {
    for (std::string_view cache : {k_render_cache_folder_name, k_browser_profile_folder_name}) {
      std::error_code ignored;
      fs::remove_all(dir / cache, ignored);
    }
  }
}

Result<std::unique_ptr<SqliteStore>> open_store_in(const std::filesystem::path& dir,
                                                   SqliteOptions options) {
  KORVESSA_TRY(prepare_data_dir(dir));
  return SqliteStore::open(dir / k_store_file_name, options);
}

}  // namespace korvessa::store
