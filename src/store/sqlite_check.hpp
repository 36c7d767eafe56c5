#pragma once
// Whether the store's file is sound: SQLite's quick check at opening, and the check of the
// pictures' table that runs beside the work.

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace korvessa::store {

// Where a damage found beside the work is noted for the next opening.
[[nodiscard]] std::filesystem::path check_marker(const std::filesystem::path& file);

enum class Tables { all, but_pictures };

// The tables that hold picture bytes: the data URLs cut out of the rows, and the originals
// kept by hash beside them (originals.hpp).
inline constexpr std::string_view k_picture_tables[] = {"blobs", "originals"};

// Whether SQLite's quick check finds the file sound: every table, or every table but the
// picture tables (and their indexes).
[[nodiscard]] bool quick_check(sqlite3* db, Tables tables);

// The quick check of the picture tables, on a connection and thread of its own, started
// a moment after the store opens, so that start-up has the machine first. A damage it finds
// is logged and noted beside the store file, so that the next opening checks the whole file
// and repairs it.
class BlobCheck {
 public:
  BlobCheck(std::filesystem::path file, std::filesystem::path marker);
  ~BlobCheck();
  BlobCheck(const BlobCheck&) = delete;
  BlobCheck& operator=(const BlobCheck&) = delete;

 private:
  void run(const std::filesystem::path& file, const std::filesystem::path& marker);

  std::mutex m_mutex;
  std::condition_variable m_wake;  // the store closing while the check waits to begin
  sqlite3* m_db = nullptr;
  std::atomic<bool> m_stopping = false;
  std::thread m_thread;  // last: it starts once the members above are ready
};

}  // namespace korvessa::store
