#pragma once
// Where the local store lives: one SQLite file in the user's data folder.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "store/sqlite_store.hpp"
#include "support/result.hpp"

namespace korvessa::store {

inline constexpr std::string_view k_data_folder_name = "korvessa-zidazir";
// Its name in the application data folder on Windows.
inline constexpr std::string_view k_windows_data_folder_name = "Korvessa Zidazir";
inline constexpr std::string_view k_store_file_name = "local-store.sqlite3";
// The file that marks a folder as this program's data folder.
inline constexpr std::string_view k_marker_file_name = ".korvessa-data";
// Where the program keeps its temporary files (finished exports waiting for their page).
inline constexpr std::string_view k_work_folder_name = ".korvessa-work";

// The data folder: `override_dir` when given (the --data-dir option), else the
// KORVESSA_DATA_DIR environment value, else $XDG_DATA_HOME/korvessa-zidazir, else
// $HOME/.local/share/korvessa-zidazir; on Windows %APPDATA%\Korvessa Zidazir after the first two.
[[nodiscard]] std::filesystem::path data_dir(
    const std::optional<std::filesystem::path>& override_dir = std::nullopt);

// The program's caches, which can be made again: the rendered pictures and the browser
// window's profile.
inline constexpr std::string_view k_render_cache_folder_name = "render-cache";
inline constexpr std::string_view k_browser_profile_folder_name = "browser-profile";

// Where the caches of the data folder `dir` live. On Windows, for the usual data folder
// (%APPDATA%\Korvessa Zidazir, which managed networks copy between machines at each log-on),
// in %LOCALAPPDATA%\Korvessa Zidazir, which stays on the machine; a data folder given by the
// flag or the environment keeps its caches in itself, as it does on Linux.
[[nodiscard]] std::filesystem::path cache_dir(const std::filesystem::path& dir);

// Makes `dir` ready as the data folder, or refuses it. A missing folder is created
// owner-only and marked as this program's (k_marker_file_name). An existing folder is taken
// when it is marked, holds this program's store, or holds nothing but names this program
// gives (an empty folder among them); a folder an earlier version made, which wrote no mark,
// gets one now. Any other folder is refused with a message naming it, and nothing in it is
// changed. Only what the program made is tightened to owner-only: the folder,
// the store and its journals, the lock, the door and the program's own subfolders. A folder
// that cannot be written (a read-only disk) is still taken when it holds the store.
[[nodiscard]] Status prepare_data_dir(const std::filesystem::path& dir);

// Whether prepare_data_dir would refuse `dir` as a folder of someone else's: it exists and
// holds files this program did not make (the window then asks for another folder).
[[nodiscard]] bool holds_foreign_files(const std::filesystem::path& dir);

// Empties the program's work folder in `dir`, and removes from the `work` folder of earlier
// versions the exports they left there (nothing else of that folder). When the caches live
// elsewhere (cache_dir), the cache folders earlier versions kept in `dir` go too.
void clear_work_folders(const std::filesystem::path& dir);

// How the hosts open their store: a damaged file is set aside and what can be read
// recovered (the host holds the data folder's lock), and pictures are read when first used,
// so that start-up does not wait for them.
inline constexpr SqliteOptions k_host_store_options{.on_damage = OnDamage::recover,
                                                    .deferred_pictures = true};

// Opens (creating the folder and file when needed, owner-only) the store in `dir`.
[[nodiscard]] Result<std::unique_ptr<SqliteStore>> open_store_in(const std::filesystem::path& dir,
                                                                 SqliteOptions options = {});

}  // namespace korvessa::store
