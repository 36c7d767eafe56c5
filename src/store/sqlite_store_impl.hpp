#pragma once
// The state of an open SqliteStore and the work on its rows, shared by the files that do the
// reading (sqlite_store_read.cpp) and the writing (sqlite_store.cpp). For those files alone.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/project_json.hpp"
#include "store/sqlite_blob_reader.hpp"
#include "store/sqlite_check.hpp"
#include "store/sqlite_db.hpp"
#include "store/sqlite_rows.hpp"
#include "store/sqlite_store.hpp"
#include "support/json.hpp"

namespace korvessa::store {

struct SqliteStore::Impl {
  Connection connection;  // first: it outlives the statements
  std::filesystem::path file;
  bool read_only = false;  // the folder cannot be written: opened for reading alone
  std::optional<StoreRecovery> recovery;
  // What PRAGMA data_version said at the last look: it changes when another connection
  // commits, and then nothing this connection remembers about rows can be trusted.
  std::int64_t data_version = -1;
  RowMarks marks;
  bool in_transaction = false;
  int savepoint_depth = 0;
  // Whether the file's rows have the list columns: not so for a file made before them that
  // could not be given them (a read-only folder, a full disk), which is used as it is.
  bool list_columns = true;
  // Set when projects are read without their pictures.
  std::shared_ptr<BlobReader> blob_reader;
  std::unique_ptr<BlobCheck> blob_check;

  // The project list as last written, by address, so that an unchanged project costs
  // nothing. Valid only while it matches the file.
  struct CachedProject {
    ProjectPtr project;
    std::int64_t item = 0;
    std::vector<std::string> image_hashes;  // per image index; empty when held inline
  };
  struct ProjectCache {
    std::string key;
    std::vector<CachedProject> entries;
    bool valid = false;
  };
  ProjectCache cache;
  std::optional<ProjectCache> cache_at_begin;

  Statement get_kv, set_kv, delete_kv, get_array, set_array, delete_array, get_item, insert_item,
      delete_item, item_refs, delete_refs, insert_ref, blob_text, has_blob, insert_blob,
      delete_orphan, find_entry, item_summary, key_rows, key_summaries, blob_hashes, rekey_item,
      item_key, blob_referenced;

  ~Impl() {
    blob_check.reset();
    if (blob_reader) blob_reader->close();
  }

  [[nodiscard]] sqlite3* db() const { return connection.get(); }

  Status exec(std::string_view sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db(), std::string(sql).c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) return sqlite_error(db(), rc, "store");
    return Ok{};
  }

