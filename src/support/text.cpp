/*
 * Measures, cuts, cleans and converts UTF-8 text. The loops that must understand characters step
 * by the size decode_utf8 reports, so a character is kept or dropped whole; the cleaning and
 * escaping passes go byte by byte, since they look only for ASCII. Conversion back to UTF-8
 * replaces surrogates that stand for no character before append_utf8 sees them. No function keeps
 * state between calls.
 */
#include "support/text.hpp"

// The portable half of the text helpers. Case mapping, normalisation and collation are the
// platform's: text_icu.cpp (ICU) or text_windows.cpp (Win32 NLS).

#include "support/utf8.hpp"

namespace korvessa::support {

using detail::append_utf8;
using detail::decode_utf8;

std::size_t utf16_length(std::string_view s) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto d = decode_utf8(s, i);
    units += d.code_point > 0xFFFF ? 2 : 1;
    i += d.size;
  }
  return units;
}

std::string cut_utf16(std::string_view s, std::size_t max_units) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto d = decode_utf8(s, i);
    const std::size_t w = d.code_point > 0xFFFF ? 2 : 1;
    // Tested before anything is added, so i stays at the end of the last character that fits: "a"
    // plus an emoji with a limit of 2 would need 1 + 2 units, and only "a" is returned.
    if (units + w > max_units) break;
    units += w;
    i += d.size;
  }
  return std::string(s.substr(0, i));
}

std::string strip_combining_marks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto d = decode_utf8(s, i);
    // Malformed bytes fail the valid test and are copied through unchanged.
    if (!(d.valid && d.code_point >= 0x0300 && d.code_point <= 0x036F)) {
      out.append(s.substr(i, d.size));
    }
    i += d.size;
  }
  return out;
}

bool is_js_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      // The block of typographic spaces; the zero-width space U+200B lies just outside it.
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// True when the valid character at `s[i]` is white space; `size` receives its length.
bool space_at(std::string_view s, std::size_t i, std::size_t& size) {
  const auto d = decode_utf8(s, i);
  // Set for non-spaces too, because callers advance by it whatever the answer.
  size = d.size;
  return d.valid && is_js_space(d.code_point);
}

}  // namespace

std::string trim(std::string_view s) {
  std::size_t begin = 0;
  std::size_t size = 0;
  while (begin < s.size() && space_at(s, begin, size)) begin += size;
  // Walk forward remembering where the last non-space character ends, so that a trailing
  // multi-byte space is recognised without decoding backwards.
  std::size_t end = begin;
  // The step uses the size that space_at stores in the body. For text that is all white space the
  // loop never runs, end equals begin and the result is empty.
  for (std::size_t i = begin; i < s.size(); i += size) {
    if (!space_at(s, i, size)) end = i + size;
  }
  return std::string(s.substr(begin, end - begin));
}

std::string collapse_spaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending = false;
  std::size_t size = 0;
  for (std::size_t i = 0; i < s.size(); i += size) {
    if (space_at(s, i, size)) {
      pending = true;
      continue;
    }
    // The space is written only once a later character arrives, so a trailing run leaves nothing,
    // and the check on out drops a leading run.
    if (pending && !out.empty()) out += ' ';
    pending = false;
    out.append(s.substr(i, size));
  }
  return out;
}

std::string clean_text(std::string_view s, std::string_view fallback) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;  // CR LF becomes LF
    if (c == ' ' || c == '\t') {
      // A tab is stored as a space, so looking at the last byte written is enough to join mixed
      // runs. Spaces on either side of a line feed are separate runs and both stay.
      if (out.empty() || out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  // Runs last, as it also removes line feeds and Unicode spaces at the ends that the loop copied.
  // The fallback is returned untrimmed.
  std::string trimmed = trim(out);
  if (trimmed.empty()) return std::string(fallback);
  return trimmed;
}

std::u32string to_utf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto d = decode_utf8(s, i);
    out += d.code_point;
    i += d.size;
  }
  return out;
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    // c is a copy, so the caller's text is not altered.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = detail::k_replacement;
    append_utf8(out, c);
  }
  return out;
}

std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto d = decode_utf8(s, i);
    if (d.code_point > 0xFFFF) {
      // U+1F600 gives v = 0xF600: the top ten bits 0x3D make 0xD83D, the low ten 0x200 make
      // 0xDE00.
      const char32_t v = d.code_point - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(d.code_point);
    }
    i += d.size;
  }
  return out;
}

std::string from_utf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // The bounds check comes before the look at the next unit, so a high surrogate at the very end
    // falls to the replacement branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = detail::k_replacement;  // lone surrogate
    }
    append_utf8(out, c);
  }
  return out;
}

std::string html_escape(std::string_view text, std::string_view apostrophe) {
  std::string out;
  out.reserve(text.size());
  // A single pass over the input, so the "&" of an entity just written is never escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += apostrophe;
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace korvessa::support
