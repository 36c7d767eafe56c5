#include "export/render_cache.hpp"

// Kept pictures as files in the cache folder, through POSIX calls.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "export/zip_writer.hpp"
#include "images/codec.hpp"
#include "images/render.hpp"
#include "support/digest.hpp"
#include "support/strings.hpp"

namespace korvessa::export_ {

namespace {

// A kept picture: this header, then the encoded bytes. Numbers are little-endian.
constexpr std::string_view k_magic = "KZRC1\n";
constexpr std::size_t k_header_size = 6 + 4 * 4 + 8;
constexpr std::string_view k_suffix = ".pic";
constexpr std::string_view k_temporary_suffix = ".tmp";
// A temporary file this old belongs to no export still writing.
constexpr auto k_stale_temporary = std::chrono::hours(1);

void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}
void put_u64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}
std::uint64_t get_le(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value |= std::uint64_t(std::uint8_t(bytes[at + i])) << (8 * i);
  return value;
}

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

std::filesystem::path RenderCache::file_of(const std::string& key) const {
  std::string name = key;
  name += k_suffix;
  return m_folder / name;
}

std::optional<RenderCache::Picture> RenderCache::find(const std::string& key) const {
  Fd fd(::open(file_of(key).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      std::uint64_t(info.st_size) < k_header_size)
    return std::nullopt;
  std::string content;
  if (!read_all(fd.get(), content, std::size_t(info.st_size))) return std::nullopt;
  std::string_view view = content;
  if (view.substr(0, k_magic.size()) != k_magic) return std::nullopt;
  std::size_t at = k_magic.size();
  Picture picture;
  picture.quality = int(get_le(view, at, 4));
  picture.source_width = int(get_le(view, at + 4, 4));
  picture.source_height = int(get_le(view, at + 8, 4));
  const auto crc = std::uint32_t(get_le(view, at + 12, 4));
  const std::uint64_t size = get_le(view, at + 16, 8);
  if (size != view.size() - k_header_size) return std::nullopt;
  picture.bytes.assign(view.substr(k_header_size));
  if (crc32(picture.bytes) != crc) return std::nullopt;
  ::futimens(fd.get(), nullptr);  // just used: the last to go when the folder is trimmed
  return picture;
}

void RenderCache::keep(const std::string& key, const Picture& picture) const {
  // Only the cache's own folder is made, private to the user; a data folder that is not
  // there yet is the store's to make.
  if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  std::string content;
  content.reserve(k_header_size + picture.bytes.size());
  content += k_magic;
  put_u32(content, std::uint32_t(picture.quality));
  put_u32(content, std::uint32_t(picture.source_width));
  put_u32(content, std::uint32_t(picture.source_height));
  put_u32(content, crc32(picture.bytes));
  put_u64(content, picture.bytes.size());
  content += picture.bytes;

  std::string pattern = (m_folder / (key + ".XXXXXX")).string();
  pattern += k_temporary_suffix;
  int fd = ::mkostemps(pattern.data(), int(k_temporary_suffix.size()), O_CLOEXEC);
  if (fd < 0) return;
  bool written = write_all(fd, content);
  written = (::close(fd) == 0) && written;
  if (!written || ::rename(pattern.c_str(), file_of(key).c_str()) != 0) ::unlink(pattern.c_str());
}

void RenderCache::trim() {
  std::lock_guard lock(m_trim_mutex);
  struct Kept {
    std::filesystem::path path;
    std::filesystem::file_time_type used;
    std::uint64_t size;
  };
  std::vector<Kept> kept;
  std::uint64_t total = 0;
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(m_folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    const std::string name = it->path().filename().string();
    auto used = it->last_write_time(entry_error);
    if (entry_error) continue;
    if (name.ends_with(k_temporary_suffix)) {
      if (now - used > k_stale_temporary) std::filesystem::remove(it->path(), entry_error);
      continue;
    }
    if (!name.ends_with(k_suffix)) continue;
    const std::uint64_t size = it->file_size(entry_error);
    if (entry_error) continue;
    kept.push_back(Kept{it->path(), used, size});
    total += size;
  }
  if (total <= m_capacity) return;
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
  for (const Kept& oldest : kept) {
    if (total <= m_capacity) break;
    std::error_code remove_error;
    if (std::filesystem::remove(oldest.path, remove_error)) total -= oldest.size;
  }
}

}  // namespace korvessa::export_
