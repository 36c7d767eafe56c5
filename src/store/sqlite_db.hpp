#pragma once
// SQLite as the store uses it: prepared statements that reset themselves, errors translated
// into Error values, and the recovery of a store file SQLite finds damaged. Nothing here
// knows the store's keys or tables beyond their names.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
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

// An open connection, closed when it goes. A class's connection is declared before its
// statements, so that they are finalised first.
struct CloseConnection {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

// Opens `name` with `flags` (as sqlite3_open_v2 takes them) into `out`; SQLite's result
// code. A failed opening leaves `out` holding the handle, for its error message.
int open_connection(const std::string& name, int flags, Connection& out);

// A prepared statement, reset after each use and finalised when it goes.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                       &stmt, nullptr);
    m_stmt.reset(stmt);
  }

  [[nodiscard]] bool valid() const { return m_stmt != nullptr; }
  [[nodiscard]] sqlite3_stmt* handle() const { return m_stmt.get(); }
  Statement& bind(int index, std::string_view text) {
    sqlite3_bind_text(m_stmt.get(), index, text.data(), static_cast<int>(text.size()),
                      SQLITE_STATIC);
    return *this;
  }
  Statement& bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt.get(), index, value);
    return *this;
  }
  Statement& bind_optional(int index, const std::optional<std::string>& text) {
    if (text) {
      sqlite3_bind_text(m_stmt.get(), index, text->data(), static_cast<int>(text->size()),
                        SQLITE_TRANSIENT);
      return *this;
    }
    sqlite3_bind_null(m_stmt.get(), index);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return sqlite3_step(m_stmt.get()); }
  void reset() {
    sqlite3_reset(m_stmt.get());
    sqlite3_clear_bindings(m_stmt.get());
  }
  [[nodiscard]] std::string_view text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
    return p ? std::string_view(
                   p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt.get(), column)))
             : std::string_view();
  }
  [[nodiscard]] bool is_null(int column) const {
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
  }
  [[nodiscard]] std::int64_t integer(int column) const {
    return sqlite3_column_int64(m_stmt.get(), column);
  }
  [[nodiscard]] int column_count() const { return sqlite3_column_count(m_stmt.get()); }
  [[nodiscard]] sqlite3_value* value(int column) const {
    return sqlite3_column_value(m_stmt.get(), column);
  }
  Statement& bind_value(int index, const sqlite3_value* value) {
    sqlite3_bind_value(m_stmt.get(), index, value);
    return *this;
  }

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
  };
  std::unique_ptr<sqlite3_stmt, Finalize> m_stmt;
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
// Columns are matched by name: a column the file does not have is left empty.
[[nodiscard]] std::size_t copy_readable_rows(const std::filesystem::path& from, sqlite3* to,
                                             std::initializer_list<std::string_view> tables);

}  // namespace korvessa::store
