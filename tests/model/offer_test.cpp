#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model/offer_values.hpp"
#include "model/project_file.hpp"
#include "model/project_json.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

namespace korvessa::model {
namespace {

using support::Json;

TEST(GtinTest, CheckDigitOfEveryLength) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  // Valid numbers from GS1's worked examples and well-known products; each invalid one is a
  // valid one with its check digit (or one other digit) changed, or of a length GS1 lacks.
  const Case cases[] = {
      {"96385074", true},
      {"96385075", false},  // GTIN-8
      {"036000291452", true},
      {"036000291453", false},  // GTIN-12 (UPC-A)
      {"036000291425", false},  // two digits swapped
      {"4006381333931", true},
      {"4006381333932", false},  // GTIN-13 (EAN)
      {"9780306406157", true},
      {"9780306406158", false},  // ISBN-13
      {"10012345678902", true},
      {"10012345678903", false},  // GTIN-14
      {"00000000", true},
      {"", false},
      {"1234567", false},
      {"123456789012345", false},  // no such length
      {"400638133393a", false},
      {"4006381 33931", false},               // not digits
      {"４００６３８１３３３９３１", false},  // full-width digits
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_gtin(c.text), c.valid) << c.text;
  EXPECT_TRUE(has_gtin_form("4006381333932"));
  EXPECT_FALSE(has_gtin_form("40063813339"));
}

TEST(DecimalTextTest, OnlyDigitsWithOneDot) {
  for (std::string_view good : {"0", "12", "12.90", "0.5", "1000000.125"})
    EXPECT_TRUE(is_decimal_text(good)) << good;
  for (std::string_view bad :
       {"", ".", ".5", "1.", "1,5", "-1", "+1", "1e3", " 1", "1 ", "1.2.3", "12,90", "١٢"})
    EXPECT_FALSE(is_decimal_text(bad)) << bad;
}

TEST(CurrencyTest, TableIsSortedUniqueAndFound) {
  auto all = currencies();
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                             [](const Currency& a, const Currency& b) { return a.code < b.code; }));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Currency& c = all[i];
    EXPECT_EQ(c.code.size(), 3u);
    EXPECT_TRUE(std::all_of(c.code.begin(), c.code.end(), [](char ch) {
      return ch >= 'A' && ch <= 'Z';
    })) << c.code;
    EXPECT_FALSE(c.name.empty()) << c.code;
    if (i > 0) {
      EXPECT_NE(all[i - 1].code, c.code);
    }
  }
  for (std::string_view code : {"USD", "EUR", "TRY", "JPY", "AED", "ZWL"})
    EXPECT_NE(find_currency(code), nullptr) << code;
  for (std::string_view code : {"usd", "XXX", "ABC", "US", "USDD", "", "TRL"})
    EXPECT_EQ(find_currency(code), nullptr) << code;
  EXPECT_EQ(find_currency("JPY")->minor_digits, 0);
  EXPECT_EQ(find_currency("KWD")->minor_digits, 3);
}

// A project with a full offer and twelve variants: 4 sizes x 3 colours, some rows with
// their own fields, Unicode in names and values.
Json offer_project_json() {
  Json project = {{"id", "p-offer"},
                  {"name", "Çay bardağı"},
                  {"createdAt", "2026-01-02T03:04:05.006Z"},
                  {"updatedAt", "2026-01-02T03:04:05.007Z"},
                  {"appLanguage", "tr"},
                  {"outputLanguage", "en"},
                  {"group", "marketplace"},
                  {"scopeMode", "single"},
                  {"activePlatformId", "shopify"},
                  {"selectedPlatformIds", Json::array()},
                  {"favoritePlatformIds", Json::array()},
                  {"categoryId", "homeLiving"},
                  {"subcategory", "Mutfak"},
                  {"images", Json::array()},
                  {"lockedFields", Json::array()}};
  project["offer"] = {{"price", "12.90"},
                      {"compareAtPrice", "15.00"},
                      {"currency", "TRY"},
                      {"sku", "CAY-01"},
                      {"gtin", "4006381333931"},
                      {"mpn", "ÇB-100"},
                      {"quantity", 40},
                      {"condition", "new"},
                      {"weight", "0.25"},
                      {"weightUnit", "kg"},
                      {"productUrl", "https://shop.example/çay"},
                      {"imageBaseUrl", "https://cdn.example/kit/"},
                      {"taxCode", "kept as it was"}};
  Json rows = Json::array();
  const char* sizes[] = {"S", "M", "L", "XL"};
  const char* colours[] = {"Kırmızı", "Mavi", "綠色"};
  int n = 0;
  for (const char* size : sizes) {
    for (const char* colour : colours) {
      Json row = {{"values", {size, colour}}};
      if (n % 2 == 0) row["sku"] = "CAY-" + std::to_string(n);
      if (n % 3 == 0) row["price"] = "13.5" + std::to_string(n % 10);
      if (n != 5) row["quantity"] = n;
      if (n == 7) row["gtin"] = "96385074";
      if (n == 8) row["imageId"] = "img-1";
      if (n == 11) row["note"] = Json::array({1, "two"});
      rows.push_back(std::move(row));
      ++n;
    }
  }
  project["variants"] = {{"options", {"Beden", "Renk"}}, {"rows", std::move(rows)}};
  return project;
}

