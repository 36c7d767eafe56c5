#include "shell/sockets.hpp"

#include <algorithm>
#include <chrono>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace korvessa::shell::net {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void set_no_delay(Socket socket) {
  const int yes = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
}

#ifdef _WIN32

bool would_block() { return WSAGetLastError() == WSAEWOULDBLOCK; }

bool set_non_blocking(Socket socket) {
  u_long yes = 1;
  return ::ioctlsocket(socket, FIONBIO, &yes) == 0;
}

#else

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

#endif

}  // namespace

#ifdef _WIN32

bool start() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

void close(Socket socket) { ::closesocket(socket); }

Socket listen_loopback(int port, int& bound) {
  if (!start()) return k_no_socket;
  Socket listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == k_no_socket) return k_no_socket;
  // Windows lets another program take a port held with SO_REUSEADDR; this one keeps it.
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
  sockaddr_in address = loopback(port);
  int length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 128) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      !set_non_blocking(listener)) {
    close(listener);
    return k_no_socket;
  }
  bound = ntohs(address.sin_port);
  return listener;
}

bool out_of_descriptors() {
  const int error = WSAGetLastError();
  return error == WSAEMFILE || error == WSAENOBUFS;
}

std::optional<std::size_t> descriptor_limit() { return std::nullopt; }

Socket accept_one(Socket listener) {
  const Socket socket = ::accept(listener, nullptr, nullptr);
  if (socket == k_no_socket) return k_no_socket;
  if (!set_non_blocking(socket)) {
    close(socket);
    return k_no_socket;
  }
  set_no_delay(socket);
  return socket;
}

long receive(Socket socket, char* buffer, std::size_t size) {
  const int n = ::recv(socket, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  if (n > 0) return n;
  if (n == 0) return k_closed;
  return would_block() ? k_again : k_failed;
}

long send_some(Socket socket, const std::vector<std::string_view>& parts) {
  std::vector<WSABUF> buffers;
  for (std::string_view part : parts) {
    buffers.push_back({static_cast<ULONG>(part.size()), const_cast<char*>(part.data())});
  }
  DWORD sent = 0;
  if (::WSASend(socket, buffers.data(), static_cast<DWORD>(buffers.size()), &sent, 0, nullptr,
                nullptr) != 0) {
    return would_block() ? k_again : k_failed;
  }
  return static_cast<long>(sent);
}

int poll(std::vector<PollEntry>& entries, std::chrono::milliseconds timeout) {
  return ::WSAPoll(entries.data(), static_cast<ULONG>(entries.size()),
                   static_cast<int>(timeout.count()));
}

void shut(Socket socket, Direction direction) {
  ::shutdown(socket, direction == Direction::send ? SD_SEND : SD_BOTH);
}

bool make_wake_pair(Socket (&pair)[2]) {
  int port = 0;
  const Socket listener = listen_loopback(0, port);
  if (listener == k_no_socket) return false;
  Socket writer = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = loopback(port);
  Socket reader = k_no_socket;
  // Any process on the computer may connect to the listener first: only the connection
  // whose far end is this writer's own address is taken, the others are closed.
  sockaddr_in mine{};
  int mine_size = sizeof mine;
  if (writer != k_no_socket &&
      ::connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(writer, reinterpret_cast<sockaddr*>(&mine), &mine_size) == 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reader == k_no_socket && std::chrono::steady_clock::now() < deadline &&
           wait_for(listener, POLLIN, std::chrono::seconds(5))) {
      const Socket candidate = accept_one(listener);
      if (candidate == k_no_socket) break;
      sockaddr_in theirs{};
      int theirs_size = sizeof theirs;
      if (::getpeername(candidate, reinterpret_cast<sockaddr*>(&theirs), &theirs_size) == 0 &&
          theirs.sin_port == mine.sin_port && theirs.sin_addr.s_addr == mine.sin_addr.s_addr) {
        reader = candidate;
      } else {
        close(candidate);
      }
    }
  }
  close(listener);
  if (reader == k_no_socket || !set_non_blocking(writer)) {
    if (writer != k_no_socket) close(writer);
    if (reader != k_no_socket) close(reader);
    return false;
  }
  set_no_delay(writer);
  pair[0] = reader;
  pair[1] = writer;
  return true;
}

void wake(Socket writer) {
  const char byte = 1;
  (void)::send(writer, &byte, 1, 0);
}

#else

bool start() {
  // A client that goes away mid-answer is an error of that send, not the end of the program.
  ::signal(SIGPIPE, SIG_IGN);
  return true;
}

void close(Socket socket) { ::close(socket); }

Socket listen_loopback(int port, int& bound) {
  (void)start();
  Socket listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) return k_no_socket;
  // Address reuse lets a restart take its port back; no port sharing with another server.
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address = loopback(port);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 128) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener);
    return k_no_socket;
  }
  bound = ntohs(address.sin_port);
  return listener;
}

bool out_of_descriptors() { return errno == EMFILE || errno == ENFILE || errno == ENOBUFS; }

std::optional<std::size_t> descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

Socket accept_one(Socket listener) {
  for (;;) {
    const Socket socket = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket >= 0) {
      set_no_delay(socket);
      return socket;
    }
    if (errno != EINTR) return k_no_socket;
  }
}

long receive(Socket socket, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(socket, buffer, size, 0);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) return k_closed;
    if (errno == EINTR) continue;
    return would_block() ? k_again : k_failed;
  }
}

long send_some(Socket socket, const std::vector<std::string_view>& parts) {
  std::vector<iovec> vectors;
  for (std::string_view part : parts) {
    vectors.push_back({const_cast<char*>(part.data()), part.size()});
  }
  msghdr message{};
  message.msg_iov = vectors.data();
  message.msg_iovlen = vectors.size();
  for (;;) {
    const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<long>(sent);
    if (errno == EINTR) continue;
    return would_block() ? k_again : k_failed;
  }
}

int poll(std::vector<PollEntry>& entries, std::chrono::milliseconds timeout) {
  const int rc = ::poll(entries.data(), entries.size(), static_cast<int>(timeout.count()));
  return rc < 0 && errno == EINTR ? 0 : rc;
}

void shut(Socket socket, Direction direction) {
  ::shutdown(socket, direction == Direction::send ? SHUT_WR : SHUT_RDWR);
}

bool make_wake_pair(Socket (&pair)[2]) { return ::pipe2(pair, O_NONBLOCK | O_CLOEXEC) == 0; }

void wake(Socket writer) {
  const char byte = 1;
  (void)!::write(writer, &byte, 1);
}

#endif

bool wait_for(Socket socket, short events, std::chrono::milliseconds timeout) {
  std::vector<PollEntry> entry{PollEntry{}};
  entry[0].fd = socket;
  entry[0].events = events;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    const int rc = poll(entry, left);
    if (rc > 0) return true;
    if (rc < 0) return false;
  }
}

void drain(Socket reader) {
  char bytes[64];
#ifdef _WIN32
  while (::recv(reader, bytes, sizeof bytes, 0) > 0) {
  }
#else
  while (::read(reader, bytes, sizeof bytes) > 0) {
  }
#endif
}

}  // namespace korvessa::shell::net
