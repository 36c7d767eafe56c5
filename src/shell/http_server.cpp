#include "shell/http_server.hpp"

#include <fmt/core.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "shell/sockets.hpp"
#include "support/strings.hpp"
#include "support/unique_fd.hpp"

namespace korvessa::shell {

namespace {

using Clock = std::chrono::steady_clock;

// Four bytes long, which serve_one counts on: it passes the head to the parser with them and then
// cuts both from the buffer.
constexpr std::string_view k_head_end = "\r\n\r\n";

bool has_token(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (support::equal_ignoring_ascii_case(item, token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Letters, digits and the punctuation HTTP allows in methods and header names. A space is not
// among them, so "Host : x" is refused.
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
    // An unlisted status still gets a word, so the status line keeps its three parts.
    default:
      return "Status";
  }
}

using net::Socket;

// The time one request has to move its bytes: a wait for each piece, and a total for the
// whole request that grows with the bytes it moves at the slowest rate a sound client keeps.
// Time spent by the handler does not count.
class TransferTime {
 public:
  explicit TransferTime(const HttpServerOptions& options)
      : m_piece(options.body_deadline),
        m_until(Clock::now() + options.request_deadline),
        m_slowest_rate(std::max<std::size_t>(options.slowest_bytes_per_second, 1)) {}

  // Gives the request the time `bytes` more bytes take at the slowest rate.
  void allow_bytes(std::size_t bytes) {
    m_until += std::chrono::milliseconds(
        static_cast<long long>(static_cast<double>(bytes) * 1000.0 / m_slowest_rate));
  }
  // Leaves `spent` (the handler's time) out of the total.
  void leave_out(Clock::duration spent) { m_until += spent; }
  // When the request's total runs out.
  [[nodiscard]] Clock::time_point until() const { return m_until; }

  // Waits until `socket` is ready for `events`; false when the piece's wait or the request's
  // total runs out first.
  [[nodiscard]] bool wait(Socket socket, short events) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_until - Clock::now());
    if (left.count() <= 0) return false;
    return net::wait_for(socket, events, std::min(left, m_piece));
  }

