#include "support/strings.hpp"

#include <algorithm>
#include <random>
#include <vector>

#include "support/system_random.hpp"

namespace korvessa::support {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

std::string join_lines(std::span<const std::string> lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string join_lines(std::initializer_list<std::string> lines) {
  return join_lines(std::span<const std::string>(lines.begin(), lines.size()));
}

void append_hex(std::string& out, unsigned char byte, HexCase letters) {
  const char* digits = letters == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF";
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

std::string hex(std::string_view bytes, HexCase letters) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) append_hex(out, static_cast<unsigned char>(c), letters);
  return out;
}

std::string percent_encode(std::string_view text, std::string_view keep) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       keep.find(ch) != std::string_view::npos;
    if (plain) {
      out += ch;
    } else {
      out += '%';
      append_hex(out, c, HexCase::upper);
    }
  }
  return out;
}

bool contains(std::span<const std::string> list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
         });
}

std::string random_hex(std::size_t bytes) {
  std::vector<char> buffer(bytes);
  if (!detail::fill_random(buffer.data(), bytes)) {
    // No system source: random_device reads the same kernel source through /dev/urandom.
    std::random_device device;
    for (auto& b : buffer) b = static_cast<char>(device() & 0xff);
  }
  return hex(std::string_view(buffer.data(), bytes));
}

}  // namespace korvessa::support
