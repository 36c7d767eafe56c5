#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "model/offer.hpp"

namespace korvessa::model {
namespace {

using support::Json;

// Takes named keys out of a copy of one object; what is left over is the unknown part.
class Taker {
 public:
  explicit Taker(const Json& value) : m_rest(value.is_object() ? value : Json::object()) {}

  std::optional<std::string> text(std::string_view key) {
    auto it = m_rest.find(std::string(key));
    if (it == m_rest.end() || !it->is_string()) return std::nullopt;
    std::string out = it->get<std::string>();
    m_rest.erase(it);
    return out;
  }

  // A whole number; 3.0 counts as one, 3.5 and numbers past 2^53 do not.
  std::optional<long long> whole(std::string_view key) {
    auto it = m_rest.find(std::string(key));
    if (it == m_rest.end()) return std::nullopt;
    std::optional<long long> out;
    constexpr long long k_exact = 9007199254740991LL;  // what JavaScript holds exactly
    if (it->is_number_unsigned()) {
      auto u = it->get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(k_exact)) out = static_cast<long long>(u);
    } else if (it->is_number_integer()) {
      auto i = it->get<std::int64_t>();
      if (i >= -k_exact && i <= k_exact) out = i;
    } else if (it->is_number_float()) {
      double d = it->get<double>();
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= double(k_exact))
        out = static_cast<long long>(d);
    }
    if (out) m_rest.erase(it);
    return out;
  }

  std::optional<std::vector<std::string>> texts(std::string_view key) {
    auto it = m_rest.find(std::string(key));
    if (it == m_rest.end() || !it->is_array()) return std::nullopt;
    if (!std::all_of(it->begin(), it->end(), [](const Json& j) { return j.is_string(); }))
      return std::nullopt;
    std::vector<std::string> out = it->get<std::vector<std::string>>();
    m_rest.erase(it);
    return out;
  }

  const Json* array(std::string_view key) const {
    auto it = m_rest.find(std::string(key));
    return it != m_rest.end() && it->is_array() ? &*it : nullptr;
  }
  void drop(std::string_view key) { m_rest.erase(std::string(key)); }

  Json rest() && { return std::move(m_rest); }

 private:
  Json m_rest;
};

void put(Json& out, std::string_view key, const std::optional<std::string>& value) {
  if (value) out[std::string(key)] = *value;
}
void put(Json& out, std::string_view key, const std::optional<long long>& value) {
  if (value) out[std::string(key)] = *value;
}
void finish(Json& out, const Json& unknown) {
  if (!unknown.is_object()) return;
  for (auto it = unknown.begin(); it != unknown.end(); ++it) {
    if (!out.contains(it.key())) out[it.key()] = it.value();
  }
}

VariantRow row_from_json(const Json& value) {
  Taker t(value);
  VariantRow row;
  row.values = t.texts("values").value_or(std::vector<std::string>{});
  row.sku = t.text("sku");
  row.price = t.text("price");
  row.quantity = t.whole("quantity");
  row.gtin = t.text("gtin");
  row.image_id = t.text("imageId");
  row.unknown = std::move(t).rest();
  return row;
}

Json row_json(const VariantRow& row) {
  Json out = Json::object();
  if (!(row.values.empty() && row.unknown.contains("values"))) out["values"] = row.values;
  put(out, "sku", row.sku);
  put(out, "price", row.price);
  put(out, "quantity", row.quantity);
  put(out, "gtin", row.gtin);
  put(out, "imageId", row.image_id);
  finish(out, row.unknown);
  return out;
}

}  // namespace

Offer offer_from_json(const Json& value) {
  Taker t(value);
  Offer o;
  o.price = t.text("price");
  o.compare_at_price = t.text("compareAtPrice");
  o.currency = t.text("currency");
  o.sku = t.text("sku");
  o.gtin = t.text("gtin");
  o.mpn = t.text("mpn");
  o.quantity = t.whole("quantity");
  o.condition = t.text("condition");
  o.weight = t.text("weight");
  o.weight_unit = t.text("weightUnit");
  o.product_url = t.text("productUrl");
  o.image_base_url = t.text("imageBaseUrl");
  o.unknown = std::move(t).rest();
  return o;
}

Json to_json(const Offer& o) {
  Json out = Json::object();
  put(out, "price", o.price);
  put(out, "compareAtPrice", o.compare_at_price);
  put(out, "currency", o.currency);
  put(out, "sku", o.sku);
  put(out, "gtin", o.gtin);
  put(out, "mpn", o.mpn);
  put(out, "quantity", o.quantity);
  put(out, "condition", o.condition);
  put(out, "weight", o.weight);
  put(out, "weightUnit", o.weight_unit);
  put(out, "productUrl", o.product_url);
  put(out, "imageBaseUrl", o.image_base_url);
  finish(out, o.unknown);
  return out;
}

Variants variants_from_json(const Json& value) {
  Taker t(value);
  Variants v;
  if (auto options = t.texts("options")) {
    v.options = std::move(*options);
  } else {
    v.absent_keys.emplace_back("options");
  }
  if (const Json* rows = t.array("rows");
      rows &&
      std::all_of(rows->begin(), rows->end(), [](const Json& j) { return j.is_object(); })) {
    for (const Json& row : *rows) v.rows.push_back(row_from_json(row));
    t.drop("rows");
  } else {
    v.absent_keys.emplace_back("rows");
  }
  v.unknown = std::move(t).rest();
  return v;
}

Json to_json(const Variants& v) {
  Json out = Json::object();
  // A key missing or kept unread (of another type) is not written as an empty list.
  const auto absent = [&](std::string_view key) {
    return std::find(v.absent_keys.begin(), v.absent_keys.end(), key) != v.absent_keys.end();
  };
  if (!(v.options.empty() && absent("options"))) out["options"] = v.options;
  if (!(v.rows.empty() && absent("rows"))) {
    Json rows = Json::array();
    for (const VariantRow& row : v.rows) rows.push_back(row_json(row));
    out["rows"] = std::move(rows);
  }
  finish(out, v.unknown);
  return out;
}

}  // namespace korvessa::model
