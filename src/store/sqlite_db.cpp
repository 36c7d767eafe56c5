#include "store/sqlite_db.hpp"

#include <algorithm>
#include <ctime>
#include <limits>
#include <vector>

#include "support/strings.hpp"

namespace korvessa::store {

std::string sqlite_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

Error sqlite_error(sqlite3* db, int rc, std::string_view what) {
  const int primary = rc & 0xff;
  const auto category = primary == SQLITE_FULL ? ErrorCategory::full : ErrorCategory::io;
  std::string message(what);
  message += ": ";
  message += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (primary == SQLITE_FULL) message = "the store is full (" + message + ")";
  return make_error(category, std::move(message));
}

bool is_damage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string file_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &now);
#else
  gmtime_r(&now, &parts);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

std::string sqlite_uri(const std::filesystem::path& path, bool immutable) {
  std::string name = sqlite_path(path);
#ifdef _WIN32
  // A URI names C:\a\b as /C:/a/b.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.size() > 1 && name[1] == ':') name.insert(name.begin(), '/');
#endif
  std::string uri = "file:";
  for (char c : name) {
    if (c == '%' || c == '?' || c == '#') {
      uri += '%';
      support::append_hex(uri, static_cast<unsigned char>(c), support::HexCase::upper);
    } else {
      uri += c;
    }
  }
  return immutable ? uri + "?immutable=1" : uri;
}

std::size_t copy_readable_rows(const std::filesystem::path& from, sqlite3* to,
                               std::initializer_list<std::string_view> tables) {
  // The kept file stays as it was found. Without a journal it is read as immutable; with
  // one, a scratch copy of both is read, so that the journal's commits count.
  std::filesystem::path source = from;
  std::filesystem::path wal = from;
  wal += "-wal";
  std::error_code error;
  std::vector<std::filesystem::path> scratch;
  std::string uri;
  int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  if (std::filesystem::exists(wal, error)) {
    source += ".reading";
    std::filesystem::path source_wal = source;
    source_wal += "-wal";
    scratch = {source, source_wal};
    std::filesystem::copy_file(from, source, error);
    if (!error) std::filesystem::copy_file(wal, source_wal, error);
    flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI;
  }
  uri = sqlite_uri(source, scratch.empty());
  struct Cleanup {
    std::vector<std::filesystem::path>& paths;
    ~Cleanup() {
      for (const auto& path : paths) {
        for (const char* suffix : {"", "-shm"}) {
          std::filesystem::path p = path;
          p += suffix;
          std::error_code ignored;
          std::filesystem::remove(p, ignored);
        }
      }
    }
  } cleanup{scratch};
  sqlite3* old = nullptr;
  if (error || sqlite3_open_v2(uri.c_str(), &old, flags, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(old);
    return 0;
  }
  // Lets SQLite read a file shorter than its header says, as far as it goes.
  sqlite3_exec(old, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
  std::size_t copied = 0;
  sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
  for (const std::string_view table : tables) {
    const std::string name(table);
    Statement read(old, "SELECT rowid, * FROM " + name + " WHERE rowid > ?1 ORDER BY rowid");
    if (!read.valid()) continue;
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    std::int64_t skip = 1;
    std::optional<Statement> write;
    while (skip < (std::int64_t{1} << 40)) {
      read.reset();
      read.bind(1, last);
      int rc;
      while ((rc = read.step()) == SQLITE_ROW) {
        last = read.integer(0);
        skip = 1;
        const int columns = read.column_count() - 1;
        if (!write) {
          std::string sql = "INSERT OR IGNORE INTO " + name + " VALUES(";
          for (int i = 0; i < columns; ++i) sql += i ? ",?" : "?";
          write.emplace(to, sql + ")");
          if (!write->valid()) break;
        }
        for (int i = 0; i < columns; ++i) write->bind_value(i + 1, read.value(i + 1));
        if (write->step() == SQLITE_DONE) ++copied;
        write->reset();
      }
      if (rc == SQLITE_DONE || (write && !write->valid())) break;
      // A damaged stretch: step over it, further each time.
      if (last == std::numeric_limits<std::int64_t>::min()) last = 0;
      last += skip;
      skip *= 2;
    }
  }
  sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(old);
  return copied;
}

}  // namespace korvessa::store
