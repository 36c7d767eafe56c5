#pragma once
// The value rules of an offer: decimal texts, GTIN check digits, ISO 4217 currency codes.
// Pure and total; the review and the editors both ask these.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/offer.hpp"

namespace korvessa::model {

// Digits, optionally a dot and more digits: "12", "12.90", "0.5". No sign, no exponent, no
// comma, no spaces ("1,5", "-1", ".5" and "1." are not).
[[nodiscard]] bool is_decimal_text(std::string_view text);

// A GTIN-8, -12 (UPC), -13 (EAN) or -14 whose last digit is the GS1 check digit of the
// others: weights 3 and 1 alternating from the right, the check digit making the sum a
// multiple of ten. Example: "4006381333931" is valid, "4006381333932" is not.
[[nodiscard]] bool is_valid_gtin(std::string_view text);
// Whether `text` has the form of a GTIN (8, 12, 13 or 14 digits), its check digit aside.
[[nodiscard]] bool has_gtin_form(std::string_view text);

struct Currency {
  std::string_view code;  // ISO 4217 alphabetic code
  std::string_view name;  // English name
  int minor_digits;       // digits after the decimal point
};

// Every active ISO 4217 currency of general use, sorted by code.
[[nodiscard]] std::span<const Currency> currencies();
// The currency of `code` (upper case only); nullptr for a code that does not exist.
[[nodiscard]] const Currency* find_currency(std::string_view code);

// The import files made from an offer, in the order they are written, with what each
// cannot do without: the product page (`productUrl`) and picture addresses (`imageBaseUrl`).
enum class FeedFormat { shopify, woocommerce, merchant };
struct FeedKind {
  FeedFormat format;
  std::string_view id;  // as `korvessa feed --format` names it
  std::string_view name;
  bool needs_product_url;
  bool needs_image_urls;
};
// clang-format off
inline constexpr FeedKind k_feed_kinds[] = {
    {FeedFormat::shopify,     "shopify",     "Shopify",                false, false},
    {FeedFormat::woocommerce, "woocommerce", "WooCommerce",            false, false},
    {FeedFormat::merchant,    "merchant",    "Google Merchant Center", true,  true},
};
// clang-format on

// A decimal text as interface language `lang` writes it, and back: Turkish writes the
// decimal point as a comma ("12.90" is shown "12,90"), English as a dot.
[[nodiscard]] std::string decimal_for_display(std::string_view stored, std::string_view lang);
[[nodiscard]] std::string decimal_from_display(std::string_view shown, std::string_view lang);

// A variant row's fields with the offer's in their place where the row has none.
struct EffectiveVariant {
  std::optional<std::string> sku, price, gtin, image_id;
  std::optional<long long> quantity;
};
[[nodiscard]] EffectiveVariant effective_variant(const Offer& offer, const VariantRow& row);

}  // namespace korvessa::model
