#include "review/offer_checks.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "model/offer_values.hpp"
#include "support/text.hpp"

namespace korvessa::review {
namespace {

struct OfferMessages {
  std::string_view price_missing, price_invalid, currency_missing, currency_unknown, gtin_invalid,
      sku_repeated, gtin_repeated, variant_price_missing, variant_stock_missing, feed_url_missing,
      feed_images_missing;
};

// clang-format off
constexpr OfferMessages k_offer_messages_tr = {
    "Fiyat eksik: pazaryerleri fiyatsız ilan kabul etmez.",
    "Fiyat bir sayı olmalı (örneğin 12,90): {value}",
    "Para birimi eksik: fiyatın hangi para biriminde olduğunu seçin.",
    "Böyle bir para birimi kodu yok: {value}",
    "GTIN kontrol basamağı yanlış: {value}",
    "Bu SKU birden çok varyantta var: {value}",
    "Bu GTIN birden çok varyantta var; her varyantın kendi barkodu olmalı: {value}",
    "Varyantın fiyatı yok: {value}",
    "Varyantın stok adedi yok: {value}",
    "{feed} dosyası ürün sayfasının adresini ister: Ürün adresi alanını doldurun.",
    "{feed} dosyası görsel adresleri ister: Görsellerin adresi alanını doldurun.",
};
constexpr OfferMessages k_offer_messages_en = {
    "Price is missing: marketplaces do not accept a listing without one.",
    "The price must be a number (for example 12.90): {value}",
    "Currency is missing: choose the currency of the price.",
    "There is no such currency code: {value}",
    "The GTIN's check digit is wrong: {value}",
    "This SKU is on more than one variant: {value}",
    "This GTIN is on more than one variant; each variant needs its own barcode: {value}",
    "The variant has no price: {value}",
    "The variant has no stock count: {value}",
    "The {feed} file needs the product page's address: fill in Product address.",
    "The {feed} file needs picture addresses: fill in Picture address.",
};
// clang-format on

std::string fill_in(std::string_view text, std::string_view key, std::string_view value) {
  std::string out(text);
  std::string mark = "{";
  mark.append(key).append("}");
  if (auto at = out.find(mark); at != std::string::npos) out.replace(at, mark.size(), value);
  return out;
}

bool is_blank_text(const std::optional<std::string>& text) {
  return !text || support::trim(*text).empty();
}

std::string variant_label(const model::VariantRow& row, std::size_t index) {
  std::string label;
  for (const std::string& value : row.values) {
    if (!label.empty()) label += " / ";
    label += value;
  }
  if (label.empty()) label.append("#").append(std::to_string(index + 1));
  return label;
}

}  // namespace

std::vector<ReadinessIssue> offer_issues(
    const model::Project& project, std::span<const catalogue::PlatformProfile* const> profiles,
    std::string_view lang) {
  std::vector<ReadinessIssue> out;
  if (!project.offer && !project.variants) return out;
  const OfferMessages& text = lang == "tr" ? k_offer_messages_tr : k_offer_messages_en;
  const model::Offer offer = project.offer.value_or(model::Offer{});
  const std::vector<model::VariantRow> no_rows;
  const std::vector<model::VariantRow>& rows = project.variants ? project.variants->rows : no_rows;
  const auto add = [&](std::string_view severity, std::string_view code, std::string message) {
    out.push_back(ReadinessIssue{"product", std::string(severity), std::string(code),
                                 std::move(message), 1, std::nullopt, std::nullopt});
  };

  const bool marketplace = std::any_of(profiles.begin(), profiles.end(),
                                       [](const auto* p) { return p->group == "marketplace"; });
  // With variants every row's own price counts; the row check below names those without.
  if (marketplace && is_blank_text(offer.price) && rows.empty()) {
    add("error", "offer-price-missing", std::string(text.price_missing));
  }
  std::vector<std::string> prices;
  if (!is_blank_text(offer.price)) prices.push_back(*offer.price);
  if (!is_blank_text(offer.compare_at_price)) prices.push_back(*offer.compare_at_price);
  for (const model::VariantRow& row : rows) {
    if (!is_blank_text(row.price)) prices.push_back(*row.price);
  }
  // Shown as the Offer card shows it, with the interface language's decimal separator.
  for (const std::string& price : prices) {
    if (!model::is_decimal_text(price))
      add("error", "offer-price-invalid",
          fill_in(text.price_invalid, "value", model::decimal_for_display(price, lang)));
  }
  if (!prices.empty() && is_blank_text(offer.currency)) {
    add("error", "offer-currency-missing", std::string(text.currency_missing));
  }
  if (!is_blank_text(offer.currency) && !model::find_currency(*offer.currency)) {
    add("error", "offer-currency-unknown",
        fill_in(text.currency_unknown, "value", *offer.currency));
  }

  std::vector<std::string> gtins;
  if (!is_blank_text(offer.gtin)) gtins.push_back(*offer.gtin);
  for (const model::VariantRow& row : rows) {
    if (!is_blank_text(row.gtin)) gtins.push_back(*row.gtin);
  }
  for (const std::string& gtin : gtins) {
    if (!model::is_valid_gtin(gtin))
      add("error", "offer-gtin-invalid", fill_in(text.gtin_invalid, "value", gtin));
  }

  // SKUs as each row ends up with them, the offer's standing in for a row without its own.
  std::map<std::string, int> sku_count;
  std::vector<std::string> sku_order;
  for (const model::VariantRow& row : rows) {
    model::EffectiveVariant v = model::effective_variant(offer, row);
    if (is_blank_text(v.sku)) continue;
    if (sku_count[*v.sku]++ == 1) sku_order.push_back(*v.sku);
  }
  for (const std::string& sku : sku_order)
    add("error", "variant-sku-repeated", fill_in(text.sku_repeated, "value", sku));

  // A GTIN names one trade item: variants, the offer's standing in for a row without its own,
  // each need their own.
  std::map<std::string, int> gtin_count;
  std::vector<std::string> gtin_order;
  for (const model::VariantRow& row : rows) {
    model::EffectiveVariant v = model::effective_variant(offer, row);
    if (is_blank_text(v.gtin)) continue;
    if (gtin_count[*v.gtin]++ == 1) gtin_order.push_back(*v.gtin);
  }
  for (const std::string& gtin : gtin_order)
    add("error", "variant-gtin-repeated", fill_in(text.gtin_repeated, "value", gtin));

  for (std::size_t i = 0; i < rows.size(); ++i) {
    model::EffectiveVariant v = model::effective_variant(offer, rows[i]);
    if (is_blank_text(v.price)) {
      add("warning", "variant-price-missing",
          fill_in(text.variant_price_missing, "value", variant_label(rows[i], i)));
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    model::EffectiveVariant v = model::effective_variant(offer, rows[i]);
    if (!v.quantity) {
      add("warning", "variant-stock-missing",
          fill_in(text.variant_stock_missing, "value", variant_label(rows[i], i)));
    }
  }

  for (const model::FeedKind& feed : model::k_feed_kinds) {
    if (feed.needs_product_url && is_blank_text(offer.product_url))
      add("warning", "feed-product-url-missing", fill_in(text.feed_url_missing, "feed", feed.name));
  }
  for (const model::FeedKind& feed : model::k_feed_kinds) {
    if (feed.needs_image_urls && is_blank_text(offer.image_base_url))
      add("warning", "feed-image-base-url-missing",
          fill_in(text.feed_images_missing, "feed", feed.name));
  }
  return out;
}

}  // namespace korvessa::review
