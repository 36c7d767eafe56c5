#include "shell/http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/core.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "support/unique_fd.hpp"

namespace korvessa::shell {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view k_head_end = "\r\n\r\n";

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool has_token(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (equal_ignoring_case(item, token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

bool is_token_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Status";
  }
}

bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd entry{fd, events, 0};
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    const int rc = ::poll(&entry, 1, static_cast<int>(left));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Sends every byte of `parts` (in order) within `deadline` for each piece.
bool send_all(int fd, std::initializer_list<std::string_view> parts,
              std::chrono::milliseconds deadline) {
  std::vector<iovec> vectors;
  for (std::string_view part : parts) {
    if (!part.empty()) vectors.push_back({const_cast<char*>(part.data()), part.size()});
  }
  std::size_t first = 0;
  while (first < vectors.size()) {
    msghdr message{};
    message.msg_iov = vectors.data() + first;
    message.msg_iovlen = vectors.size() - first;
    const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!wait_for(fd, POLLOUT, deadline)) return false;
        continue;
      }
      return false;
    }
    std::size_t left = static_cast<std::size_t>(sent);
    while (first < vectors.size() && left >= vectors[first].iov_len) {
      left -= vectors[first].iov_len;
      ++first;
    }
    if (first < vectors.size()) {
      vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + left;
      vectors[first].iov_len -= left;
    }
  }
  return true;
}

HttpResponse plain(int status, std::string text) {
  return HttpResponse::text(status, std::move(text) + "\n");
}

}  // namespace

std::variant<ParsedHead, HeadError> parse_request_head(std::string_view text) {
  ParsedHead out;
  const std::size_t line_end = text.find("\r\n");
  if (line_end == std::string_view::npos) return HeadError{400, "malformed request line"};
  const std::string_view line = text.substr(0, line_end);
  const std::size_t first_space = line.find(' ');
  const std::size_t last_space = line.rfind(' ');
  if (first_space == std::string_view::npos || first_space == last_space) {
    return HeadError{400, "malformed request line"};
  }
  const std::string_view method = line.substr(0, first_space);
  const std::string_view target = line.substr(first_space + 1, last_space - first_space - 1);
  const std::string_view version = line.substr(last_space + 1);
  if (method.empty() || !std::all_of(method.begin(), method.end(), is_token_char)) {
    return HeadError{400, "malformed method"};
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    return HeadError{505, "only HTTP/1.1 is spoken here"};
  }
  if (target.empty() || target.front() != '/') return HeadError{400, "malformed target"};
  if (std::any_of(target.begin(), target.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return HeadError{400, "malformed target"};
  }
  out.request.method = std::string(method);
  const std::size_t question = target.find('?');
  out.request.path = percent_decode(target.substr(0, question));
  if (question != std::string_view::npos)
    out.request.query = std::string(target.substr(question + 1));
  out.keep_alive = version == "HTTP/1.1";

  std::string_view rest = text.substr(line_end + 2);
  bool has_length = false;
  bool has_host = false;
  while (!rest.empty() && !rest.starts_with("\r\n")) {
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) return HeadError{400, "malformed header"};
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end + 2);
    const std::size_t colon = field.find(':');
    if (colon == 0 || colon == std::string_view::npos) return HeadError{400, "malformed header"};
    const std::string_view name = field.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), is_token_char)) {
      return HeadError{400, "malformed header name"};
    }
    std::string_view value = field.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (std::any_of(value.begin(), value.end(), [](char c) {
          return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f;
        })) {
      return HeadError{400, "malformed header value"};
    }
    if (equal_ignoring_case(name, "Content-Length")) {
      std::size_t length = 0;
      const auto [end_ptr, error] =
          std::from_chars(value.data(), value.data() + value.size(), length);
      if (error != std::errc() || end_ptr != value.data() + value.size() ||
          (has_length && length != out.body_length)) {
        return HeadError{400, "malformed Content-Length"};
      }
      has_length = true;
      out.body_length = length;
    } else if (equal_ignoring_case(name, "Host")) {
      // Two could be read two ways: the access check would look at one, a proxy at the other.
      if (has_host) return HeadError{400, "more than one Host header"};
      has_host = true;
    } else if (equal_ignoring_case(name, "Transfer-Encoding")) {
      return HeadError{411, "send the body with a Content-Length"};
    } else if (equal_ignoring_case(name, "Connection")) {
      if (has_token(value, "close")) out.keep_alive = false;
      if (has_token(value, "keep-alive") && version == "HTTP/1.0") out.keep_alive = true;
    } else if (equal_ignoring_case(name, "Expect")) {
      if (equal_ignoring_case(value, "100-continue")) out.expect_continue = true;
    }
    out.request.headers.emplace_back(std::string(name), std::string(value));
  }
  return out;
}

