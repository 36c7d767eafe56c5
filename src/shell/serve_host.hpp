#pragma once
// The browser host: the router over loopback HTTP, for any browser on this machine.
//
// It listens on 127.0.0.1 only and makes a random token per run. The printed address
// carries the token in its fragment ("http://127.0.0.1:PORT/#token=..."), which browsers
// never send to a server; the page keeps it and sends it in the X-Korvessa-Token header of
// every API call. No cookie carries it, so no other server on this machine (cookies do not
// tell ports apart) ever sees it. The page and its resources are the same public files in
// every copy of the program and need no token; a file offered to the user, and a document
// opened in its own window, are reached by an address the core made unguessable for it.
// A request with a Host or Origin header that names another site (DNS rebinding, cross-site
// pages) is refused whatever it carries; all of this is decided from the request head,
// before any body is read.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "shell/http.hpp"
#include "shell/http_server.hpp"
#include "shell/router.hpp"
#include "support/result.hpp"

namespace korvessa::shell {

// The header that carries the token.
inline constexpr std::string_view k_token_header = "X-Korvessa-Token";
// Where the page sends a tab whose address lacks the token: a page that says so, in both
// interface languages, and how to open the program's address again.
inline constexpr std::string_view k_incomplete_address_path = "/address-incomplete";

// What the access check decides for one request.
enum class Access {
  allowed,
  foreign_host,    // Host is not this server's loopback address
  foreign_origin,  // Origin is present and not this server's origin
  no_token,        // an API call without the token
};

// Decides whether `request` (its head is enough) may reach the router of the server on
// 127.0.0.1:`port` with `token`. Pure, so that every rule can be tested without a socket.
[[nodiscard]] Access check_access(const HttpRequest& request, int port, std::string_view token);

// The largest body a request to `path` may carry: none off the API.
[[nodiscard]] std::size_t body_limit(std::string_view method, std::string_view path);

// Answers a request on the server on `port` with `token`: the access check, the page for the
// address without the token, then the router.
[[nodiscard]] HttpResponse serve_request(Router& router, const HttpRequest& request, int port,
                                         std::string_view token);

struct ServeOptions {
  // 0 = any free port; below 0 (none named) = the port of the folder's last run when it is
  // free, else any (run_serve)
  int port = 0;
  // Shows the address in a browser app window and stops when that window closes.
  bool app_window = false;
  HttpServerOptions http;
};

class ServeHost final : HttpHandler {
 public:
  ServeHost(Router& router, ServeOptions options);
  ~ServeHost() override;
  ServeHost(const ServeHost&) = delete;
  ServeHost& operator=(const ServeHost&) = delete;

  // Binds 127.0.0.1 on the configured port; an Error names the port that could not be bound.
  [[nodiscard]] Status bind();

  // Serves until stop() is called (from another thread or a signal handler's thread).
  void run();
  void stop();

  [[nodiscard]] int port() const { return m_server.port(); }
  [[nodiscard]] const std::string& token() const { return m_token; }
  // "http://127.0.0.1:PORT/#token=TOKEN", the address to open.
  [[nodiscard]] std::string address() const;

 private:
  Admission admit(const HttpRequest& head) override;
  HttpResponse handle(const HttpRequest& request) override;

  Router& m_router;
  ServeOptions m_options;
  std::string m_token;
  HttpServer m_server;
};

}  // namespace korvessa::shell
