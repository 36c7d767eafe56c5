// The product step's offer and variant table: each edit builds a changed copy and saves it.

#include <algorithm>
#include <charconv>

#include "app/app_core.hpp"
#include "model/offer_values.hpp"
#include "support/text.hpp"

namespace korvessa::app {
namespace {

// A whole number typed; nullopt for anything else ("3.5", "-", "12a").
std::optional<long long> whole_number(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

bool is_empty(const model::Offer& o) {
  return !o.price && !o.compare_at_price && !o.currency && !o.sku && !o.gtin && !o.mpn &&
         !o.quantity && !o.condition && !o.weight && !o.weight_unit && !o.product_url &&
         !o.image_base_url && (!o.unknown.is_object() || o.unknown.empty());
}

// Sets `slot` from `typed`: out when empty, else the text (decimal fields in stored form).
void set_text(std::optional<std::string>& slot, std::string_view typed) {
  if (typed.empty()) {
    slot.reset();
  } else {
    slot = std::string(typed);
  }
}

}  // namespace

Effects AppCore::set_offer_field(std::string_view field, std::string_view text) {
  if (!m_open) return {};
  model::Project project = *m_open;
  model::Offer offer = project.offer.value_or(model::Offer{});
  const std::string trimmed = support::trim(text);
  const std::string decimal = model::decimal_from_display(trimmed, interface_language());
  if (field == "price") {
    set_text(offer.price, decimal);
  } else if (field == "compareAtPrice") {
    set_text(offer.compare_at_price, decimal);
  } else if (field == "currency") {
    std::string code = trimmed.substr(0, trimmed.find(' '));  // "EUR Euro" names EUR
    std::transform(code.begin(), code.end(), code.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    set_text(offer.currency, code);
  } else if (field == "sku") {
    set_text(offer.sku, trimmed);
  } else if (field == "gtin") {
    set_text(offer.gtin, trimmed);
  } else if (field == "mpn") {
    set_text(offer.mpn, trimmed);
  } else if (field == "quantity") {
    if (trimmed.empty()) {
      offer.quantity.reset();
    } else if (auto n = whole_number(trimmed)) {
      offer.quantity = *n;
    } else {
      return {};  // not a whole number: the field keeps what it had
    }
  } else if (field == "condition") {
    set_text(offer.condition, trimmed);
  } else if (field == "weight") {
    set_text(offer.weight, decimal);
  } else if (field == "weightUnit") {
    set_text(offer.weight_unit, trimmed);
  } else if (field == "productUrl") {
    set_text(offer.product_url, trimmed);
  } else if (field == "imageBaseUrl") {
    set_text(offer.image_base_url, trimmed);
  } else {
    return {};
  }
  if (is_empty(offer)) {
    project.offer.reset();
  } else {
    project.offer = std::move(offer);
  }
  save_project(std::move(project));
  return {};
}

Effects AppCore::set_variant_option(int index, std::string_view name) {
  if (!m_open || index < 0) return {};
  model::Project project = *m_open;
  model::Variants variants = project.variants.value_or(model::Variants{});
  const auto at = std::size_t(index);
  const std::string trimmed = support::trim(name);
  if (at < variants.options.size()) {
    if (trimmed.empty() && at + 1 == variants.options.size()) {
      variants.options.pop_back();
      for (model::VariantRow& row : variants.rows)
        if (row.values.size() > at) row.values.resize(at);
    } else {
      variants.options[at] = std::string(name);
    }
  } else if (at == variants.options.size() && at < model::k_max_variant_options) {
    variants.options.push_back(trimmed);
  } else {
    return {};
  }
  if (variants.options.empty() && variants.rows.empty()) {
    project.variants.reset();
  } else {
    project.variants = std::move(variants);
  }
  save_project(std::move(project));
  return {};
}

Effects AppCore::add_variant_row() {
  if (!m_open) return {};
  model::Project project = *m_open;
  model::Variants variants = project.variants.value_or(model::Variants{});
  model::VariantRow row;
  row.values.assign(variants.options.size(), std::string());
  variants.rows.push_back(std::move(row));
  project.variants = std::move(variants);
  save_project(std::move(project));
  return {};
}

Effects AppCore::remove_variant_row(int row) {
  if (!m_open || !m_open->variants || row < 0 || std::size_t(row) >= m_open->variants->rows.size())
    return {};
  model::Project project = *m_open;
  project.variants->rows.erase(project.variants->rows.begin() + row);
  if (project.variants->rows.empty() && project.variants->options.empty()) project.variants.reset();
  save_project(std::move(project));
  return {};
}

Effects AppCore::move_variant_row(int row, int by) {
  if (!m_open || !m_open->variants) return {};
  const int count = int(m_open->variants->rows.size());
  const int to = row + by;
  if (row < 0 || row >= count || to < 0 || to >= count || to == row) return {};
  model::Project project = *m_open;
  auto& rows = project.variants->rows;
  model::VariantRow moved = std::move(rows[std::size_t(row)]);
  rows.erase(rows.begin() + row);
  rows.insert(rows.begin() + to, std::move(moved));
  save_project(std::move(project));
  return {};
}

Effects AppCore::set_variant_cell(int row, std::string_view column, std::string_view text) {
  if (!m_open || !m_open->variants || row < 0 || std::size_t(row) >= m_open->variants->rows.size())
    return {};
  model::Project project = *m_open;
  model::VariantRow& cell_row = project.variants->rows[std::size_t(row)];
  const std::string trimmed = support::trim(text);
  if (column.starts_with("value") && column.size() == 6 && column[5] >= '0' && column[5] <= '2') {
    const std::size_t option = std::size_t(column[5] - '0');
    if (option >= project.variants->options.size()) return {};
    if (cell_row.values.size() <= option) cell_row.values.resize(option + 1);
    cell_row.values[option] = std::string(text);
  } else if (column == "sku") {
    set_text(cell_row.sku, trimmed);
  } else if (column == "price") {
    set_text(cell_row.price, model::decimal_from_display(trimmed, interface_language()));
  } else if (column == "gtin") {
    set_text(cell_row.gtin, trimmed);
  } else if (column == "quantity") {
    if (trimmed.empty()) {
      cell_row.quantity.reset();
    } else if (auto n = whole_number(trimmed)) {
      cell_row.quantity = *n;
    } else {
      return {};
    }
  } else {
    return {};
  }
  save_project(std::move(project));
  return {};
}

}  // namespace korvessa::app
