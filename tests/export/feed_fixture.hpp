#pragma once
// A project the import-file tests share.

#include <string>
#include <string_view>

#include "model/project.hpp"

namespace korvessa::export_ {

// Twelve variants (four sizes, three colours), Unicode everywhere, a title a spreadsheet
// would run as a formula and a first keyword it would read as a number.
inline constexpr std::string_view k_formula_title = R"(=HYPERLINK("http://example.invalid","x"))";

inline model::Project catalogue_project() {
  model::Project p;
  p.id = "p1";
  p.app_language = "en";
  p.group = "marketplace";
  p.scope_mode = "single";
  p.active_platform_id = "shopify";
  p.subcategory = "Kupa";
  p.product.title = std::string(k_formula_title);
  p.product.summary = "Çay bardağı, el yapımı; 綠茶 için.\nİkinci satır \"tırnaklı\".";
  p.product.keywords = "+1, çay, 綠茶";
  p.product.brand_name = "Zidazir Atölye";
  model::Offer offer;
  offer.price = "12.90";
  offer.currency = "TRY";
  offer.sku = "CAY";
  offer.gtin = "4006381333931";
  offer.condition = "new";
  offer.weight = "250";
  offer.weight_unit = "g";
  offer.product_url = "https://shop.example/çay";
  offer.image_base_url = "https://cdn.example/kit";
  p.offer = offer;
  model::Variants variants;
  variants.options = {"Beden", "Renk"};
  int n = 0;
  for (std::string size : {"S", "M", "L", "XL"}) {
    for (std::string colour : {"Kırmızı", "Mavi", "綠色"}) {
      model::VariantRow row;
      row.values = {size, colour};
      row.sku = "CAY-" + size + "-" + std::to_string(n);
      if (n % 2 == 1) row.price = "13.50";
      row.quantity = n;
      variants.rows.push_back(row);
      ++n;
    }
  }
  p.variants = variants;
  return p;
}

}  // namespace korvessa::export_
