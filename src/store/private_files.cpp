#include "store/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace korvessa::store {

namespace fs = std::filesystem;

Status make_private_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder)) {
    return make_error(ErrorCategory::io, "cannot create the folder " + folder.string() + ": " +
                                             (error ? error.message() : "not a folder"));
  }
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) {
    return make_error(ErrorCategory::io,
                      "cannot make " + folder.string() + " private: " + error.message());
  }
  return Ok{};
}

void tighten_permissions(const fs::path& root) {
  auto tighten = [](const fs::path& path, const fs::file_status& status) {
    std::error_code ignored;
    if (fs::is_directory(status)) {
      if ((status.permissions() & fs::perms::all) != fs::perms::owner_all)
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ignored);
    } else if (fs::is_regular_file(status)) {
      const fs::perms wanted = status.permissions() & fs::perms::owner_all;
      if ((status.permissions() & fs::perms::all) != wanted)
        fs::permissions(path, wanted, fs::perm_options::replace, ignored);
    }
  };
  std::error_code error;
  tighten(root, fs::symlink_status(root, error));
  if (error) return;
  for (fs::recursive_directory_iterator
           it(root, fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    if (!status_error) tighten(it->path(), status);
  }
}

Status write_private_file(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return make_error(ErrorCategory::io,
                      "cannot create " + path.string() + ": " + std::strerror(errno));
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int saved = errno;
      ::close(fd);
      return make_error(ErrorCategory::io,
                        "cannot write " + path.string() + ": " + std::strerror(saved));
    }
    written += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) return make_error(ErrorCategory::io, "cannot write " + path.string());
  return Ok{};
}

fs::path damaged_folder(const fs::path& store_file) { return store_file.parent_path() / "damaged"; }

}  // namespace korvessa::store
