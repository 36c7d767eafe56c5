#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "store/data_lock.hpp"
#include "support/paths.hpp"

namespace korvessa::store {

Result<std::optional<DataLock>> DataLock::try_take(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / k_lock_file_name;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return make_error(ErrorCategory::io, "cannot open the lock file " + support::path_text(file) +
                                             ": " + std::strerror(errno));
  }
  // flock belongs to this open file: a second open of the same file, even in this process,
  // is refused as another program would be. The kernel drops it when the process ends.
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int saved = errno;
    ::close(fd);
    if (saved == EWOULDBLOCK) return std::optional<DataLock>();
    return make_error(ErrorCategory::io,
                      "cannot lock " + support::path_text(file) + ": " + std::strerror(saved));
  }
  return std::optional<DataLock>(DataLock(fd));
}

DataLock::DataLock(DataLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

DataLock& DataLock::operator=(DataLock&& other) noexcept {
  std::swap(m_fd, other.m_fd);
  return *this;
}

DataLock::~DataLock() {
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace korvessa::store
