#include "export/render_cache.hpp"

// Finding and keeping pictures through POSIX calls: no symlink is followed, the folder is
// private to the user, and a found picture's time is set to now.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "export/render_cache_file.hpp"
#include "support/file_io.hpp"
#include "support/paths.hpp"
#include "support/unique_fd.hpp"

namespace korvessa::export_ {

std::optional<RenderCache::Picture> RenderCache::find(const std::string& key) const {
  const support::UniqueFd fd(::open(file_of(key).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      std::uint64_t(info.st_size) < detail::k_kept_header_size)
    return std::nullopt;
  const auto content = support::read_at(fd.get(), std::size_t(info.st_size), 0);
  if (!content.ok()) return std::nullopt;
  auto picture = detail::decode_kept(*content);
  if (!picture) return std::nullopt;
  ::futimens(fd.get(), nullptr);  // just used: the last to go when the folder is trimmed
  return picture;
}

void RenderCache::keep(const std::string& key, const Picture& picture) const {
  // Only the cache's own folder is made, private to the user; a data folder that is not
  // there yet is the store's to make.
  if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  const std::string content = detail::encode_kept(picture);

  std::string pattern = support::path_text(m_folder / (key + ".XXXXXX"));
  pattern += detail::k_temporary_suffix;
  int fd = ::mkostemps(pattern.data(), int(detail::k_temporary_suffix.size()), O_CLOEXEC);
  if (fd < 0) return;
  bool written = support::write_at(fd, content, 0).ok();
  written = (::close(fd) == 0) && written;
  if (!written || ::rename(pattern.c_str(), file_of(key).c_str()) != 0) ::unlink(pattern.c_str());
}

}  // namespace korvessa::export_
