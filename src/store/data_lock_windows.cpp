#include <windows.h>

#include <string>
#include <utility>

#include "store/data_lock.hpp"
#include "support/paths.hpp"

namespace korvessa::store {

Result<std::optional<DataLock>> DataLock::try_take(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / k_lock_file_name;
  HANDLE handle = CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return make_error(ErrorCategory::io, "cannot open the lock file " + support::path_text(file) +
                                             " (error " + std::to_string(GetLastError()) + ")");
  }
  // The lock belongs to this handle: a second open of the same file, even in this process,
  // is refused as another program would be. Windows drops it when the process ends.
  OVERLAPPED whole{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                  MAXDWORD, &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      return std::optional<DataLock>();
    }
    return make_error(ErrorCategory::io, "cannot lock " + support::path_text(file) + " (error " +
                                             std::to_string(error) + ")");
  }
  return std::optional<DataLock>(DataLock(static_cast<void*>(handle)));
}

DataLock::DataLock(DataLock&& other) noexcept : m_file(std::exchange(other.m_file, nullptr)) {}

DataLock& DataLock::operator=(DataLock&& other) noexcept {
  std::swap(m_file, other.m_file);
  return *this;
}

DataLock::~DataLock() {
  if (m_file != nullptr) CloseHandle(static_cast<HANDLE>(m_file));
}

}  // namespace korvessa::store
