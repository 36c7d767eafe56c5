#include "store/sqlite_check.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "store/private_files.hpp"
#include "store/sqlite_db.hpp"
#include "support/paths.hpp"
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

// The tables of the file; nothing when they cannot be listed.
std::optional<std::vector<std::string>> table_names(sqlite3* db) {
  std::vector<std::string> tables;
  Statement list(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
  if (!list.valid()) return std::nullopt;
  for (;;) {
    const int step = list.step();
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) return std::nullopt;
    tables.emplace_back(list.text(0));
  }
  return tables;
}

bool is_picture_table(std::string_view name) {
  return std::find(std::begin(k_picture_tables), std::end(k_picture_tables), name) !=
         std::end(k_picture_tables);
}

bool check_tables(sqlite3* db, const std::vector<std::string>& tables) {
  for (const std::string& table : tables) {
    // Table names come from the file itself; quoted as SQL identifiers all the same.
    if (!sound(db, "PRAGMA quick_check(\"" + support::replace_all(table, "\"", "\"\"") + "\")"))
      return false;
  }
  return true;
}

}  // namespace

std::filesystem::path check_marker(const std::filesystem::path& file) {
  std::filesystem::path marker = file;
  marker += ".check";
  return marker;
}

bool quick_check(sqlite3* db, Tables which) {
  if (which == Tables::all) return sound(db, "PRAGMA quick_check(1)");
  auto tables = table_names(db);
  if (!tables) return false;
  std::erase_if(*tables, is_picture_table);
  return check_tables(db, *tables);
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
    // A file made before a picture table lacks it: only those it has are checked.
    auto tables = table_names(db);
    if (tables) std::erase_if(*tables, [](const std::string& t) { return !is_picture_table(t); });
    const bool sound_pictures = tables && check_tables(db, *tables);
    {
      std::lock_guard lock(m_mutex);
      m_db = nullptr;
    }
    if (!sound_pictures && !m_stopping) {
      std::fprintf(stderr,
                   "korvessa: the store %s has damaged pictures; it is repaired at the next "
                   "start\n",
                   support::path_text(file).c_str());
      (void)write_private_file(marker, "");  // already there: noted before
    }
  }
}

}  // namespace korvessa::store