TEST(OfferRecordTest, ProjectWithOfferAndVariantsRoundTrips) {
  const Json in = offer_project_json();
  const Project project = project_from_json(in);
  ASSERT_TRUE(project.offer);
  ASSERT_TRUE(project.variants);
  EXPECT_EQ(project.offer->price, "12.90");
  EXPECT_EQ(project.offer->quantity, 40);
  ASSERT_EQ(project.variants->rows.size(), 12u);
  EXPECT_EQ(project.variants->rows[2].values, (std::vector<std::string>{"S", "綠色"}));
  EXPECT_FALSE(project.variants->rows[5].quantity);
  EXPECT_EQ(support::stringify(to_json(project)), support::stringify(in));

  // Through the project file and the backup, and read back as they are read.
  support::FixedClock clock(1'700'000'000'000);
  support::SequenceIdGenerator ids;
  const std::string file = project_file_content(project, "en", 1'700'000'000'000);
  ImportOutcome imported = import_project(file, "tr", ids, clock, Identity::keep);
  ASSERT_EQ(imported.status, ImportStatus::imported);
  Json back = to_json(*imported.project);
  EXPECT_EQ(back["offer"], in["offer"]);
  EXPECT_EQ(back["variants"], in["variants"]);

  const std::vector<Project> list = {project};
  BackupRead backup = read_backup(backup_content(list, 1'700'000'000'000), "tr", ids, clock);
  ASSERT_EQ(backup.projects.size(), 1u);
  Json restored = to_json(backup.projects[0]);
  EXPECT_EQ(restored["offer"], in["offer"]);
  EXPECT_EQ(restored["variants"], in["variants"]);
}

TEST(OfferRecordTest, AbsentStaysAbsentAndOddValuesAreKept) {
  Json in = offer_project_json();
  in.erase("offer");
  in.erase("variants");
  EXPECT_FALSE(to_json(project_from_json(in)).contains("offer"));
  EXPECT_FALSE(to_json(project_from_json(in)).contains("variants"));

  // Values of another type are not read, and go back out as they came (after the named keys:
  // compared without order).
  const Json odd_cases[] = {
      Json{{"offer", {{"price", 12.9}, {"quantity", "3"}, {"currency", "USD"}}}},
      Json{{"offer", {{"quantity", 2.5}}}},
      Json{{"offer", "not an object"}},
      Json{{"variants", {{"options", "Size"}, {"rows", {{{"values", "S"}, {"price", "1"}}}}}}},
      Json{{"variants", {{"rows", {"not a row"}}}}},
  };
  for (const Json& odd : odd_cases) {
    Json project = in;
    for (auto it = odd.begin(); it != odd.end(); ++it) project[it.key()] = it.value();
    const Json out = to_json(project_from_json(project));
    for (auto it = odd.begin(); it != odd.end(); ++it)
      EXPECT_EQ(nlohmann::json(out.at(it.key())), nlohmann::json(it.value())) << odd.dump();
  }
  Project typed = project_from_json(
      Json{{"id", "x"}, {"offer", {{"price", 12.9}, {"quantity", 3.0}, {"currency", "USD"}}}});
  ASSERT_TRUE(typed.offer);
  EXPECT_FALSE(typed.offer->price);
  EXPECT_EQ(typed.offer->quantity, 3);
  EXPECT_EQ(typed.offer->currency, "USD");
}

TEST(OfferRecordTest, VariantFallsBackToOffer) {
  Offer offer;
  offer.sku = "A";
  offer.price = "10.00";
  offer.quantity = 4;
  VariantRow row;
  row.price = "12.00";
  row.quantity = 0;
  EffectiveVariant v = effective_variant(offer, row);
  EXPECT_EQ(v.sku, "A");
  EXPECT_EQ(v.price, "12.00");
  EXPECT_EQ(v.quantity, 0);
  EXPECT_FALSE(v.gtin);
}

}  // namespace
}  // namespace korvessa::model
