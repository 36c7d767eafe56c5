#pragma once
// The label translation table: English labels with their Chinese, Hindi, Spanish and Arabic
// texts. make_label (catalogue.hpp) fills the four non-interface languages from it.

#include <span>
#include <string_view>

namespace korvessa::catalogue {

// One row of the table. An empty text means the table has no entry for that language, so a
// built label repeats the English text there.
struct LabelTranslation {
  std::string_view en, zh, hi, es, ar;
};

// The whole table, in its written order.
[[nodiscard]] std::span<const LabelTranslation> label_translations();

// The row whose English text is `en` (exact match), or nullptr.
[[nodiscard]] const LabelTranslation* find_label_translation(std::string_view en);

}  // namespace korvessa::catalogue
