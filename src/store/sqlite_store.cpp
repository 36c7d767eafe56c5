#include "store/sqlite_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "model/project_json.hpp"
#include "store/private_files.hpp"
#include "store/sqlite_blob_reader.hpp"
#include "store/sqlite_check.hpp"
#include "store/sqlite_db.hpp"
#include "store/sqlite_rows.hpp"
#include "store/sqlite_store_file.hpp"
#include "support/digest.hpp"
#include "support/strings.hpp"

namespace korvessa::store {

namespace {

// Rows of a key that could not be read move to the key with this suffix.
constexpr std::string_view k_set_aside_suffix = "#set-aside";

std::optional<std::string> string_member(const support::Json& object, std::string_view key) {
  const support::Json* value = support::find(object, key);
  if (value && value->is_string()) return value->get<std::string>();
  return std::nullopt;
}

// An array element ready for its row: compact JSON text with the large strings cut out,
// and where each goes back.
struct SplitElement {
  std::string body;
  std::string slots;  // "offset:hash,offset:hash"
  std::vector<std::string> hashes;
  // The large strings, for blobs not yet stored: in `owned`, or in the record written.
  std::vector<std::string_view> contents;
  std::vector<std::string> owned;
  // Per large string, the deferred text it stands for when it was not read (`contents`
  // is then empty); read only if its picture must be stored again.
  std::vector<const support::SharedText*> unread;
};

}  // namespace

struct SqliteStore::Impl {
  Connection connection;  // first: it outlives the statements
  std::filesystem::path file;
  bool read_only = false;  // the folder cannot be written: opened for reading alone
  std::optional<StoreRecovery> recovery;
  // What PRAGMA data_version said at the last look: it changes when another connection
  // commits, and then nothing this connection remembers about rows can be trusted.
  std::int64_t data_version = -1;
  std::string nonce = support::random_hex(8);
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
                       "updated_at, body_bytes) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"
                     : "INSERT INTO items(key, entry_id, project_id, at, label, body, slots) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
    // Without the list columns, every row reads as one the list cannot vouch for.
    const std::string_view summaries =
        list_columns ? "SELECT id, project_id, name, updated_at, body_bytes, length(CAST(body AS "
                       "BLOB)), slots FROM items WHERE key = ?1"
                     : "SELECT id, NULL, NULL, NULL, NULL, NULL, slots FROM items WHERE key = ?1";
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
    const std::string savepoint = "w" + std::to_string(savepoint_depth);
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
  bool append_item(std::int64_t id, std::string& out) {
    std::string found;
    std::vector<DamagedPicture> pictures;
    return !rebuild_item(id, out, found, pictures, "\"\"");
  }

  // The text of the picture stored under `hash`, or why there is none: its row is missing,
  // or what it holds (left in `found`) is not a JSON string.
  std::variant<std::string, DamagedPicture> picture_text(std::string_view hash) {
    ResetGuard guard{blob_text};
    blob_text.bind(1, hash);
    const int rc = blob_text.step();
    if (rc != SQLITE_ROW) {
      return DamagedPicture{std::string(hash),
                            {},
                            rc == SQLITE_DONE
                                ? "its record is missing"
                                : std::string("its record cannot be read: ") + sqlite3_errstr(rc)};
    }
    const std::string_view stored = blob_text.text(0);
    if (auto text = stored_string(stored)) return std::move(*text);
    return DamagedPicture{std::string(hash), std::string(stored), "its text is broken"};
  }

  // Appends the JSON text of item `id` to `out`. When it cannot be rebuilt, says why and
  // leaves in `found` what the row holds. A picture that cannot be read is the JSON text
  // `stand_in` in its place, and is added to `pictures`.
  std::optional<std::string> rebuild_item(std::int64_t id, std::string& out, std::string& found,
                                          std::vector<DamagedPicture>& pictures,
                                          std::string_view stand_in) {
    std::string body, slots;
    {
      ResetGuard guard{get_item};
      get_item.bind(1, id);
      const int rc = get_item.step();
      if (rc == SQLITE_DONE) return "its record is missing";
      if (rc != SQLITE_ROW) return std::string("its record cannot be read: ") + sqlite3_errstr(rc);
      body = get_item.text(0);
      slots = get_item.text(1);
    }
    found = body;
    const auto places = parse_slots(slots, body.size());
    if (!places) return "its picture references are broken";
    std::size_t position = 0;
    for (const Slot& slot : *places) {
      out.append(body, position, slot.offset - position);
      position = slot.offset;
      {
        ResetGuard guard{blob_text};
        blob_text.bind(1, slot.hash);
        if (blob_text.step() == SQLITE_ROW && stored_string(blob_text.text(0))) {
          out += blob_text.text(0);
          continue;
        }
      }
      auto text = picture_text(slot.hash);
      if (auto* damaged = std::get_if<DamagedPicture>(&text)) {
        pictures.push_back(std::move(*damaged));
        out += stand_in;
      } else {
        out += support::stringify(support::Json(std::move(std::get<std::string>(text))), 0);
      }
    }
    out.append(body, position);
    return std::nullopt;
  }

