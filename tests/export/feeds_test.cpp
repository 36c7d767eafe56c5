#include "export/feeds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "export/csv.hpp"
#include "feed_fixture.hpp"

namespace korvessa::export_ {
namespace {

using model::FeedFormat;

TEST(CsvTest, CellsQuotedAndMadeSafeForSpreadsheets) {
  struct Case {
    std::string_view text;
    std::string_view safe;
    std::string_view comma_cell;
  };
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"", "", ""},
      {"a,b", "a,b", "\"a,b\""},
      {"say \"hi\"", "say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "two\nlines", "\"two\nlines\""},
      {"cr\r", "cr\r", "\"cr\r\""},
      {"=1+1", "'=1+1", "'=1+1"},
      {"+1", "'+1", "'+1"},
      {"-2", "'-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx", "'\tx"},
      {"\rx", "'\rx", "\"'\rx\""},
      {"a=b", "a=b", "a=b"},
      {"'=already", "'=already", "'=already"},
      {"Çay 綠茶 🍵", "Çay 綠茶 🍵", "Çay 綠茶 🍵"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spreadsheet_safe(c.text), c.safe) << c.text;
    EXPECT_EQ(csv_cell(spreadsheet_safe(c.text), ','), c.comma_cell) << c.text;
  }
  EXPECT_EQ(csv_cell("a\tb", '\t'), "\"a\tb\"");
  EXPECT_EQ(csv_cell("a,b", '\t'), "a,b");
  const std::vector<std::string> cells = {"a", "b c", ""};
  EXPECT_EQ(csv_record(cells, ','), "a,b c,\r\n");
}

TEST(FeedsTest, HandlesAreUniqueWithinAFileAndFormatsAreNamed) {
  model::Project a = catalogue_project();
  a.variants.reset();
  a.product.title = "Mug";
  const std::vector<const catalogue::PlatformProfile*> scope;
  const FeedProject items[] = {{&a, scope}, {&a, scope}, {&a, scope}};
  const std::string file = feed_file(FeedFormat::shopify, items);
  EXPECT_NE(file.find("\r\nMug,mug,"), std::string::npos);
  EXPECT_NE(file.find("\r\nMug,mug-2,"), std::string::npos);
  EXPECT_NE(file.find("\r\nMug,mug-3,"), std::string::npos);
  for (const model::FeedKind& kind : model::k_feed_kinds) EXPECT_EQ(find_feed_kind(kind.id), &kind);
  EXPECT_EQ(find_feed_kind("meta"), nullptr);
}

}  // namespace
}  // namespace korvessa::export_
