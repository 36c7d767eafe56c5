#pragma once
// Opening the store's file: made owner-only, checked, in WAL mode, with its tables (a file
// made before the list columns is given them), or, when SQLite finds it damaged and the
// caller asks for it, moved aside and recovered into a fresh file.

#include <filesystem>
#include <memory>
#include <optional>

#include "store/sqlite_blob_reader.hpp"
#include "store/sqlite_check.hpp"
#include "store/sqlite_db.hpp"
#include "store/sqlite_store.hpp"
#include "support/result.hpp"

namespace korvessa::store {

// The store's file as opening leaves it.
struct StoreFile {
  Connection connection;
  bool read_only = false;  // the folder cannot be written: opened for reading alone
  // Whether the file's rows have the list columns: not so for a file made before them that
  // could not be given them (a read-only folder, a full disk), which is used as it is.
  bool list_columns = true;
  std::optional<StoreRecovery> recovery;
  // Set when projects are read without their pictures.
  std::shared_ptr<BlobReader> blob_reader;
  std::unique_ptr<BlobCheck> blob_check;
};

// Opens or creates the store at `file` as SqliteStore::open() describes.
[[nodiscard]] Result<StoreFile> open_store_file(const std::filesystem::path& file,
                                                const SqliteOptions& options);

}  // namespace korvessa::store
