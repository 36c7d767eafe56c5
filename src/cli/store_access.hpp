#pragma once
// How a command reaches the local store. Reading needs nothing more than the store (SQLite
// reads see one committed moment). Writing needs the data folder to itself: the command
// hands its work to the program that holds the folder (the window or the browser host), or,
// when none runs, takes the folder's lock for the length of its work.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "store/data_lock.hpp"
#include "store/local_store.hpp"
#include "store/sqlite_store.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace korvessa::cli {

// The data folder of a command: `--data-dir` when given, else the user's (store::data_dir).
[[nodiscard]] std::filesystem::path command_data_dir(const std::string& flag);

// A command's hold on the store of a data folder, for writing.
struct StoreWriter {
  // Set when another program holds the folder: the work goes there (shell/instance.hpp).
  std::optional<support::Json> running;
  // Otherwise the lock and the store, opened with the right to recover a damaged file.
  std::optional<store::DataLock> lock;
  std::unique_ptr<store::SqliteStore> store;
};
[[nodiscard]] Result<StoreWriter> open_for_writing(const std::filesystem::path& dir);

// Sends `request` to the running program; its {"error"} answer, or silence, as an Error.
[[nodiscard]] Result<support::Json> ask(const std::filesystem::path& dir,
                                        const support::Json& request);

// The stored projects for a command that only reads. Unreadable entries are not fatal
// here: they are counted in the result, and the caller reports them (stderr, exit 1).
[[nodiscard]] Result<store::ProjectsRead> read_stored_projects(const std::filesystem::path& dir);

// Says on standard error that `store`, in `dir`, is only read, when its folder is read-only.
void tell_if_read_only(const std::filesystem::path& dir, const store::SqliteStore& store);

// "N stored project(s) could not be read; ..." for a read that met unreadable entries.
[[nodiscard]] std::string unreadable_message(const store::ProjectsRead& read);

}  // namespace korvessa::cli
