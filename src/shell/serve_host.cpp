#include "shell/serve_host.hpp"

#include <fmt/core.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>

#include "shell/token.hpp"

namespace korvessa::shell {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Whether `text` is one of `names` followed by ":" and `port`, ignoring case.
bool names_this_server(std::string_view text, std::initializer_list<std::string_view> names,
                       int port) {
  std::string value = lower(text);
  std::string suffix = fmt::format(":{}", port);
  if (!value.ends_with(suffix)) return false;
  std::string_view name = std::string_view(value).substr(0, value.size() - suffix.size());
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_own_host(std::string_view host, int port) {
  return names_this_server(host, {"127.0.0.1", "localhost"}, port);
}

bool is_own_origin(std::string_view origin, int port) {
  return names_this_server(origin, {"http://127.0.0.1", "http://localhost"}, port);
}

// The value of cookie `name` in a Cookie header ("a=1; b=2").
std::optional<std::string> cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    std::size_t end = header.find(';');
    std::string_view pair = header.substr(0, end);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
      return std::string(pair.substr(eq + 1));
    }
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool has_cookie_token(const HttpRequest& request, int port, std::string_view token) {
  std::string name = token_cookie_name(port);
  for (const auto& [key, value] : request.headers) {
    if (lower(key) != "cookie") continue;
    std::optional<std::string> found = cookie_value(value, name);
    if (found && same_secret(*found, token)) return true;
  }
  return false;
}

HttpResponse refusal(std::string message) {
  HttpResponse response = HttpResponse::text(403, std::move(message));
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

}  // namespace

Access check_access(const HttpRequest& request, int port, std::string_view token) {
  if (!is_own_host(request.header("Host"), port)) return Access::foreign_host;
  bool has_origin = std::any_of(request.headers.begin(), request.headers.end(),
                                [](const auto& h) { return lower(h.first) == "origin"; });
  if (has_origin && !is_own_origin(request.header("Origin"), port)) return Access::foreign_origin;
  if (has_cookie_token(request, port, token)) return Access::allowed;
  // Browsers fetch the web manifest without cookies; it is the same public file in every copy
  // of the program, so it needs no token.
  if ((request.method == "GET" || request.method == "HEAD") &&
      request.path == "/manifest.webmanifest") {
    return Access::allowed;
  }
  std::optional<std::string> query_token = query_value(request.query, "token");
  if (query_token && same_secret(*query_token, token)) return Access::grant;
  return Access::no_token;
}

std::string token_cookie_name(int port) { return fmt::format("korvessa_token_{}", port); }

std::string token_cookie(int port, std::string_view token) {
  return fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict", token_cookie_name(port), token);
}

std::string address_without_token(std::string_view path, std::string_view query) {
  std::string kept;
  while (!query.empty()) {
    std::size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    if (!pair.empty() && percent_decode(pair.substr(0, pair.find('='))) != "token") {
      if (!kept.empty()) kept += '&';
      kept += pair;
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  std::string out;
  for (char c : path) out += c == '/' ? std::string("/") : percent_encode(std::string_view(&c, 1));
  if (out.empty()) out.push_back('/');
  if (!kept.empty()) {
    out += '?';
    out += kept;
  }
  return out;
}

HttpResponse serve_request(Router& router, const HttpRequest& request, int port,
                           std::string_view token) {
  switch (check_access(request, port, token)) {
    case Access::foreign_host:
      return refusal(fmt::format("Refused: this server answers only to 127.0.0.1:{}.\n", port));
    case Access::foreign_origin:
      return refusal("Refused: requests from other sites are not accepted.\n");
    case Access::no_token:
      return refusal("Refused: open the address that korvessa serve printed.\n");
    case Access::grant: {
      HttpResponse response;
      if (request.method == "GET" || request.method == "HEAD") {
        response.status = 303;
        response.content_type = "text/plain; charset=utf-8";
        response.headers.emplace_back("Location",
                                      address_without_token(request.path, request.query));
      } else {
        response = router.handle(request);
      }
      response.headers.emplace_back("Set-Cookie", token_cookie(port, token));
      return response;
    }
    case Access::allowed:
      break;
  }
  return router.handle(request);
}

struct ServeHost::Server {
  httplib::Server http;
};

ServeHost::ServeHost(Router& router, ServeOptions options)
    : m_router(router),
      m_options(options),
      m_token(random_hex(24)),
      m_server(std::make_unique<Server>()) {
  httplib::Server& http = m_server->http;
  http.set_payload_max_length(m_options.max_body_bytes);
  http.set_read_timeout(m_options.read_timeout_seconds, 0);
  http.set_write_timeout(m_options.read_timeout_seconds, 0);
  http.set_keep_alive_max_count(100);
  // The library's default also sets SO_REUSEPORT, which would let a second server share the
  // port and take half of the requests; address reuse alone is what a restart needs.
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                            {"X-Frame-Options", "DENY"},
                            {"Referrer-Policy", "no-referrer"}});

  auto handler = [this](const httplib::Request& in, httplib::Response& out) {
    HttpRequest request;
    request.method = in.method;
    request.path = in.path;
    std::size_t question = in.target.find('?');
    if (question != std::string::npos) request.query = in.target.substr(question + 1);
    for (const auto& [key, value] : in.headers) request.headers.emplace_back(key, value);
    if (in.is_multipart_form_data()) {
      out.status = 415;
      out.set_content("Send file bytes as the request body, not as a form.\n",
                      "text/plain; charset=utf-8");
      return;
    }
    request.body = in.body;

    HttpResponse response = serve_request(m_router, request, m_port, m_token);
    out.status = response.status;
    for (const auto& [key, value] : response.headers) out.set_header(key, value);
    if (!response.download_name.empty()) {
      out.set_header("Content-Disposition", content_disposition(response.download_name));
    }
    out.set_content(std::move(response.body), response.content_type.empty()
                                                  ? "application/octet-stream"
                                                  : response.content_type.c_str());
  };
  http.Get(".*", handler);
  http.Post(".*", handler);
  http.Put(".*", handler);
  http.Delete(".*", handler);
  http.Patch(".*", handler);
  http.Options(".*", handler);
}

ServeHost::~ServeHost() { stop(); }

Status ServeHost::bind() {
  httplib::Server& http = m_server->http;
  int port = m_options.port == 0
                 ? http.bind_to_any_port("127.0.0.1")
                 : (http.bind_to_port("127.0.0.1", m_options.port) ? m_options.port : -1);
  if (port <= 0) {
    return make_error(ErrorCategory::io,
                      fmt::format("cannot listen on 127.0.0.1:{}", m_options.port));
  }
  m_port = port;
  return Ok{};
}

void ServeHost::run() { m_server->http.listen_after_bind(); }

void ServeHost::stop() {
  if (m_server) m_server->http.stop();
}

std::string ServeHost::address() const {
  return fmt::format("http://127.0.0.1:{}/?token={}", m_port, m_token);
}

}  // namespace korvessa::shell
