/*
 * Builds an export archive's entry list in memory, with an index from each name to its position.
 * The adders normalise the path, place missing parent folders, then append the entry. Entries are
 * not removed or reordered here, so the indexed positions stay valid.
 */
#include "export/archive.hpp"

#include <cassert>

namespace korvessa::export_ {

namespace {

// The path's non-empty parts joined by "/": "a//b/" gives "a/b".
std::string clean_path(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (!out.empty()) out += '/';
      out.append(path.substr(start, end - start));
    }
    // Steps over the slash; after the last part this passes path.size() and ends the loop.
    start = end + 1;
  }
  return out;
}

}  // namespace

void ArchivePlan::add_folders_above(std::string_view path) {
  // Every proper prefix ending at a "/" is a folder.
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    std::string name(path.substr(0, slash + 1));
    // Files share folders, so a repeat is normal and the first position stands.
    if (m_index.count(name)) continue;
    // Indexed before the push, while size() is still the new entry's position and `name` has not
    // been moved from.
    m_index.emplace(name, m_entries.size());
    m_entries.push_back(Entry{std::move(name), Folder{}});
  }
}

void ArchivePlan::add_folder(std::string_view path) {
  std::string clean = clean_path(path);
  if (clean.empty()) return;
  // With the closing slash the folder counts as one of its own prefixes: "EN/etsy/" places "EN/",
  // then "EN/etsy/".
  clean += '/';
  add_folders_above(clean);
}

void ArchivePlan::add_file(std::string_view path, Content content) {
  std::string name = clean_path(path);
  if (name.empty()) return;
  add_folders_above(name);
  const bool placed = m_index.emplace(name, m_entries.size()).second;
  assert(placed && "an archive entry is placed once");
  // Where assert is compiled out, the first content stays and the later one is dropped.
  if (!placed) return;
  m_entries.push_back(Entry{std::move(name), std::move(content)});
}

void ArchivePlan::add_text(std::string_view path, std::string content) {
  add_file(path, std::move(content));
}

void ArchivePlan::add_pending(std::string_view path, std::size_t index) {
  add_file(path, Pending{index});
}

void ArchivePlan::add_deferred(std::string_view path, std::function<std::string()> make) {
  add_file(path, Deferred{std::move(make)});
}

std::vector<std::string> ArchivePlan::names() const {
  std::vector<std::string> out;
  out.reserve(m_entries.size());
  for (const Entry& e : m_entries) out.push_back(e.name);
  return out;
}

const std::string* ArchivePlan::text(std::string_view path) const {
  // The path is not cleaned here, so it must match the stored name exactly.
  auto found = m_index.find(std::string(path));
  if (found == m_index.end()) return nullptr;
  // Points into m_entries: a later add may reallocate the vector and leave the pointer dangling.
  return std::get_if<std::string>(&m_entries[found->second].content);
}

}  // namespace korvessa::export_