  ArrayRead read_elements(std::string_view key, Strays strays) {
    ArrayRead out;
    std::optional<std::string> order;
    {
      ResetGuard guard{get_array};
      get_array.bind(1, key);
      if (get_array.step() == SQLITE_ROW) order = std::string(get_array.text(0));
    }
    if (!order) return read_plain_array(kv_value(key));
    out.present = true;
    std::vector<std::int64_t> listed;
    std::string_view rest = *order;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view piece = rest.substr(0, comma);
      std::int64_t id = 0;
      const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
      if (error != std::errc() || end != piece.data() + piece.size()) {
        out.damaged.push_back({std::string(piece), "not a record number", std::nullopt});
      } else {
        listed.push_back(id);
        read_row(key, id, out.elements, out.damaged, out.damaged_pictures);
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (strays == Strays::collect) {
      std::vector<DamagedElement> ignored;
      for (std::int64_t id : rows_of(key)) {
        if (std::find(listed.begin(), listed.end(), id) == listed.end()) {
          read_row(key, id, out.strays, ignored, out.damaged_pictures);
        }
      }
    }
    return out;
  }

  // What the list columns say of every row of `key`, in the order of the key; nothing when a
  // row lacks them or no longer has the body they were written with, one of its pictures is
  // missing, or the key holds rows its order does not list.
  std::optional<std::vector<ProjectSummary>> project_summaries(std::string_view key) {
    std::vector<std::int64_t> listed;
    {
      ResetGuard guard{get_array};
      get_array.bind(1, key);
      if (get_array.step() != SQLITE_ROW) return std::nullopt;
      const std::string_view order = get_array.text(0);
      if (order.empty()) return std::nullopt;
      listed = split_ids(order);
      if (join_ids(listed) != order) return std::nullopt;  // a piece that is no row number
    }
    std::vector<std::pair<std::int64_t, ProjectSummary>> rows;
    rows.reserve(listed.size());
    std::vector<std::string> pictures;  // the hashes of the large strings the rows hold
    {
      Statement& row = key_summaries;
      ResetGuard guard{row};
      row.bind(1, key);
      int rc;
      while ((rc = row.step()) == SQLITE_ROW) {
        for (int column = 1; column <= 5; ++column) {
          if (row.is_null(column)) return std::nullopt;
        }
        if (row.integer(4) != row.integer(5)) return std::nullopt;  // the body was cut
        const auto places = parse_slots(row.text(6), static_cast<std::size_t>(row.integer(5)));
        if (!places) return std::nullopt;
        for (const Slot& slot : *places) pictures.emplace_back(slot.hash);
        rows.emplace_back(row.integer(0),
                          ProjectSummary{std::string(row.text(1)), std::string(row.text(2)),
                                         std::string(row.text(3))});
      }
      if (rc != SQLITE_DONE) return std::nullopt;
    }
    // Every row of the key listed once, and nothing listed that is not there.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::int64_t> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    if (rows.size() != sorted.size()) return std::nullopt;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].first != sorted[i]) return std::nullopt;
    }
    if (!all_stored(std::move(pictures))) return std::nullopt;
    std::vector<ProjectSummary> out;
    out.reserve(listed.size());
    for (std::int64_t id : listed) {
      auto row = std::lower_bound(rows.begin(), rows.end(), id,
                                  [](const auto& r, std::int64_t v) { return r.first < v; });
      out.push_back(std::move(row->second));
    }
    return out;
  }

  // Whether every one of `hashes` names a stored large string, found by one walk through the
  // index of hashes next to the sorted list, without reading any picture.
  bool all_stored(std::vector<std::string> hashes) {
    if (hashes.empty()) return true;
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    std::size_t next = 0;
    ResetGuard guard{blob_hashes};
    while (next < hashes.size() && blob_hashes.step() == SQLITE_ROW) {
      const std::string_view stored = blob_hashes.text(0);
      if (stored == hashes[next]) {
        ++next;
      } else if (stored > hashes[next]) {
        return false;  // passed it: it is not there
      }
    }
    return next == hashes.size();
  }

