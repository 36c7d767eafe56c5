// The pictures of SqliteStore, kept by hash in the table `pictures` and held by the owners
// of `picture_refs`.

#include <sqlite3.h>

#include <memory>

#include "store/sqlite_store_impl.hpp"
#include "support/digest.hpp"

namespace korvessa::store {

namespace {

struct CloseBlob {
  void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};

class SqlitePictureReader final : public PictureReader {
 public:
  SqlitePictureReader(sqlite3* db, sqlite3_blob* blob) : m_db(db), m_blob(blob) {}
  [[nodiscard]] std::size_t size() const override {
    return static_cast<std::size_t>(sqlite3_blob_bytes(m_blob.get()));
  }
  [[nodiscard]] Result<std::size_t> read(std::uint64_t offset, std::span<char> into) override {
    const std::uint64_t total = size();
    if (offset >= total) return std::size_t{0};
    const auto n = static_cast<int>(std::min<std::uint64_t>(into.size(), total - offset));
    const int rc = sqlite3_blob_read(m_blob.get(), into.data(), n, static_cast<int>(offset));
    if (rc != SQLITE_OK) return sqlite_error(m_db, rc, "store: reading a picture");
    return static_cast<std::size_t>(n);
  }

 private:
  sqlite3* m_db;
  std::unique_ptr<sqlite3_blob, CloseBlob> m_blob;
};

Status step_done(sqlite3* db, Statement& statement, std::string_view what) {
  if (!statement.valid()) return sqlite_error(db, SQLITE_ERROR, what);
  const int rc = statement.step();
  statement.reset();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return sqlite_error(db, rc, what);
  return Ok{};
}

std::optional<std::int64_t> picture_row(sqlite3* db, std::string_view hash) {
  Statement row(db, "SELECT rowid FROM pictures WHERE hash = ?1");
  if (!row.valid()) return std::nullopt;
  row.bind(1, hash);
  if (row.step() != SQLITE_ROW) return std::nullopt;
  return row.integer(0);
}

}  // namespace

Result<std::string> SqliteStore::put_picture(std::string_view bytes) {
  std::string hash = support::sha256_hex(bytes);
  KORVESSA_TRY(m->atomically([&]() -> Status {
    if (picture_row(m->db(), hash)) return Ok{};
    Statement insert(m->db(), "INSERT INTO pictures(hash, bytes) VALUES(?1, ?2)");
    if (!insert.valid()) return sqlite_error(m->db(), SQLITE_ERROR, "store: keeping a picture");
    insert.bind(1, hash);
    sqlite3_bind_blob64(insert.handle(), 2, bytes.data(), bytes.size(), SQLITE_STATIC);
    return step_done(m->db(), insert, "store: keeping a picture");
  }));
  return hash;
}

bool SqliteStore::has_picture(std::string_view hash) {
  return picture_row(m->db(), hash).has_value();
}

std::optional<std::string> SqliteStore::read_picture(std::string_view hash) {
  Statement read(m->db(), "SELECT bytes FROM pictures WHERE hash = ?1");
  if (!read.valid()) return std::nullopt;
  read.bind(1, hash);
  if (read.step() != SQLITE_ROW) return std::nullopt;
  const auto* data = static_cast<const char*>(sqlite3_column_blob(read.handle(), 0));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(read.handle(), 0));
  return data ? std::string(data, size) : std::string();
}

std::unique_ptr<PictureReader> SqliteStore::open_picture(std::string_view hash) {
  const auto row = picture_row(m->db(), hash);
  if (!row) return nullptr;
  sqlite3_blob* blob = nullptr;
  if (sqlite3_blob_open(m->db(), "main", "pictures", "bytes", *row, 0, &blob) != SQLITE_OK) {
    sqlite3_blob_close(blob);
    return nullptr;
  }
  return std::make_unique<SqlitePictureReader>(m->db(), blob);
}

Status SqliteStore::set_owner(std::string_view owner, std::span<const std::string> hashes) {
  return m->atomically([&]() -> Status {
    Statement clear(m->db(), "DELETE FROM picture_refs WHERE owner = ?1");
    if (clear.valid()) clear.bind(1, owner);
    KORVESSA_TRY(step_done(m->db(), clear, "store: writing"));
    Statement hold(m->db(), "INSERT OR IGNORE INTO picture_refs(owner, hash) VALUES(?1, ?2)");
    for (const std::string& hash : hashes) {
      if (hold.valid()) hold.bind(1, owner).bind(2, hash);
      KORVESSA_TRY(step_done(m->db(), hold, "store: writing"));
    }
    return Ok{};
  });
}

Result<std::size_t> SqliteStore::collect_pictures() {
  std::size_t deleted = 0;
  KORVESSA_TRY(m->atomically([&]() -> Status {
    Statement sweep(m->db(),
                    "DELETE FROM pictures WHERE NOT EXISTS (SELECT 1 FROM picture_refs WHERE "
                    "picture_refs.hash = pictures.hash)");
    KORVESSA_TRY(step_done(m->db(), sweep, "store: deleting unheld pictures"));
    deleted = static_cast<std::size_t>(sqlite3_changes64(m->db()));
    return Ok{};
  }));
  return deleted;
}

}  // namespace korvessa::store