  Status prepare() {
    struct Def {
      Statement* statement;
      std::string_view sql;
    };
    const std::string_view insert =
        list_columns ? "INSERT INTO items(key, entry_id, project_id, at, label, body, slots, name, "
                       "updated_at, body_bytes, product_name, brand) VALUES(?1, ?2, ?3, ?4, ?5, "
                       "?6, ?7, ?8, ?9, ?10, ?11, ?12)"
                     : "INSERT INTO items(key, entry_id, project_id, at, label, body, slots) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
    // Without the list columns, every row reads as one the list cannot vouch for.
    const std::string_view summaries =
        list_columns ? "SELECT id, project_id, name, updated_at, body_bytes, length(CAST(body AS "
                       "BLOB)), slots, product_name, brand FROM items WHERE key = ?1"
                     : "SELECT id, NULL, NULL, NULL, NULL, NULL, slots, NULL, NULL FROM items "
                       "WHERE key = ?1";
    // clang-format off
    const Def defs[] = {
        {&get_kv,        "SELECT value FROM kv WHERE key = ?1"},
        {&set_kv,        "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&delete_kv,     "DELETE FROM kv WHERE key = ?1"},
        {&get_array,     "SELECT items FROM arrays WHERE key = ?1"},
        {&set_array,     "INSERT INTO arrays(key, items) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET items = excluded.items"},
        {&delete_array,  "DELETE FROM arrays WHERE key = ?1"},
        {&get_item,      "SELECT body, slots FROM items WHERE id = ?1"},
        {&insert_item,   insert},
        {&delete_item,   "DELETE FROM items WHERE id = ?1"},
        {&item_refs,     "SELECT hash FROM blob_refs WHERE item = ?1"},
        {&delete_refs,   "DELETE FROM blob_refs WHERE item = ?1"},
        {&insert_ref,    "INSERT INTO blob_refs(item, hash) VALUES(?1, ?2)"},
        {&blob_text,     "SELECT text FROM blobs WHERE hash = ?1"},
        {&has_blob,      "SELECT 1 FROM blobs WHERE hash = ?1"},
        {&insert_blob,   "INSERT OR IGNORE INTO blobs(hash, text) VALUES(?1, ?2)"},
        {&delete_orphan, "DELETE FROM blobs WHERE hash = ?1 AND NOT EXISTS (SELECT 1 FROM blob_refs WHERE hash = ?1)"},
        {&find_entry,    "SELECT id FROM items WHERE key = ?1 AND project_id = ?2 AND at = ?3"},
        {&item_summary,  "SELECT entry_id, project_id, at, label FROM items WHERE id = ?1"},
        {&key_rows,      "SELECT id FROM items WHERE key = ?1 ORDER BY id DESC"},
        {&key_summaries, summaries},
        {&blob_hashes,   "SELECT hash FROM blobs ORDER BY hash"},
        {&rekey_item,    "UPDATE items SET key = ?2 WHERE id = ?1"},
        {&item_key,      "SELECT key FROM items WHERE id = ?1"},
        {&blob_referenced, "SELECT 1 FROM blob_refs WHERE hash = ?1 LIMIT 1"},
    };
    // clang-format on
    for (const auto& def : defs) {
      *def.statement = Statement(db(), def.sql);
      if (!def.statement->valid()) return sqlite_error(db(), SQLITE_ERROR, "store: preparing");
    }
    return Ok{};
  }

  // Runs `work` as one atomic step: its own transaction outside begin()/commit(), a
  // savepoint inside, so that a failed write is undone alone.
  template <typename Work>
  Status atomically(Work&& work) {
    const bool own = !in_transaction;
    std::string savepoint = "w";
    savepoint += std::to_string(savepoint_depth);
    KORVESSA_TRY(exec(own ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT " + savepoint));
    if (own) forget_if_written_elsewhere();
    ++savepoint_depth;
    const ProjectCache saved_cache = cache;
    Status result = work();
    --savepoint_depth;
    if (result.ok()) {
      Status done = exec(own ? std::string("COMMIT") : "RELEASE " + savepoint);
      if (done.ok()) return result;
      result = done;
    }
    cache = saved_cache;
    if (sqlite3_get_autocommit(db())) {
      // SQLite gave up the whole transaction (it may do so when the disk is full).
      if (!own) cache.valid = false;
      return result;
    }
    (void)exec(own ? std::string("ROLLBACK")
                   : "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
    return result;
  }

  std::int64_t current_data_version() {
    Statement version(db(), "PRAGMA data_version");
    return version.valid() && version.step() == SQLITE_ROW ? version.integer(0) : -1;
  }

  // Called at the start of each transaction: when another connection has written since the
  // last look, the remembered rows may be gone or reused, so they are forgotten.
  void forget_if_written_elsewhere() {
    const std::int64_t version = current_data_version();
    if (version != data_version) cache = {};
    data_version = version;
  }

  std::vector<std::int64_t> rows_of(std::string_view key) {
    std::vector<std::int64_t> out;
    ResetGuard guard{key_rows};
    key_rows.bind(1, key);
    while (key_rows.step() == SQLITE_ROW) out.push_back(key_rows.integer(0));
    return out;
  }

  Status step_done(Statement& statement, std::string_view what) {
    ResetGuard guard{statement};
    const int rc = statement.step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return sqlite_error(db(), rc, what);
    return Ok{};
  }

  std::optional<std::string> kv_value(std::string_view key) {
    ResetGuard guard{get_kv};
    get_kv.bind(1, key);
    if (get_kv.step() != SQLITE_ROW) return std::nullopt;
    return std::string(get_kv.text(0));
  }

  std::optional<std::vector<std::int64_t>> array_items(std::string_view key) {
    ResetGuard guard{get_array};
    get_array.bind(1, key);
    if (get_array.step() != SQLITE_ROW) return std::nullopt;
    return split_ids(get_array.text(0));
  }

  // Appends the JSON text of item `id` to `out`; false when it cannot be rebuilt.
  bool append_item(std::int64_t id, std::string& out);

  // The text of the picture stored under `hash`, or why there is none: its row is missing,
  // or what it holds (left in `found`) is not a JSON string.
  std::variant<std::string, DamagedPicture> picture_text(std::string_view hash);

  // Appends the JSON text of item `id` to `out`. When it cannot be rebuilt, says why and
  // leaves in `found` what the row holds. A picture that cannot be read is the JSON text
  // `stand_in` in its place, and is added to `pictures`.
  std::optional<std::string> rebuild_item(std::int64_t id, std::string& out, std::string& found,
                                          std::vector<DamagedPicture>& pictures,
                                          std::string_view stand_in);

  ArrayRead read_elements(std::string_view key, Strays strays);

  // What the list columns say of every row of `key`, in the order of the key; nothing when a
  // row lacks them or no longer has the body they were written with, one of its pictures is
  // missing, or the key holds rows its order does not list.
  std::optional<std::vector<ProjectSummary>> project_summaries(std::string_view key);

  // Whether every one of `hashes` names a stored large string, found by one walk through the
  // index of hashes next to the sorted list, without reading any picture.
  bool all_stored(std::vector<std::string> hashes);

  // Item `id` as JSON, read the quick way: the body is parsed with a mark in place of each
  // large string, and each mark then takes its text straight from the store, so that the
  // JSON reader never walks through picture data character by character. Nothing when the
  // item cannot be read so: the careful way then finds out why.
  // A picture that cannot be read is an empty string in its place, and is added to
  // `pictures`.
  std::optional<support::Json> quick_item(std::int64_t id, std::vector<DamagedPicture>& pictures);

  // Puts the stored text of every mark in `value` in its place: the text itself, or with
  // `deferred`, a mark naming the picture's hash that `deferred_text` turns into a text read
  // when first used (the picture must be there). A picture whose text is missing or broken
  // becomes RowMarks::unreadable_mark(), noted in `pictures`.
  bool fill_marks(support::Json& value, std::string_view prefix,
                  const std::vector<std::string>& hashes, std::size_t& filled, bool deferred,
                  std::vector<DamagedPicture>& pictures);

  // The deferred text for a mark of RowMarks::deferred_mark(); nothing for any other string.
  std::optional<support::SharedText> deferred_text(const std::string& text);

  // Reads row `id` of `key` into `elements`, or says in `damaged` why it cannot be.
  void read_row(std::string_view key, std::int64_t id, std::vector<support::Json>& elements,
                std::vector<DamagedElement>& damaged, std::vector<DamagedPicture>& pictures);

  std::optional<std::string> row_key(std::int64_t id);

  // Moves the damaged rows to a key of their own, where nothing deletes them, and lists only
  // the rows that remain under `key`.
  Status set_rows_aside(std::string_view key, std::span<const DamagedElement> damaged);

  std::optional<std::string> read(std::string_view key);

  // Splits `element` for its row. `known_hash(i, content)` may name the hash of the i-th
  // large string without hashing it again.
  template <typename KnownHash>
  SplitElement split(support::Json element, KnownHash&& known_hash) {
    SplitElement out;
    std::vector<support::Json*> large = large_image_strings(element);
    out.owned.reserve(large.size());
    for (std::size_t i = 0; i < large.size(); ++i) {
      out.owned.push_back(std::move(large[i]->get_ref<std::string&>()));
      *large[i] = marks.marker(i);
    }
    for (const std::string& text : out.owned) out.contents.emplace_back(text);
    if (!marks.cut_out_marks(support::stringify(element, 0), out, known_hash)) {
      for (std::size_t k = 0; k < large.size(); ++k) *large[k] = std::move(out.owned[k]);
      return SplitElement{support::stringify(element, 0), {}, {}, {}, {}};
    }
    return out;
  }

  // Splits project `p` for its row, without a copy of its large data URLs: they stay in
  // the project, which must outlive the result. `image_of[k]` receives the index of the item
  // whose data URL is the k-th large string.
  template <typename KnownHash>
  SplitElement split_project(const model::Project& p, std::vector<std::size_t>& image_of,
                             KnownHash&& known_hash) {
    SplitElement out;
    image_of.clear();
    // A copy with a mark in place of each large data URL: its other texts are shared with
    // `p`, so nothing large is copied.
    model::Project marked = p;
    for (std::size_t index = 0; index < p.images.size(); ++index) {
      const model::ProjectImage& image = p.images[index];
      // A picture this store handed out deferred is large and stored under its hash,
      // whether it was read since or not.
      const bool stored = marks.own_hash(image.data_url).has_value();
      if (!stored && image.data_url.size() < k_blob_min_bytes) continue;
      marked.images[index].data_url = marks.marker(image_of.size());
      image_of.push_back(index);
      const bool unread = stored && !image.data_url.ready();
      out.contents.emplace_back(unread ? std::string_view() : image.data_url.str());
      out.unread.push_back(unread ? &image.data_url : nullptr);
    }
    support::Json element = model::to_json(marked);
    if (!marks.cut_out_marks(support::stringify(element, 0), out, known_hash)) {
      image_of.clear();
      return SplitElement{support::stringify(model::to_json(p), 0), {}, {}, {}, {}};
    }
    return out;
  }

  // Stores an element row; returns its id.
  Result<std::int64_t> insert_element(std::string_view key, const support::Json& columns,
                                      const SplitElement& element);

  bool referenced(const std::string& hash);

  // Deletes element rows, then the blobs no row refers to any more.
  Status delete_elements(const std::vector<std::int64_t>& ids);

  // Removes both forms of `key`.
  Status drop_key(std::string_view key);

  Status write_order(std::string_view key, const std::vector<std::int64_t>& ids);

  // A hash for `content` if a cached project of `project_id` holds the same string.
  // The hash remembered for the data URL `content` of project `project_id`: found at once
  // when `text`, the item that holds it, still shares the text written last, else by
  // comparing the texts.
  std::optional<std::string> cached_hash(std::string_view project_id, std::size_t index_hint,
                                         std::string_view content,
                                         const support::SharedText* text = nullptr);

  Status write_projects(std::string_view key, std::span<const ProjectPtr> projects);

  Status prepend(std::string_view key, const support::Json& entry, std::size_t cap);
};

}  // namespace korvessa::store
