// The product step's Offer card: the offer's fields, the searchable currency, and the
// variant table.

#include "app/view_parts.hpp"
#include "model/offer_values.hpp"

namespace korvessa::app::view {
namespace {

std::string filled(std::string_view text, std::string_view key, std::string_view value) {
  std::string out(text);
  std::string mark = "{";
  mark.append(key).append("}");
  if (auto at = out.find(mark); at != std::string::npos) out.replace(at, mark.size(), value);
  return out;
}

// What typing a GTIN shows: nothing while empty, then its form, then its check digit.
std::optional<std::string> gtin_hint(std::string_view lang, const std::optional<std::string>& gtin,
                                     bool& invalid) {
  invalid = false;
  if (!gtin || gtin->empty()) return std::nullopt;
  if (!model::has_gtin_form(*gtin)) {
    invalid = true;
    return str(text(lang, "gtinForm"));
  }
  if (!model::is_valid_gtin(*gtin)) {
    invalid = true;
    return str(text(lang, "gtinWrongDigit"));
  }
  return str(text(lang, "gtinValid"));
}

std::string shown(const std::optional<std::string>& value) { return value.value_or(""); }

std::string shown_decimal(const std::optional<std::string>& value, std::string_view lang) {
  return value ? model::decimal_for_display(*value, lang) : std::string();
}

bool bad_decimal(const std::optional<std::string>& value) {
  return value && !model::is_decimal_text(*value);
}

OfferInputView offer_input(std::string_view key, std::string label, std::string value,
                           std::string_view mode) {
  return OfferInputView{.key = str(key),
                        .label = std::move(label),
                        .value = std::move(value),
                        .input_mode = str(mode),
                        .edit = action_awaiting_text<"setOfferField", "field">(str(key))};
}

}  // namespace

OfferCardView offer_card(const AppCore& core, const model::Project& project) {
  const std::string& lang = core.interface_language();
  const model::Offer offer = project.offer.value_or(model::Offer{});
  const std::string example = model::decimal_for_display("12.90", lang);
  const std::string decimal_hint = filled(text(lang, "decimalHint"), "example", example);

  std::vector<OfferInputView> fields;
  fields.push_back(offer_input("price", str(text(lang, "offerPrice")),
                               shown_decimal(offer.price, lang), "decimal"));
  fields.back().hint = decimal_hint;
  fields.back().invalid = bad_decimal(offer.price);
  fields.push_back(offer_input("compareAtPrice", str(text(lang, "offerCompareAtPrice")),
                               shown_decimal(offer.compare_at_price, lang), "decimal"));
  fields.back().invalid = bad_decimal(offer.compare_at_price);
  fields.push_back(
      offer_input("currency", str(text(lang, "offerCurrency")), shown(offer.currency), "text"));
  fields.back().invalid = offer.currency && !model::find_currency(*offer.currency);
  fields.push_back(offer_input("sku", str(text(lang, "offerSku")), shown(offer.sku), "text"));
  fields.push_back(offer_input("gtin", str(text(lang, "offerGtin")), shown(offer.gtin), "numeric"));
  fields.back().hint = gtin_hint(lang, offer.gtin, fields.back().invalid);
  fields.push_back(offer_input("mpn", str(text(lang, "offerMpn")), shown(offer.mpn), "text"));
  fields.push_back(offer_input("quantity", str(text(lang, "offerQuantity")),
                               offer.quantity ? std::to_string(*offer.quantity) : "", "numeric"));
  fields.push_back(offer_input("weight", str(text(lang, "offerWeight")),
                               shown_decimal(offer.weight, lang), "decimal"));
  fields.back().invalid = bad_decimal(offer.weight);
  fields.push_back(offer_input("productUrl", str(text(lang, "offerProductUrl")),
                               shown(offer.product_url), "url"));
  fields.push_back(offer_input("imageBaseUrl", str(text(lang, "offerImageBaseUrl")),
                               shown(offer.image_base_url), "url"));

  std::vector<CurrencyOptionView> currencies;
  for (const model::Currency& c : model::currencies())
    currencies.push_back({str(c.code), str(c.code) + " · " + str(c.name)});

  static constexpr std::pair<std::string_view, std::string_view> k_condition_texts[] = {
      {"new", "conditionNew"}, {"used", "conditionUsed"}, {"refurbished", "conditionRefurbished"}};
  std::vector<MenuEntry> conditions;
  for (const auto& [id, key] : k_condition_texts)
    conditions.push_back(
        entry(id, text(lang, key), action<"setOfferField", "field", "text">("condition", id)));
  std::vector<MenuEntry> units;
  for (std::string_view unit : model::k_weight_units)
    units.push_back(
        entry(unit, unit, action<"setOfferField", "field", "text">("weightUnit", str(unit))));

  // The variant table.
  const model::Variants variants = project.variants.value_or(model::Variants{});
  VariantTableView table{.title = str(text(lang, "variantsTitle")),
                         .add_option_label = str(text(lang, "variantAddOption")),
                         .add_row = action<"addVariantRow">(),
                         .add_row_label = str(text(lang, "variantAddRow")),
                         .remove_label = str(text(lang, "variantRemoveRow")),
                         .up_label = str(text(lang, "variantMoveUp")),
                         .down_label = str(text(lang, "variantMoveDown")),
                         .actions_label = str(text(lang, "variantActions"))};
  for (std::size_t k = 0; k < variants.options.size(); ++k) {
    const std::string label = filled(text(lang, "variantOption"), "n", std::to_string(k + 1));
    table.options.push_back(OfferInputView{
        .key = filled("option{n}", "n", std::to_string(k)),
        .label = label,
        .value = variants.options[k],
        .input_mode = "text",
        .edit = action_awaiting_text<"setVariantOption", "index">(static_cast<int>(k))});
    table.columns.push_back(variants.options[k].empty() ? label : variants.options[k]);
  }
  if (variants.options.size() < model::k_max_variant_options)
    table.add_option = action<"setVariantOption", "index", "text">(
        static_cast<int>(variants.options.size()),
        filled(text(lang, "variantOption"), "n", std::to_string(variants.options.size() + 1)));
  const std::string_view own_columns[][2] = {{"sku", "offerSku"},
                                             {"price", "offerPrice"},
                                             {"quantity", "offerQuantity"},
                                             {"gtin", "offerGtin"}};
  for (const auto& column : own_columns) table.columns.push_back(str(text(lang, column[1])));
  const int count = static_cast<int>(variants.rows.size());
  for (int r = 0; r < count; ++r) {
    const model::VariantRow& row = variants.rows[std::size_t(r)];
    VariantRowView view_row{.label = filled(text(lang, "variantRow"), "n", std::to_string(r + 1)),
                            .remove = action<"removeVariantRow", "row">(r)};
    if (r > 0) view_row.move_up = action<"moveVariantRow", "row", "by">(r, -1);
    if (r + 1 < count) view_row.move_down = action<"moveVariantRow", "row", "by">(r, 1);
    const auto cell = [&](std::string column, std::string value, std::string_view mode) {
      return OfferInputView{
          .key = column,
          .label = "",
          .value = std::move(value),
          .input_mode = str(mode),
          .edit = action_awaiting_text<"setVariantCell", "row", "column">(r, column)};
    };
    for (std::size_t k = 0; k < variants.options.size(); ++k) {
      view_row.cells.push_back(cell(filled("value{n}", "n", std::to_string(k)),
                                    k < row.values.size() ? row.values[k] : "", "text"));
      view_row.cells.back().label = table.columns[k] + ", " + view_row.label;
    }
    const std::string own_values[] = {shown(row.sku), shown_decimal(row.price, lang),
                                      row.quantity ? std::to_string(*row.quantity) : "",
                                      shown(row.gtin)};
    const std::string_view modes[] = {"text", "decimal", "numeric", "numeric"};
    for (std::size_t c = 0; c < 4; ++c) {
      view_row.cells.push_back(cell(str(own_columns[c][0]), own_values[c], modes[c]));
      view_row.cells.back().label =
          table.columns[variants.options.size() + c] + ", " + view_row.label;
    }
    view_row.cells[variants.options.size() + 1].invalid = bad_decimal(row.price);
    view_row.cells.back().hint = gtin_hint(lang, row.gtin, view_row.cells.back().invalid);
    table.rows.push_back(std::move(view_row));
  }

  return OfferCardView{.title = str(text(lang, "offerTitle")),
                       .fields = std::move(fields),
                       .currencies = std::move(currencies),
                       .condition_menu = menu(text(lang, "offerCondition"),
                                              offer.condition.value_or(""), std::move(conditions)),
                       .weight_unit_menu = menu(text(lang, "offerWeightUnit"),
                                                offer.weight_unit.value_or(""), std::move(units)),
                       .variants = std::move(table)};
}

}  // namespace korvessa::app::view