  // Reads row `id` of `key` into `elements`, or says in `damaged` why it cannot be.
  // Item `id` as JSON, read the quick way: the body is parsed with a mark in place of each
  // large string, and each mark then takes its text straight from the store, so that the
  // JSON reader never walks through picture data character by character. Nothing when the
  // item cannot be read so: the careful way then finds out why.
  // A picture that cannot be read is an empty string in its place, and is added to
  // `pictures`.
  std::optional<support::Json> quick_item(std::int64_t id, std::vector<DamagedPicture>& pictures) {
    std::string body, slots;
    {
      ResetGuard guard{get_item};
      get_item.bind(1, id);
      if (get_item.step() != SQLITE_ROW) return std::nullopt;
      body = get_item.text(0);
      slots = get_item.text(1);
    }
    const auto places = parse_slots(slots, body.size());
    if (!places) return std::nullopt;
    std::string marked;
    std::vector<std::string> hashes;
    std::size_t position = 0;
    for (const Slot& slot : *places) {
      marked.append(body, position, slot.offset - position);
      marked += support::stringify(support::Json(marker(hashes.size())), 0);
      hashes.emplace_back(slot.hash);
      position = slot.offset;
    }
    marked.append(body, position);
    auto parsed = support::parse_json(marked);
    if (!parsed.ok()) return std::nullopt;
    // History entries hold their snapshot's pictures; a deferred picture is read through a
    // connection that sees only what is committed.
    const bool deferred =
        blob_reader && !in_transaction && parsed->is_object() && !parsed->contains("snapshot");
    std::size_t filled = 0;
    const std::string prefix = marker(0).substr(0, 4 + nonce.size() + 1);  // "\x01kz:<nonce>:"
    const std::size_t damaged_before = pictures.size();
    if (!fill_marks(*parsed, prefix, hashes, filled, deferred, pictures) ||
        filled != hashes.size()) {
      pictures.resize(damaged_before);
      return std::nullopt;
    }
    if (pictures.size() > damaged_before) mark_unreadable(*parsed);
    return std::move(*parsed);
  }

  // Puts the stored text of every mark in `value` in its place: the text itself, or with
  // `deferred`, a mark naming the picture's hash that `deferred_text` turns into a text read
  // when first used (the picture must be there). A picture whose text is missing or broken
  // becomes unreadable_mark(), noted in `pictures`.
  bool fill_marks(support::Json& value, std::string_view prefix,
                  const std::vector<std::string>& hashes, std::size_t& filled, bool deferred,
                  std::vector<DamagedPicture>& pictures) {
    if (value.is_structured()) {
      for (auto& child : value) {
        if (!fill_marks(child, prefix, hashes, filled, deferred, pictures)) return false;
      }
      return true;
    }
    if (!value.is_string()) return true;
    const std::string& text = value.get_ref<const std::string&>();
    if (!text.starts_with(prefix) || text.back() != '\x01') return true;
    std::size_t index = 0;
    const char* digits = text.data() + prefix.size();
    std::from_chars(digits, text.data() + text.size() - 1, index);
    if (index >= hashes.size()) return false;
    ++filled;
    if (deferred) {
      ResetGuard guard{has_blob};
      has_blob.bind(1, hashes[index]);
      if (has_blob.step() == SQLITE_ROW) {
        value = deferred_mark(hashes[index]);
        return true;
      }
    }
    auto stored = picture_text(hashes[index]);
    if (auto* damaged = std::get_if<DamagedPicture>(&stored)) {
      pictures.push_back(std::move(*damaged));
      value = unreadable_mark();
    } else {
      value = std::move(std::get<std::string>(stored));
    }
    return true;
  }

  // What stands for a picture that cannot be read until mark_unreadable() finds it.
  [[nodiscard]] std::string unreadable_mark() const {
    std::string out = "\x01kz:";
    out += nonce;
    out += ":unreadable\x01";
    return out;
  }

  // Every item of `element` (a project, or a history entry's snapshot) whose data URL is
  // unreadable_mark() gets an empty one and the mark `unreadable`.
  void mark_unreadable(support::Json& element) const {
    const std::string mark = unreadable_mark();
    support::Json* holder = &element;
    if (auto it = element.find("snapshot"); it != element.end() && it->is_object()) holder = &*it;
    if (!holder->is_object()) return;
    auto images = holder->find("images");
    if (images == holder->end() || !images->is_array()) return;
    for (auto& image : *images) {
      if (!image.is_object()) continue;
      auto data = image.find("dataUrl");
      if (data == image.end() || !data->is_string() || *data != mark) continue;
      *data = std::string();
      image["unreadable"] = true;
    }
  }

  // The mark that stands for the picture stored under `hash` until it is read.
  [[nodiscard]] std::string deferred_mark(std::string_view hash) const {
    std::string out = "\x01kz:";
    out += nonce;
    out += ":#";
    out += hash;
    out += '\x01';
    return out;
  }

  // The deferred text for a mark of deferred_mark(); nothing for any other string.
  std::optional<support::SharedText> deferred_text(const std::string& text) {
    const std::string prefix = deferred_mark("").substr(0, 4 + nonce.size() + 2);
    if (!blob_reader || !text.starts_with(prefix) || text.back() != '\x01') return std::nullopt;
    const std::string hash = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    return blob_reader->deferred(picture_tag(hash), hash, blob_reader);
  }

