#include "review/offer_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"

namespace korvessa::review {
namespace {

using catalogue::PlatformProfile;

std::vector<const PlatformProfile*> scope_of(std::initializer_list<std::string_view> ids) {
  std::vector<const PlatformProfile*> out;
  for (std::string_view id : ids) out.push_back(catalogue::find_platform(id));
  return out;
}

// Sound: priced in a real currency, valid GTINs, two variants with their own SKUs, every
// address the feeds need.
model::Project sound_offer_project() {
  model::Project p;
  p.app_language = "en";
  model::Offer offer;
  offer.price = "12.90";
  offer.currency = "EUR";
  offer.gtin = "4006381333931";
  offer.quantity = 5;
  offer.product_url = "https://shop.example/mug";
  offer.image_base_url = "https://cdn.example/mug/";
  p.offer = offer;
  model::Variants variants;
  variants.options = {"Size"};
  variants.rows = {model::VariantRow{.values = {"S"}, .sku = "MUG-S"},
                   model::VariantRow{.values = {"M"}, .sku = "MUG-M", .gtin = "96385074"}};
  p.variants = variants;
  return p;
}

std::vector<std::string> codes_of(const std::vector<ReadinessIssue>& issues) {
  std::vector<std::string> out;
  for (const ReadinessIssue& issue : issues) out.push_back(issue.code);
  return out;
}

TEST(OfferChecks, SoundOfferAndNoOfferRaiseNothing) {
  const auto marketplaces = scope_of({"etsy", "shopify"});
  EXPECT_TRUE(offer_issues(sound_offer_project(), marketplaces, "en").empty());
  model::Project none = sound_offer_project();
  none.offer.reset();
  none.variants.reset();
  EXPECT_TRUE(offer_issues(none, marketplaces, "en").empty());
  // Nor does the whole review gain an issue from a sound offer.
  model::Project with = sound_offer_project();
  model::Project without = none;
  EXPECT_EQ(review_readiness(with, marketplaces).issues.size(),
            review_readiness(without, marketplaces).issues.size());
}

// A Turkish interface shows and takes decimals with a comma: a price typed "12,9x" is held as
// "12.9x", and its issue gives it back, and its example, as the seller writes them.
TEST(OfferChecks, TurkishPriceIssueWritesDecimalsWithAComma) {
  model::Project p = sound_offer_project();
  p.app_language = "tr";
  p.offer->price = "12.9x";
  const std::vector<ReadinessIssue> issues = offer_issues(p, scope_of({"etsy"}), "tr");
  ASSERT_EQ(codes_of(issues), std::vector<std::string>{"offer-price-invalid"});
  EXPECT_EQ(issues[0].message, "Fiyat bir sayı olmalı (örneğin 12,90): 12,9x");
}

TEST(OfferChecks, EachCheckIsRaisedByItsCase) {
  struct Case {
    std::string_view name;
    std::function<void(model::Project&)> change;
    std::vector<std::string> codes;
    std::string_view message;  // of the first issue, in English
  };
  const Case cases[] = {
      {"no price, no variants, a marketplace",
       [](model::Project& p) {
         p.offer->price.reset();
         p.variants.reset();
       },
       {"offer-price-missing"},
       "Price is missing: marketplaces do not accept a listing without one."},
      {"a price with a comma",
       [](model::Project& p) { p.offer->price = "12,90"; },
       {"offer-price-invalid"},
       "The price must be a number (for example 12.90): 12,90"},
      {"no currency",
       [](model::Project& p) { p.offer->currency.reset(); },
       {"offer-currency-missing"},
       "Currency is missing: choose the currency of the price."},
      {"a currency that does not exist",
       [](model::Project& p) { p.offer->currency = "EUD"; },
       {"offer-currency-unknown"},
       "There is no such currency code: EUD"},
      {"lower-case code",
       [](model::Project& p) { p.offer->currency = "eur"; },
       {"offer-currency-unknown"},
       "There is no such currency code: eur"},
      {"wrong check digit on the offer and on a row",
       [](model::Project& p) {
         p.offer->gtin = "4006381333932";
         p.variants->rows[1].gtin = "96385075";
       },
       {"offer-gtin-invalid", "offer-gtin-invalid"},
       "The GTIN's check digit is wrong: 4006381333932"},
      {"two rows with one SKU",
       [](model::Project& p) { p.variants->rows[1].sku = "MUG-S"; },
       {"variant-sku-repeated"},
       "This SKU is on more than one variant: MUG-S"},
      {"rows falling back to the one offer SKU",
       [](model::Project& p) {
         p.offer->sku = "MUG";
         for (auto& row : p.variants->rows) row.sku.reset();
       },
       {"variant-sku-repeated"},
       "This SKU is on more than one variant: MUG"},
      {"rows falling back to the one offer GTIN",
       [](model::Project& p) {
         for (auto& row : p.variants->rows) row.gtin.reset();
       },
       {"variant-gtin-repeated"},
       "This GTIN is on more than one variant; each variant needs its own barcode: "
       "4006381333931"},
      {"a variant without price or stock",
       [](model::Project& p) {
         p.offer->price.reset();
         p.offer->quantity.reset();
         p.variants->rows[0].price = "9.00";
         p.variants->rows[0].quantity = 0;
       },
       {"variant-price-missing", "variant-stock-missing"},
       "The variant has no price: M"},
      {"no product page",
       [](model::Project& p) { p.offer->product_url = ""; },
       {"feed-product-url-missing"},
       "The Google Merchant Center file needs the product page's address: fill in Product "
       "address."},
      {"no picture addresses",
       [](model::Project& p) { p.offer->image_base_url.reset(); },
       {"feed-image-base-url-missing"},
       "The Google Merchant Center file needs picture addresses: fill in Picture address."},
  };
  const auto marketplaces = scope_of({"etsy", "amazon"});
  for (const Case& c : cases) {
    model::Project p = sound_offer_project();
    c.change(p);
    const std::vector<ReadinessIssue> issues = offer_issues(p, marketplaces, "en");
    EXPECT_EQ(codes_of(issues), c.codes) << c.name;
    if (issues.empty()) continue;
    EXPECT_EQ(issues[0].message, c.message) << c.name;
    EXPECT_EQ(issues[0].scope, "product");
    EXPECT_EQ(issues[0].target_step, 1);
  }
}

TEST(OfferChecks, PriceIsAskedOnlyForAMarketplaceAndTheReviewCarriesTheIssues) {
  model::Project p = sound_offer_project();
  p.offer->price.reset();
  p.variants.reset();
  EXPECT_TRUE(offer_issues(p, scope_of({"instagram"}), "en").empty());
  const ReadinessReport report = review_readiness(p, scope_of({"etsy"}));
  ASSERT_FALSE(report.issues.empty());
  EXPECT_EQ(report.issues.back().code, "offer-price-missing");
  EXPECT_EQ(report.issues.back().severity, "error");
  p.app_language = "tr";
  EXPECT_EQ(offer_issues(p, scope_of({"etsy"}), "tr")[0].message,
            "Fiyat eksik: pazaryerleri fiyatsız ilan kabul etmez.");
}

}  // namespace
}  // namespace korvessa::review
