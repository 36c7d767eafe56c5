#pragma once
// SQLite as the store uses it: prepared statements that reset themselves, errors translated
// into Error values, and the recovery of a store file SQLite finds damaged. Nothing here
// knows the store's keys or tables beyond their names.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/result.hpp"

namespace korvessa::store {

// An Error for SQLite's result `rc` in `what`; a full disk or quota is ErrorCategory::full.
[[nodiscard]] Error sqlite_error(sqlite3* db, int rc, std::string_view what);

// `path` as SQLite takes file names: UTF-8 on every system.
[[nodiscard]] std::string sqlite_path(const std::filesystem::path& path);

// `path` as a SQLite URI (open with SQLITE_OPEN_URI); `immutable`: read as a file nothing
// changes, without the journal files a read-only folder cannot hold.
[[nodiscard]] std::string sqlite_uri(const std::filesystem::path& path, bool immutable);

// A standard header for a store file whose first 100 bytes are damaged, from the file's
// first 64 KiB and one byte (`start`) and its size: the page size is found where the second
// page begins as a b-tree page. Nothing when the header is sound or the pages cannot be
// told.
[[nodiscard]] std::optional<std::string> repaired_header(std::string_view start,
                                                         std::uint64_t file_size);

// True for the result codes of a file SQLite cannot use (damaged, or not a database).
[[nodiscard]] bool is_damage(int rc);

// A prepared statement, reset after each use.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql) : m_db(db) {
    sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                       &m_stmt, nullptr);
  }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(Statement&& other) noexcept
      : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    std::swap(m_db, other.m_db);
    std::swap(m_stmt, other.m_stmt);
    return *this;
  }

  [[nodiscard]] bool valid() const { return m_stmt != nullptr; }
  Statement& bind(int index, std::string_view text) {
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return *this;
  }
  Statement& bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
  }
  Statement& bind_optional(int index, const std::optional<std::string>& text) {
    if (text) {
      sqlite3_bind_text(m_stmt, index, text->data(), static_cast<int>(text->size()),
                        SQLITE_TRANSIENT);
      return *this;
    }
    sqlite3_bind_null(m_stmt, index);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return sqlite3_step(m_stmt); }
  void reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }
  [[nodiscard]] std::string_view text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
             : std::string_view();
  }
  [[nodiscard]] bool is_null(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
  }
  [[nodiscard]] std::int64_t integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
  }
  [[nodiscard]] int column_count() const { return sqlite3_column_count(m_stmt); }
  [[nodiscard]] sqlite3_value* value(int column) const {
    return sqlite3_column_value(m_stmt, column);
  }
  Statement& bind_value(int index, const sqlite3_value* value) {
    sqlite3_bind_value(m_stmt, index, value);
    return *this;
  }

 private:
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
};

// Resets a statement when leaving a scope.
struct ResetGuard {
  Statement& statement;
  ~ResetGuard() { statement.reset(); }
};

// A name for a file set aside now: "20261215T103000Z".
[[nodiscard]] std::string file_stamp();

// Copies every row that can still be read from the tables `tables` of the database file
// `from` into the same tables of `to`, table by table, stepping over what cannot be read.
// The file at `from` is left as it was found. Returns the rows copied.
[[nodiscard]] std::size_t copy_readable_rows(const std::filesystem::path& from, sqlite3* to,
                                             std::initializer_list<std::string_view> tables);

}  // namespace korvessa::store
