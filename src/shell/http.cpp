/*
 * Builds response records and converts text between its raw and decoded forms for URLs, query
 * strings and download names. The query lookup splits the raw text first and decodes each piece
 * afterwards, with the same decoder that request paths go through. No state is kept between calls;
 * the one lasting effect is the removal of an owned body file from disk.
 */
#include "shell/http.hpp"

#include <algorithm>
#include <cctype>

#include "support/strings.hpp"

namespace korvessa::shell {

namespace {

// Gives -1 for a character that is no hex digit, which percent_decode takes as a malformed escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (support::equal_ignoring_ascii_case(key, name)) return value;
  }
  return {};
}

BodyFile::~BodyFile() {
  if (!m_owned) return;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove(m_path, ignored);
}

HttpResponse HttpResponse::json(int status, std::string body) {
  return {.status = status, .content_type = "application/json", .body = std::move(body)};
}

HttpResponse HttpResponse::text(int status, std::string body) {
  return {.status = status, .content_type = "text/plain; charset=utf-8", .body = std::move(body)};
}

HttpResponse HttpResponse::file(std::string bytes, std::string name, std::string mime) {
  return {.status = 200,
          .content_type = std::move(mime),
          .body = std::move(bytes),
          .download_name = std::move(name)};
}

std::string content_disposition(std::string_view name) {
  std::string fallback;
  // Works byte by byte, so a two-byte UTF-8 letter becomes "__"; unsigned keeps bytes from 0x80 up
  // from turning negative.
  for (unsigned char c : name) {
    bool plain = c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '/' && c != ';' && c != '%';
    fallback += plain ? static_cast<char>(c) : '_';
  }
  if (fallback.empty()) fallback = "download";
  return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" +
         support::percent_encode(name);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie within the text: a trailing "%4" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // Skips the digits, so output is never decoded twice: "%2541" gives "%41".
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    std::size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    std::size_t eq = pair.find('=');
    std::string_view key = pair.substr(0, eq);
    // Decoding after the split keeps an escaped "&" or "=" inside its value. The first match wins,
    // and a bare name without "=" yields "", not nullopt.
    if (percent_decode(key) == name) {
      return eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1));
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// A handler that takes no peer requests need not override this.
support::Json ApiHandler::peer_request(const support::Json&) {
  return support::Json{{"error", "this program does not take that request"}};
}

}  // namespace korvessa::shell
