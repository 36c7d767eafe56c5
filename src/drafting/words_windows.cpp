#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "drafting/words.hpp"
#include "support/utf8.hpp"

// Words by the word-boundary rules of Unicode's text segmentation (UAX #29: letters and
// digits hold together, so do letters around an apostrophe, a full stop or a colon, and digits
// around a comma or a full stop; marks stay with the character before them), over the
// system's character types (GetStringTypeW). Ideographs are words of one character each,
// where ICU segments Chinese by its dictionary; no sales language with a dictionary is
// written in them.

namespace korvessa::drafting::detail {

namespace {

enum class Kind { other, letter, digit, ideograph, mark, mid_letter, mid_number, mid_both };

// clang-format off
// Characters that join letters (MidLetter), digits (MidNum), or both (MidNumLet, Single_Quote).
constexpr char32_t k_mid_letter[] = {0x003A, 0x00B7, 0x0387, 0x05F4, 0x2027, 0xFE13, 0xFE55, 0xFF1A};
constexpr char32_t k_mid_number[] = {0x002C, 0x003B, 0x037E, 0x0589, 0x060C, 0x060D, 0x066C, 0x07F8,
                                     0x2044, 0xFE10, 0xFE14, 0xFE50, 0xFE54, 0xFF0C, 0xFF1B};
constexpr char32_t k_mid_both[]   = {0x0027, 0x002E, 0x2018, 0x2019, 0x2024, 0xFE52, 0xFF07, 0xFF0E};

// Blocks of the scripts the sales languages use (letters only are looked up).
struct Block {
  char32_t first, last;
  Script script;
};
constexpr Block k_blocks[] = {
    // first    last     script
    {0x0041,  0x005A,  Script::latin},
    {0x0061,  0x007A,  Script::latin},
    {0x00AA,  0x00AA,  Script::latin},
    {0x00BA,  0x00BA,  Script::latin},
    {0x00C0,  0x024F,  Script::latin},
    {0x0250,  0x02AF,  Script::latin},
    {0x0600,  0x06FF,  Script::arabic},
    {0x0750,  0x077F,  Script::arabic},
    {0x08A0,  0x08FF,  Script::arabic},
    {0x0900,  0x097F,  Script::devanagari},
    {0x1D00,  0x1D7F,  Script::latin},
    {0x1E00,  0x1EFF,  Script::latin},
    {0x2C60,  0x2C7F,  Script::latin},
    {0x2E80,  0x2FDF,  Script::han},
    {0x3005,  0x3007,  Script::han},
    {0x3021,  0x3029,  Script::han},
    {0x3400,  0x4DBF,  Script::han},
    {0x4E00,  0x9FFF,  Script::han},
    {0xA720,  0xA7FF,  Script::latin},
    {0xA8E0,  0xA8FF,  Script::devanagari},
    {0xAB30,  0xAB6F,  Script::latin},
    {0xF900,  0xFAFF,  Script::han},
    {0xFB00,  0xFB06,  Script::latin},
    {0xFB50,  0xFDFF,  Script::arabic},
    {0xFE70,  0xFEFF,  Script::arabic},
    {0xFF21,  0xFF3A,  Script::latin},
    {0xFF41,  0xFF5A,  Script::latin},
    {0x20000, 0x3134F, Script::han},
};
// clang-format on

template <std::size_t N>
bool among(const char32_t (&set)[N], char32_t c) {
  return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

struct Types {
  WORD ctype1 = 0;
  WORD ctype3 = 0;
};

// The character types of `c`. For an astral character the system answers per UTF-16 unit,
// which says nothing of the character: those are letters only where is_han() knows them.
Types types_of(char32_t c) {
  wchar_t units[2];
  int count = 1;
  if (c > 0xFFFF) {
    const char32_t v = c - 0x10000;
    units[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(c);
  }
  WORD t1[2] = {};
  WORD t3[2] = {};
  if (!GetStringTypeW(CT_CTYPE1, units, count, t1)) t1[0] = 0;
  if (!GetStringTypeW(CT_CTYPE3, units, count, t3)) t3[0] = 0;
  return {t1[0], t3[0]};
}

bool is_han(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

Kind kind_of(char32_t c) {
  if (among(k_mid_letter, c)) return Kind::mid_letter;
  if (among(k_mid_number, c)) return Kind::mid_number;
  if (among(k_mid_both, c)) return Kind::mid_both;
  if (c == 0x200C || c == 0x200D) return Kind::mark;  // joiners stay inside the word
  if (is_han(c)) return Kind::ideograph;
  const Types t = types_of(c);
  if (t.ctype3 & (C3_IDEOGRAPH | C3_HIRAGANA)) return Kind::ideograph;
  if (t.ctype1 & C1_DIGIT) return Kind::digit;
  // Letters with a diacritic ("ü") are typed as non-spacing as well: letters first.
  if (t.ctype1 & C1_ALPHA) return Kind::letter;
  if (t.ctype3 & (C3_NONSPACING | C3_VOWELMARK)) return Kind::mark;
  return Kind::other;
}

struct Unit {
  Kind kind;
  std::size_t begin, end;
};

// The text's characters with their marks attached to the character before them.
std::vector<Unit> units_of(std::string_view text) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = support::detail::decode_utf8(text, i);
    const Kind kind = d.valid ? kind_of(d.code_point) : Kind::other;
    if (kind == Kind::mark && !units.empty() && units.back().kind != Kind::other) {
      units.back().end = i + d.size;
    } else {
      units.push_back({kind == Kind::mark ? Kind::other : kind, i, i + d.size});
    }
    i += d.size;
  }
  return units;
}

bool joins_letters(Kind k) { return k == Kind::mid_letter || k == Kind::mid_both; }
bool joins_digits(Kind k) { return k == Kind::mid_number || k == Kind::mid_both; }
bool is_alnum(Kind k) { return k == Kind::letter || k == Kind::digit; }

}  // namespace

std::vector<Token> letter_words(std::string_view text, std::string_view /*language*/) {
  std::vector<Token> out;
  const std::vector<Unit> u = units_of(text);
  for (std::size_t i = 0; i < u.size();) {
    if (u[i].kind == Kind::ideograph) {
      out.push_back({u[i].begin, u[i].end});
      ++i;
      continue;
    }
    if (!is_alnum(u[i].kind)) {
      ++i;
      continue;
    }
    bool letters = u[i].kind == Kind::letter;
    std::size_t j = i + 1;
    while (j < u.size()) {
      if (is_alnum(u[j].kind)) {
        letters = letters || u[j].kind == Kind::letter;
        ++j;
      } else if (j + 1 < u.size() && u[j - 1].kind == Kind::letter &&
                 u[j + 1].kind == Kind::letter && joins_letters(u[j].kind)) {
        j += 2;
        letters = true;
      } else if (j + 1 < u.size() && u[j - 1].kind == Kind::digit && u[j + 1].kind == Kind::digit &&
                 joins_digits(u[j].kind)) {
        j += 2;
      } else {
        break;
      }
    }
    if (letters) out.push_back({u[i].begin, u[j - 1].end});
    i = j;
  }
  return out;
}

Script word_script(std::string_view word) {
  for (std::size_t i = 0; i < word.size();) {
    const auto d = support::detail::decode_utf8(word, i);
    i += d.size;
    if (!d.valid) continue;
    const Kind kind = kind_of(d.code_point);
    if (kind != Kind::letter && kind != Kind::ideograph) continue;
    for (const Block& b : k_blocks) {
      if (d.code_point >= b.first && d.code_point <= b.last) return b.script;
    }
    return Script::other;
  }
  return Script::common;
}

bool has_digit(std::string_view word) {
  for (std::size_t i = 0; i < word.size();) {
    const auto d = support::detail::decode_utf8(word, i);
    i += d.size;
    if (d.valid && kind_of(d.code_point) == Kind::digit) return true;
  }
  return false;
}

}  // namespace korvessa::drafting::detail
