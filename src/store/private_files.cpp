#include "store/private_files.hpp"

#include "support/paths.hpp"

#ifdef _WIN32
#include <windows.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace korvessa::store {

namespace fs = std::filesystem;

#ifdef _WIN32
void* user_only_descriptor(std::wstring_view inheritance, std::wstring_view rights,
                           std::wstring_view others) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  const bool have_user =
      size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  if (!have_user) return nullptr;
  wchar_t* sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
    return nullptr;
  }
  const std::wstring text = L"D:P(A;" + std::wstring(inheritance) + L";" + std::wstring(rights) +
                            L";;;" + sid + L")" + std::wstring(others);
  LocalFree(sid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return nullptr;
  }
  return descriptor;
}

namespace {

// Makes `folder` (its parent exists) with an access list of this process's user (and the
// system) alone, inherited by what is made in it: a folder made outside the user's own
// application data (a --data-dir such as C:\Korvessa) is not readable by the computer's
// other users. False when the system refused, with nothing made.
bool create_owner_only_folder(const fs::path& folder) {
  void* descriptor = user_only_descriptor(L"OICI", L"FA", L"(A;OICI;FA;;;SY)");
  if (descriptor == nullptr) return false;
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  const bool made = CreateDirectoryW(folder.c_str(), &security) != 0;
  LocalFree(descriptor);
  return made;
}

}  // namespace
#endif

Status make_private_folder(const fs::path& folder, std::string_view what) {
  std::error_code error;
#ifdef _WIN32
  if (!fs::exists(folder, error) && !folder.parent_path().empty()) {
    fs::create_directories(folder.parent_path(), error);
    error.clear();
    (void)create_owner_only_folder(folder);  // else made below, as its parent's
  }
#endif
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder)) {
    return make_error(ErrorCategory::io, "cannot create the " + std::string(what) + " " +
                                             support::path_text(folder) + ": " +
                                             (error ? error.message() : "not a folder"));
  }
#ifndef _WIN32
  // Left as it is when it is owner-only already: a read-only disk refuses even that change.
  const fs::perms perms = fs::status(folder, error).permissions();
  if (!error && (perms & fs::perms::all) == fs::perms::owner_all) return Ok{};
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) {
    return make_error(ErrorCategory::io,
                      "cannot make " + support::path_text(folder) + " private: " + error.message());
  }
#endif
  return Ok{};
}

#ifdef _WIN32

// The user's application data folder is already the user's alone: its access list is
// inherited by what the program makes in it.
void tighten_permissions(const fs::path&) {}

Status write_private_file(const fs::path& path, std::string_view bytes) {
  HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return make_error(ErrorCategory::io, "cannot create " + support::path_text(path) + " (error " +
                                             std::to_string(GetLastError()) + ")");
  }
  std::size_t written = 0;
  bool ok = true;
  while (ok && written < bytes.size()) {
    DWORD n = 0;
    const DWORD want = DWORD(std::min<std::size_t>(bytes.size() - written, 1u << 30));
    ok = WriteFile(file, bytes.data() + written, want, &n, nullptr) && n > 0;
    written += n;
  }
  ok = ok && FlushFileBuffers(file);
  CloseHandle(file);
  if (!ok) return make_error(ErrorCategory::io, "cannot write " + support::path_text(path));
  return Ok{};
}

#else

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
                      "cannot create " + support::path_text(path) + ": " + std::strerror(errno));
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int saved = errno;
      ::close(fd);
      return make_error(ErrorCategory::io,
                        "cannot write " + support::path_text(path) + ": " + std::strerror(saved));
    }
    written += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) return make_error(ErrorCategory::io, "cannot write " + support::path_text(path));
  return Ok{};
}

#endif

fs::path damaged_folder(const fs::path& store_file) { return store_file.parent_path() / "damaged"; }

}  // namespace korvessa::store
