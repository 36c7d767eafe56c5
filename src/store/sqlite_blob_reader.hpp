#pragma once
// The pictures of the store, read when they are first used rather than with their rows.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/sqlite_db.hpp"
#include "support/shared_text.hpp"

namespace korvessa::store {

// The text of a large string as the store keeps it: its JSON text, quotes included. Plain
// ASCII without escapes (every base64 data URL) is the text itself; the JSON reader checks
// the rest.
[[nodiscard]] std::optional<std::string> stored_string(std::string_view stored);

// Reads the pictures of projects whose list was read without them, when they are first
// used. It has a connection of its own, so that any thread may ask; it reads what was last
// committed. Before the store deletes a picture nobody refers to any more, it keeps a copy
// for each deferred text that still names it and has not been read, so that a project held
// in memory (a deleted one that can be restored, say) never loses a picture.
class BlobReader {
 public:
  explicit BlobReader(std::filesystem::path file) : m_file(std::move(file)) {}
  ~BlobReader() { close(); }
  BlobReader(const BlobReader&) = delete;
  BlobReader& operator=(const BlobReader&) = delete;

  // A deferred text for the picture stored under `hash`; `tag` names it for the store.
  [[nodiscard]] support::SharedText deferred(std::string tag, const std::string& hash,
                                             const std::shared_ptr<BlobReader>& self);

  // Keeps a copy of the picture under `hash` for every deferred text not read yet.
  void keep(const std::string& hash);

  void close();

 private:
  struct Pending {
    std::string hash;
    std::optional<std::string> kept;  // a copy taken before the store deleted it
    bool read = false;
  };

  std::optional<std::string> read(Pending& pending);
  // Under the lock.
  std::optional<std::string> fetch(const std::string& hash);

  std::mutex m_mutex;
  std::filesystem::path m_file;
  Connection m_db;  // before its statement, which goes first
  Statement m_text;
  bool m_closed = false;
  std::unordered_map<std::string, std::vector<std::weak_ptr<Pending>>> m_pending;
};

}  // namespace korvessa::store