std::string serialize_response(const HttpResponse& response, bool head_only, bool keep_alive,
                               std::optional<std::size_t> body_length) {
  std::string out =
      fmt::format("HTTP/1.1 {} {}\r\n", response.status, reason_phrase(response.status));
  auto add = [&out](std::string_view name, std::string_view value) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  };
  add("Content-Type",
      response.content_type.empty() ? "application/octet-stream" : response.content_type);
  add("Content-Length", std::to_string(body_length.value_or(response.body.size())));
  if (!response.download_name.empty()) {
    add("Content-Disposition", content_disposition(response.download_name));
  }
  bool has = false;
  for (const auto& [name, value] : response.headers) {
    add(name, value);
    has = has || equal_ignoring_case(name, "X-Content-Type-Options");
  }
  if (!has) add("X-Content-Type-Options", "nosniff");
  add("X-Frame-Options", "DENY");
  add("Referrer-Policy", "no-referrer");
  if (!keep_alive) add("Connection", "close");
  out += "\r\n";
  if (!head_only && !body_length) out += response.body;
  return out;
}

// A connection between requests: its bytes so far and when it must have sent a whole head.
struct Connection {
  int fd = -1;
  std::string buffer;
  Clock::time_point deadline;
};

struct HttpServer::Loop {
  HttpHandler& handler;
  const HttpServerOptions options;
  int listener = -1;
  int wake[2] = {-1, -1};
  std::atomic<bool> stopping{false};

  // The loop's own connections (waiting for a head); only the loop thread touches them.
  std::unordered_map<int, Connection> waiting;

  std::mutex mutex;
  std::condition_variable work_ready;
  std::deque<Connection> jobs;      // heads ready for a worker
  std::deque<Connection> returned;  // kept-alive connections back from the workers
  std::set<int> busy;               // connections a worker holds
  std::vector<std::thread> workers;

  Loop(HttpHandler& h, HttpServerOptions o) : handler(h), options(o) {}

  ~Loop() {
    if (listener >= 0) ::close(listener);
    for (int fd : wake) {
      if (fd >= 0) ::close(fd);
    }
  }

  void poke() {
    const char byte = 1;
    (void)!::write(wake[1], &byte, 1);
  }

  void close_connection(int fd) { ::close(fd); }

  // --- the event loop: accepts connections and reads request heads ---

  void run() {
    for (std::size_t i = 0; i < std::max<std::size_t>(options.workers, 1); ++i) {
      workers.emplace_back([this] { work(); });
    }
    std::vector<pollfd> entries;
    while (!stopping) {
      take_back_returned();
      entries.clear();
      entries.push_back({listener, POLLIN, 0});
      entries.push_back({wake[0], POLLIN, 0});
      auto next_deadline = Clock::now() + std::chrono::hours(1);
      for (const auto& [fd, connection] : waiting) {
        entries.push_back({fd, POLLIN, 0});
        next_deadline = std::min(next_deadline, connection.deadline);
      }
      const auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(next_deadline - Clock::now())
              .count();
      const int rc = ::poll(entries.data(), entries.size(),
                            static_cast<int>(std::clamp<long long>(wait + 1, 0, 3600000)));
      if (rc < 0 && errno != EINTR) break;
      if (stopping) break;
      if (entries[1].revents) {
        char drain[64];
        while (::read(wake[0], drain, sizeof drain) > 0) {
        }
      }
      for (std::size_t i = 2; i < entries.size(); ++i) {
        if (entries[i].revents) read_head(entries[i].fd);
      }
      if (entries[0].revents) accept_all();
      expire();
    }
    shut_down();
  }