  // How this store names a picture it holds, in a deferred text's tag.
  [[nodiscard]] std::string picture_tag(std::string_view hash) const {
    std::string out = nonce;
    out += ':';
    out += hash;
    return out;
  }
  // The hash of a deferred text this store handed out; nothing for any other text.
  [[nodiscard]] std::optional<std::string> own_hash(const support::SharedText& text) const {
    const std::string& tag = text.tag();
    if (tag.size() <= nonce.size() + 1 || !tag.starts_with(nonce) || tag[nonce.size()] != ':') {
      return std::nullopt;
    }
    return tag.substr(nonce.size() + 1);
  }

  void read_row(std::string_view key, std::int64_t id, std::vector<support::Json>& elements,
                std::vector<DamagedElement>& damaged, std::vector<DamagedPicture>& pictures) {
    const std::size_t pictures_before = pictures.size();
    if (auto quick = quick_item(id, pictures)) {
      if (auto owner = row_key(id); !owner || *owner == key) {
        elements.push_back(std::move(*quick));
        return;
      }
    }
    // Read again the careful way: its pictures are noted again if it is readable.
    pictures.resize(pictures_before);
    std::string text, found;
    std::vector<DamagedPicture> own_pictures;
    auto done = [&] {
      for (auto& picture : own_pictures) pictures.push_back(std::move(picture));
    };
    const std::string stand_in = support::stringify(support::Json(unreadable_mark()), 0);
    if (auto reason = rebuild_item(id, text, found, own_pictures, stand_in)) {
      damaged.push_back({std::move(found), *reason, id});
      return;
    }
    if (auto owner = row_key(id); owner && *owner != key) {
      damaged.push_back({std::move(text), "its record belongs elsewhere", std::nullopt});
      return;
    }
    auto parsed = support::parse_json(text);
    if (!parsed.ok()) {
      damaged.push_back({std::move(text), "not JSON: " + parsed.error().message, id});
      return;
    }
    if (!own_pictures.empty()) mark_unreadable(*parsed);
    elements.push_back(std::move(*parsed));
    done();
  }

  std::optional<std::string> row_key(std::int64_t id) {
    ResetGuard guard{item_key};
    item_key.bind(1, id);
    if (item_key.step() != SQLITE_ROW) return std::nullopt;
    return std::string(item_key.text(0));
  }

  // Moves the damaged rows to a key of their own, where nothing deletes them, and lists only
  // the rows that remain under `key`.
  Status set_rows_aside(std::string_view key, std::span<const DamagedElement> damaged) {
    const std::string kept_key = std::string(key) + std::string(k_set_aside_suffix);
    for (const auto& element : damaged) {
      if (!element.row) continue;
      rekey_item.bind(1, *element.row).bind(2, kept_key);
      KORVESSA_TRY(step_done(rekey_item, "store: setting aside"));
    }
    if (auto ids = array_items(key)) {
      std::vector<std::int64_t> remaining;
      for (std::int64_t id : *ids) {
        if (row_key(id) == std::optional<std::string>(key)) remaining.push_back(id);
      }
      KORVESSA_TRY(write_order(key, remaining));
    }
    if (cache.key == key) cache = {};
    return Ok{};
  }

  std::optional<std::string> read(std::string_view key) {
    if (auto ids = array_items(key)) {
      std::string out = "[";
      for (std::size_t i = 0; i < ids->size(); ++i) {
        if (i > 0) out += ',';
        if (!append_item((*ids)[i], out)) return std::nullopt;
      }
      out += ']';
      return out;
    }
    return kv_value(key);
  }

