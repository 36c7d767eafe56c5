#pragma once
// Files the application hands to the user (export archive, backup, preview page). An offer
// that is dropped (taken, pushed out by newer ones, or left at the end of the run) takes its
// temporary file on disk with it. The core
// puts a file on the shelf and gets back an address; the page opens that address as a
// download, which a browser saves where it saves downloads and the desktop window saves into
// the Downloads folder.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/http.hpp"

namespace korvessa::shell {

struct FileOffer {
  std::string name;  // the file name the user gets, e.g. "korvessa-publish-backup.ppb"
  std::string mime;  // e.g. "application/zip"
  std::string bytes;
  // A file on disk instead of `bytes` (an export's archive): never read into memory whole.
  std::shared_ptr<const BodyFile> file;
};

// How long an offer stays: among the latest few, or until it is downloaded (a pack, which
// newer offers never push out).
enum class Keep { latest, until_taken };

class FileShelf {
 public:
  // Keeps the latest `capacity` offers; older ones are dropped.
  explicit FileShelf(std::size_t capacity = 4);

  // Keeps `file` and returns the address path that serves it, "/files/<id>/<name>".
  [[nodiscard]] std::string offer(FileOffer file, Keep keep = Keep::latest);

  // True while the offer at `address` (as `offer` returned it) is on the shelf.
  [[nodiscard]] bool holds(std::string_view address) const;

  // Drops the offer at `address`, if it is still there.
  void withdraw(std::string_view address);

  // The offer with `id`, or nullptr when it is unknown or was dropped.
  [[nodiscard]] std::shared_ptr<const FileOffer> find(std::string_view id) const;

  // The offer with `id`, taken off the shelf: its address serves one download only.
  [[nodiscard]] std::shared_ptr<const FileOffer> take(std::string_view id);

 private:
  struct Entry {
    std::string id;
    std::string address;
    Keep keep = Keep::latest;
    std::shared_ptr<const FileOffer> file;
  };
  std::size_t m_capacity;
  mutable std::mutex m_mutex;
  std::deque<Entry> m_entries;
};

}  // namespace korvessa::shell
