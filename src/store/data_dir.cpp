#include "store/data_dir.hpp"

#include <cstdlib>
#include <system_error>

namespace korvessa::store {

namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::filesystem::path data_dir(const std::optional<std::filesystem::path>& override_dir) {
  if (override_dir && !override_dir->empty()) return *override_dir;
  if (auto dir = env_path("KORVESSA_DATA_DIR")) return *dir;
  // The XDG rule ignores a relative XDG_DATA_HOME.
  if (auto base = env_path("XDG_DATA_HOME"); base && base->is_absolute()) {
    return *base / k_data_folder_name;
  }
  const auto home = env_path("HOME").value_or(std::filesystem::path("."));
  return home / ".local" / "share" / k_data_folder_name;
}

Result<std::unique_ptr<SqliteStore>> open_store_in(const std::filesystem::path& dir,
                                                   SqliteOptions options) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    return make_error(ErrorCategory::io,
                      "cannot create the data folder " + dir.string() + ": " + error.message());
  }
  return SqliteStore::open(dir / k_store_file_name, options);
}

}  // namespace korvessa::store
