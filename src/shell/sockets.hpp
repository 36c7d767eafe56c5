#pragma once
// The few socket calls the loopback servers make, over POSIX sockets or Winsock: every
// socket is non-blocking, a call that would wait says so, and an interrupted call is made
// again inside.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace korvessa::shell::net {

#ifdef _WIN32
using Socket = SOCKET;
inline constexpr Socket k_no_socket = INVALID_SOCKET;
using PollEntry = WSAPOLLFD;
#else
using Socket = int;
inline constexpr Socket k_no_socket = -1;
using PollEntry = pollfd;
#endif

// What a receive or send of `n` bytes came to, when not bytes: the peer closed (receive
// only), the call would wait, or the connection failed.
inline constexpr long k_closed = 0;
inline constexpr long k_again = -2;
inline constexpr long k_failed = -1;

// Makes sockets usable in this process (Winsock's start-up; nothing elsewhere). False when
// they cannot be.
[[nodiscard]] bool start();

void close(Socket socket);

// A non-blocking listener on 127.0.0.1:`port` (0 = any free port), or k_no_socket; `bound`
// receives the port it listens on.
[[nodiscard]] Socket listen_loopback(int port, int& bound);

// A connection waiting on `listener`, non-blocking and with TCP_NODELAY, or k_no_socket when
// none waits.
[[nodiscard]] Socket accept_one(Socket listener);
// Whether the last accept_one failed because the process or the system has no descriptor
// left (the listener then stays readable: polling it again would spin).
[[nodiscard]] bool out_of_descriptors();
// How many descriptors this process may hold at once (the soft limit), or nullopt where there
// is no such limit for sockets (Windows).
[[nodiscard]] std::optional<std::size_t> descriptor_limit();

// Up to `size` bytes into `buffer`: how many, or k_closed, k_again or k_failed.
[[nodiscard]] long receive(Socket socket, char* buffer, std::size_t size);

// As much of `parts` (in order) as the socket takes now: how many bytes, or k_again or
// k_failed.
[[nodiscard]] long send_some(Socket socket, const std::vector<std::string_view>& parts);

// Waits until one of `entries` is ready or `timeout` passes: how many are ready (0 on
// timeout), negative when the wait failed.
[[nodiscard]] int poll(std::vector<PollEntry>& entries, std::chrono::milliseconds timeout);

// Waits until `socket` can do `events` (POLLIN, POLLOUT) within `timeout`.
[[nodiscard]] bool wait_for(Socket socket, short events, std::chrono::milliseconds timeout);

enum class Direction { send, both };
void shut(Socket socket, Direction direction);

// Two connected ends, the first to wait on and the second to write a byte into, so that
// another thread can wake a poll(); false when they cannot be made.
[[nodiscard]] bool make_wake_pair(Socket (&pair)[2]);
void wake(Socket writer);
void drain(Socket reader);

}  // namespace korvessa::shell::net
