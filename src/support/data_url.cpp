#include "support/data_url.hpp"

#include <array>

#include "support/strings.hpp"

namespace korvessa::support {

namespace {

constexpr char k_base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<std::string> percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    const int hi = i + 1 < s.size() ? hex_value(s[i + 1]) : -1;
    const int lo = i + 2 < s.size() ? hex_value(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      return make_error(ErrorCategory::decode,
                        "data URL has a bad percent escape at offset " + std::to_string(i));
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += k_base64[v >> 18];
    out += k_base64[(v >> 12) & 63];
    out += k_base64[(v >> 6) & 63];
    out += k_base64[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const unsigned v = at(i) << 16;
    out += k_base64[v >> 18];
    out += k_base64[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8);
    out += k_base64[v >> 18];
    out += k_base64[(v >> 12) & 63];
    out += k_base64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

Result<std::string> base64_decode(std::string_view text) {
  static const std::array<signed char, 256> k_values = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (int k = 0; k < 64; ++k)
      t[static_cast<unsigned char>(k_base64[k])] = static_cast<signed char>(k);
    return t;
  }();
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (!is_ascii_space(c)) clean += c;
  }
  // Padding is optional, but when present it must complete the last group.
  if (clean.size() % 4 == 0 && !clean.empty() && clean.back() == '=') {
    clean.pop_back();
    if (clean.back() == '=') clean.pop_back();
  }
  if (clean.size() % 4 == 1) {
    return make_error(ErrorCategory::decode, "base64 text has a bad length");
  }
  std::string out;
  out.reserve(clean.size() / 4 * 3 + 2);
  unsigned buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const int v = k_values[static_cast<unsigned char>(clean[i])];
    if (v < 0) {
      return make_error(ErrorCategory::decode,
                        "base64 text has an invalid character at offset " + std::to_string(i));
    }
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

Result<DataUrl> parse_data_url(std::string_view url) {
  url = trim_ascii(url);
  if (url.size() < 5 || lower(url.substr(0, 5)) != "data:") {
    return make_error(ErrorCategory::decode, "not a data URL (missing \"data:\")");
  }
  const std::size_t comma = url.find(',', 5);
  if (comma == std::string_view::npos) {
    return make_error(ErrorCategory::decode, "data URL has no comma before its content");
  }
  std::string_view header = url.substr(5, comma - 5);
  const std::string_view body = url.substr(comma + 1);

  DataUrl result;
  // ";base64" counts only as the last parameter.
  if (const std::size_t semi = header.rfind(';');
      semi != std::string_view::npos && lower(trim_ascii(header.substr(semi + 1))) == "base64") {
    result.base64 = true;
    header = header.substr(0, semi);
  }
  const std::size_t semi = header.find(';');
  const std::string_view mime = trim_ascii(header.substr(0, semi));
  result.mime_type = mime.empty() ? "text/plain" : lower(mime);
  if (semi != std::string_view::npos) result.params = std::string(header.substr(semi));

  auto decoded = percent_decode(body);
  if (!decoded) return decoded.error();
  if (!result.base64) {
    result.bytes = std::move(decoded.value());
    return result;
  }
  auto bytes = base64_decode(decoded.value());
  if (!bytes) {
    return make_error(ErrorCategory::decode, "data URL content: " + bytes.error().message);
  }
  result.bytes = std::move(bytes.value());
  return result;
}

std::string build_data_url_base64(std::string_view mime, std::string_view bytes) {
  std::string out = "data:";
  out += mime;
  out += ";base64,";
  out += base64_encode(bytes);
  return out;
}

std::string build_data_url_percent(std::string_view mime, std::string_view bytes) {
  std::string out = "data:";
  out += mime;
  out += ',';
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Controls, space, non-ASCII, the escape and fragment signs, and characters that end or
    // break a quoted attribute or CSS url().
    const bool encode = c <= 0x20 || c >= 0x7F || c == '%' || c == '#' || c == '"' || c == '\'' ||
                        c == '<' || c == '>' || c == '\\' || c == '`' || c == '^' || c == '{' ||
                        c == '}' || c == '|' || c == '(' || c == ')';
    if (encode) {
      out += '%';
      append_hex(out, c, HexCase::upper);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace korvessa::support
