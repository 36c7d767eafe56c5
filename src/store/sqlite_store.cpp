#include "store/sqlite_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/private_files.hpp"
#include "store/sqlite_store_file.hpp"
#include "store/sqlite_store_impl.hpp"
#include "support/paths.hpp"

// The writing side of the store: keys, rows, the project list, the history, setting aside.
namespace korvessa::store {

namespace {

// Rows of a key that could not be read move to the key with this suffix.
constexpr std::string_view k_set_aside_suffix = "#set-aside";

std::optional<std::string> string_member(const support::Json& object, std::string_view key) {
  const support::Json* value = support::find(object, key);
  if (value && value->is_string()) return value->get<std::string>();
  return std::nullopt;
}

}  // namespace

Status SqliteStore::Impl::set_rows_aside(std::string_view key,
                                         std::span<const DamagedElement> damaged) {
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

Result<std::int64_t> SqliteStore::Impl::insert_element(std::string_view key,
                                                       const support::Json& columns,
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
        .bind(10, static_cast<std::int64_t>(element.body.size()))
        .bind_optional(11, string_member(columns, "productName"))
        .bind_optional(12, string_member(columns, "brand"));
  }
  KORVESSA_TRY(step_done(insert_item, "store: writing"));
  const std::int64_t id = sqlite3_last_insert_rowid(db());
  for (const auto& hash : element.hashes) {
    insert_ref.bind(1, id).bind(2, hash);
    KORVESSA_TRY(step_done(insert_ref, "store: writing"));
  }
  return id;
}

bool SqliteStore::Impl::referenced(const std::string& hash) {
  ResetGuard guard{blob_referenced};
  blob_referenced.bind(1, hash);
  return blob_referenced.step() == SQLITE_ROW;
}

Status SqliteStore::Impl::delete_elements(const std::vector<std::int64_t>& ids) {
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

Status SqliteStore::Impl::drop_key(std::string_view key) {
  if (cache.key == key) cache = {};
  if (auto ids = array_items(key)) {
    KORVESSA_TRY(delete_elements(*ids));
    delete_array.bind(1, key);
    KORVESSA_TRY(step_done(delete_array, "store: deleting"));
  }
  delete_kv.bind(1, key);
  return step_done(delete_kv, "store: deleting");
}

Status SqliteStore::Impl::write_order(std::string_view key, const std::vector<std::int64_t>& ids) {
  const std::string items = join_ids(ids);
  set_array.bind(1, key).bind(2, items);
  return step_done(set_array, "store: writing");
}

std::optional<std::string> SqliteStore::Impl::cached_hash(std::string_view project_id,
                                                          std::size_t index_hint,
                                                          std::string_view content,
                                                          const support::SharedText* text) {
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

Status SqliteStore::Impl::write_projects(std::string_view key,
                                         std::span<const ProjectPtr> projects) {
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
    SplitElement element = split_project(p, image_of, [&](std::size_t k, std::string_view content) {
      const support::SharedText& text = p.images[image_of[k]].data_url;
      if (auto hash = marks.own_hash(text)) return hash;
      return cached_hash(p.id, image_of[k], content, &text);
    });
    support::Json columns = support::Json::object();
    columns["projectId"] = p.id;
    columns["name"] = p.name;
    columns["updatedAt"] = p.updated_at;
    columns["productName"] = p.product.name;
    columns["brand"] = p.product.brand_name;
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

Status SqliteStore::Impl::prepend(std::string_view key, const support::Json& entry,
                                  std::size_t cap) {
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
                      "cannot create " + support::path_text(folder) + ": " + error.message());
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
      copy = folder / support::path_from_utf8(std::string(stamp) + "-" + name + "-" +
                                              std::to_string(++number) + ".txt");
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
