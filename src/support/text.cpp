#include "support/text.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>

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
    if (units + w > max_units) break;
    units += w;
    i += d.size;
  }
  return std::string(s.substr(0, i));
}

namespace {

icu::UnicodeString to_icu(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string from_icu(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

const icu::Locale& turkish() {
  static const icu::Locale locale("tr");
  return locale;
}

std::string normalize(std::string_view s, const icu::Normalizer2* (*instance)(UErrorCode&)) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = instance(status);
  if (U_FAILURE(status) || n == nullptr) return std::string(s);
  icu::UnicodeString out = n->normalize(to_icu(s), status);
  if (U_FAILURE(status)) return std::string(s);
  return from_icu(out);
}

}  // namespace

std::string to_lower_en(std::string_view s) {
  return from_icu(to_icu(s).toLower(icu::Locale::getRoot()));
}

std::string to_lower_tr(std::string_view s) { return from_icu(to_icu(s).toLower(turkish())); }

std::string to_upper_en(std::string_view s) {
  return from_icu(to_icu(s).toUpper(icu::Locale::getRoot()));
}

std::string nfc(std::string_view s) { return normalize(s, &icu::Normalizer2::getNFCInstance); }
std::string nfd(std::string_view s) { return normalize(s, &icu::Normalizer2::getNFDInstance); }
std::string nfkd(std::string_view s) { return normalize(s, &icu::Normalizer2::getNFKDInstance); }

std::string strip_combining_marks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto d = decode_utf8(s, i);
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
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// True when the valid character at `s[i]` is white space; `size` receives its length.
bool space_at(std::string_view s, std::size_t i, std::size_t& size) {
  const auto d = decode_utf8(s, i);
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
      if (out.empty() || out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  std::string trimmed = trim(out);
  if (trimmed.empty()) return std::string(fallback);
  return trimmed;
}

namespace {

// Collators are costly to open, so each thread keeps one per locale.
icu::Collator* collator_for(std::string_view locale) {
  thread_local std::map<std::string, std::unique_ptr<icu::Collator>, std::less<>> cache;
  auto it = cache.find(locale);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale loc = icu::Locale::forLanguageTag(
      icu::StringPiece(locale.data(), static_cast<int32_t>(locale.size())), status);
  std::unique_ptr<icu::Collator> collator;
  if (U_SUCCESS(status)) {
    collator.reset(icu::Collator::createInstance(loc, status));
    if (U_FAILURE(status)) collator.reset();
  }
  if (!collator) {
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) collator.reset();
  }
  if (collator) collator->setStrength(icu::Collator::SECONDARY);
  icu::Collator* raw = collator.get();
  cache.emplace(std::string(locale), std::move(collator));
  return raw;
}

}  // namespace

int compare_case_insensitive(std::string_view a, std::string_view b, std::string_view locale) {
  icu::Collator* collator = collator_for(locale);
  if (collator == nullptr) return a < b ? -1 : (a == b ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r =
      collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a < b ? -1 : (a == b ? 0 : 1);
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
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