  // Splits `element` for its row. `known_hash(i, content)` may name the hash of the i-th
  // large string without hashing it again.
  template <typename KnownHash>
  SplitElement split(support::Json element, KnownHash&& known_hash) {
    SplitElement out;
    std::vector<support::Json*> large = large_image_strings(element);
    out.owned.reserve(large.size());
    for (std::size_t i = 0; i < large.size(); ++i) {
      out.owned.push_back(std::move(large[i]->get_ref<std::string&>()));
      *large[i] = marker(i);
    }
    for (const std::string& text : out.owned) out.contents.emplace_back(text);
    if (!cut_out_marks(support::stringify(element, 0), out, known_hash)) {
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
    support::Json element =
        model::to_json(p, [&](std::size_t index, const model::ProjectImage& image) {
          std::optional<std::string> stand_in;
          // A picture this store handed out deferred is large and stored under its hash,
          // whether it was read since or not.
          const bool stored = own_hash(image.data_url).has_value();
          if (!stored && image.data_url.size() < k_blob_min_bytes) return stand_in;
          stand_in = marker(image_of.size());
          image_of.push_back(index);
          const bool unread = stored && !image.data_url.ready();
          out.contents.emplace_back(unread ? std::string_view() : image.data_url.str());
          out.unread.push_back(unread ? &image.data_url : nullptr);
          return stand_in;
        });
    if (!cut_out_marks(support::stringify(element, 0), out, known_hash)) {
      image_of.clear();
      return SplitElement{support::stringify(model::to_json(p), 0), {}, {}, {}, {}};
    }
    return out;
  }

  // The mark that holds the place of the i-th large string in an element's text.
  [[nodiscard]] std::string marker(std::size_t i) const {
    std::string out = "\x01kz:";
    out += nonce;
    out += ':';
    out += std::to_string(i);
    out += '\x01';
    return out;
  }

  // Cuts the marks of `out.contents` out of `text` into out.body, out.slots and out.hashes.
  // False when a mark is not found exactly once (it cannot happen unless a text holds this
  // run's nonce): the strings must then stay inline.
  template <typename KnownHash>
  bool cut_out_marks(const std::string& text, SplitElement& out, KnownHash& known_hash) {
    std::vector<std::string> sentinels;
    std::vector<std::pair<std::size_t, std::size_t>> found;  // position, index
    for (std::size_t i = 0; i < out.contents.size(); ++i) {
      sentinels.push_back(support::stringify(support::Json(marker(i)), 0));
      const std::size_t at = text.find(sentinels[i]);
      if (at == std::string::npos || text.find(sentinels[i], at + 1) != std::string::npos) {
        return false;
      }
      found.emplace_back(at, i);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> hashes(out.contents.size());
    std::size_t position = 0;
    for (const auto& [at, index] : found) {
      out.body.append(text, position, at - position);
      std::optional<std::string> hash = known_hash(index, out.contents[index]);
      hashes[index] = hash ? std::move(*hash) : support::sha256_hex(out.contents[index]);
      if (!out.slots.empty()) out.slots += ',';
      out.slots += std::to_string(out.body.size());
      out.slots += ':';
      out.slots += hashes[index];
      position = at + sentinels[index].size();
    }
    out.body.append(text, position);
    out.hashes = std::move(hashes);
    return true;
  }

  // Stores an element row; returns its id.
  Result<std::int64_t> insert_element(std::string_view key, const support::Json& columns,
                                      const SplitElement& element) {
    for (std::size_t i = 0; i < element.hashes.size(); ++i) {
      bool present = false;
      {
        ResetGuard guard{has_blob};
        has_blob.bind(1, element.hashes[i]);
        present = has_blob.step() == SQLITE_ROW;
      }
      if (!present) {
        const bool unread = i < element.unread.size() && element.unread[i];
        const std::string text = support::stringify(
            support::Json(unread ? element.unread[i]->str() : element.contents[i]), 0);
        insert_blob.bind(1, element.hashes[i]).bind(2, text);
        KORVESSA_TRY(step_done(insert_blob, "store: writing an image"));
      }
    }
    insert_item.bind(1, key)
        .bind_optional(2, string_member(columns, "id"))
        .bind_optional(3, string_member(columns, "projectId"))
        .bind_optional(4, string_member(columns, "at"))
        .bind_optional(5, string_member(columns, "label"))
        .bind(6, element.body)
        .bind(7, element.slots);
    if (list_columns) {
      insert_item.bind_optional(8, string_member(columns, "name"))
          .bind_optional(9, string_member(columns, "updatedAt"))
          .bind(10, static_cast<std::int64_t>(element.body.size()));
    }
    KORVESSA_TRY(step_done(insert_item, "store: writing"));
    const std::int64_t id = sqlite3_last_insert_rowid(db());
    for (const auto& hash : element.hashes) {
      insert_ref.bind(1, id).bind(2, hash);
      KORVESSA_TRY(step_done(insert_ref, "store: writing"));
    }
    return id;
  }

  bool referenced(const std::string& hash) {
    ResetGuard guard{blob_referenced};
    blob_referenced.bind(1, hash);
    return blob_referenced.step() == SQLITE_ROW;
  }

  // Deletes element rows, then the blobs no row refers to any more.
  Status delete_elements(const std::vector<std::int64_t>& ids) {
    std::vector<std::string> hashes;
    for (std::int64_t id : ids) {
      {
        ResetGuard guard{item_refs};
        item_refs.bind(1, id);
        while (item_refs.step() == SQLITE_ROW) hashes.emplace_back(item_refs.text(0));
      }
      delete_refs.bind(1, id);
      KORVESSA_TRY(step_done(delete_refs, "store: deleting"));
      delete_item.bind(1, id);
      KORVESSA_TRY(step_done(delete_item, "store: deleting"));
    }
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    for (const auto& hash : hashes) {
      if (blob_reader && !referenced(hash)) blob_reader->keep(hash);
      delete_orphan.bind(1, hash);
      KORVESSA_TRY(step_done(delete_orphan, "store: deleting"));
    }
    return Ok{};
  }

  // Removes both forms of `key`.
  Status drop_key(std::string_view key) {
    if (cache.key == key) cache = {};
    if (auto ids = array_items(key)) {
      KORVESSA_TRY(delete_elements(*ids));
      delete_array.bind(1, key);
      KORVESSA_TRY(step_done(delete_array, "store: deleting"));
    }
    delete_kv.bind(1, key);
    return step_done(delete_kv, "store: deleting");
  }

  Status write_order(std::string_view key, const std::vector<std::int64_t>& ids) {
    const std::string items = join_ids(ids);
    set_array.bind(1, key).bind(2, items);
    return step_done(set_array, "store: writing");
  }

  // A hash for `content` if a cached project of `project_id` holds the same string.
  // The hash remembered for the data URL `content` of project `project_id`: found at once
  // when `text`, the item that holds it, still shares the text written last, else by
  // comparing the texts.
  std::optional<std::string> cached_hash(std::string_view project_id, std::size_t index_hint,
                                         std::string_view content,
                                         const support::SharedText* text = nullptr) {
    for (const auto& entry : cache.entries) {
      if (entry.project->id != project_id) continue;
      const auto& images = entry.project->images;
      auto known = [&](std::size_t i) {
        return i < images.size() && i < entry.image_hashes.size() && !entry.image_hashes[i].empty();
      };
      if (text && known(index_hint) && images[index_hint].data_url.shares(*text)) {
        return entry.image_hashes[index_hint];
      }
      for (std::size_t i = 0; i < images.size(); ++i) {
        // A picture not read yet is not read only to be compared.
        if (known(i) && images[i].data_url.ready() && images[i].data_url == content) {
          return entry.image_hashes[i];
        }
      }
    }
    return std::nullopt;
  }

  Status write_projects(std::string_view key, std::span<const ProjectPtr> projects) {
    std::vector<std::int64_t> stale;
    if (cache.valid && cache.key == key) {
      // The rows remembered must still be the ones the key lists.
      std::vector<std::int64_t> remembered;
      for (const auto& entry : cache.entries) remembered.push_back(entry.item);
      if (array_items(key) != std::optional(remembered)) cache = {};
    }
    if (!cache.valid || cache.key != key) {
      // Start from nothing known: every row of the key goes, listed or not.
      stale = rows_of(key);
      delete_kv.bind(1, key);
      KORVESSA_TRY(step_done(delete_kv, "store: writing"));
      cache = ProjectCache{std::string(key), {}, true};
    }
    std::unordered_map<const model::Project*, std::size_t> by_address;
    for (std::size_t i = 0; i < cache.entries.size(); ++i) {
      by_address.emplace(cache.entries[i].project.get(), i);
    }
    std::vector<bool> kept(cache.entries.size(), false);
    std::vector<CachedProject> next;
    next.reserve(projects.size());
    for (const auto& project : projects) {
      auto hit = by_address.find(project.get());
      if (hit != by_address.end() && !kept[hit->second]) {
        kept[hit->second] = true;
        next.push_back(cache.entries[hit->second]);
        continue;
      }
      const model::Project& p = *project;
      std::vector<std::size_t> image_of;
      SplitElement element =
          split_project(p, image_of, [&](std::size_t k, std::string_view content) {
            const support::SharedText& text = p.images[image_of[k]].data_url;
            if (auto hash = own_hash(text)) return hash;
            return cached_hash(p.id, image_of[k], content, &text);
          });
      support::Json columns = support::Json::object();
      columns["projectId"] = p.id;
      columns["name"] = p.name;
      columns["updatedAt"] = p.updated_at;
      auto id = insert_element(key, columns, element);
      if (!id.ok()) return id.error();
      CachedProject entry{project, *id, {}};
      // Remember which item holds which stored string.
      entry.image_hashes.resize(p.images.size());
      for (std::size_t k = 0; k < image_of.size(); ++k) {
        entry.image_hashes[image_of[k]] = element.hashes[k];
      }
      next.push_back(std::move(entry));
    }
    for (std::size_t i = 0; i < cache.entries.size(); ++i) {
      if (!kept[i]) stale.push_back(cache.entries[i].item);
    }
    KORVESSA_TRY(delete_elements(stale));
    std::vector<std::int64_t> order;
    order.reserve(next.size());
    for (const auto& entry : next) order.push_back(entry.item);
    KORVESSA_TRY(write_order(key, order));
    cache.entries = std::move(next);
    return Ok{};
  }

  Status prepend(std::string_view key, const support::Json& entry, std::size_t cap) {
    std::vector<std::int64_t> ids;
    if (auto existing = array_items(key)) {
      ids = std::move(*existing);
    } else if (auto raw = kv_value(key)) {
      // A plain value becomes rows; one that is not an array counts as empty.
      delete_kv.bind(1, key);
      KORVESSA_TRY(step_done(delete_kv, "store: writing"));
      auto parsed = support::parse_json(*raw);
      if (parsed.ok() && parsed->is_array()) {
        for (auto& old : *parsed) {
          if (ids.size() >= cap) break;
          const support::Json columns = old.is_object() ? old : support::Json::object();
          auto id =
              insert_element(key, columns, split(std::move(old), [](std::size_t, std::string_view) {
                               return std::optional<std::string>();
                             }));
          if (!id.ok()) return id.error();
          ids.push_back(*id);
        }
      }
    }
    if (cache.key == key) cache = {};
    // Entries of the same project and time go.
    std::vector<std::int64_t> stale;
    const auto project_id = string_member(entry, "projectId");
    const auto at = string_member(entry, "at");
    if (project_id && at) {
      ResetGuard guard{find_entry};
      find_entry.bind(1, key).bind(2, *project_id).bind(3, *at);
      while (find_entry.step() == SQLITE_ROW) stale.push_back(find_entry.integer(0));
    }
    std::vector<std::int64_t> order;
    const std::string snapshot_owner = project_id.value_or("");
    auto id =
        insert_element(key, entry, split(entry, [&](std::size_t index, std::string_view content) {
                         return cached_hash(snapshot_owner, index, content);
                       }));
    if (!id.ok()) return id.error();
    order.push_back(*id);
    for (std::int64_t old : ids) {
      if (std::find(stale.begin(), stale.end(), old) != stale.end()) continue;
      if (order.size() < cap) {
        order.push_back(old);
      } else {
        stale.push_back(old);
      }
    }
    KORVESSA_TRY(delete_elements(stale));
    return write_order(key, order);
  }
};

SqliteStore::SqliteStore(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}
SqliteStore::~SqliteStore() = default;

Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::filesystem::path& file,
                                                       SqliteOptions options) {
  auto opened = open_store_file(file, options);
  if (!opened.ok()) return opened.error();
  auto impl = std::make_unique<Impl>();
  impl->connection = std::move(opened->connection);
  impl->file = file;
  impl->read_only = opened->read_only;
  impl->list_columns = opened->list_columns;
  impl->recovery = std::move(opened->recovery);
  impl->blob_reader = std::move(opened->blob_reader);
  impl->blob_check = std::move(opened->blob_check);
  KORVESSA_TRY(impl->prepare());
  impl->data_version = impl->current_data_version();
  return std::unique_ptr<SqliteStore>(new SqliteStore(std::move(impl)));
}

std::optional<std::string> SqliteStore::get(std::string_view key) { return m->read(key); }

Status SqliteStore::set(std::string_view key, std::string_view value) {
  return m->atomically([&]() -> Status {
    KORVESSA_TRY(m->drop_key(key));
    m->set_kv.bind(1, key).bind(2, value);
    return m->step_done(m->set_kv, "store: writing");
  });
}

Status SqliteStore::remove(std::string_view key) {
  return m->atomically([&]() { return m->drop_key(key); });
}

Status SqliteStore::begin() {
  if (m->in_transaction)
    return make_error(ErrorCategory::internal, "store: already in a transaction");
  KORVESSA_TRY(m->exec("BEGIN IMMEDIATE"));
  m->forget_if_written_elsewhere();
  m->in_transaction = true;
  m->cache_at_begin = m->cache;
  return Ok{};
}

Status SqliteStore::commit() {
  if (!m->in_transaction) return make_error(ErrorCategory::internal, "store: no transaction");
  if (sqlite3_get_autocommit(m->db())) {
    rollback();
    return make_error(ErrorCategory::full, "the store gave up the transaction");
  }
  Status done = m->exec("COMMIT");
  if (!done.ok()) {
    rollback();
    return done;
  }
  m->in_transaction = false;
  m->cache_at_begin.reset();
  return Ok{};
}

void SqliteStore::rollback() {
  if (!m->in_transaction) return;
  if (!sqlite3_get_autocommit(m->db())) (void)m->exec("ROLLBACK");
  m->in_transaction = false;
  if (m->cache_at_begin) m->cache = std::move(*m->cache_at_begin);
  m->cache_at_begin.reset();
}

Status SqliteStore::set_projects(std::string_view key, std::span<const ProjectPtr> projects) {
  return m->atomically([&]() { return m->write_projects(key, projects); });
}

void SqliteStore::adopt_projects(std::string_view key, std::span<const ProjectPtr> projects) {
  auto ids = m->array_items(key);
  if (!ids || ids->size() != projects.size()) return;
  Impl::ProjectCache cache{std::string(key), {}, true};
  for (std::size_t i = 0; i < projects.size(); ++i) {
    // Image hashes stay unknown: the first change of a project hashes its images once.
    cache.entries.push_back({projects[i], (*ids)[i], {}});
  }
  m->cache = std::move(cache);
}

Status SqliteStore::prepend_entry(std::string_view key, const support::Json& entry,
                                  std::size_t cap) {
  return m->atomically([&]() { return m->prepend(key, entry, cap); });
}

ArrayRead SqliteStore::read_elements(std::string_view key, Strays strays) {
  // One read transaction, so that the order and its rows are seen as of one moment.
  const bool own = !m->in_transaction && m->exec("BEGIN").ok();
  ArrayRead out = m->read_elements(key, strays);
  if (own) (void)m->exec("COMMIT");
  if (m->blob_reader) {
    out.deferred_text = [impl = m.get()](const std::string& text) {
      return impl->deferred_text(text);
    };
  }
  return out;
}

std::optional<std::vector<ProjectSummary>> SqliteStore::project_summaries(std::string_view key) {
  const bool own = !m->in_transaction && m->exec("BEGIN").ok();
  auto out = m->project_summaries(key);
  if (own) (void)m->exec("COMMIT");
  return out;
}

namespace {

// Writes one note per element of `found` (what was found and why it could not be read) into
// the folder "damaged" beside the store file `file`, where the user can see them; returns
// the folder.
Result<std::filesystem::path> write_damage_notes(
    const std::filesystem::path& file, std::string_view key, std::string_view what,
    std::string_view stamp, std::span<const std::pair<std::string_view, std::string_view>> found) {
  const std::filesystem::path folder = damaged_folder(file);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return make_error(ErrorCategory::io,
                      "cannot create " + folder.string() + ": " + error.message());
  }
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);
  std::string name(key);
  std::replace(name.begin(), name.end(), '.', '-');
  name += what;
  std::size_t number = 0;
  for (const auto& [reason, text] : found) {
    support::Json note = support::Json::object();
    note["key"] = std::string(key);
    note["reason"] = std::string(reason);
    note["found"] = std::string(text);
    // Numbered on from what an earlier start kept under the same time.
    std::filesystem::path copy;
    do {
      copy = folder / (std::string(stamp) + "-" + name + "-" + std::to_string(++number) + ".txt");
    } while (std::filesystem::exists(std::filesystem::symlink_status(copy, error)));
    KORVESSA_TRY(write_private_file(copy, support::stringify(note) + "\n"));
  }
  return folder;
}

}  // namespace

