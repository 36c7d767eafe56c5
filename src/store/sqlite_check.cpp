#include "store/sqlite_check.hpp"

#include <chrono>
#include <cstdio>
#include <vector>

#include "store/private_files.hpp"
#include "store/sqlite_db.hpp"
#include "support/strings.hpp"
#include "support/thread_priority.hpp"

namespace korvessa::store {

namespace {

constexpr int k_check_niceness = 10;
// How long the check lets start-up have the machine before it begins.
constexpr std::chrono::milliseconds k_check_delay{1000};

// Whether a quick_check pragma answers "ok".
bool sound(sqlite3* db, const std::string& pragma) {
  Statement quick(db, pragma);
  const int step = quick.valid() ? quick.step() : sqlite3_errcode(db);
  return step == SQLITE_ROW && quick.text(0) == "ok";
}

}  // namespace

std::filesystem::path check_marker(const std::filesystem::path& file) {
  std::filesystem::path marker = file;
  marker += ".check";
  return marker;
}

bool quick_check(sqlite3* db, std::string_view left_out) {
  if (left_out.empty()) return sound(db, "PRAGMA quick_check(1)");
  std::vector<std::string> tables;
  {
    Statement list(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
    if (!list.valid()) return false;
    for (;;) {
      const int step = list.step();
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) return false;
      const std::string_view name = list.text(0);
      const bool pictures = left_out == k_tables_but_pictures && name == k_originals_table;
      if (name != left_out && !pictures) tables.emplace_back(name);
    }
  }
  for (const std::string& table : tables) {
    // Table names come from the file itself; quoted as SQL identifiers all the same.
    if (!sound(db, "PRAGMA quick_check(\"" + support::replace_all(table, "\"", "\"\"") + "\")"))
      return false;
  }
  return true;
}

BlobCheck::BlobCheck(std::filesystem::path file, std::filesystem::path marker)
    : m_thread([file = std::move(file), marker = std::move(marker), this] { run(file, marker); }) {}

BlobCheck::~BlobCheck() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    if (m_db) sqlite3_interrupt(m_db);
  }
  m_wake.notify_all();
  m_thread.join();
}

void BlobCheck::run(const std::filesystem::path& file, const std::filesystem::path& marker) {
  // Below the threads that answer the user: the check only has to end some time.
  support::lower_this_threads_priority(k_check_niceness);
  {
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_for(lock, k_check_delay, [this] { return m_stopping.load(); })) return;
  }
  Connection connection;
  if (open_connection(sqlite_path(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, connection) ==
      SQLITE_OK) {
    sqlite3* db = connection.get();
    sqlite3_busy_timeout(db, 5000);
    {
      std::lock_guard lock(m_mutex);
      m_db = db;
    }
    bool sound_pictures = sound(db, "PRAGMA quick_check(blobs)");
    Statement originals(db,
                        "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'originals'");
    if (sound_pictures && originals.valid() && originals.step() == SQLITE_ROW)
      sound_pictures = sound(db, "PRAGMA quick_check(originals)");
    {
      std::lock_guard lock(m_mutex);
      m_db = nullptr;
    }
    if (!sound_pictures && !m_stopping) {
      std::fprintf(stderr,
                   "korvessa: the store %s has damaged pictures; it is repaired at the next "
                   "start\n",
                   file.string().c_str());
      (void)write_private_file(marker, "");  // already there: noted before
    }
  }
}

}  // namespace korvessa::store
