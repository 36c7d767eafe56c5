#pragma once
// The spelling check as the workspace and the command line show it: which texts the product
// step reads, the key that tells when its report is out of date, and the report's one-line
// summary in the interface language.

#include <string>
#include <string_view>

#include "drafting/spelling.hpp"
#include "model/project.hpp"

namespace korvessa::app {

// The product step's check: the product's texts in `language` (the field language), with the
// project's accepted words.
[[nodiscard]] drafting::SpellingReport product_spelling(const model::Project& project,
                                                        std::string_view language);

// Everything product_spelling reads, as one text: equal keys give equal reports. Cheap enough
// to build on every keystroke.
[[nodiscard]] std::string product_spelling_key(const model::Project& project,
                                               std::string_view language);

// "3 words to check", "1 word to check", "No words to check", the not-checked note for
// Chinese or the missing package, in `lang`.
[[nodiscard]] std::string spelling_summary(std::string_view lang,
                                           const drafting::SpellingReport& report);

// The label of the product field `key` ("summary" -> "Short description" in English).
[[nodiscard]] std::string_view spelling_field_label(std::string_view lang, std::string_view key);

}  // namespace korvessa::app