  void accept_all() {
    for (;;) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      const int yes = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      if (waiting.size() >= options.max_connections) drop_oldest();
      waiting[fd] = Connection{fd, {}, Clock::now() + options.head_deadline};
    }
  }

  // Many connections and none sending: the one waiting longest makes room.
  void drop_oldest() {
    auto oldest = std::min_element(
        waiting.begin(), waiting.end(),
        [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
    if (oldest == waiting.end()) return;
    close_connection(oldest->first);
    waiting.erase(oldest);
  }

  void read_head(int fd) {
    auto it = waiting.find(fd);
    if (it == waiting.end()) return;
    Connection& connection = it->second;
    char chunk[16384];
    for (;;) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        if (connection.buffer.empty()) {
          // The head's own deadline starts with its first byte.
          connection.deadline = std::min(connection.deadline, Clock::now() + options.head_deadline);
        }
        connection.buffer.append(chunk, static_cast<std::size_t>(n));
        if (connection.buffer.find(k_head_end) != std::string::npos ||
            connection.buffer.size() > options.max_head_bytes) {
          break;
        }
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n < 0 && errno == EINTR) continue;
      close_connection(fd);  // closed by the client, or failed
      waiting.erase(it);
      return;
    }
    dispatch(it);
  }

  void dispatch(std::unordered_map<int, Connection>::iterator it) {
    {
      std::lock_guard lock(mutex);
      busy.insert(it->first);
      jobs.push_back(std::move(it->second));
    }
    waiting.erase(it);
    work_ready.notify_one();
  }

  void take_back_returned() {
    std::deque<Connection> back;
    {
      std::lock_guard lock(mutex);
      back.swap(returned);
    }
    for (auto& connection : back) {
      const int fd = connection.fd;
      const bool ready = connection.buffer.find(k_head_end) != std::string::npos;
      connection.deadline = Clock::now() + (connection.buffer.empty() ? options.idle_deadline
                                                                      : options.head_deadline);
      auto [it, inserted] = waiting.emplace(fd, std::move(connection));
      if (ready) dispatch(it);
    }
  }

  void expire() {
    const auto now = Clock::now();
    for (auto it = waiting.begin(); it != waiting.end();) {
      if (it->second.deadline <= now) {
        close_connection(it->first);
        it = waiting.erase(it);
      } else {
        ++it;
      }
    }
  }

  void shut_down() {
    for (auto& [fd, connection] : waiting) close_connection(fd);
    waiting.clear();
    {
      std::lock_guard lock(mutex);
      stopping = true;
      for (int fd : busy) ::shutdown(fd, SHUT_RDWR);  // wakes a worker blocked on it
    }
    work_ready.notify_all();
    for (auto& worker : workers) worker.join();
    workers.clear();
    std::lock_guard lock(mutex);
    for (auto& connection : jobs) close_connection(connection.fd);
    for (auto& connection : returned) close_connection(connection.fd);
    jobs.clear();
    returned.clear();
  }

  // --- the workers: admit, read the body, answer ---

  void work() {
    for (;;) {
      Connection connection;
      {
        std::unique_lock lock(mutex);
        work_ready.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;
        connection = std::move(jobs.front());
        jobs.pop_front();
      }
      const bool keep = serve_one(connection);
      std::lock_guard lock(mutex);
      busy.erase(connection.fd);
      if (keep && !stopping) {
        returned.push_back(std::move(connection));
        poke();
      } else {
        close_connection(connection.fd);
      }
    }
  }

  bool answer(int fd, const HttpResponse& response, bool head_only, bool keep_alive) {
    if (response.body_file) return answer_with_file(fd, response, head_only, keep_alive);
    const std::string bytes = serialize_response(response, head_only, keep_alive);
    return send_all(fd, {bytes}, options.body_deadline) && keep_alive;
  }

  // Sends a body that lives on disk straight from the file.
  bool answer_with_file(int fd, const HttpResponse& response, bool head_only, bool keep_alive) {
    const support::UniqueFd file(::open(response.body_file->path().c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0) {
      return answer(fd, plain(404, "This file is no longer available."), head_only, false);
    }
    const auto length = static_cast<std::size_t>(info.st_size);
    const std::string head = serialize_response(response, head_only, keep_alive, length);
    bool sent = send_all(fd, {head}, options.body_deadline);
    off_t offset = 0;
    while (sent && !head_only && static_cast<std::size_t>(offset) < length) {
      const ssize_t n =
          ::sendfile(fd, file.get(), &offset, length - static_cast<std::size_t>(offset));
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
          wait_for(fd, POLLOUT, options.body_deadline)) {
        continue;
      }
      sent = false;
    }
    return sent && keep_alive;
  }

  // Serves the request at the front of `connection`'s buffer; true to keep the connection.
  bool serve_one(Connection& connection) {
    const int fd = connection.fd;
    const std::size_t head_end = connection.buffer.find(k_head_end);
    if (head_end == std::string::npos) {
      answer(fd, plain(431, "The request head is too large."), false, false);
      return false;
    }
    auto parsed = parse_request_head(std::string_view(connection.buffer).substr(0, head_end + 4));
    if (auto* error = std::get_if<HeadError>(&parsed)) {
      answer(fd, plain(error->status, error->message), false, false);
      return false;
    }
    ParsedHead& head = std::get<ParsedHead>(parsed);
    connection.buffer.erase(0, head_end + 4);
    const bool head_only = head.request.method == "HEAD";

    HttpHandler::Admission admission = handler.admit(head.request);
    if (admission.refusal) {
      // Never read the body of a request that may not come in.
      answer(fd, *admission.refusal, head_only, false);
      linger(fd, head.body_length);
      return false;
    }
    if (head.body_length > admission.max_body_bytes) {
      answer(fd, plain(413, "The request body is too large."), head_only, false);
      linger(fd, head.body_length);
      return false;
    }
    if (head.expect_continue && head.body_length > connection.buffer.size()) {
      if (!send_all(fd, {"HTTP/1.1 100 Continue\r\n\r\n"}, options.body_deadline)) return false;
    }
    if (!read_body(connection, head.body_length, head.request.body)) return false;

    HttpResponse response;
    try {
      response = handler.handle(head.request);
    } catch (const std::exception& e) {
      response = plain(500, e.what());
    }
    return answer(fd, response, head_only, head.keep_alive);
  }

  // After refusing a request whose body is on its way: stop sending, then let a little of
  // that body arrive (thrown away, never kept) so that the client reads the answer rather
  // than a reset connection. A client that sends more than that, or takes longer, is cut.
  void linger(int fd, std::size_t body_length) {
    if (body_length == 0) return;
    ::shutdown(fd, SHUT_WR);
    constexpr std::size_t k_linger_bytes = 256 * 1024;
    const auto until = Clock::now() + std::chrono::milliseconds(250);
    char sink[16384];
    std::size_t seen = 0;
    while (seen < k_linger_bytes && !stopping) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0 || !wait_for(fd, POLLIN, left)) return;
      const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
      if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) return;
      if (n > 0) seen += static_cast<std::size_t>(n);
    }
  }

  bool read_body(Connection& connection, std::size_t length, std::string& body) {
    const std::size_t from_buffer = std::min(length, connection.buffer.size());
    body.reserve(length);
    body.assign(connection.buffer, 0, from_buffer);
    connection.buffer.erase(0, from_buffer);
    std::string chunk(std::min<std::size_t>(length - body.size(), 1 << 20), '\0');
    while (body.size() < length) {
      const std::size_t want = std::min(chunk.size(), length - body.size());
      const ssize_t n = ::recv(connection.fd, chunk.data(), want, 0);
      if (n > 0) {
        body.append(chunk.data(), static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) return false;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      if (stopping || !wait_for(connection.fd, POLLIN, options.body_deadline)) return false;
    }
    return true;
  }
};

HttpServer::HttpServer(HttpHandler& handler, HttpServerOptions options)
    : m_handler(handler), m_options(options) {}

HttpServer::~HttpServer() { stop(); }

Status HttpServer::bind(int port) {
  auto loop = std::make_unique<Loop>(m_handler, m_options);
  loop->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (loop->listener < 0 || ::pipe2(loop->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    return make_error(ErrorCategory::io, "cannot create a socket");
  }
  // Address reuse lets a restart take its port back; no port sharing with another server.
  const int yes = 1;
  ::setsockopt(loop->listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(loop->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(loop->listener, 128) != 0) {
    return make_error(ErrorCategory::io, fmt::format("cannot listen on 127.0.0.1:{}", port));
  }
  socklen_t length = sizeof address;
  ::getsockname(loop->listener, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  m_loop = std::move(loop);
  return Ok{};
}

void HttpServer::run() {
  // A client that goes away mid-answer is an error of that send, not the end of the program.
  ::signal(SIGPIPE, SIG_IGN);
  if (m_loop) m_loop->run();
}

void HttpServer::stop() {
  if (!m_loop) return;
  m_loop->stopping = true;
  m_loop->poke();
}

}  // namespace korvessa::shell
