#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "support/file_io.hpp"
#include "support/output_file.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

// Output files on Windows: a named temporary beside the destination (Windows has no unnamed
// files), closed and then moved to its name by MoveFileExW, which refuses to replace unless
// told to. Temporaries still open when the console is interrupted (Ctrl+C, closing the
// window) are deleted by a console control handler before the program ends.

namespace korvessa::support {

namespace fs = std::filesystem;

namespace {

std::mutex g_pending_mutex;
std::set<std::wstring>& pending() {
  static std::set<std::wstring> files;
  return files;
}

BOOL WINAPI on_console_stop(DWORD) {
  std::lock_guard lock(g_pending_mutex);
  for (const std::wstring& file : pending()) DeleteFileW(file.c_str());
  return FALSE;  // the default handling still ends the program
}

void remember(const fs::path& path) {
  static std::once_flag once;
  std::call_once(once, [] { SetConsoleCtrlHandler(on_console_stop, TRUE); });
  std::lock_guard lock(g_pending_mutex);
  pending().insert(path.native());
}

void forget(const fs::path& path) {
  std::lock_guard lock(g_pending_mutex);
  pending().erase(path.native());
}

fs::path folder_of(const fs::path& destination) {
  fs::path folder = destination.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

bool exists_error(DWORD error) {
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

}  // namespace

void force_named_temporaries(bool) {}

bool name_taken(const fs::path& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

Error OutputFile::failure(std::string_view why) const {
  return make_error(ErrorCategory::io,
                    "cannot write " + support::path_text(m_destination) + ": " + std::string(why));
}

Result<OutputFile> OutputFile::create(fs::path destination) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".korvessa-%08x.tmp", unsigned(random()));
    fs::path temporary = folder_of(destination) / suffix;
    remember(temporary);
    const HANDLE h = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      forget(temporary);
      if (exists_error(error)) continue;
      return make_error(ErrorCategory::io, "cannot write " + support::path_text(destination) +
                                               ": " + windows_error_text(error));
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      DeleteFileW(temporary.c_str());
      forget(temporary);
      return make_error(ErrorCategory::io, "cannot write " + support::path_text(destination));
    }
    return OutputFile(fd, std::move(destination), std::move(temporary));
  }
  return make_error(ErrorCategory::io,
                    "cannot write " + support::path_text(destination) + ": no free temporary name");
}

OutputFile::~OutputFile() {
  if (m_fd >= 0) _close(m_fd);
  if (!m_temporary.empty()) {
    DeleteFileW(m_temporary.c_str());
    forget(m_temporary);
  }
}

Status OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned part = unsigned(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int n = _write(m_fd, bytes.data(), part);
    if (n <= 0) return failure(windows_error_text(GetLastError()));
    bytes.remove_prefix(std::size_t(n));
  }
  return Ok{};
}

Result<fs::path> OutputFile::publish(Existing existing) {
  if (m_fd < 0) return failure("the file is closed");
  // Windows moves a closed file; the temporary stays ours until it has its name.
  const bool closed = _close(m_fd) == 0;
  m_fd = -1;
  if (!closed) return failure("the file could not be completed");
  fs::path name = m_destination;
  for (int n = 1;; ++n) {
    const DWORD flags = existing == Existing::replace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (MoveFileExW(m_temporary.c_str(), name.c_str(), flags)) break;
    const DWORD error = GetLastError();
    if (!exists_error(error) || existing == Existing::replace)
      return failure(windows_error_text(error));
    if (existing == Existing::refuse) return failure("a file of that name exists already");
    if (n > 9999) return failure("every numbered name is taken");
    name = m_destination.parent_path() /
           support::path_from_utf8(numbered_name(support::path_text(m_destination.filename()), n));
  }
  forget(m_temporary);
  m_temporary.clear();
  return name;
}

}  // namespace korvessa::support
