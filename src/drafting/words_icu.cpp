/*
 * Finds the letter words of a UTF-8 text with ICU and tells a word's script and whether it holds a
 * digit. The functions share no state: letter_words builds its own break iterator on each call and
 * returns byte spans into the caller's text, while the two character tests decode a word from its
 * start and stop at the first character that settles the answer.
 */
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>
#include <string>

#include "drafting/words.hpp"

// Words by ICU's word breaker, scripts and digits by ICU's character properties.

namespace korvessa::drafting::detail {

namespace {

Script script_from(UScriptCode script) {
  switch (script) {
    case USCRIPT_LATIN:
      return Script::latin;
    case USCRIPT_ARABIC:
      return Script::arabic;
    case USCRIPT_DEVANAGARI:
      return Script::devanagari;
    case USCRIPT_HAN:
      return Script::han;
    default:
      return Script::other;
  }
}

}  // namespace

Script word_script(std::string_view word) {
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(word.size());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(word.data(), i, length, c);
    // U8_NEXT has already moved `i` past the malformed bytes, so skipping them cannot loop
    // forever.
    if (c < 0) continue;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    // Digits, punctuation and combining marks are shared between scripts and decide nothing: "3D"
    // gets its script from the "D".
    if (U_SUCCESS(status) && script != USCRIPT_COMMON && script != USCRIPT_INHERITED) {
      return script_from(script);
    }
  }
  return Script::common;
}

bool has_digit(std::string_view word) {
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(word.size());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(word.data(), i, length, c);
    if (c >= 0 && u_isdigit(c)) return true;
  }
  return false;
}

std::vector<Token> letter_words(std::string_view text, std::string_view language) {
  std::vector<Token> out;
  if (text.empty()) return out;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaker(
      icu::BreakIterator::createWordInstance(icu::Locale(std::string(language).c_str()), status));
  if (U_FAILURE(status) || !breaker) return out;
  UText* utext =
      utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return out;
  // Boundaries over a UTF-8 UText are byte offsets, so they go into Token unconverted: "für" spans
  // 0 to 4.
  breaker->setText(utext, status);
  if (U_SUCCESS(status)) {
    std::int32_t begin = breaker->first();
    for (std::int32_t end = breaker->next(); end != icu::BreakIterator::DONE;
         begin = end, end = breaker->next()) {
      const std::int32_t kind = breaker->getRuleStatus();
      // The status describes the segment that ends at `end`. Spaces, punctuation and numbers rank
      // below UBRK_WORD_LETTER; kana and ideographic words lie inside the range and count as
      // words.
      if (kind >= UBRK_WORD_LETTER && kind < UBRK_WORD_IDEO_LIMIT) {
        out.push_back({static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
      }
    }
  }
  utext_close(utext);
  return out;
}

}  // namespace korvessa::drafting::detail
