#pragma once
// What the product sells for: price, stock, identifiers and variants. Both records are
// optional in a project and written only when present; every field inside them is optional
// too and written only when set, so a project read and written back keeps its bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

namespace korvessa::model {

// Money and weights are decimal texts with a dot ("12.90"), never binary numbers, so that
// what the seller typed is what every file gives.
struct Offer {
  std::optional<std::string> price;
  std::optional<std::string> compare_at_price;
  std::optional<std::string> currency;  // ISO 4217 code ("USD")
  std::optional<std::string> sku;
  std::optional<std::string> gtin;  // 8, 12, 13 or 14 digits
  std::optional<std::string> mpn;
  std::optional<long long> quantity;
  std::optional<std::string> condition;  // new, used or refurbished
  std::optional<std::string> weight;
  std::optional<std::string> weight_unit;  // g, kg, lb or oz
  std::optional<std::string> product_url;
  std::optional<std::string> image_base_url;

  support::Json unknown = support::Json::object();
};

// One sellable combination of option values. Fields left unset fall back to the offer's.
struct VariantRow {
  std::vector<std::string> values;  // one per option, in option order
  std::optional<std::string> sku;
  std::optional<std::string> price;
  std::optional<long long> quantity;
  std::optional<std::string> gtin;
  std::optional<std::string> image_id;  // a project item's id

  support::Json unknown = support::Json::object();
};

inline constexpr std::size_t k_max_variant_options = 3;

struct Variants {
  std::vector<std::string> options;  // option names ("Size", "Colour"), at most three
  std::vector<VariantRow> rows;

  support::Json unknown = support::Json::object();
  // "options" or "rows" when missing (or of another type) in what was read: left out on
  // writing while still empty.
  std::vector<std::string> absent_keys;
};

// The conditions and weight units a record may hold, in the order the editor offers them.
inline constexpr std::string_view k_offer_conditions[] = {"new", "used", "refurbished"};
inline constexpr std::string_view k_weight_units[] = {"g", "kg", "lb", "oz"};

// JSON forms. Reading is total: a named key of the wrong type is kept among the unknown
// keys (and so written back unchanged, after the named ones); writing lists the set fields
// in record order, then the unknown keys.
[[nodiscard]] Offer offer_from_json(const support::Json& value);
[[nodiscard]] Variants variants_from_json(const support::Json& value);
[[nodiscard]] support::Json to_json(const Offer& offer);
[[nodiscard]] support::Json to_json(const Variants& variants);

inline constexpr std::string_view k_offer_keys[] = {
    "price",    "compareAtPrice", "currency", "sku",        "gtin",       "mpn",
    "quantity", "condition",      "weight",   "weightUnit", "productUrl", "imageBaseUrl"};
inline constexpr std::string_view k_variant_row_keys[] = {"values",   "sku",  "price",
                                                          "quantity", "gtin", "imageId"};

}  // namespace korvessa::model
