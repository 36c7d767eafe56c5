#include "shell/serve_host.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>

#include "app/texts.hpp"
#include "images/codec.hpp"
#include "model/build_settings.hpp"
#include "shell/token.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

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

HttpResponse refusal(std::string message) {
  HttpResponse response = HttpResponse::text(403, std::move(message));
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

bool is_api(std::string_view path) { return path == "/api" || path.starts_with("/api/"); }

bool is_read(std::string_view method) { return method == "GET" || method == "HEAD"; }

}  // namespace

Access check_access(const HttpRequest& request, int port, std::string_view token) {
  if (!is_own_host(request.header("Host"), port)) return Access::foreign_host;
  // Every Origin header counts: a second one naming another site refuses as much as a first.
  const bool foreign_origin =
      std::any_of(request.headers.begin(), request.headers.end(), [port](const auto& h) {
        return lower(h.first) == "origin" && !is_own_origin(h.second, port);
      });
  if (foreign_origin) return Access::foreign_origin;
  if (!is_api(request.path)) return Access::allowed;
  // A document the core opened in a window of its own is loaded by the browser without the
  // header; its address is a single-use secret of its own.
  if (is_read(request.method) && request.path.starts_with("/api/document/")) {
    return Access::allowed;
  }
  bool has_token = false;
  for (const auto& [key, value] : request.headers) {
    if (lower(key) == lower(k_token_header) && !value.empty() && same_secret(value, token)) {
      has_token = true;
    }
  }
  return has_token ? Access::allowed : Access::no_token;
}

std::size_t body_limit(std::string_view method, std::string_view path) {
  // Only the API takes bodies, and only with the token (the access check comes first): a
  // body sent anywhere else is refused unread, so that no client without the token holds a
  // worker while it trickles one.
  if (is_read(method) || !path.starts_with("/api/")) return 0;
  // One picked file at a time.
  if (path == "/api/upload") return images::k_max_file_bytes;
  // An action may carry a whole project file to import.
  if (path == "/api/action") return model::k_max_project_file_bytes + (std::size_t{1} << 20);
  return std::size_t{1} << 20;
}

namespace {

std::optional<HttpResponse> access_refusal(const HttpRequest& request, int port,
                                           std::string_view token) {
  switch (check_access(request, port, token)) {
    case Access::foreign_host:
      return refusal(fmt::format("Refused: this server answers only to 127.0.0.1:{}.\n", port));
    case Access::foreign_origin:
      return refusal("Refused: requests from other sites are not accepted.\n");
    case Access::no_token:
      return refusal("Refused: open the address that korvessa serve printed.\n");
    case Access::allowed:
      break;
  }
  return std::nullopt;
}

// The page for the address without its token (a bookmark, a new tab, a copied address): what
// is missing and how to open the program again, in both interface languages, and nothing of
// the data.
HttpResponse incomplete_address_page() {
  std::string sections;
  for (std::string_view lang : {"en", "tr"}) {
    sections += fmt::format(
        "<section lang=\"{}\"><h{}>{}</h{}><p>{}</p></section>\n", lang, lang == "en" ? 1 : 2,
        support::html_escape(app::text(lang, "addressIncompleteTitle"), "&#39;"),
        lang == "en" ? 1 : 2, support::html_escape(app::text(lang, "addressIncomplete"), "&#39;"));
  }
  HttpResponse response;
  response.content_type = "text/html; charset=utf-8";
  response.body = fmt::format(
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Korvessa Zidazir</title><style>body{{font-family:sans-serif;max-width:40rem;"
      "margin:3rem auto;padding:0 1rem;line-height:1.5;color:#1f2937}}</style></head>\n"
      "<body><main>\n{}</main></body></html>\n",
      sections);
  response.headers.emplace_back("Cache-Control", "no-store");
  response.headers.emplace_back("Content-Security-Policy",
                                "default-src 'none'; style-src 'unsafe-inline'");
  return response;
}

}  // namespace

HttpResponse serve_request(Router& router, const HttpRequest& request, int port,
                           std::string_view token) {
  if (auto refused = access_refusal(request, port, token)) return std::move(*refused);
  if (is_read(request.method) && request.path == k_incomplete_address_path) {
    return incomplete_address_page();
  }
  if (lower(request.header("Content-Type")).starts_with("multipart/form-data")) {
    return HttpResponse::text(415, "Send file bytes as the request body, not as a form.\n");
  }
  return router.handle(request);
}

ServeHost::ServeHost(Router& router, ServeOptions options)
    : m_router(router),
      m_options(options),
      m_token(support::random_hex(24)),
      m_server(*this, options.http) {}

ServeHost::~ServeHost() { stop(); }

HttpHandler::Admission ServeHost::admit(const HttpRequest& head) {
  Admission admission;
  admission.refusal = access_refusal(head, port(), m_token);
  admission.max_body_bytes = body_limit(head.method, head.path);
  return admission;
}

HttpResponse ServeHost::handle(const HttpRequest& request) {
  return serve_request(m_router, request, port(), m_token);
}

Status ServeHost::bind() { return m_server.bind(m_options.port); }

void ServeHost::run() { m_server.run(); }

void ServeHost::stop() { m_server.stop(); }

std::string ServeHost::address() const {
  return fmt::format("http://127.0.0.1:{}/#token={}", port(), m_token);
}

}  // namespace korvessa::shell
