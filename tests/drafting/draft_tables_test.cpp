/*
 * Guards the fixed text tables that drafts are written from, without writing a draft. One test
 * walks the industry texts, keywords and rules together; the other lines the sales texts up with
 * the list of sales languages. Both then ask for an unknown key to pin the fallback row.
 */
#include "drafting/draft_tables.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "drafting/sales_languages.hpp"

namespace korvessa::drafting {
namespace {

// Every industry a rule can give has its own texts and keywords, and the texts and keywords
// list the same industries in the same order, "generic" last as the fallback.
TEST(DraftTables, EveryIndustryHasItsTextsAndKeywords) {
  const auto texts = industry_text_rows();
  const auto keywords = industry_keyword_rows();
  // The loop below reads keywords with the index of texts, so a shorter keyword table has to stop
  // the test here.
  ASSERT_EQ(texts.size(), keywords.size());
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().industry, "generic");
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].industry, keywords[i].industry);
    EXPECT_TRUE(seen.insert(texts[i].industry).second) << "twice: " << texts[i].industry;
    for (const Text2& text : {texts[i].pack_name, texts[i].title_suffix, texts[i].summary,
                              texts[i].target, texts[i].included, texts[i].license}) {
      EXPECT_FALSE(text.tr.empty() || text.en.empty()) << texts[i].industry;
    }
    for (std::size_t k = 0; k < keywords[i].tr.size(); ++k) {
      EXPECT_FALSE(keywords[i].tr[k].empty() || keywords[i].en[k].empty())
          << keywords[i].industry << " keyword " << k;
    }
  }
  for (const IndustryRule& rule : industry_rules()) {
    // An unknown industry yields the generic row, so comparing the returned name with the rule's
    // is what reveals a rule without a row.
    EXPECT_EQ(industry_texts(rule.industry).industry, rule.industry);
    EXPECT_FALSE(rule.words[0].empty()) << rule.industry;
  }
  EXPECT_EQ(industry_texts("no such industry").industry, "generic");
}

TEST(DraftTables, SalesTextsHoldEverySalesLanguageInOrder) {
  const auto rows = sales_text_rows();
  const auto languages = sales_languages();
  ASSERT_EQ(rows.size(), languages.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].language, languages[i].id);
    for (std::string_view text : {rows[i].title_suffix, rows[i].target, rows[i].license,
                                  rows[i].summary, rows[i].included, rows[i].default_keywords}) {
      EXPECT_FALSE(text.empty()) << rows[i].language;
    }
  }
  // An unknown language id falls back to Turkish.
  EXPECT_EQ(sales_texts("xx").language, "tr");
}

}  // namespace
}  // namespace korvessa::drafting
