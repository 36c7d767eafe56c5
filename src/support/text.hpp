#pragma once
// Text helpers. All text is UTF-8; every length counts UTF-16 code units, as a web view's
// text fields do. Case mapping, normalisation and collation are the platform's: ICU
// (text_icu.cpp) or Win32 NLS (text_windows.cpp), held to the same results by the same tests.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvessa::support {

// Number of UTF-16 code units of the UTF-8 text `s` (an astral character counts 2).
// Invalid UTF-8 bytes count one unit each.
[[nodiscard]] std::size_t utf16_length(std::string_view s);

// The longest prefix of `s` of at most `max_units` UTF-16 units. Never splits a UTF-8
// sequence or a surrogate pair: a character that would straddle the limit is left out.
[[nodiscard]] std::string cut_utf16(std::string_view s, std::size_t max_units);

// JavaScript `String.prototype.slice(0, n)` on UTF-16 units, except that a surrogate pair cut
// in half is dropped whole (same as cut_utf16).
[[nodiscard]] inline std::string slice_utf16(std::string_view s, std::size_t n) {
  return cut_utf16(s, n);
}

// Lower-casing by English (root) rules: "I" -> "i", "İ" -> "i̇".
[[nodiscard]] std::string to_lower_en(std::string_view s);
// Lower-casing by Turkish rules: "I" -> "ı", "İ" -> "i".
[[nodiscard]] std::string to_lower_tr(std::string_view s);
// Upper-casing by English rules.
[[nodiscard]] std::string to_upper_en(std::string_view s);

[[nodiscard]] std::string nfc(std::string_view s);
[[nodiscard]] std::string nfd(std::string_view s);
[[nodiscard]] std::string nfkd(std::string_view s);
// Removes the combining marks U+0300..U+036F (and nothing else).
[[nodiscard]] std::string strip_combining_marks(std::string_view s);

// JavaScript `String.prototype.trim`: removes leading and trailing white space and line
// terminators (the ECMAScript WhiteSpace and LineTerminator sets, including U+FEFF).
[[nodiscard]] std::string trim(std::string_view s);

// Trims and replaces every run of white space (ECMAScript `\s`) with one ASCII space.
[[nodiscard]] std::string collapse_spaces(std::string_view s);

// Text that keeps its line structure: CR LF becomes LF, every run of spaces and tabs one
// space, both ends trimmed; `fallback` when nothing is left ("  a \t b\r\n" -> "a b").
[[nodiscard]] std::string clean_text(std::string_view s, std::string_view fallback = "-");

// True when `c` (a code point) is ECMAScript white space or a line terminator (`\s`).
[[nodiscard]] bool is_js_space(char32_t c);

// Locale-aware, case-insensitive comparison (ICU collation at secondary strength, so that
// case differences tie): negative, zero or positive like `localeCompare` with
// `{sensitivity: "accent"}`. `locale` is a BCP 47 tag such as "en" or "tr".
[[nodiscard]] int compare_case_insensitive(std::string_view a, std::string_view b,
                                           std::string_view locale = "en");

// Decodes UTF-8 to code points (invalid bytes become U+FFFD) and back.
[[nodiscard]] std::u32string to_utf32(std::string_view s);
[[nodiscard]] std::string to_utf8(std::u32string_view s);
[[nodiscard]] std::u16string to_utf16(std::string_view s);
[[nodiscard]] std::string from_utf16(std::u16string_view s);

// `text` with "&", "<", ">" and the double quote as HTML entities, and the apostrophe as
// `apostrophe` (pages differ: "&#39;" or "&#039;").
[[nodiscard]] std::string html_escape(std::string_view text, std::string_view apostrophe);

}  // namespace korvessa::support
