#pragma once
// The constant data of the two draft generators (drafts.cpp): the industry rules and their
// Turkish and English texts and keywords, the word each platform group adds, the sentences
// of the sales-language draft per language, and the limits of the category draft.

#include <array>
#include <span>
#include <string_view>

namespace korvessa::drafting {

struct Text2 {
  std::string_view tr, en;
  [[nodiscard]] std::string_view in(bool english) const { return english ? en : tr; }
};

// Industry rules in the order they are tried. The cat rule's English word is matched as a
// whole word (see classify_industry); every word here is a plain substring test.
struct IndustryRule {
  std::string_view industry;
  std::array<std::string_view, 13> words;  // unused slots empty
};

// Every per-industry text of the category draft, in Turkish and English. In pack names
// "{subcategory}" stands for the subcategory text; in summaries "{packName}" for the pack name.
struct IndustryTexts {
  std::string_view industry;
  Text2 pack_name;
  Text2 title_suffix;
  Text2 summary;
  Text2 target;
  Text2 included;
  Text2 license;
};

// Ten keywords per industry and template language, in order.
struct IndustryKeywords {
  std::string_view industry;
  std::array<std::string_view, 10> tr, en;
};

// The word each platform group adds to the keyword line.
struct GroupWord {
  std::string_view group, word;
};

// Per-language sentences of the sales-language draft; "{name}" and "{category}" stand for the
// carried product name and category text.
struct SalesTexts {
  std::string_view language;
  std::string_view title_suffix;
  std::string_view target;
  std::string_view license;
  std::string_view summary;
  std::string_view included;
  std::string_view default_keywords;
};

// clang-format off
inline constexpr Text2 k_draft_hint = {
    "Kategori, sektör ve platform limitlerine göre offline taslak önerir. AI çeviri değildir.",
    "Creates an offline draft based on category, industry and platform limits. It is not AI translation."};

inline constexpr Text2 k_fallback_category_name = {"Ürün", "Product"};
inline constexpr std::string_view k_fallback_sales_name = "Korvessa Zidazir Pack";
inline constexpr std::string_view k_fallback_sales_category = "digital product";

// Limits of the category draft.
inline constexpr int k_default_tag_cap = 10;
inline constexpr int k_min_tag_cap = 3;
inline constexpr int k_max_tag_cap = 18;
inline constexpr int k_default_title_limit = 80;  // a platform without title limits
inline constexpr int k_min_title_cap = 45;
inline constexpr int k_max_title_cap = 90;
// clang-format on

// The industry rules in the order they are tried.
[[nodiscard]] std::span<const IndustryRule> industry_rules();
// Every row of the industry texts and keywords, the fallback ("generic") row last.
[[nodiscard]] std::span<const IndustryTexts> industry_text_rows();
[[nodiscard]] std::span<const IndustryKeywords> industry_keyword_rows();
[[nodiscard]] std::span<const GroupWord> group_words();
// The sales-draft sentences of every language, Turkish first.
[[nodiscard]] std::span<const SalesTexts> sales_text_rows();

// The texts and keywords of `industry`, the last row's for an industry without its own.
[[nodiscard]] const IndustryTexts& industry_texts(std::string_view industry);
[[nodiscard]] const IndustryKeywords& industry_keywords(std::string_view industry);
// The sales-draft sentences of `language`, the Turkish ones for a language without its own.
[[nodiscard]] const SalesTexts& sales_texts(std::string_view language);

}  // namespace korvessa::drafting
