#include "store/sqlite_store_file.hpp"

#include <sqlite3.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "store/private_files.hpp"
#include "store/sqlite_rows.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"

namespace korvessa::store {

namespace {

// Every table has a rowid: a damaged file's rows are copied in rowid order (see
// copy_readable_rows).
constexpr std::string_view k_schema = R"sql(
CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS arrays(key TEXT PRIMARY KEY, items TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS items(
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL,
  entry_id TEXT, project_id TEXT, at TEXT, label TEXT,
  body TEXT NOT NULL,
  slots TEXT NOT NULL,
  name TEXT, updated_at TEXT, body_bytes INTEGER, product_name TEXT, brand TEXT);
CREATE INDEX IF NOT EXISTS items_entry ON items(key, project_id, at);
CREATE TABLE IF NOT EXISTS blobs(hash TEXT PRIMARY KEY, text TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS blob_refs(item INTEGER NOT NULL, hash TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS blob_refs_item ON blob_refs(item);
CREATE INDEX IF NOT EXISTS blob_refs_hash ON blob_refs(hash);
CREATE TABLE IF NOT EXISTS originals(hash TEXT PRIMARY KEY, bytes BLOB NOT NULL,
  longer_side INTEGER NOT NULL);
)sql";

// The columns a project's row keeps beside its body, for the home list and its search: a
// store made before them (all, or the last two) gets them once, on opening (see
// add_list_columns).
struct ListColumn {
  std::string_view name, type;
};
constexpr ListColumn k_list_columns[] = {{"name", "TEXT"},
                                         {"updated_at", "TEXT"},
                                         {"body_bytes", "INTEGER"},
                                         {"product_name", "TEXT"},
                                         {"brand", "TEXT"}};

Status exec(sqlite3* db, std::string_view sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) return sqlite_error(db, rc, "store");
  return Ok{};
}

Status step_done(sqlite3* db, Statement& statement, std::string_view what) {
  ResetGuard guard{statement};
  const int rc = statement.step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return sqlite_error(db, rc, what);
  return Ok{};
}

bool has_column(sqlite3* db, std::string_view name) {
  Statement column(db, "SELECT 1 FROM pragma_table_info('items') WHERE name = ?1");
  if (!column.valid()) return false;
  column.bind(1, name);
  return column.step() == SQLITE_ROW;
}

// Whether the file's rows have every list column.
bool has_list_columns(sqlite3* db) {
  return std::all_of(std::begin(k_list_columns), std::end(k_list_columns),
                     [&](const ListColumn& column) { return has_column(db, column.name); });
}

// Fills the list columns of every row that lacks them from its body, read once as JSON;
// a row whose body cannot be read so keeps them empty (it is a damaged one, which the
// list then leaves to the careful read). A project's row made before the search columns
// has its name but no brand. Inside a transaction.
Status fill_list_columns(sqlite3* db) {
  Statement rows(db,
                 "SELECT id, body, slots FROM items WHERE body_bytes IS NULL OR (name IS NOT NULL "
                 "AND brand IS NULL)");
  Statement fill(db,
                 "UPDATE items SET name = ?2, updated_at = ?3, body_bytes = ?4, product_name = ?5, "
                 "brand = ?6 WHERE id = ?1");
  if (!rows.valid() || !fill.valid()) return sqlite_error(db, SQLITE_ERROR, "store: upgrading");
  struct Filled {
    std::int64_t id;
    std::optional<std::string> name, updated_at;
    std::int64_t bytes;
    std::optional<std::string> product_name, brand;
  };
  std::vector<Filled> filled;
  int rc;
  while ((rc = rows.step()) == SQLITE_ROW) {
    const std::string_view body = rows.text(1);
    const auto places = parse_slots(rows.text(2), body.size());
    if (!places) continue;
    std::string text;
    std::size_t position = 0;
    for (const Slot& slot : *places) {
      text.append(body, position, slot.offset - position);
      text += "\"\"";
      position = slot.offset;
    }
    text.append(body, position);
    auto parsed = support::parse_json(text);
    if (!parsed.ok() || !parsed->is_object()) continue;
    Filled row{rows.integer(0), std::nullopt, std::nullopt, static_cast<std::int64_t>(body.size()),
               std::nullopt,    std::nullopt};
    // A project reads a field that is no string as empty; other rows have none of them.
    if (!parsed->contains("snapshot")) {
      row.name = support::get_string(*parsed, "name", "");
      row.updated_at = support::get_string(*parsed, "updatedAt", "");
      const auto product = parsed->find("product");
      const bool has_product = product != parsed->end() && product->is_object();
      row.product_name = has_product ? support::get_string(*product, "name", "") : "";
      row.brand = has_product ? support::get_string(*product, "brandName", "") : "";
    }
    filled.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) return sqlite_error(db, rc, "store: upgrading");
  for (const Filled& row : filled) {
    fill.bind(1, row.id)
        .bind_optional(2, row.name)
        .bind_optional(3, row.updated_at)
        .bind(4, row.bytes)
        .bind_optional(5, row.product_name)
        .bind_optional(6, row.brand);
    KORVESSA_TRY(step_done(db, fill, "store: upgrading"));
  }
  // A project's row whose body cannot be read now is left to the careful read; it is not
  // looked at again at every opening.
  return exec(db,
              "UPDATE items SET product_name = '', brand = '' WHERE name IS NOT NULL AND brand IS "
              "NULL");
}

// Whether a project's row lacks the search columns' values: written by a program made
// before them, on a file that has them (an older program run on the same data folder).
bool has_unfilled_rows(sqlite3* db) {
  Statement row(db, "SELECT 1 FROM items WHERE name IS NOT NULL AND brand IS NULL LIMIT 1");
  return row.valid() && row.step() == SQLITE_ROW;
}

// Gives a file made before the list columns its columns, filled from the rows, in one
// transaction: a failure (or a crash) leaves the file as it was, and it is used so.
Status add_list_columns(sqlite3* db) {
  KORVESSA_TRY(exec(db, "BEGIN IMMEDIATE"));
  Status done = [&]() -> Status {
    // Another program may have done it while this one waited for the file.
    if (has_list_columns(db) && !has_unfilled_rows(db)) return Ok{};
    for (const ListColumn& column : k_list_columns) {
      if (has_column(db, column.name)) continue;
      KORVESSA_TRY(exec(db, "ALTER TABLE items ADD COLUMN " + std::string(column.name) + " " +
                                std::string(column.type)));
    }
    return fill_list_columns(db);
  }();
  if (done.ok()) done = exec(db, "COMMIT");
  if (!done.ok()) {
    if (!sqlite3_get_autocommit(db)) (void)exec(db, "ROLLBACK");
    return done;
  }
  return Ok{};
}

// Whether files can be made in `folder` (not so on a read-only disk).
bool folder_is_writable(const std::filesystem::path& folder) {
#ifdef _WIN32
  (void)folder;
  return true;
#else
  return ::access(folder.c_str(), W_OK) == 0;
#endif
}

// Opens the store file; `damaged` tells a file SQLite cannot use from other failures.
Result<StoreFile> connect(const std::filesystem::path& file, const SqliteOptions& options,
                          bool& damaged) {
  damaged = false;
  StoreFile out;
  StoreFile* impl = &out;
  std::error_code error;
  impl->read_only = !folder_is_writable(file.parent_path()) && std::filesystem::exists(file, error);
#ifndef _WIN32
  // Created owner-only before SQLite sees it; its journal files take the same mode.
  if (!impl->read_only) {
    if (const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
      ::close(fd);
    }
  }
#endif
  // A folder that cannot be written (a read-only disk, a backup medium) is read as it
  // stands: no journal can be kept beside the file there.
  const int rc =
      impl->read_only
          ? open_connection(sqlite_uri(file, true),
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                            impl->connection)
          : open_connection(sqlite_path(file),
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            impl->connection);
  if (rc != SQLITE_OK) {
    damaged = is_damage(rc);
    return sqlite_error(impl->connection.get(), rc,
                        "cannot open the store " + support::path_text(file));
  }
  sqlite3_busy_timeout(impl->connection.get(), 5000);
  sqlite3_extended_result_codes(impl->connection.get(), 1);
  auto check = [&](Status status) -> Status {
    if (!status.ok()) damaged = is_damage(sqlite3_errcode(impl->connection.get()));
    return status;
  };
  if (impl->read_only) {
    if (!quick_check(impl->connection.get(), Tables::all)) {
      return make_error(ErrorCategory::io, "the store " + support::path_text(file) +
                                               " is damaged, and its folder is read-only");
    }
    impl->list_columns = has_list_columns(impl->connection.get());
    return out;
  }
  // WAL keeps every commit atomic across a crash; NORMAL syncs at checkpoints only, which
  // may lose the last saves on power loss but never leaves a damaged file.
  KORVESSA_TRY(
      check(exec(impl->connection.get(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;")));
  // A damaged file is found now, before anything is written into it. A store whose pictures
  // are read when used checks them beside the work instead (see BlobCheck): start-up then
  // never reads picture bytes. A damage found there is checked in full at the next opening.
  const std::filesystem::path marker = check_marker(file);
  std::error_code no_marker;
  const bool whole = !options.deferred_pictures || std::filesystem::exists(marker, no_marker);
  if (!quick_check(impl->connection.get(), whole ? Tables::all : Tables::but_pictures)) {
    damaged = true;
    return make_error(ErrorCategory::io, "the store " + support::path_text(file) + " is damaged");
  }
  if (whole) std::filesystem::remove(marker, no_marker);
  KORVESSA_TRY(check(exec(impl->connection.get(), k_schema)));
  if (options.quota_bytes) {
    const std::size_t pages = std::max<std::size_t>(*options.quota_bytes / 4096, 1);
    KORVESSA_TRY(exec(impl->connection.get(), "PRAGMA max_page_count=" + std::to_string(pages)));
  }
  impl->list_columns = has_list_columns(impl->connection.get());
  if (!impl->list_columns || has_unfilled_rows(impl->connection.get())) {
    Status added = add_list_columns(impl->connection.get());
    if (added.ok()) {
      impl->list_columns = true;
    } else {
      std::fprintf(stderr, "korvessa: the store %s is used as it is: %s\n",
                   support::path_text(file).c_str(), added.error().message.c_str());
    }
  }
  if (options.deferred_pictures) {
    impl->blob_reader = std::make_shared<BlobReader>(file);
    if (!whole) impl->blob_check = std::make_unique<BlobCheck>(file, marker);
  }
  return out;
}

}  // namespace

Result<StoreFile> open_store_file(const std::filesystem::path& file, const SqliteOptions& options) {
  bool damaged = false;
  auto connected = connect(file, options, damaged);
  if (connected.ok()) return connected;
  if (!damaged) return connected.error();
  if (options.on_damage == OnDamage::refuse) {
    return make_error(ErrorCategory::io,
                      "the store " + support::path_text(file) +
                          " is damaged; start Korvessa Zidazir to set it aside and recover it");
  }

  // The file cannot be used as it is. It is moved aside, never deleted, with its journal
  // files; a fresh store takes what can still be read from it.
  const std::filesystem::path folder = damaged_folder(file);
  KORVESSA_TRY(make_private_folder(folder));
  const std::filesystem::path kept =
      folder / support::path_from_utf8(file_stamp() + "-" + support::path_text(file.filename()));
  std::error_code error;
  if (std::filesystem::exists(kept, error)) {
    return make_error(ErrorCategory::io, "the store " + support::path_text(file) +
                                             " is damaged, and " + support::path_text(kept) +
                                             " exists");
  }
  for (const std::string_view suffix : {"", "-wal", "-shm"}) {
    std::filesystem::path source = file;
    source += suffix;
    std::filesystem::path target = kept;
    target += suffix;
    if (!std::filesystem::exists(source, error)) continue;
    std::filesystem::rename(source, target, error);
    if (error) {
      return make_error(ErrorCategory::io,
                        "the store " + support::path_text(file) +
                            " is damaged and cannot be moved aside: " + error.message());
    }
  }
  auto fresh = connect(file, options, damaged);
  if (!fresh.ok()) return fresh.error();
  const std::size_t rows = copy_readable_rows(
      kept, fresh->connection.get(), {"kv", "arrays", "items", "blobs", "blob_refs", "originals"});
  // Rows of a file made before the list columns come without them.
  sqlite3* db = fresh->connection.get();
  if (exec(db, "BEGIN IMMEDIATE").ok()) {
    if (!fill_list_columns(db).ok() || !exec(db, "COMMIT").ok()) (void)exec(db, "ROLLBACK");
  }
  fresh->recovery = StoreRecovery{kept, rows};
  return fresh;
}

}  // namespace korvessa::store
