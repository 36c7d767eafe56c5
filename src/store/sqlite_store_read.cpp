#include <algorithm>
#include <charconv>

#include "store/sqlite_store_impl.hpp"

// The reading side of the store: keys and arrays read back from their rows, the home list
// from its columns, pictures read now or when first used.
namespace korvessa::store {

bool SqliteStore::Impl::append_item(std::int64_t id, std::string& out) {
  std::string found;
  std::vector<DamagedPicture> pictures;
  return !rebuild_item(id, out, found, pictures, "\"\"");
}

std::variant<std::string, DamagedPicture> SqliteStore::Impl::picture_text(std::string_view hash) {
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

std::optional<std::string> SqliteStore::Impl::rebuild_item(std::int64_t id, std::string& out,
                                                           std::string& found,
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

ArrayRead SqliteStore::Impl::read_elements(std::string_view key, Strays strays) {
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

std::optional<std::vector<ProjectSummary>> SqliteStore::Impl::project_summaries(
    std::string_view key) {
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
      for (const int column : {1, 2, 3, 4, 5, 7, 8}) {
        if (row.is_null(column)) return std::nullopt;
      }
      if (row.integer(4) != row.integer(5)) return std::nullopt;  // the body was cut
      const auto places = parse_slots(row.text(6), static_cast<std::size_t>(row.integer(5)));
      if (!places) return std::nullopt;
      for (const Slot& slot : *places) pictures.emplace_back(slot.hash);
      rows.emplace_back(row.integer(0),
                        ProjectSummary{std::string(row.text(1)), std::string(row.text(2)),
                                       std::string(row.text(3)), std::string(row.text(7)),
                                       std::string(row.text(8))});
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

bool SqliteStore::Impl::all_stored(std::vector<std::string> hashes) {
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

std::optional<support::Json> SqliteStore::Impl::quick_item(std::int64_t id,
                                                           std::vector<DamagedPicture>& pictures) {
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
    marked += support::stringify(support::Json(marks.marker(hashes.size())), 0);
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
  const std::string prefix = marks.prefix();
  const std::size_t damaged_before = pictures.size();
  if (!fill_marks(*parsed, prefix, hashes, filled, deferred, pictures) || filled != hashes.size()) {
    pictures.resize(damaged_before);
    return std::nullopt;
  }
  if (pictures.size() > damaged_before) marks.mark_unreadable(*parsed);
  return std::move(*parsed);
}

bool SqliteStore::Impl::fill_marks(support::Json& value, std::string_view prefix,
                                   const std::vector<std::string>& hashes, std::size_t& filled,
                                   bool deferred, std::vector<DamagedPicture>& pictures) {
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
      value = marks.deferred_mark(hashes[index]);
      return true;
    }
  }
  auto stored = picture_text(hashes[index]);
  if (auto* damaged = std::get_if<DamagedPicture>(&stored)) {
    pictures.push_back(std::move(*damaged));
    value = marks.unreadable_mark();
  } else {
    value = std::move(std::get<std::string>(stored));
  }
  return true;
}

std::optional<support::SharedText> SqliteStore::Impl::deferred_text(const std::string& text) {
  if (!blob_reader) return std::nullopt;
  auto hash = marks.deferred_hash(text);
  if (!hash) return std::nullopt;
  return blob_reader->deferred(marks.picture_tag(*hash), *hash, blob_reader);
}

void SqliteStore::Impl::read_row(std::string_view key, std::int64_t id,
                                 std::vector<support::Json>& elements,
                                 std::vector<DamagedElement>& damaged,
                                 std::vector<DamagedPicture>& pictures) {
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
  const std::string stand_in = support::stringify(support::Json(marks.unreadable_mark()), 0);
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
  if (!own_pictures.empty()) marks.mark_unreadable(*parsed);
  elements.push_back(std::move(*parsed));
  done();
}

std::optional<std::string> SqliteStore::Impl::row_key(std::int64_t id) {
  ResetGuard guard{item_key};
  item_key.bind(1, id);
  if (item_key.step() != SQLITE_ROW) return std::nullopt;
  return std::string(item_key.text(0));
}

std::optional<std::string> SqliteStore::Impl::read(std::string_view key) {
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

}  // namespace korvessa::store
