#include "store/start_language.hpp"

#include <sqlite3.h>

#include <system_error>

#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "store/sqlite_db.hpp"

namespace korvessa::store {

std::string stored_interface_language(const std::filesystem::path& dir) {
  std::error_code error;
  const std::filesystem::path file = dir / k_store_file_name;
  if (!std::filesystem::is_regular_file(file, error)) return "tr";
  // Read-only, so that nothing is made or changed in a folder whose start has just failed.
  Connection connection;
  if (open_connection(sqlite_uri(file, false), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                      connection) != SQLITE_OK) {
    return "tr";
  }
  sqlite3_busy_timeout(connection.get(), 1000);
  Statement read(connection.get(), "SELECT value FROM kv WHERE key = ?1");
  if (!read.valid()) return "tr";
  read.bind(1, k_language_key);
  if (read.step() != SQLITE_ROW) return "tr";
  return interface_language_of(std::string(read.text(0)));
}

}  // namespace korvessa::store
