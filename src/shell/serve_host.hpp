#pragma once
// The browser host: the router over loopback HTTP, for any browser on this machine.
//
// It listens on 127.0.0.1 only and makes a random token per run. The printed address carries
// the token ("http://127.0.0.1:PORT/?token=..."); opening it stores the token in a cookie
// and redirects to the same address without it, so later requests carry the cookie. A
// request without the token, or with a Host or Origin header that names another site (DNS
// rebinding, cross-site pages), is refused before it reaches the router. The one exception to
// the token is the web manifest, which browsers fetch without cookies.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "shell/http.hpp"
#include "shell/router.hpp"
#include "support/result.hpp"

namespace korvessa::shell {

// What the access check decides for one request.
enum class Access {
  allowed,         // the token cookie is present
  grant,           // the token came in the query: set the cookie
  foreign_host,    // Host is not this server's loopback address
  foreign_origin,  // Origin is present and not this server's origin
  no_token,        // neither cookie nor query carries the token
};

// Decides whether `request` may reach the router of the server on 127.0.0.1:`port` with
// `token`. Pure, so that every rule can be tested without a socket.
[[nodiscard]] Access check_access(const HttpRequest& request, int port, std::string_view token);

// The cookie that carries the token for the server on `port`: the name holds the port,
// because cookies do not tell ports apart and two servers may run at once.
[[nodiscard]] std::string token_cookie_name(int port);

// The Set-Cookie value that stores `token` for the server on `port`.
[[nodiscard]] std::string token_cookie(int port, std::string_view token);

// The address to redirect to once the token is stored: the decoded `path`, encoded again, and
// the raw `query` without its token parameter.
[[nodiscard]] std::string address_without_token(std::string_view path, std::string_view query);

// Answers a request on the server on `port` with `token`: the access check, then the router.
[[nodiscard]] HttpResponse serve_request(Router& router, const HttpRequest& request, int port,
                                         std::string_view token);

struct ServeOptions {
  int port = 0;                               // 0 = any free port
  std::size_t max_body_bytes = 512ull << 20;  // larger request bodies are refused (413)
  int read_timeout_seconds = 30;
};

class ServeHost {
 public:
  ServeHost(Router& router, ServeOptions options);
  ~ServeHost();
  ServeHost(const ServeHost&) = delete;
  ServeHost& operator=(const ServeHost&) = delete;

  // Binds 127.0.0.1 on the configured port; an Error names the port that could not be bound.
  [[nodiscard]] Status bind();

  // Serves until stop() is called (from another thread or a signal handler's thread).
  void run();
  void stop();

  [[nodiscard]] int port() const { return m_port; }
  [[nodiscard]] const std::string& token() const { return m_token; }
  // "http://127.0.0.1:PORT/?token=TOKEN", the address to open.
  [[nodiscard]] std::string address() const;

 private:
  struct Server;
  Router& m_router;
  ServeOptions m_options;
  std::string m_token;
  int m_port = 0;
  std::unique_ptr<Server> m_server;
};

}  // namespace korvessa::shell
