#include "shell/file_shelf.hpp"

#include <algorithm>

#include "shell/http.hpp"
#include "shell/token.hpp"
#include "support/strings.hpp"

namespace korvessa::shell {

FileShelf::FileShelf(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

std::string FileShelf::offer(FileOffer file, Keep keep) {
  std::string id = support::random_hex(16);
  std::string path = "/files/" + id + "/" + support::percent_encode(file.name);
  std::lock_guard lock(m_mutex);
  m_entries.push_back({id, path, keep, std::make_shared<const FileOffer>(std::move(file))});
  // The oldest of the offers kept among the latest goes first.
  auto latest = [](const Entry& entry) { return entry.keep == Keep::latest; };
  while (static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(), latest)) >
         m_capacity) {
    m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(), latest));
  }
  return path;
}

bool FileShelf::holds(std::string_view address) const {
  std::lock_guard lock(m_mutex);
  return std::any_of(m_entries.begin(), m_entries.end(),
                     [&](const Entry& entry) { return entry.address == address; });
}

void FileShelf::withdraw(std::string_view address) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_entries, [&](const Entry& entry) { return entry.address == address; });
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
