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

// The data folder: `override_dir` when given (the --data-dir option), else the
// KORVESSA_DATA_DIR environment value, else $XDG_DATA_HOME/korvessa-zidazir, else
// $HOME/.local/share/korvessa-zidazir; on Windows %APPDATA%\Korvessa Zidazir after the first two.
[[nodiscard]] std::filesystem::path data_dir(
    const std::optional<std::filesystem::path>& override_dir = std::nullopt);

// Creates the data folder `dir` when missing and makes it owner-only; a folder that others
// could read is tightened with everything in it (folders 0700, files 0600).
[[nodiscard]] Status prepare_data_dir(const std::filesystem::path& dir);

// How the hosts open their store: a damaged file is set aside and what can be read
// recovered (the host holds the data folder's lock), and pictures are read when first used,
// so that start-up does not wait for them.
inline constexpr SqliteOptions k_host_store_options{.on_damage = OnDamage::recover,
                                                    .deferred_pictures = true};

// Opens (creating the folder and file when needed, owner-only) the store in `dir`.
[[nodiscard]] Result<std::unique_ptr<SqliteStore>> open_store_in(const std::filesystem::path& dir,
                                                                 SqliteOptions options = {});

}  // namespace korvessa::store
