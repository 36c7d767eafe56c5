/*
 * Starts a program with posix_spawn, feeds its input and collects both outputs in one poll loop,
 * then waits for it to exit. Three pipes join the two processes, and a reader sees the end of the
 * data only once every copy of the write end is closed, so the parent drops the child's ends right
 * after the spawn. The loop drains both outputs before waitpid, because a program blocked on a
 * full pipe would not exit. The shell variant only builds an argument list and takes the same
 * path.
 */
#include "support/program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <string_view>

extern char** environ;

namespace korvessa::support::testing {
namespace {

// The test's environment with `command`'s changes.
std::vector<std::string> environment_for(const Command& command) {
  // "A=b=c" gives "A"; with no '=' the find returns npos and the whole text is the name.
  auto name_of = [](std::string_view setting) { return setting.substr(0, setting.find('=')); };
  std::vector<std::string> names(command.unset.begin(), command.unset.end());
  for (const std::string& setting : command.set) names.emplace_back(name_of(setting));
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::find(names.begin(), names.end(), name_of(*e)) == names.end()) out.emplace_back(*e);
  }
  // Added after the filtering, so a name in both `unset` and `set` ends up set.
  out.insert(out.end(), command.set.begin(), command.set.end());
  return out;
}

// The null-ended array that posix_spawn expects. It points into `strings`, which must outlive it
// and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A pipe whose ends no other child started meanwhile inherits.
struct Pipe {
  // -1 marks an end closed or never opened, so closing twice is harmless.
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// Writes to `fd` without the process getting SIGPIPE when the program has stopped reading:
// the signal is blocked in this thread and a pending one taken back.
ssize_t write_quietly(int fd, std::string_view bytes) {
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  if (written < 0 && errno == EPIPE) {
    // A zero timeout takes the pending signal without waiting; left pending, it would be delivered
    // when the old mask returns below.
    const timespec now{};
    (void)sigtimedwait(&pipe_signal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return written;
}

}  // namespace

ProgramRun run_program(const Command& command) {
  ProgramRun result;
  if (command.argv.empty()) return result;
  Pipe in, out, err;
  if (in.read < 0 || out.read < 0 || err.read < 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so the program keeps descriptors 0, 1 and 2 while the
  // pipe's original ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  if (!command.folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());
  }
  std::vector<std::string> argv_text = command.argv;
  std::vector<std::string> env_text = environment_for(command);
  std::vector<char*> argv = pointers(argv_text);
  std::vector<char*> env = pointers(env_text);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  in.close_read();
  out.close_write();
  err.close_write();
  if (spawned != 0) {
    result.err = "cannot start " + command.argv[0];
    return result;
  }

  std::string_view input = command.input;
  // With nothing to send, the program sees the end of its input at once; poll skips the -1 left
  // behind.
  if (input.empty()) in.close_write();
  ::fcntl(in.write, F_SETFL, O_NONBLOCK);
  std::array<char, 65536> buffer{};
  while (out.read >= 0 || err.read >= 0) {
    std::array<pollfd, 3> watched{
        {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}}};
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[2].revents != 0) {
      // The pipe may take only part of the input; the rest stays in `input` for a later round.
      const ssize_t n = write_quietly(in.write, input);
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      if ((n < 0 && errno != EAGAIN) || input.empty()) in.close_write();
    }
    const std::pair<Pipe*, std::string*> readers[] = {{&out, &result.out}, {&err, &result.err}};
    for (std::size_t i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a hang-up with no data left must still reach read,
      // whose 0 closes this end and lets the loop finish.
      if (watched[i].revents == 0) continue;
      const ssize_t n = ::read(readers[i].first->read, buffer.data(), buffer.size());
      if (n > 0) {
        readers[i].second->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        readers[i].first->close_read();
      }
    }
  }
  in.close_write();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ProgramRun run_shell(const std::string& line, Command command) {
  command.argv = {"/bin/sh", "-c", line};
  return run_program(command);
}

}  // namespace korvessa::support::testing