 private:
  std::chrono::milliseconds m_piece;
  Clock::time_point m_until;
  double m_slowest_rate;
};

// Sends every byte of `parts` (in order) within the request's `time`.
bool send_all(Socket socket, std::initializer_list<std::string_view> parts,
              const TransferTime& time) {
  std::vector<std::string_view> left;
  for (std::string_view part : parts) {
    if (!part.empty()) left.push_back(part);
  }
  while (!left.empty()) {
    const long sent = net::send_some(socket, left);
    if (sent == net::k_again) {
      if (!time.wait(socket, POLLOUT)) return false;
      continue;
    }
    if (sent < 0) return false;
    auto done = static_cast<std::size_t>(sent);
    while (!left.empty() && done >= left.front().size()) {
      done -= left.front().size();
      left.erase(left.begin());
    }
    if (!left.empty()) left.front().remove_prefix(done);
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
    if (support::equal_ignoring_ascii_case(name, "Content-Length")) {
      std::size_t length = 0;
      const auto [end_ptr, error] =
          std::from_chars(value.data(), value.data() + value.size(), length);
      if (error != std::errc() || end_ptr != value.data() + value.size() ||
          (has_length && length != out.body_length)) {
        return HeadError{400, "malformed Content-Length"};
      }
      has_length = true;
      out.body_length = length;
    } else if (support::equal_ignoring_ascii_case(name, "Host")) {
      // Two could be read two ways: the access check would look at one, a proxy at the other.
      if (has_host) return HeadError{400, "more than one Host header"};
      has_host = true;
    } else if (support::equal_ignoring_ascii_case(name, "Transfer-Encoding")) {
      return HeadError{411, "send the body with a Content-Length"};
    } else if (support::equal_ignoring_ascii_case(name, "Connection")) {
      if (has_token(value, "close")) out.keep_alive = false;
      if (has_token(value, "keep-alive") && version == "HTTP/1.0") out.keep_alive = true;
    } else if (support::equal_ignoring_ascii_case(name, "Expect")) {
      if (support::equal_ignoring_ascii_case(value, "100-continue")) out.expect_continue = true;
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
    has = has || support::equal_ignoring_ascii_case(name, "X-Content-Type-Options");
  }
  if (!has) add("X-Content-Type-Options", "nosniff");
  add("X-Frame-Options", "DENY");
  add("Referrer-Policy", "no-referrer");
  if (!keep_alive) add("Connection", "close");
  out += "\r\n";
  if (!head_only && !body_length) out += response.body;
  return out;
}

// A connection between requests: its bytes so far, and when it must have sent a whole head
// or, once its head is admitted, its whole body.
struct Connection {
  Socket fd = net::k_no_socket;
  std::string buffer;
  Clock::time_point deadline;
  std::size_t needed = 0;  // once the head is whole: the bytes of head and body together
};

// What the event loop does with a connection after reading from it.
enum class Next { keep_reading, to_worker, close };

struct HttpServer::Loop {
  HttpHandler& handler;
  const HttpServerOptions options;
  Socket listener = net::k_no_socket;
  // The loop polls end 0; poke writes to end 1 from other threads.
  Socket wake[2] = {net::k_no_socket, net::k_no_socket};
  // Atomic because the loop and the workers also read it without holding the mutex, and stop sets
  // it that way.
  std::atomic<bool> stopping{false};

  // The loop's own connections (waiting for a head); only the loop thread touches them.
  std::unordered_map<Socket, Connection> waiting;

  std::mutex mutex;
  std::condition_variable work_ready;
  std::deque<Connection> jobs;               // heads ready for a worker
  std::deque<Connection> returned;           // kept-alive connections back from the workers
  std::set<Socket> busy;                     // connections queued for a worker or held by one
  Clock::time_point listener_rests_until{};  // out of descriptors: no accepting until then
  std::vector<std::thread> workers;

  Loop(HttpHandler& h, HttpServerOptions o)
      : handler(h), options(o), max_connections(connection_room(o.max_connections)) {}

  // The connections the server may hold: its limit, within the descriptors the process may
  // open, less a reserve for the program's own files (the store, exports, pictures).
  static std::size_t connection_room(std::size_t limit) {
    constexpr std::size_t k_reserved = 64;
    const std::optional<std::size_t> descriptors = net::descriptor_limit();
    if (!descriptors) return limit;
    return std::clamp<std::size_t>(*descriptors > k_reserved ? *descriptors - k_reserved : 1, 1,
                                   limit);
  }
  const std::size_t max_connections;

  ~Loop() {
    if (listener != net::k_no_socket) net::close(listener);
    for (Socket end : wake) {
      if (end != net::k_no_socket) net::close(end);
    }
  }

  void poke() { net::wake(wake[1]); }

  void close_connection(Socket fd) { net::close(fd); }

  // --- the event loop: accepts connections and reads request heads ---

  void run() {
    for (std::size_t i = 0; i < std::max<std::size_t>(options.workers, 1); ++i) {
      workers.emplace_back([this] { work(); });
    }
    std::vector<net::PollEntry> entries;
    while (!stopping) {
      take_back_returned();
      entries.clear();
      // Out of descriptors, the listener rests a moment rather than being polled in a spin.
      const bool listening = Clock::now() >= listener_rests_until;
      entries.push_back({listener, static_cast<short>(listening ? POLLIN : 0), 0});
      entries.push_back({wake[0], POLLIN, 0});
      auto next_deadline = Clock::now() + std::chrono::hours(1);
      if (!listening) next_deadline = listener_rests_until;
      for (const auto& [fd, connection] : waiting) {
        entries.push_back({fd, POLLIN, 0});
        next_deadline = std::min(next_deadline, connection.deadline);
      }
      const auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(next_deadline - Clock::now())
              .count();
      const int rc = net::poll(
          entries, std::chrono::milliseconds(std::clamp<long long>(wait + 1, 0, 3600000)));
      if (rc < 0) break;
      if (stopping) break;
      if (entries[1].revents) net::drain(wake[0]);
      for (std::size_t i = 2; i < entries.size(); ++i) {
        if (entries[i].revents) read_request(entries[i].fd);
      }
      if (entries[0].revents) accept_all();
      expire();
    }
    shut_down();
  }

  // Takes new connections, a few at a time so that the open ones are read between them: a
  // flood of new connections cannot push out one that has just sent its request before it
  // is read. A request sent with the connection is read at once.
  void accept_all() {
    constexpr int k_accepts_per_turn = 32;
    for (int accepted = 0; accepted < k_accepts_per_turn; ++accepted) {
      const Socket fd = net::accept_one(listener);
      if (fd == net::k_no_socket) {
        if (!net::out_of_descriptors()) return;
        // Out of descriptors below the limit (other files hold them): the oldest connection
        // makes room as at the limit, else the listener rests rather than spin.
        if (waiting.empty() ? drop_oldest_queued() : drop_oldest()) continue;
        listener_rests_until = Clock::now() + std::chrono::milliseconds(250);
        return;
      }
      // Connections waiting for their head, waiting for a worker and being answered all
      // count. At the limit the oldest that sends nothing makes room, else the oldest still
      // waiting for a worker; only when every one is being answered does the new one go.
      if (waiting.size() + busy_count() >= max_connections &&
          !(waiting.empty() ? drop_oldest_queued() : drop_oldest())) {
        close_connection(fd);
        continue;
      }
      waiting[fd] = Connection{fd, {}, Clock::now() + options.head_deadline};
      read_request(fd);
    }
  }

  // Connections a worker holds or is about to, or has just handed back.
  std::size_t busy_count() {
    std::lock_guard lock(mutex);
    return busy.size() + returned.size();
  }

  // Many connections and none sending: the one waiting longest makes room.
  bool drop_oldest() {
    auto oldest = std::min_element(
        waiting.begin(), waiting.end(),
        [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
    if (oldest == waiting.end()) return false;
    close_connection(oldest->first);
    waiting.erase(oldest);
    return true;
  }

  // Many heads and no worker free for them: the one queued longest makes room.
  bool drop_oldest_queued() {
    std::lock_guard lock(mutex);
    if (jobs.empty()) return false;
    busy.erase(jobs.front().fd);
    close_connection(jobs.front().fd);
    jobs.pop_front();
    return true;
  }

  // Reads what `fd` has sent: a head, then the body of an admitted head, so that a slow
  // client costs no worker. A worker takes the connection once it holds a whole request, or
  // a head to refuse.
  void read_request(Socket fd) {
    auto it = waiting.find(fd);
    if (it == waiting.end()) return;
    Connection& connection = it->second;
    Next next = next_step(connection);
    while (next == Next::keep_reading) {
      // A head in pieces of 16 KiB; a body in pieces of up to 1 MiB, straight into the buffer.
      const std::size_t have = connection.buffer.size();
      const std::size_t want = connection.needed > have
                                   ? std::min<std::size_t>(connection.needed - have, 1 << 20)
                                   : std::size_t{16384};
      connection.buffer.resize(have + want);
      const long n = net::receive(fd, connection.buffer.data() + have, want);
      connection.buffer.resize(have + static_cast<std::size_t>(std::max(n, 0L)));
      if (n > 0) {
        if (have == 0 && connection.needed == 0) {
          // The head's own deadline starts with its first byte.
          connection.deadline = std::min(connection.deadline, Clock::now() + options.head_deadline);
        }
        next = next_step(connection);
        continue;
      }
      if (n == net::k_again) return;
      next = Next::close;  // closed by the client, or failed
    }
    if (next == Next::close) {
      close_connection(fd);
      waiting.erase(it);
      return;
    }
    dispatch(it);
  }

  // What `connection` needs next. Once its head is whole, the head is admitted here: a head
  // that is malformed, too large or refused goes to a worker at once, to be answered with its
  // body unread; an admitted one stays until its body is whole, within the request's total
  // time (10 s, plus its bytes at the slowest rate), and is told to go on (100 Continue)
  // when it asked to be.
  Next next_step(Connection& connection) {
    if (connection.needed == 0) {
      const std::size_t head_end = connection.buffer.find(k_head_end);
      if (head_end == std::string::npos) {
        return connection.buffer.size() > options.max_head_bytes ? Next::to_worker
                                                                 : Next::keep_reading;
      }
      const std::size_t head_bytes = head_end + k_head_end.size();
      connection.needed = head_bytes;
      if (head_bytes > options.max_head_bytes) return Next::to_worker;
      auto parsed = parse_request_head(std::string_view(connection.buffer).substr(0, head_bytes));
      const auto* head = std::get_if<ParsedHead>(&parsed);
      if (!head) return Next::to_worker;
      const HttpHandler::Admission admission = handler.admit(head->request);
      if (admission.refusal || head->body_length > admission.max_body_bytes) {
        return Next::to_worker;
      }
      connection.needed += head->body_length;
      TransferTime body_time(options);
      body_time.allow_bytes(head->body_length);
      connection.deadline = body_time.until();
      if (head->expect_continue && connection.buffer.size() < connection.needed) {
        constexpr std::string_view k_continue = "HTTP/1.1 100 Continue\r\n\r\n";
        std::vector<std::string_view> parts{k_continue};
        if (net::send_some(connection.fd, parts) != static_cast<long>(k_continue.size())) {
          return Next::close;
        }
      }
    }
    return connection.buffer.size() >= connection.needed ? Next::to_worker : Next::keep_reading;
  }

  // Erases the entry, so the caller must not use the iterator afterwards. busy and jobs change
  // under one lock, so shut_down finds each queued socket in busy too.
  void dispatch(std::unordered_map<Socket, Connection>::iterator it) {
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
      const Socket fd = connection.fd;
      connection.needed = 0;
      connection.deadline = Clock::now() + (connection.buffer.empty() ? options.idle_deadline
                                                                      : options.head_deadline);
      // A request the client sent behind the last one (pipelined) goes on at once.
      const Next next = next_step(connection);
      if (next == Next::close) {
        close_connection(fd);
        continue;
      }
      auto [it, inserted] = waiting.emplace(fd, std::move(connection));
      if (next == Next::to_worker) dispatch(it);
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

  // Runs on the loop thread. Waiting connections have no other user and are closed directly; the
  // queues are cleared only after the workers have been joined.
  void shut_down() {
    for (auto& [fd, connection] : waiting) close_connection(fd);
    waiting.clear();
    {
      std::lock_guard lock(mutex);
      // Set again for the case that the loop ended because polling failed. Doing it under the
      // mutex keeps a worker from missing the notification between its test and its sleep.
      stopping = true;
      for (Socket fd : busy) net::shut(fd, net::Direction::both);  // wakes a worker blocked on it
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
        // Reached only when stopping. Jobs still queued are taken first, so a worker leaves once
        // the queue is empty.
        if (jobs.empty()) return;
        connection = std::move(jobs.front());
        jobs.pop_front();
      }
      const bool keep = serve_one(connection);
      std::lock_guard lock(mutex);
      // Leaving busy and closing happen under one lock; otherwise shut_down could act on a socket
      // number already closed and given to something else.
      busy.erase(connection.fd);
      if (keep && !stopping) {
        returned.push_back(std::move(connection));
        // The loop may be asleep in poll and would not notice the returned connection by itself.
        poke();
      } else {
        close_connection(connection.fd);
      }
    }
  }

  bool answer(Socket fd, const HttpResponse& response, bool head_only, bool keep_alive,
              TransferTime& time) {
    if (response.body_file) return answer_with_file(fd, response, head_only, keep_alive, time);
    const std::string bytes = serialize_response(response, head_only, keep_alive);
    time.allow_bytes(bytes.size());
    return send_all(fd, {bytes}, time) && keep_alive;
  }

  // Answers on a request that moved no bytes of its own yet.
  bool answer(Socket fd, const HttpResponse& response, bool head_only, bool keep_alive) {
    TransferTime time(options);
    return answer(fd, response, head_only, keep_alive, time);
  }

  // Sends a body that lives on disk straight from the file.
  bool answer_with_file(Socket fd, const HttpResponse& response, bool head_only, bool keep_alive,
                        TransferTime& time) {
#ifdef _WIN32
    std::ifstream file(response.body_file->path(), std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(response.body_file->path(), ec);
    if (!file || ec) {
      return answer(fd, plain(404, "This file is no longer available."), head_only, false, time);
    }
    const auto length = static_cast<std::size_t>(size);
    const std::string head = serialize_response(response, head_only, keep_alive, length);
    time.allow_bytes(head.size() + (head_only ? 0 : length));
    bool sent = send_all(fd, {head}, time);
    std::string chunk(std::min<std::size_t>(length, 1 << 16), '\0');
    std::size_t done = 0;
    while (sent && !head_only && done < length) {
      file.read(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), length - done)));
      const auto got = static_cast<std::size_t>(file.gcount());
      if (got == 0) return false;  // the file shrank: the answer cannot be whole
      sent = send_all(fd, {std::string_view(chunk.data(), got)}, time);
      done += got;
    }
    return sent && keep_alive;
#else
    const support::UniqueFd file(::open(response.body_file->path().c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0) {
      return answer(fd, plain(404, "This file is no longer available."), head_only, false, time);
    }
    const auto length = static_cast<std::size_t>(info.st_size);
    const std::string head = serialize_response(response, head_only, keep_alive, length);
    time.allow_bytes(head.size() + (head_only ? 0 : length));
    bool sent = send_all(fd, {head}, time);
    off_t offset = 0;
    while (sent && !head_only && static_cast<std::size_t>(offset) < length) {
      const ssize_t n =
          ::sendfile(fd, file.get(), &offset, length - static_cast<std::size_t>(offset));
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && time.wait(fd, POLLOUT)) {
        continue;
      }
      sent = false;
    }
    return sent && keep_alive;
#endif
  }

  // Serves the request at the front of `connection`'s buffer; true to keep the connection.
  bool serve_one(Connection& connection) {
    const Socket fd = connection.fd;
    const std::size_t head_end = connection.buffer.find(k_head_end);
    // A head over the limit is refused even when it arrived whole in one read.
    if (head_end == std::string::npos || head_end + k_head_end.size() > options.max_head_bytes) {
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
    TransferTime time(options);
    time.allow_bytes(head.body_length);
    if (head.expect_continue && head.body_length > connection.buffer.size()) {
      if (!send_all(fd, {"HTTP/1.1 100 Continue\r\n\r\n"}, time)) return false;
    }
    if (!read_body(connection, head.body_length, head.request.body, time)) return false;

    HttpResponse response;
    const auto handling = Clock::now();
    try {
      response = handler.handle(head.request);
    } catch (const std::exception& e) {
      response = plain(500, e.what());
    }
    time.leave_out(Clock::now() - handling);
    return answer(fd, response, head_only, head.keep_alive, time);
  }

  // After refusing a request whose body is on its way: stop sending, then let a little of
  // that body arrive (thrown away, never kept) so that the client reads the answer rather
  // than a reset connection. A client that sends more than that, or takes longer, is cut.
  void linger(Socket fd, std::size_t body_length) {
    if (body_length == 0) return;
    net::shut(fd, net::Direction::send);
    constexpr std::size_t k_linger_bytes = 256 * 1024;
    // One end time for the whole wait, so a client that trickles bytes cannot extend it.
    const auto until = Clock::now() + std::chrono::milliseconds(250);
    char sink[16384];
    std::size_t seen = 0;
    while (seen < k_linger_bytes && !stopping) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0 || !net::wait_for(fd, POLLIN, left)) return;
      const long n = net::receive(fd, sink, sizeof sink);
      if (n == net::k_closed || n == net::k_failed) return;
      if (n > 0) seen += static_cast<std::size_t>(n);
    }
  }

  bool read_body(Connection& connection, std::size_t length, std::string& body,
                 const TransferTime& time) {
    const std::size_t from_buffer = std::min(length, connection.buffer.size());
    body.reserve(length);
    body.assign(connection.buffer, 0, from_buffer);
    connection.buffer.erase(0, from_buffer);
    std::string chunk(std::min<std::size_t>(length - body.size(), 1 << 20), '\0');
    while (body.size() < length) {
      const std::size_t want = std::min(chunk.size(), length - body.size());
      const long n = net::receive(connection.fd, chunk.data(), want);
      if (n > 0) {
        body.append(chunk.data(), static_cast<std::size_t>(n));
        continue;
      }
      if (n != net::k_again) return false;
      if (stopping || !time.wait(connection.fd, POLLIN)) return false;
    }
    return true;
  }
};

HttpServer::HttpServer(HttpHandler& handler, HttpServerOptions options)
    : m_handler(handler), m_options(options) {}

HttpServer::~HttpServer() { stop(); }

Status HttpServer::bind(int port) {
  auto loop = std::make_unique<Loop>(m_handler, m_options);
  int bound = 0;
  loop->listener = net::listen_loopback(port, bound);
  if (loop->listener == net::k_no_socket) {
    return make_error(ErrorCategory::io, fmt::format("cannot listen on 127.0.0.1:{}", port));
  }
  // Returning here destroys loop, whose destructor closes the listener again.
  if (!net::make_wake_pair(loop->wake)) {
    return make_error(ErrorCategory::io, "cannot create a socket");
  }
  // Changed only once all sockets exist, so a failed bind leaves the server as it was.
  m_port = bound;
  m_loop = std::move(loop);
  return Ok{};
}

void HttpServer::run() {
  if (m_loop) m_loop->run();
}

// Only sets the flag and wakes the loop; it does not wait for run to return. The server must
// therefore outlive a run on another thread. The flag is set before the poke, so the woken loop
// sees it.
void HttpServer::stop() {
  if (!m_loop) return;
  m_loop->stopping = true;
  m_loop->poke();
}

}  // namespace korvessa::shell
