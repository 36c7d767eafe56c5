#include "export/render_cache.hpp"

// Finding and keeping pictures through POSIX calls: no symlink is followed, the folder is
// private to the user, and a found picture's time is set to now.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "export/render_cache_file.hpp"

namespace korvessa::export_ {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return m_fd; }

 private:
  int m_fd;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

bool read_all(int fd, std::string& out, std::size_t size) {
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

}  // namespace

std::optional<RenderCache::Picture> RenderCache::find(const std::string& key) const {
  Fd fd(::open(file_of(key).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      std::uint64_t(info.st_size) < detail::k_kept_header_size)
    return std::nullopt;
  std::string content;
  if (!read_all(fd.get(), content, std::size_t(info.st_size))) return std::nullopt;
  auto picture = detail::decode_kept(content);
  if (!picture) return std::nullopt;
  ::futimens(fd.get(), nullptr);  // just used: the last to go when the folder is trimmed
  return picture;
}

void RenderCache::keep(const std::string& key, const Picture& picture) const {
  // Only the cache's own folder is made, private to the user; a data folder that is not
  // there yet is the store's to make.
  if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  const std::string content = detail::encode_kept(picture);

  std::string pattern = (m_folder / (key + ".XXXXXX")).string();
  pattern += detail::k_temporary_suffix;
  int fd = ::mkostemps(pattern.data(), int(detail::k_temporary_suffix.size()), O_CLOEXEC);
  if (fd < 0) return;
  bool written = write_all(fd, content);
  written = (::close(fd) == 0) && written;
  if (!written || ::rename(pattern.c_str(), file_of(key).c_str()) != 0) ::unlink(pattern.c_str());
}

}  // namespace korvessa::export_
