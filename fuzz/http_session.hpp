#pragma once
// What the two fuzz targets of the browser host share: any bytes a client on this machine
// sends, read as the host reads a connection (heads, then bodies of their Content-Length,
// several requests in a row), checked for Host, Origin and token, and answered by the
// router over a core the target chooses.
//
// Checked on every answer: no API call without the token (or from another site) reaches the
// core, and the answer's head is well formed (no line breaks or control characters smuggled
// into a header).

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "shell/file_shelf.hpp"
#include "shell/http.hpp"
#include "shell/http_server.hpp"
#include "shell/resources.hpp"
#include "shell/router.hpp"
#include "shell/serve_host.hpp"

namespace korvessa::fuzz {

using namespace korvessa::shell;

inline constexpr int k_port = 41234;
inline constexpr std::string_view k_token = "5be0c6a1f2d94e7380a1b2c3d4e5f60718293a4b5c6d7e8f";
inline constexpr std::size_t k_max_head_bytes = HttpServerOptions{}.max_head_bytes;
// Enough for a start, a few calls and a look at the view; more only repeats them.
inline constexpr std::size_t k_max_requests = 12;

inline std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Whether `request` may reach the core, decided here on its own terms: the first Host header
// names this server, every Origin header (if any) is this server's, and a token header holds
// the token, unless the request reads a document by its single-use address.
inline bool may_reach_core(const HttpRequest& request) {
  bool host_seen = false;
  bool host_ok = false;
  bool origin_ok = true;
  bool token_ok = false;
  for (const auto& [name, value] : request.headers) {
    const std::string key = lower(name);
    if (key == "host" && !host_seen) {
      host_seen = true;
      const std::string v = lower(value);
      host_ok = v == "127.0.0.1:41234" || v == "localhost:41234";
    } else if (key == "origin") {
      const std::string v = lower(value);
      origin_ok = origin_ok && (v == "http://127.0.0.1:41234" || v == "http://localhost:41234");
    } else if (key == "x-korvessa-token" && value == k_token) {
      token_ok = true;
    }
  }
  const bool document = (request.method == "GET" || request.method == "HEAD") &&
                        request.path.starts_with("/api/document/");
  return host_ok && origin_ok && (token_ok || document);
}

// Each line of an answer's head is a status line or "Name: value" without control characters.
inline void check_head(const std::string& bytes) {
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) std::abort();
  std::string_view head = std::string_view(bytes).substr(0, end + 2);
  bool first = true;
  while (!head.empty()) {
    const std::size_t eol = head.find("\r\n");
    const std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol + 2);
    if (std::any_of(line.begin(), line.end(), [](char c) {
          return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f;
        })) {
      std::abort();
    }
    if (!first && (line.find(": ") == std::string_view::npos || line.front() == ' ')) std::abort();
    first = false;
  }
}

// Stands between the router and the core and stops the run when a request gets through that
// should not have. The core is made when the first request reaches it: most inputs are
// refused before.
class Guard final : public ApiHandler {
 public:
  using MakeCore = std::function<std::unique_ptr<ApiHandler>(ApiContext&)>;
  Guard(ApiContext& context, MakeCore make) : m_context(context), m_make(std::move(make)) {}
  HttpResponse handle(const HttpRequest& request) override {
    if (!may_reach_core(request)) std::abort();
    if (!m_core) m_core = m_make(m_context);
    return m_core->handle(request);
  }

 private:
  ApiContext& m_context;
  MakeCore m_make;
  std::unique_ptr<ApiHandler> m_core;
};

// A scratch data folder of the process's own, for what a core writes.
inline const std::filesystem::path& data_root() {
  static const std::filesystem::path root = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-host-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return root;
}

// Serves the requests of `stream` as the host would, up to k_max_requests, over the core
// `make_core` builds when the first request reaches it.
inline void serve_session(std::string_view stream, const Guard::MakeCore& make_core) {
  const std::filesystem::path data_dir = data_root() / "data";
  // The folder holds only what long work writes, and that is dropped: usually nothing.
  std::error_code ignored;
  if (std::filesystem::exists(data_dir, ignored)) std::filesystem::remove_all(data_dir, ignored);

  FileShelf files;
  ApiContext context{data_dir, files};
  Guard guard(context, make_core);
  Router router(ResourceTable::builtin(), files, &guard);

  for (std::size_t served = 0; served < k_max_requests && !stream.empty(); ++served) {
    const std::size_t head_end = stream.substr(0, k_max_head_bytes).find("\r\n\r\n");
    if (head_end == std::string_view::npos) break;
    auto parsed = parse_request_head(stream.substr(0, head_end + 4));
    stream.remove_prefix(head_end + 4);
    if (std::holds_alternative<HeadError>(parsed)) break;
    ParsedHead& head = std::get<ParsedHead>(parsed);
    const bool head_only = head.request.method == "HEAD";
    // What the host decides from the head, before any body is read.
    if (check_access(head.request, k_port, k_token) != Access::allowed) {
      HttpResponse refused = serve_request(router, head.request, k_port, k_token);
      if (refused.status != 403) std::abort();
      check_head(serialize_response(refused, head_only, false));
      break;
    }
    if (head.body_length > body_limit(head.request.method, head.request.path)) break;
    if (head.body_length > stream.size()) break;  // the client went away mid-body
    head.request.body = std::string(stream.substr(0, head.body_length));
    stream.remove_prefix(head.body_length);

    HttpResponse response = serve_request(router, head.request, k_port, k_token);
    check_head(serialize_response(response, head_only, head.keep_alive));
    if (response.body_file) check_head(serialize_response(response, head_only, true, 0));
    if (!head.keep_alive) break;
  }
}

}  // namespace korvessa::fuzz
