/*
 * Gives the array operations of a store default forms built on plain get and set: the value is
 * read whole, parsed, changed and written back as one compact text. The in-memory store supplies
 * those primitives over a sorted map, beside a running byte total that its quota test relies on.
 * Whatever changes the map has to change that total too, and begin and rollback save and restore
 * the two as a pair.
 */
#include "store/key_value_store.hpp"

#include "model/project_json.hpp"

namespace korvessa::store {

namespace {

// An entry lacking either field matches nothing, so prepend_entry keeps it instead of taking it
// for a duplicate.
bool same_entry(const support::Json& a, const support::Json& b) {
  const support::Json* a_project = support::find(a, "projectId");
  const support::Json* b_project = support::find(b, "projectId");
  const support::Json* a_at = support::find(a, "at");
  const support::Json* b_at = support::find(b, "at");
  if (!a_project || !b_project || !a_at || !b_at) return false;
  return *a_project == *b_project && *a_at == *b_at;
}

}  // namespace

Status KeyValueStore::set_projects(std::string_view key, std::span<const ProjectPtr> projects) {
  std::string text = "[";
  for (std::size_t i = 0; i < projects.size(); ++i) {
    if (i > 0) text += ',';
    text += support::stringify(model::to_json(*projects[i]), 0);
  }
  text += ']';
  return set(key, text);
}

Status KeyValueStore::prepend_entry(std::string_view key, const support::Json& entry,
                                    std::size_t cap) {
  support::Json entries = support::Json::array();
  entries.push_back(entry);
  if (auto text = get(key)) {
    auto parsed = support::parse_json(*text);
    if (parsed.ok() && parsed->is_array()) {
      for (auto& old : *parsed) {
        // The new entry already counts towards `cap`: with a cap of 120 and 120 stored entries
        // that do not match it, 119 are kept and the last one falls off.
        if (entries.size() >= cap) break;
        if (!same_entry(old, entry)) entries.push_back(std::move(old));
      }
    }
  }
  // The loop stops at `cap`, so this acts only for a cap of 0, where the new entry itself is taken
  // out again.
  if (entries.size() > cap)
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(cap), entries.end());
  return set(key, support::stringify(entries, 0));
}

ArrayRead read_plain_array(std::optional<std::string> text) {
  ArrayRead out;
  if (!text) return out;
  out.present = true;
  auto parsed = support::parse_json(*text);
  if (!parsed.ok()) {
    out.damaged.push_back({std::move(*text), "not JSON: " + parsed.error().message, std::nullopt});
  } else if (!parsed->is_array()) {
    out.damaged.push_back({std::move(*text), "not a list", std::nullopt});
  } else {
    // Elements are not checked for type: a number or null in the list counts as readable here, and
    // read_projects sorts out what is not an object.
    out.elements.assign(std::make_move_iterator(parsed->begin()),
                        std::make_move_iterator(parsed->end()));
  }
  return out;
}

ArrayRead KeyValueStore::read_elements(std::string_view key, Strays) {
  return read_plain_array(get(key));
}

std::vector<HistorySummary> KeyValueStore::entry_summaries(
    std::string_view key, std::optional<std::string_view> project_id) {
  std::vector<HistorySummary> out;
  auto text = get(key);
  if (!text) return out;
  auto parsed = support::parse_json(*text);
  if (!parsed.ok() || !parsed->is_array()) return out;
  for (const auto& entry : *parsed) {
    if (!entry.is_object()) continue;
    HistorySummary summary{support::get_string(entry, "id"),
                           support::get_string(entry, "projectId"),
                           support::get_string(entry, "at"), support::get_string(entry, "label")};
    // With a filter, an entry whose `projectId` is absent or no string is left out; without one it
    // is still listed.
    if (project_id &&
        (!support::has_string(entry, "projectId") || summary.project_id != *project_id))
      continue;
    out.push_back(std::move(summary));
  }
  return out;
}

Result<std::string> MemoryStore::set_aside(std::string_view,
                                           std::span<const DamagedElement> damaged,
                                           std::string_view) {
  m_set_aside.insert(m_set_aside.end(), damaged.begin(), damaged.end());
  return std::string("memory");
}

std::optional<std::string> MemoryStore::get(std::string_view key) {
  auto it = m_values.find(key);
  if (it == m_values.end()) return std::nullopt;
  return it->second;
}

Status MemoryStore::set(std::string_view key, std::string_view value) {
  if (m_fail_writes) return make_error(ErrorCategory::io, "the store refused the write");
  auto it = m_values.find(key);
  // The old entry's share comes off before the new one is added: with 50 bytes held, a 4-byte key
  // whose value goes from 10 to 16 bytes gives 50 - 14 + 4 + 16 = 56. A total equal to the quota
  // is accepted.
  const std::size_t old_size = it == m_values.end() ? 0 : it->first.size() + it->second.size();
  const std::size_t new_size = m_size - old_size + key.size() + value.size();
  if (m_quota && new_size > *m_quota) {
    return make_error(ErrorCategory::full, "the store is full");
  }
  if (it == m_values.end()) {
    m_values.emplace(std::string(key), std::string(value));
  } else {
    it->second.assign(value);
  }
  m_size = new_size;
  ++m_writes;
  return Ok{};
}

Status MemoryStore::remove(std::string_view key) {
  if (m_fail_writes) return make_error(ErrorCategory::io, "the store refused the write");
  auto it = m_values.find(key);
  if (it != m_values.end()) {
    m_size -= it->first.size() + it->second.size();
    m_values.erase(it);
  }
  return Ok{};
}

Status MemoryStore::begin() {
  // Copies the whole map. A second begin() overwrites the saved state, so groups do not nest.
  m_saved.emplace(m_values, m_size);
  return Ok{};
}

Status MemoryStore::commit() {
  m_saved.reset();
  return Ok{};
}

void MemoryStore::rollback() {
  if (!m_saved) return;
  m_values = std::move(m_saved->first);
  m_size = m_saved->second;
  m_saved.reset();
}

}  // namespace korvessa::store
