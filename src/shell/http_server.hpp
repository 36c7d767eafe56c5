#pragma once
// A small HTTP/1.1 server for the browser host, built for one loopback user and for the
// clients that should not get in:
//
// - Request heads are read by one event loop, so a slow or silent connection costs no
//   thread; each head must arrive whole within a deadline and a size limit.
// - The owner looks at every head before its body is read (admit): a refused request is
//   answered and closed without reading a byte of its body, and an admitted one may carry
//   at most the body its route allows.
// - A body is read by a worker with a deadline for each piece, and every answer leaves in
//   one write with TCP_NODELAY, so a kept-alive connection answers as fast as a new one.
// - Each request's body and answer move within a total time that grows with their size at
//   the slowest rate a sound client keeps, so no client holds a worker for long by sending
//   or reading a byte at a time.
//
// Bodies must come with Content-Length (chunked request bodies are refused with 411).

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "shell/http.hpp"
#include "support/result.hpp"

namespace korvessa::shell {

struct HttpServerOptions {
  std::size_t max_head_bytes = 64 * 1024;
  std::chrono::milliseconds head_deadline{10000};  // for the whole request head
  std::chrono::milliseconds body_deadline{15000};  // for each piece of a body or answer
  // A request's body and answer together: this, plus their bytes at the slowest rate.
  std::chrono::milliseconds request_deadline{30000};
  std::size_t slowest_bytes_per_second = 256 * 1024;
  std::chrono::milliseconds idle_deadline{60000};  // a kept-alive connection with no request
  std::size_t max_connections = 512;
  std::size_t workers = 4;
};

// What the server asks of its owner.
class HttpHandler {
 public:
  virtual ~HttpHandler() = default;

  struct Admission {
    std::optional<HttpResponse> refusal;  // set: answer this and close, body unread
    std::size_t max_body_bytes = 0;       // else: the largest body the request may carry
  };
  // Decides on a request from its head alone (`head.body` is empty). Any thread.
  [[nodiscard]] virtual Admission admit(const HttpRequest& head) = 0;
  // Answers an admitted request with its body. Any thread, several at once.
  [[nodiscard]] virtual HttpResponse handle(const HttpRequest& request) = 0;
};

class HttpServer {
 public:
  HttpServer(HttpHandler& handler, HttpServerOptions options = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on 127.0.0.1:`port` (0 = any free port); an Error names the port.
  [[nodiscard]] Status bind(int port);
  [[nodiscard]] int port() const { return m_port; }

  // Serves until stop(); returns at once if not bound.
  void run();
  // Ends run() from any thread; closes every connection.
  void stop();

  struct Loop;

 private:
  HttpHandler& m_handler;
  HttpServerOptions m_options;
  int m_port = 0;
  std::unique_ptr<Loop> m_loop;
};

// The head of a request in `text` (up to and including the blank line), or an Error with
// the status to answer: 400 for a malformed head (or one with two Host headers), 411 for a
// chunked body, 505 for another HTTP version. `body_length` receives Content-Length (0 when
// absent).
struct ParsedHead {
  HttpRequest request;
  std::size_t body_length = 0;
  bool keep_alive = true;
  bool expect_continue = false;
};
struct HeadError {
  int status = 400;
  std::string message;
};
[[nodiscard]] std::variant<ParsedHead, HeadError> parse_request_head(std::string_view text);

// The bytes of `response` on the wire: status line, headers (Content-Length always; the
// body left out for HEAD), then the body. With `body_length`, only the head, announcing a
// body of that length that the caller sends itself.
[[nodiscard]] std::string serialize_response(const HttpResponse& response, bool head_only,
                                             bool keep_alive,
                                             std::optional<std::size_t> body_length = {});

}  // namespace korvessa::shell
