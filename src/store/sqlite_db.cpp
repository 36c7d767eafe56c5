#include "store/sqlite_db.hpp"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include "support/paths.hpp"
#include "support/strings.hpp"

namespace korvessa::store {

std::string sqlite_path(const std::filesystem::path& path) { return support::path_text(path); }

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

std::optional<std::string> repaired_header(std::string_view start, std::uint64_t file_size) {
  constexpr std::string_view k_magic("SQLite format 3\0", 16);
  if (start.size() < 101 || start.starts_with(k_magic)) return std::nullopt;
  // The first page's own b-tree header follows the file header: the schema table's.
  const auto page_type = [](unsigned char c) {
    return c == 0x02 || c == 0x05 || c == 0x0a || c == 0x0d;
  };
  if (!page_type(static_cast<unsigned char>(start[100]))) return std::nullopt;
  // The page size: one the file's size is a multiple of, at which the second page begins
  // as a b-tree page; SQLite's usual size first.
  std::uint32_t page = 0;
  for (std::uint32_t candidate : {4096u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u, 512u}) {
    if (file_size % candidate != 0 || file_size < 2ull * candidate) continue;
    if (start.size() > candidate && page_type(static_cast<unsigned char>(start[candidate]))) {
      page = candidate;
      break;
    }
  }
  if (page == 0) return std::nullopt;
  std::string header(100, '\0');
  header.replace(0, k_magic.size(), k_magic);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = char((v >> (24 - 8 * i)) & 0xff);
  };
  header[16] = char(page == 65536 ? 0 : (page >> 8) & 0xff);
  header[17] = char(page == 65536 ? 1 : page & 0xff);
  header[18] = 1;  // the rollback journal: nothing beside the file is read
  header[19] = 1;
  header[21] = 64;  // the payload fractions every SQLite writes
  header[22] = 32;
  header[23] = 32;
  put32(24, 1);                                // change counter
  put32(28, std::uint32_t(file_size / page));  // pages
  put32(40, 1);                                // schema cookie
  put32(44, 4);                                // schema format
  put32(56, 1);                                // UTF-8
  put32(92, 1);                                // the page count is valid for change 1
  put32(96, std::uint32_t(SQLITE_VERSION_NUMBER));
  return header;
}

int open_connection(const std::string& name, int flags, Connection& out) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  out.reset(db);
  return rc;
}

std::size_t copy_readable_rows(const std::filesystem::path& from, sqlite3* to,
                               std::initializer_list<std::string_view> tables) {
  // The kept file stays as it was found. Without a journal it is read as immutable; with
  // one, a scratch copy of both is read, so that the journal's commits count. A file whose
  // header is damaged is read through a scratch copy with a standard header.
  std::filesystem::path source = from;
  std::filesystem::path wal = from;
  wal += "-wal";
  std::error_code error;
  std::vector<std::filesystem::path> scratch;
  std::string uri;
  int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  std::optional<std::string> header;
  {
    std::ifstream in(from, std::ios::binary);
    std::string start(65537, '\0');
    in.read(start.data(), std::streamsize(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    header = repaired_header(start, std::filesystem::file_size(from, error));
  }
  if (header && !error) {
    source += ".repaired";
    scratch = {source};
    std::filesystem::copy_file(from, source, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (!error) {
      std::fstream out(source, std::ios::binary | std::ios::in | std::ios::out);
      out.write(header->data(), std::streamsize(header->size()));
      if (!out) error = std::make_error_code(std::errc::io_error);
    }
  } else if (std::filesystem::exists(wal, error)) {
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
  Connection connection;
  if (error || open_connection(uri, flags, connection) != SQLITE_OK) return 0;
  sqlite3* old = connection.get();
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
          std::string sql = "INSERT OR IGNORE INTO " + name + "(";
          for (int i = 0; i < columns; ++i) {
            if (i) sql += ',';
            sql += '"';
            sql += sqlite3_column_name(read.handle(), i + 1);
            sql += '"';
          }
          sql += ") VALUES(";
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
  return copied;
}

}  // namespace korvessa::store
