#pragma once
// The product categories as stored, and the build step that completes their subcategory
// lists. catalogue.hpp is the way to read the finished categories.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"

namespace korvessa::catalogue {

// A list per language where a language may have no list at all.
struct PartialList {
  std::optional<std::vector<std::string>> tr, en, zh, hi, es, ar;
};

// The word for "other" in `lang` ("Diğer", "Other", "其他", "अन्य", "Otro", "أخرى"); the English
// word for an unknown key.
[[nodiscard]] std::string_view other_word(std::string_view lang);

// Completes subcategory lists: a language without a list takes the English list (or none),
// and every list that lacks its language's word for "other" gets it appended once.
[[nodiscard]] LocalizedList append_other_word(const PartialList& lists);

// The eleven categories in catalogue order, with their lists completed.
[[nodiscard]] std::vector<ProductCategory> build_categories();

}  // namespace korvessa::catalogue
