#include "store/originals.hpp"

#include <sqlite3.h>

#include <utility>

#include "store/sqlite_db.hpp"
#include "support/data_url.hpp"
#include "support/digest.hpp"
#include "support/paths.hpp"

namespace korvessa::store {

namespace {

constexpr std::string_view k_schema =
    "CREATE TABLE IF NOT EXISTS originals(hash TEXT PRIMARY KEY, bytes BLOB NOT NULL, "
    "longer_side INTEGER NOT NULL)";
// Every row of the store that may name an original: projects and history entries are rows
// of `items`; a value written whole (an older store's) is a row of `kv`.
constexpr std::string_view k_remove_unreferenced = R"sql(
DELETE FROM originals WHERE
  NOT EXISTS (SELECT 1 FROM items WHERE instr(items.body, originals.hash) > 0) AND
  NOT EXISTS (SELECT 1 FROM kv WHERE instr(kv.value, originals.hash) > 0))sql";
constexpr int k_busy_milliseconds = 5000;

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

Result<Db> connect(const std::filesystem::path& file, int flags) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(support::path_text(file).c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) return sqlite_error(db.get(), rc, "originals: opening");
  sqlite3_busy_timeout(db.get(), k_busy_milliseconds);
  return db;
}

Result<Stmt> prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &raw, nullptr);
  if (rc != SQLITE_OK) return sqlite_error(db, rc, "originals");
  return Stmt(raw);
}

Status exec(sqlite3* db, std::string_view sql) {
  const int rc = sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sqlite_error(db, rc, "originals");
  return Ok{};
}

class SqliteOriginals final : public Originals {
 public:
  explicit SqliteOriginals(std::filesystem::path file) : m_file(std::move(file)) {}

  Status put(std::string_view hash, std::string_view bytes, int longer_side) override {
    std::lock_guard lock(m_mutex);  // intake puts on its worker while the screen asks sizes
    auto db = writer();
    if (!db) return db.error();
    KORVESSA_TRY(exec(*db, k_schema));
    auto insert = prepare(
        *db, "INSERT OR IGNORE INTO originals(hash, bytes, longer_side) VALUES (?1, ?2, ?3)");
    if (!insert) return insert.error();
    sqlite3_bind_text(insert->get(), 1, hash.data(), int(hash.size()), SQLITE_STATIC);
    sqlite3_bind_blob64(insert->get(), 2, bytes.data(), sqlite3_uint64(bytes.size()),
                        SQLITE_STATIC);
    sqlite3_bind_int(insert->get(), 3, longer_side);
    const int rc = sqlite3_step(insert->get());
    if (rc != SQLITE_DONE) return sqlite_error(*db, rc, "originals: writing");
    return Ok{};
  }

  model::OriginalReader reader() const override {
    return [file = m_file](std::string_view hash) -> std::optional<std::string> {
      auto db = connect(file, SQLITE_OPEN_READONLY);
      if (!db) return std::nullopt;
      auto select = prepare(db->get(), "SELECT bytes FROM originals WHERE hash = ?1");
      if (!select) return std::nullopt;
      sqlite3_bind_text(select->get(), 1, hash.data(), int(hash.size()), SQLITE_STATIC);
      if (sqlite3_step(select->get()) != SQLITE_ROW) return std::nullopt;
      const auto* data = static_cast<const char*>(sqlite3_column_blob(select->get(), 0));
      const int size = sqlite3_column_bytes(select->get(), 0);
      return std::string(data ? data : "", std::size_t(size));
    };
  }

  std::optional<int> longer_side(std::string_view hash) override {
    std::lock_guard lock(m_mutex);
    auto db = writer();
    if (!db || !exec(*db, k_schema).ok()) return std::nullopt;
    auto select = prepare(*db, "SELECT longer_side FROM originals WHERE hash = ?1");
    if (!select) return std::nullopt;
    sqlite3_bind_text(select->get(), 1, hash.data(), int(hash.size()), SQLITE_STATIC);
    if (sqlite3_step(select->get()) != SQLITE_ROW) return std::nullopt;
    const int side = sqlite3_column_int(select->get(), 0);
    if (side <= 0) return std::nullopt;
    return side;
  }

  Result<std::size_t> remove_unreferenced() override {
    std::lock_guard lock(m_mutex);
    auto db = writer();
    if (!db) return db.error();
    KORVESSA_TRY(exec(*db, k_schema));
    KORVESSA_TRY(exec(*db, k_remove_unreferenced));
    return std::size_t(sqlite3_changes(*db));
  }

 private:
  // The connection that writes, opened when first needed and kept; used under m_mutex only.
  Result<sqlite3*> writer() {
    if (!m_db) {
      auto db = connect(m_file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      if (!db) return db.error();
      // As the store's own connection: a crash may lose the last originals kept, never the
      // file (the project that names them is written after them).
      KORVESSA_TRY(exec(db->get(), "PRAGMA synchronous=NORMAL"));
      m_db = std::move(*db);
    }
    return m_db.get();
  }

  std::filesystem::path m_file;
  std::mutex m_mutex;
  Db m_db;
};

}  // namespace

std::string original_hash(std::string_view bytes) { return support::sha256_hex(bytes); }

std::shared_ptr<Originals> sqlite_originals(std::filesystem::path file) {
  return std::make_shared<SqliteOriginals>(std::move(file));
}

Status MemoryOriginals::put(std::string_view hash, std::string_view bytes, int longer_side) {
  std::lock_guard lock(m_shelf->mutex);
  m_shelf->bytes.emplace(std::string(hash), std::string(bytes));
  m_shelf->sides.emplace(std::string(hash), longer_side);
  return Ok{};
}

std::optional<int> MemoryOriginals::longer_side(std::string_view hash) {
  std::lock_guard lock(m_shelf->mutex);
  auto it = m_shelf->sides.find(hash);
  if (it == m_shelf->sides.end() || it->second <= 0) return std::nullopt;
  return it->second;
}

model::OriginalReader MemoryOriginals::reader() const {
  return [shelf = m_shelf](std::string_view hash) -> std::optional<std::string> {
    std::lock_guard lock(shelf->mutex);
    auto it = shelf->bytes.find(hash);
    if (it == shelf->bytes.end()) return std::nullopt;
    return it->second;
  };
}

std::size_t MemoryOriginals::size() const {
  std::lock_guard lock(m_shelf->mutex);
  return m_shelf->bytes.size();
}

Result<model::Project> keep_originals(Originals& originals, model::Project project,
                                      const LongerSideOf& longer_side) {
  for (auto& image : project.images) {
    if (image.original_data_url.empty()) continue;
    auto parsed = support::parse_data_url(image.original_data_url);
    image.original_data_url = support::SharedText();
    if (!parsed) continue;
    image.original_hash = original_hash(parsed->bytes);
    const int side = longer_side ? longer_side(parsed->bytes) : 0;
    if (Status kept = originals.put(image.original_hash, parsed->bytes, side); !kept.ok())
      return kept.error();
  }
  return project;
}

}  // namespace korvessa::store
