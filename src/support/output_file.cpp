#include "support/output_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>

#include "support/paths.hpp"

namespace korvessa::support {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_force_named{false};

// Named temporaries alive now, for the signal handler: a fixed table, since a handler may
// neither allocate nor lock. A slot is free (0), being filled (1) or holds a path (2).
struct PendingFile {
  std::atomic<int> state{0};
  char path[PATH_MAX] = {};
};
std::array<PendingFile, 64> g_pending;
struct sigaction g_previous_int {};
struct sigaction g_previous_term {};

void remove_pending_files() {
  for (PendingFile& file : g_pending)
    if (file.state.load() == 2) ::unlink(file.path);
}

extern "C" void on_stop_signal(int sig, siginfo_t* info, void* context) {
  remove_pending_files();
  const struct sigaction& previous = sig == SIGINT ? g_previous_int : g_previous_term;
  if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
    previous.sa_sigaction(sig, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
    return;
  }
  // Stop as the signal would have stopped the program, so the caller sees its exit status.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : {SIGINT, SIGTERM}) {
      struct sigaction& previous = sig == SIGINT ? g_previous_int : g_previous_term;
      if (::sigaction(sig, nullptr, &previous) != 0) continue;
      if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_sigaction = on_stop_signal;
      action.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&action.sa_mask);
      ::sigaction(sig, &action, nullptr);
    }
  });
}

int remember(const fs::path& path) {
  install_handlers();
  const std::string& text = path.native();
  if (text.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < g_pending.size(); ++i) {
    int expected = 0;
    if (g_pending[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(g_pending[i].path, text.c_str(), text.size() + 1);
      g_pending[i].state.store(2);
      return int(i);
    }
  }
  return -1;
}

void forget(const fs::path& path) {
  for (PendingFile& file : g_pending) {
    if (file.state.load() == 2 && path.native() == file.path) {
      file.state.store(0);
      return;
    }
  }
}

std::string cause() { return std::strerror(errno); }

fs::path folder_of(const fs::path& destination) {
  fs::path folder = destination.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// A hidden name beside `destination` that nobody uses yet, created with `flags`.
int open_named(const fs::path& destination, fs::path& name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".korvessa-%08x.tmp", unsigned(random()));
    // Short whatever the destination's name is, so the temporary never fails where the
    // destination would fit.
    name = folder_of(destination) / suffix;
    // Known to the signal handler before it exists, so no moment leaves it behind.
    remember(name);
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    forget(name);
    errno = error;
    if (error != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

void force_named_temporaries(bool on) { g_force_named = on; }

bool name_taken(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

Error OutputFile::failure(std::string_view why) const {
  return make_error(ErrorCategory::io,
                    "cannot write " + support::path_text(m_destination) + ": " + std::string(why));
}

Result<OutputFile> OutputFile::create(fs::path destination) {
  const fs::path folder = folder_of(destination);
  if (!g_force_named && !support::environment_text("KORVESSA_NAMED_TEMPORARIES")) {
    // 0666 less the umask, as any file the user's programs create.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) return OutputFile(fd, std::move(destination), {});
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      return make_error(ErrorCategory::io,
                        "cannot write " + support::path_text(destination) + ": " + cause());
    }
  }
  fs::path temporary;
  int fd = open_named(destination, temporary);
  if (fd < 0) {
    return make_error(ErrorCategory::io,
                      "cannot write " + support::path_text(destination) + ": " + cause());
  }
  return OutputFile(fd, std::move(destination), std::move(temporary));
}

OutputFile::~OutputFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_temporary.empty()) {
    ::unlink(m_temporary.c_str());
    forget(m_temporary);
  }
}

Status OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(cause());
    }
    bytes.remove_prefix(std::size_t(n));
  }
  return Ok{};
}

// Links the file to `name`: 0, or the errno (EEXIST when anything is there).
int OutputFile::link_to(const fs::path& name) {
  int linked = -1;
  if (m_temporary.empty()) {
    char proc_path[64];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", m_fd);
    linked = ::linkat(AT_FDCWD, proc_path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) {
      // Without /proc: the same by the descriptor, which needs a privilege.
      linked = ::linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    }
  } else {
    linked = ::link(m_temporary.c_str(), name.c_str());
    if (linked != 0 && errno != EEXIST) {
      // File systems without hard links (FAT): a rename that refuses to replace.
      linked = ::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
      if (linked == 0) {
        forget(m_temporary);
        m_temporary.clear();
      }
    }
  }
  return linked == 0 ? 0 : errno;
}

Result<fs::path> OutputFile::publish(Existing existing) {
  if (m_fd < 0) return failure("the file is closed");
  fs::path name = m_destination;
  if (existing == Existing::replace) {
    // Linked to a free hidden name first, then renamed over the destination in one step.
    fs::path staging;
    for (int attempt = 0;; ++attempt) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, ".korvessa-%08x.tmp", unsigned(std::random_device{}()));
      staging = folder_of(m_destination) / suffix;
      remember(staging);
      int error = link_to(staging);
      if (error == 0) break;
      forget(staging);
      if (error != EEXIST || attempt > 100) return failure(std::strerror(error));
    }
    if (::rename(staging.c_str(), m_destination.c_str()) != 0) {
      std::string why = cause();
      ::unlink(staging.c_str());
      forget(staging);
      return failure(why);
    }
    forget(staging);
  } else {
    for (int n = 1;; ++n) {
      int error = link_to(name);
      if (error == 0) break;
      if (error != EEXIST) return failure(std::strerror(error));
      if (existing == Existing::refuse) return failure("a file of that name exists already");
      if (n > 9999) return failure("every numbered name is taken");
      name = m_destination.parent_path() / support::path_from_utf8(numbered_name(
                                               support::path_text(m_destination.filename()), n));
    }
  }
  const bool closed = ::close(m_fd) == 0;
  const std::string why = closed ? std::string() : cause();
  m_fd = -1;
  if (!closed) {
    // The last bytes may not have reached the disk: take the name back.
    ::unlink(name.c_str());
    return failure(why);
  }
  return name;
}

}  // namespace korvessa::support
