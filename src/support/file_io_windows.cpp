#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <random>

#include "support/file_io.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

// The file layer on Windows: positional reads and writes through the file's handle with an
// OVERLAPPED offset (safe from several threads), and scratch files deleted when closed.

namespace korvessa::support {

namespace {

constexpr DWORD k_chunk = 1u << 20;

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = DWORD(offset & 0xFFFFFFFFu);
  o.OffsetHigh = DWORD(offset >> 32);
  return o;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

Status write_at(int fd, std::string_view bytes, std::uint64_t offset) {
  const HANDLE h = handle_of(fd);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD part = DWORD(std::min<std::size_t>(bytes.size() - done, k_chunk));
    OVERLAPPED o = at(offset + done);
    DWORD written = 0;
    if (!WriteFile(h, bytes.data() + done, part, &written, &o) || written == 0) {
      return make_error(ErrorCategory::io, windows_error_text(GetLastError()));
    }
    done += written;
  }
  return Ok{};
}

Result<std::string> read_at(int fd, std::size_t size, std::uint64_t offset) {
  const HANDLE h = handle_of(fd);
  std::string out(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    const DWORD part = DWORD(std::min<std::size_t>(size - done, k_chunk));
    OVERLAPPED o = at(offset + done);
    DWORD got = 0;
    if (!ReadFile(h, out.data() + done, part, &got, &o)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return make_error(ErrorCategory::io, windows_error_text(error));
    }
    if (got == 0) break;
    done += got;
  }
  out.resize(done);
  return out;
}

std::optional<CopyFailure> copy_range(int from, std::uint64_t offset, std::uint64_t size, int to) {
  std::uint64_t left = size;
  while (left > 0) {
    auto chunk = read_at(from, std::size_t(std::min<std::uint64_t>(left, k_chunk)), offset);
    if (!chunk.ok()) return CopyFailure{CopyFailure::Step::read, chunk.error().message};
    if (chunk->empty()) return CopyFailure{CopyFailure::Step::ended_early, {}};
    std::size_t done = 0;
    while (done < chunk->size()) {
      const int n = _write(to, chunk->data() + done, unsigned(chunk->size() - done));
      if (n <= 0) return CopyFailure{CopyFailure::Step::write, windows_error_text(GetLastError())};
      done += std::size_t(n);
    }
    offset += chunk->size();
    left -= chunk->size();
  }
  return std::nullopt;
}

Result<UniqueFd> open_scratch_file(const std::filesystem::path& folder) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name =
        folder / (".korvessa-spool-" + std::to_string(random()) + ".tmp");
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS) continue;
      return make_error(ErrorCategory::io, windows_error_text(error));
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      return make_error(ErrorCategory::io, "cannot open a scratch file");
    }
    return UniqueFd(fd);
  }
  return make_error(ErrorCategory::io, "no free name for a scratch file");
}

std::string windows_error_text(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out =
      size > 0 ? from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), size))
               : "system error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
    out.pop_back();
  return out;
}

std::filesystem::path executable_folder() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
    if (length == 0) return {};
    if (length < self.size()) {
      self.resize(length);
      return support::path_from_wide(self.c_str()).parent_path();
    }
    self.resize(self.size() * 2);
  }
}

}  // namespace korvessa::support
