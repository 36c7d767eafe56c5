#pragma once
// The words of a text that the spelling check looks at, and their scripts. The platform's
// text library finds them: ICU's word breaker (words_icu.cpp), or on Windows the Unicode
// word-boundary rules over the system's character types (words_windows.cpp).

#include <cstddef>
#include <string_view>
#include <vector>

namespace korvessa::drafting::detail {

// The scripts the sales languages are written in; `common` for a word without letters.
enum class Script { common, latin, arabic, devanagari, han, other };

// A word as the breaker found it: its byte span in the text.
struct Token {
  std::size_t begin, end;
};

// Letter words of `text` in `language`'s locale, in text order: "don't", "example.com" and
// "Etsy'de" are one word each. Numbers, punctuation and spaces are not words.
[[nodiscard]] std::vector<Token> letter_words(std::string_view text, std::string_view language);

// The script of the first letter of `word` that has one.
[[nodiscard]] Script word_script(std::string_view word);

// Whether `word` holds a decimal digit of any script.
[[nodiscard]] bool has_digit(std::string_view word);

}  // namespace korvessa::drafting::detail
