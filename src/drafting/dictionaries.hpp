#pragma once
// The offline dictionaries that carry Turkish product words and phrases into the other five
// sales languages. They are the whole of the built-in translation: known phrases and words
// are replaced, everything else is left as it stands.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvessa::drafting {

// Turkish key -> its rendering in one sales language.
using TranslationTable = std::map<std::string, std::string, std::less<>>;

// Lower-case Turkish word (with Turkish letters or folded to ASCII) -> rendering in the sales
// language `code`. Empty for `tr` and for codes outside the six.
[[nodiscard]] const TranslationTable& word_dictionary(std::string_view code);

// Folded Turkish phrase (see phrase_key) -> rendering in `code`. Empty for `tr` and unknown
// codes.
[[nodiscard]] const TranslationTable& phrase_dictionary(std::string_view code);

// Lookup key of a phrase: Turkish-rules lower case, Turkish letters folded, marks removed,
// every run of characters outside a-z and 0-9 one space ("Çocuk Duvar-Posteri!" ->
// "cocuk duvar posteri").
[[nodiscard]] std::string phrase_key(std::string_view text);

// Lookup key of a word: Turkish-rules lower case, marks removed, "ı" -> "i", everything outside
// a-z, 0-9 and "-" deleted ("sayfası" -> "sayfasi", "KEDI" -> "kedi").
[[nodiscard]] std::string word_key(std::string_view word);

// word_key(word) and, when stripping one plural, one genitive and one possessive ending leaves
// a different non-empty stem, that stem ("Posterleri" -> {"posterleri", "poster"}).
[[nodiscard]] std::vector<std::string> strip_turkish_suffixes(std::string_view word);

// Carries `text` into the sales language `language` (any alias): a known whole phrase is
// replaced by its stored rendering, else each known word is replaced in place, separators
// (white space, "-", "_", "/") kept. Word order never changes; `tr` only collapses spaces.
[[nodiscard]] std::string translate_for_sales_language(std::string_view text,
                                                       std::string_view language);

}  // namespace korvessa::drafting