Result<std::string> SqliteStore::set_aside(std::string_view key,
                                           std::span<const DamagedElement> damaged,
                                           std::string_view stamp) {
  std::vector<std::pair<std::string_view, std::string_view>> found;
  for (const auto& element : damaged) found.emplace_back(element.reason, element.found);
  auto folder = write_damage_notes(m->file, key, "", stamp, found);
  if (!folder.ok()) return folder.error();
  KORVESSA_TRY(m->atomically([&]() { return m->set_rows_aside(key, damaged); }));
  return folder->string();
}

Result<std::string> SqliteStore::set_pictures_aside(std::string_view key,
                                                    std::span<const DamagedPicture> pictures,
                                                    std::string_view stamp) {
  std::vector<std::pair<std::string_view, std::string_view>> found;
  for (const auto& picture : pictures) found.emplace_back(picture.reason, picture.found);
  auto folder = write_damage_notes(m->file, key, "-picture", stamp, found);
  if (!folder.ok()) return folder.error();
  // A picture row that is there but broken stays in the store under a name no row refers
  // to, so that writing its projects again does not delete it as unused.
  KORVESSA_TRY(m->atomically([&]() -> Status {
    Statement rename(m->db(), "UPDATE OR IGNORE blobs SET hash = ?2 WHERE hash = ?1");
    if (!rename.valid()) return sqlite_error(m->db(), SQLITE_ERROR, "store: setting aside");
    for (const auto& picture : pictures) {
      if (picture.found.empty()) continue;
      const std::string kept =
          picture.hash + std::string(k_set_aside_suffix) + "-" + std::string(stamp);
      rename.bind(1, picture.hash).bind(2, kept);
      KORVESSA_TRY(m->step_done(rename, "store: setting aside"));
    }
    return Ok{};
  }));
  return folder->string();
}

