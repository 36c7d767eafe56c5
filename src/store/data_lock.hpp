#pragma once
// One program at a time writes a data folder. The window or the browser host takes this lock
// when it opens the folder and holds it for its whole run; a command that writes takes it for
// the length of its work, or hands the work to the program that holds it.

#include <chrono>
#include <filesystem>
#include <optional>

#include "support/result.hpp"

namespace korvessa::store {

inline constexpr std::string_view k_lock_file_name = "korvessa.lock";

class DataLock {
 public:
  // Takes the lock on the data folder `dir` (which must exist) if no other program holds it;
  // nullopt when one does. An Error when the lock file cannot be opened.
  [[nodiscard]] static Result<std::optional<DataLock>> try_take(const std::filesystem::path& dir);

  DataLock(DataLock&& other) noexcept;
  DataLock& operator=(DataLock&& other) noexcept;
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;
  ~DataLock();

 private:
#ifdef _WIN32
  explicit DataLock(void* file) : m_file(file) {}
  void* m_file = nullptr;  // HANDLE
#else
  explicit DataLock(int fd) : m_fd(fd) {}
  int m_fd = -1;
#endif
};

}  // namespace korvessa::store
