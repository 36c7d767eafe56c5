// The door as a Unix socket in the data folder, owner-only.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "shell/instance.hpp"
#include "shell/sockets.hpp"
#include "support/paths.hpp"
#include "support/unique_fd.hpp"

namespace korvessa::shell {

namespace {

using Fd = support::UniqueFd;

// The socket address of `dir`. A long folder path does not fit a socket address; the
// folder is then reached through its descriptor in /proc, which `dir_fd` keeps open.
bool socket_address(const std::filesystem::path& dir, sockaddr_un& address, Fd& dir_fd) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::string path = support::path_text(dir / k_socket_file_name);
  if (path.size() >= sizeof address.sun_path) {
    dir_fd = Fd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd.valid()) return false;
    path = "/proc/self/fd/" + std::to_string(dir_fd.get()) + "/" + std::string(k_socket_file_name);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    if (!net::wait_for(fd, POLLOUT, k_door_timeout)) return false;
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads up to the first line feed (or the end); nullopt on a timeout or an oversized line.
std::optional<std::string> receive_line(int fd) {
  std::string out;
  char buffer[65536];
  for (;;) {
    if (!net::wait_for(fd, POLLIN, k_door_timeout)) return std::nullopt;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    const std::string_view got(buffer, static_cast<std::size_t>(n));
    const LineRead read = add_to_line(out, got);
    if (read == LineRead::whole) return out;
    if (read == LineRead::too_long) return std::nullopt;
  }
}

}  // namespace

struct InstanceServer::State {
  Fd listener;
  Fd dir_fd;
  Fd wake[2];
  std::filesystem::path socket_path;
  PeerHandler handler;
  std::thread thread;

  void serve() {
    for (;;) {
      pollfd entries[2] = {{listener.get(), POLLIN, 0}, {wake[0].get(), POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries[1].revents) return;
      Fd peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer.valid()) continue;
      answer(peer.get());
    }
  }

  void answer(int fd) {
    // Only programs of the same user may come in; the folder's permissions say so too.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.uid != ::getuid()) {
      return;
    }
    std::optional<std::string> line = receive_line(fd);
    if (line) (void)send_all(fd, answer_line(handler, *line));
  }
};

Result<std::unique_ptr<InstanceServer>> InstanceServer::start(const std::filesystem::path& dir,
                                                              PeerHandler handler) {
  auto state = std::make_unique<State>();
  state->handler = std::move(handler);
  state->socket_path = dir / k_socket_file_name;
  sockaddr_un address;
  if (!socket_address(dir, address, state->dir_fd)) {
    return make_error(ErrorCategory::io, "cannot reach the data folder " + support::path_text(dir));
  }
  // A socket left by a run that ended without removing it; the lock says it is nobody's.
  ::unlink(address.sun_path);
  state->listener = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const mode_t previous = ::umask(0077);
  const bool bound =
      state->listener.valid() &&
      ::bind(state->listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(previous);
  if (!bound || ::listen(state->listener.get(), 16) != 0) {
    return make_error(
        ErrorCategory::io,
        "cannot listen on " + support::path_text(state->socket_path) + ": " + std::strerror(errno));
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return make_error(ErrorCategory::io, "cannot create a pipe");
  state->wake[0] = Fd(fds[0]);
  state->wake[1] = Fd(fds[1]);
  State* raw = state.get();
  state->thread = std::thread([raw] { raw->serve(); });
  return std::unique_ptr<InstanceServer>(new InstanceServer(std::move(state)));
}

InstanceServer::InstanceServer(std::unique_ptr<State> state) : m_state(std::move(state)) {}

InstanceServer::~InstanceServer() {
  const char byte = 1;
  (void)!::write(m_state->wake[1].get(), &byte, 1);
  if (m_state->thread.joinable()) m_state->thread.join();
  std::error_code ignored;
  std::filesystem::remove(m_state->socket_path, ignored);
}

std::optional<support::Json> ask_running(const std::filesystem::path& dir,
                                         const support::Json& request) {
  sockaddr_un address;
  Fd dir_fd;
  if (!socket_address(dir, address, dir_fd)) return std::nullopt;
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return std::nullopt;
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return std::nullopt;
  }
  if (!send_all(fd.get(), support::stringify(request, 0) + "\n")) return std::nullopt;
  ::shutdown(fd.get(), SHUT_WR);
  std::optional<std::string> line = receive_line(fd.get());
  return line ? read_answer(*line) : std::nullopt;
}

}  // namespace korvessa::shell
