#include "export/archive.hpp"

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
    start = end + 1;
  }
  return out;
}

std::uint32_t content_crc(const std::string& text) { return crc32(text); }

}  // namespace

void ExportArchive::ensure_folders(std::string_view path) {
  // Every proper prefix ending at a "/" is a folder.
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    std::string name(path.substr(0, slash + 1));
    if (m_index.count(name)) continue;
    m_index.emplace(name, m_entries.size());
    m_entries.push_back(Entry{std::move(name), Folder{}, dos_time_utc(m_clock.now_ms())});
  }
}

void ExportArchive::add_folder(std::string_view path) {
  std::string clean = clean_path(path);
  if (clean.empty()) return;
  clean += '/';
  ensure_folders(clean);
}

void ExportArchive::put(std::string_view path, Content content) {
  std::string name = clean_path(path);
  if (name.empty()) return;
  ensure_folders(name);
  DosTime time = dos_time_utc(m_clock.now_ms());
  auto found = m_index.find(name);
  if (found == m_index.end()) {
    m_index.emplace(name, m_entries.size());
    m_entries.push_back(Entry{std::move(name), std::move(content), time});
    return;
  }
  Entry& entry = m_entries[found->second];
  if (entry.committed) {
    // Already in the file: only the same text again is harmless.
    const std::string* text = std::get_if<std::string>(&content);
    if ((!text || content_crc(*text) != entry.committed_crc) && m_late_rewrite.empty()) {
      m_late_rewrite = entry.name;
    }
    return;
  }
  entry.content = std::move(content);
  entry.time = time;
}

void ExportArchive::write_text(std::string_view path, std::string content) {
  put(path, std::move(content));
}

void ExportArchive::write_spooled(std::string_view path, SpooledBytes bytes) { put(path, bytes); }

void ExportArchive::write_bytes(std::string_view path, std::shared_ptr<const std::string> bytes) {
  put(path, std::move(bytes));
}

Status ExportArchive::commit(ZipWriter& zip) {
  if (!m_late_rewrite.empty()) {
    return make_error(ErrorCategory::internal,
                      "archive entry rewritten after it was written: " + m_late_rewrite);
  }
  for (; m_committed < m_entries.size(); ++m_committed) {
    Entry& e = m_entries[m_committed];
    if (std::holds_alternative<Folder>(e.content)) {
      KORVESSA_TRY(zip.add_directory(e.name, e.time));
    } else if (auto* text = std::get_if<std::string>(&e.content)) {
      KORVESSA_TRY(zip.add_file(e.name, *text, e.time));
      e.committed_crc = content_crc(*text);
    } else if (auto* spooled = std::get_if<SpooledBytes>(&e.content)) {
      KORVESSA_TRY(zip.add_file_copy(e.name, spooled->fd, spooled->offset, spooled->size,
                                     spooled->crc, e.time));
    } else if (auto* bytes = std::get_if<std::shared_ptr<const std::string>>(&e.content)) {
      KORVESSA_TRY(zip.add_file(e.name, **bytes, e.time));
    }
    e.committed = true;
    e.content = Folder{};
  }
  return Ok{};
}

std::vector<std::string> ExportArchive::names() const {
  std::vector<std::string> out;
  out.reserve(m_entries.size());
  for (const Entry& e : m_entries) out.push_back(e.name);
  return out;
}

const std::string* ExportArchive::text(std::string_view path) const {
  auto found = m_index.find(std::string(path));
  if (found == m_index.end()) return nullptr;
  return std::get_if<std::string>(&m_entries[found->second].content);
}

}  // namespace korvessa::export_
