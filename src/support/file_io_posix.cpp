#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/file_io.hpp"
#include "support/paths.hpp"

namespace korvessa::support {

namespace {

Error system_error() { return make_error(ErrorCategory::io, std::strerror(errno)); }

constexpr std::size_t k_copy_chunk = 1 << 20;

}  // namespace

Status write_at(int fd, std::string_view bytes, std::uint64_t offset) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n =
        ::pwrite(fd, bytes.data() + written, bytes.size() - written, off_t(offset + written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return system_error();
    written += std::size_t(n);
  }
  return Ok{};
}

Result<std::string> read_at(int fd, std::size_t size, std::uint64_t offset) {
  std::string out(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out.data() + done, size - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error();
    if (n == 0) break;
    done += std::size_t(n);
  }
  out.resize(done);
  return out;
}

std::optional<CopyFailure> copy_range(int from, std::uint64_t offset, std::uint64_t size, int to) {
  loff_t in = static_cast<loff_t>(offset);
  std::uint64_t left = size;
  // The kernel copies between the files without passing the bytes through this process;
  // file systems that cannot do that get a plain read and write loop.
  while (left > 0) {
    ssize_t n = ::copy_file_range(from, &in, to, nullptr, left, 0);
    if (n > 0) {
      left -= std::uint64_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return CopyFailure{CopyFailure::Step::ended_early, {}};
    break;
  }
  std::string chunk;
  while (left > 0) {
    chunk.resize(std::size_t(std::min<std::uint64_t>(left, k_copy_chunk)));
    ssize_t n = ::pread(from, chunk.data(), chunk.size(), in);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CopyFailure{CopyFailure::Step::read, n < 0 ? std::strerror(errno) : ""};
    in += n;
    left -= std::uint64_t(n);
    std::size_t done = 0;
    while (done < std::size_t(n)) {
      ssize_t w = ::write(to, chunk.data() + done, std::size_t(n) - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return CopyFailure{CopyFailure::Step::write, std::strerror(errno)};
      done += std::size_t(w);
    }
  }
  return std::nullopt;
}

Result<UniqueFd> open_scratch_file(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // File systems without unnamed files: a named one, unlinked at once.
    std::string pattern = support::path_text(folder / ".korvessa-spool-XXXXXX");
    fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  if (fd < 0) return system_error();
  return UniqueFd(fd);
}

std::filesystem::path executable_folder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

}  // namespace korvessa::support