const std::optional<StoreRecovery>& SqliteStore::recovery() const { return m->recovery; }

bool SqliteStore::read_only() const { return m->read_only; }

std::vector<HistorySummary> SqliteStore::entry_summaries(
    std::string_view key, std::optional<std::string_view> project_id) {
  auto ids = m->array_items(key);
  if (!ids) return KeyValueStore::entry_summaries(key, project_id);
  std::vector<HistorySummary> out;
  for (std::int64_t id : *ids) {
    ResetGuard guard{m->item_summary};
    m->item_summary.bind(1, id);
    if (m->item_summary.step() != SQLITE_ROW) continue;
    const bool has_project = !m->item_summary.is_null(1);
    HistorySummary summary{
        std::string(m->item_summary.text(0)), std::string(m->item_summary.text(1)),
        std::string(m->item_summary.text(2)), std::string(m->item_summary.text(3))};
    if (project_id && (!has_project || summary.project_id != *project_id)) continue;
    out.push_back(std::move(summary));
  }
  return out;
}

std::size_t SqliteStore::blob_count() {
  Statement count(m->db(), "SELECT count(*) FROM blobs");
  if (count.step() != SQLITE_ROW) return 0;
  return static_cast<std::size_t>(count.integer(0));
}

}  // namespace korvessa::store
