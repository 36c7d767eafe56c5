#pragma once
// Files the application hands to the user (export archive, backup, preview page). The core
// puts a file on the shelf and gets back an address; the page opens that address as a
// download, which a browser saves where it saves downloads and the desktop window saves into
// the Downloads folder.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace korvessa::shell {

struct FileOffer {
  std::string name;  // the file name the user gets, e.g. "korvessa-publish-backup.ppb"
  std::string mime;  // e.g. "application/zip"
  std::string bytes;
};

class FileShelf {
 public:
  // Keeps the latest `capacity` offers; older ones are dropped.
  explicit FileShelf(std::size_t capacity = 4);

  // Keeps `file` and returns the address path that serves it, "/files/<id>/<name>".
  [[nodiscard]] std::string offer(FileOffer file);

  // The offer with `id`, or nullptr when it is unknown or was dropped.
  [[nodiscard]] std::shared_ptr<const FileOffer> find(std::string_view id) const;

 private:
  struct Entry {
    std::string id;
    std::shared_ptr<const FileOffer> file;
  };
  std::size_t m_capacity;
  mutable std::mutex m_mutex;
  std::deque<Entry> m_entries;
};

}  // namespace korvessa::shell
