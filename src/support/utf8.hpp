#pragma once
// Internal UTF-8 decoding shared by the support sources. One invalid byte is one unit of
// damage: it decodes to U+FFFD and consumes exactly one byte, so lengths and replacements
// agree everywhere.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvessa::support::detail {

inline constexpr char32_t k_replacement = 0xFFFD;

struct Decoded {
  char32_t code_point = k_replacement;
  std::size_t size = 1;  // bytes consumed
  bool valid = false;
};

// Decodes the sequence starting at `s[i]`. With `allow_surrogates`, three-byte encodings of
// U+D800..U+DFFF are accepted as code points (as they appear in WTF-8 text).
inline Decoded decode_utf8(std::string_view s, std::size_t i, bool allow_surrogates = false) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return {};
  }
  if (i + len > s.size()) return {};
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF) return {};
  if (cp >= 0xD800 && cp <= 0xDFFF && !allow_surrogates) return {};
  return {cp, len, true};
}

inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace korvessa::support::detail
