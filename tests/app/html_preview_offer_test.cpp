#include <gtest/gtest.h>

#include <string>

#include "app/html_preview.hpp"

namespace korvessa::app {
namespace {

model::Project priced_project() {
  model::Project project;
  project.product.title = "Kupa";
  model::Offer offer;
  offer.price = "12.90";
  offer.compare_at_price = "15.00";
  offer.currency = "TRY";
  project.offer = offer;
  model::Variants variants;
  variants.options = {"Beden", "Renk <&>"};
  variants.rows = {
      {.values = {"S", "Kırmızı"}}, {.values = {"M", "Kırmızı"}}, {.values = {"S", "綠色"}}};
  project.variants = variants;
  return project;
}

TEST(PreviewOffer, PriceInItsCurrencyAndTheVariantsAsChoices) {
  const model::Project project = priced_project();
  const std::string tr = preview_html({&project, "tr", "Etsy", "", 50});
  EXPECT_NE(tr.find("<div class=\"price\">12,90 TRY <s>15,00 TRY</s></div>"), std::string::npos);
  EXPECT_NE(tr.find("<label>Beden <select><option>S</option><option>M</option></select></label>"),
            std::string::npos)
      << "each value once, in row order";
  EXPECT_NE(
      tr.find("<label>Renk &lt;&amp;&gt; <select><option>Kırmızı</option><option>綠色</option>"
              "</select></label>"),
      std::string::npos);
  const std::string en = preview_html({&project, "en", "Etsy", "", 50});
  EXPECT_NE(en.find("<div class=\"price\">12.90 TRY <s>15.00 TRY</s></div>"), std::string::npos);
}

TEST(PreviewOffer, NothingIsMadeUp) {
  model::Project plain;
  plain.product.title = "Kupa";
  model::Project unpriced = priced_project();
  unpriced.offer->price.reset();
  unpriced.variants.reset();
  for (const model::Project* project : {&plain, &unpriced}) {
    const std::string html = preview_html({project, "en", "Etsy", "", 50});
    for (const char* invented : {"$12.90", "(127)", "★", "class=\"price\""})
      EXPECT_EQ(html.find(invented), std::string::npos) << invented;
  }
}

}  // namespace
}  // namespace korvessa::app
