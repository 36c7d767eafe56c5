#include "shell/file_shelf.hpp"

#include <algorithm>

#include "shell/http.hpp"
#include "shell/token.hpp"
#include "support/strings.hpp"

namespace korvessa::shell {

FileShelf::FileShelf(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

std::string FileShelf::offer(FileOffer file) {
  std::string id = support::random_hex(16);
  std::string path = "/files/" + id + "/" + support::percent_encode(file.name);
  std::lock_guard lock(m_mutex);
  m_entries.push_back({id, std::make_shared<const FileOffer>(std::move(file))});
  while (m_entries.size() > m_capacity) m_entries.pop_front();
  return path;
}

std::shared_ptr<const FileOffer> FileShelf::find(std::string_view id) const {
  std::lock_guard lock(m_mutex);
  for (const auto& entry : m_entries) {
    if (same_secret(entry.id, id)) return entry.file;
  }
  return nullptr;
}

std::shared_ptr<const FileOffer> FileShelf::take(std::string_view id) {
  std::lock_guard lock(m_mutex);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (!same_secret(it->id, id)) continue;
    std::shared_ptr<const FileOffer> file = std::move(it->file);
    m_entries.erase(it);
    return file;
  }
  return nullptr;
}

}  // namespace korvessa::shell
