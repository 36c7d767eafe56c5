#include "export/feeds.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "catalogue/catalogue.hpp"
#include "catalogue/platform_rules.hpp"
#include "export/csv.hpp"
#include "export/kit_pictures.hpp"
#include "export/names.hpp"
#include "export/platform_files.hpp"
#include "images/render.hpp"
#include "model/project_ops.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::export_ {
namespace {

using model::FeedFormat;

// Shopify's product CSV, the current column names of "Using CSV files to import and export
// products" (help.shopify.com/en/manual/products/import-export/using-csv, read 2027-01):
// Title is the only column a new product needs, URL handle is needed for variants; option
// names and values, SKU, Barcode, Price, Compare-at price, Inventory quantity and Weight value
// (grams) are variant columns. Title holds at most 255 characters.
constexpr std::string_view k_shopify_columns[] = {
    "Title",
    "URL handle",
    "Description",
    "Vendor",
    "Type",
    "Tags",
    "Published on online store",
    "Status",
    "SKU",
    "Barcode",
    "Option1 name",
    "Option1 value",
    "Option2 name",
    "Option2 value",
    "Option3 name",
    "Option3 value",
    "Price",
    "Compare-at price",
    "Inventory tracker",
    "Inventory quantity",
    "Continue selling when out of stock",
    "Weight value (grams)",
    "Weight unit for display",
    "Requires shipping",
    "Product image URL",
    "Image position",
    "Image alt text",
    "Variant image URL",
};
constexpr std::size_t k_shopify_title_max = 255;

// WooCommerce's built-in importer, the columns of its "Product CSV Import Schema"
// (github.com/woocommerce/woocommerce/wiki/Product-CSV-Import-Schema and "Product CSV Importer
// and Exporter", woocommerce.com/document/product-csv-importer-exporter/, read 2027-01): Type
// simple, variable or variation; a variation names its parent's SKU in Parent; attributes by
// number, a variable product listing all values comma-separated, a variation its one value.
// The weight column carries the store's unit; the file gives kilograms.
constexpr std::string_view k_woocommerce_columns[] = {
    "Type",
    "SKU",
    "GTIN, UPC, EAN, or ISBN",
    "Name",
    "Published",
    "Visibility in catalog",
    "Short description",
    "Description",
    "In stock?",
    "Stock",
    "Weight (kg)",
    "Sale price",
    "Regular price",
    "Tags",
    "Images",
    "Parent",
    "Attribute 1 name",
    "Attribute 1 value(s)",
    "Attribute 1 visible",
    "Attribute 1 global",
    "Attribute 2 name",
    "Attribute 2 value(s)",
    "Attribute 2 visible",
    "Attribute 2 global",
    "Attribute 3 name",
    "Attribute 3 value(s)",
    "Attribute 3 visible",
    "Attribute 3 global",
};

// Google Merchant Center's "Product data specification" (support.google.com/merchants/answer/
// 7052112, read 2027-01): id at most 50 characters, title 150, description 5000, price as
// "15.00 USD", availability in_stock or out_of_stock, condition new, refurbished or used, up
// to 10 additional_image_link values, item_group_id (50) shared by the variants of a product.
// Meta's catalogue (developers.facebook.com/docs/marketing-api/catalog/reference) and
// Pinterest's catalogues read the same attribute names from a tab-separated file.
// The variants of an item group differ in at least one of color, size, material or pattern:
// an option of one of these names (English or Turkish) fills that attribute.
// clang-format off
constexpr std::string_view k_merchant_columns[] = {
    "id",    "item_group_id", "title",      "description", "link",  "image_link",
    "additional_image_link",  "availability", "price",     "sale_price", "brand", "gtin",
    "mpn",   "condition",     "color",      "size",        "material", "pattern",
};
struct VariantAttribute {
  std::string_view option;  // an option name, lower-cased
  std::string_view column;
};
constexpr VariantAttribute k_variant_attributes[] = {
    {"color", "color"},       {"colour", "color"},     {"renk", "color"},
    {"size", "size"},         {"beden", "size"},       {"boyut", "size"},  {"ölçü", "size"},
    {"material", "material"}, {"malzeme", "material"}, {"materyal", "material"},
    {"pattern", "pattern"},   {"desen", "pattern"},
};
// clang-format on

// The Merchant Center attribute that option `name` fills, or empty.
std::string_view variant_attribute(std::string_view name) {
  const std::string trimmed = support::trim(name);
  const std::string en = support::to_lower_en(trimmed);
  const std::string tr = support::to_lower_tr(trimmed);
  for (const VariantAttribute& a : k_variant_attributes)
    if (a.option == en || a.option == tr) return a.column;
  return {};
}
constexpr std::size_t k_merchant_id_max = 50;
constexpr std::size_t k_merchant_title_max = 150;
constexpr std::size_t k_merchant_description_max = 5000;
constexpr std::size_t k_merchant_additional_images_max = 10;

std::size_t column_index(std::span<const std::string_view> columns, std::string_view name) {
  return std::size_t(std::find(columns.begin(), columns.end(), name) - columns.begin());
}

// A row being filled by column name.
// A tab-separated feed takes no tab or line break inside a value: each becomes a space.
enum class OneLine { yes, no };
class Row {
 public:
  explicit Row(std::span<const std::string_view> columns, OneLine one_line = OneLine::no)
      : m_columns(columns), m_cells(columns.size()), m_one_line(one_line) {}
  // A cell from the seller's text: made safe for a spreadsheet.
  void text(std::string_view column, std::string_view value) {
    std::string cell(value);
    if (m_one_line == OneLine::yes)
      std::replace_if(
          cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; },
          ' ');
    m_cells[column_index(m_columns, column)] = spreadsheet_safe(cell);
  }
  // A cell the program made (numbers, fixed words, addresses it built).
  void value(std::string_view column, std::string value) {
    m_cells[column_index(m_columns, column)] = std::move(value);
  }
  std::vector<std::string> take() && { return std::move(m_cells); }

 private:
  std::span<const std::string_view> m_columns;
  std::vector<std::string> m_cells;
  OneLine m_one_line;
};

// The parts one after the other (GCC 12 warns wrongly of overlapping copies in the
// literal + temporary form).
std::string concat_parts(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

std::string text_or(const std::optional<std::string>& value) { return value.value_or(""); }

std::string quantity_text(const std::optional<long long>& q) {
  return q ? std::to_string(*q) : std::string();
}

// A decimal weight text in `unit` given in `target` ("g" or "kg"), at most three decimals.
std::string weight_in(const model::Offer& offer, std::string_view target) {
  if (!offer.weight || !model::is_decimal_text(*offer.weight)) return {};
  const std::string unit = offer.weight_unit.value_or("kg");
  double grams_per_unit = 1000;
  if (unit == "g") grams_per_unit = 1;
  if (unit == "lb") grams_per_unit = 453.59237;
  if (unit == "oz") grams_per_unit = 28.349523125;
  const double grams = std::stod(*offer.weight) * grams_per_unit;
  const double value = target == "g" ? grams : grams / 1000;
  std::string out = fmt::format("{:.3f}", std::round(value * 1000) / 1000);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

std::string html_text(std::string_view text) {
  return support::replace_all(support::html_escape(text, "'"), "\n", "<br>");
}

std::string picture_url(const model::Offer& offer, std::string_view file) {
  if (!offer.image_base_url || support::trim(*offer.image_base_url).empty()) return {};
  std::string base = support::trim(*offer.image_base_url);
  if (base.back() != '/') base += '/';
  return base + std::string(file);
}

// The product's texts as the platform kit gives them (title within its limit, description,
// keywords as the platform takes them).
struct KitTexts {
  std::string title, description, keywords;
};
KitTexts kit_texts(const model::Project& project, std::string_view platform_id) {
  const catalogue::PlatformProfile* platform = catalogue::find_platform(platform_id);
  PlatformFolderPlan plan = platform_folder_plan(project, *platform);
  return KitTexts{plan.files[0].content, plan.files[1].content, plan.files[2].content};
}

std::string joined_values(const model::VariantRow& row) {
  std::string out;
  for (const std::string& v : row.values) {
    if (!out.empty()) out += " / ";
    out += v;
  }
  return out;
}

struct Offered {
  model::Offer offer;
  std::vector<std::string> options;
  std::vector<model::VariantRow> rows;  // empty: a simple product
};
Offered offered(const model::Project& project) {
  Offered o{project.offer.value_or(model::Offer{}), {}, {}};
  if (project.variants && !project.variants->rows.empty()) {
    o.options = project.variants->options;
    if (o.options.size() > model::k_max_variant_options)
      o.options.resize(model::k_max_variant_options);
    o.rows = project.variants->rows;
  }
  return o;
}

std::string row_value(const model::VariantRow& row, std::size_t option) {
  return option < row.values.size() ? row.values[option] : std::string();
}

// The picture address of project item `image_id` in the kit: its first picture there.
std::string item_picture(const model::Project& project, const FeedPictures& pictures,
                         const std::vector<std::size_t>& items, const model::Offer& offer,
                         const std::optional<std::string>& image_id) {
  if (!image_id) return {};
  for (std::size_t i = 0; i < pictures.files.size(); ++i) {
    if (project.images[items[i]].id == *image_id) return picture_url(offer, pictures.files[i]);
  }
  return {};
}

// The project items the pictures of `platform` come from, in the kit's order, and (into
// `files`) their file names, as the export writes them.
std::vector<std::size_t> picture_items(const model::Project& project,
                                       const catalogue::PlatformProfile& platform,
                                       std::vector<std::string>* files) {
  std::vector<std::size_t> items;
  for (KitPicture& picture : kit_pictures(project, platform)) {
    items.push_back(picture.image);
    if (files) files->push_back(std::move(picture.file));
  }
  return items;
}

std::vector<std::vector<std::string>> shopify_rows(const FeedProject& item,
                                                   std::string_view handle) {
  const model::Project& project = *item.project;
  const Offered o = offered(project);
  const KitTexts texts = kit_texts(project, "shopify");
  FeedPictures pictures = feed_pictures(FeedFormat::shopify, item);
  std::vector<std::size_t> items;
  if (pictures.platform) items = picture_items(project, *pictures.platform, nullptr);
  std::vector<std::vector<std::string>> out;
  const std::size_t variants = std::max<std::size_t>(1, o.rows.size());
  for (std::size_t i = 0; i < variants; ++i) {
    Row row(k_shopify_columns);
    row.value("URL handle", std::string(handle));
    const model::VariantRow blank_row;
    const model::VariantRow& variant = o.rows.empty() ? blank_row : o.rows[i];
    const model::EffectiveVariant v = model::effective_variant(o.offer, variant);
    if (i == 0) {
      row.text("Title", cut_at_word(texts.title, k_shopify_title_max));
      row.text("Description", html_text(texts.description));
      row.text("Vendor", project.product.brand_name);
      row.text("Type", project.subcategory);
      row.text("Tags", texts.keywords);
      row.value("Published on online store", "TRUE");
      row.value("Status", "draft");
      if (o.rows.empty()) {
        row.value("Option1 name", "Title");
        row.value("Option1 value", "Default Title");
      }
      for (std::size_t k = 0; k < o.options.size(); ++k)
        row.text(concat_parts({"Option", std::to_string(k + 1), " name"}), o.options[k]);
    }
    for (std::size_t k = 0; k < o.options.size(); ++k)
      row.text(concat_parts({"Option", std::to_string(k + 1), " value"}), row_value(variant, k));
    row.text("SKU", text_or(v.sku));
    row.text("Barcode", text_or(v.gtin));
    row.value("Price", text_or(v.price));
    if (!o.rows.empty() ? !variant.price && o.offer.compare_at_price
                        : bool(o.offer.compare_at_price))
      row.value("Compare-at price", *o.offer.compare_at_price);
    if (v.quantity) {
      row.value("Inventory tracker", "shopify");
      row.value("Inventory quantity", quantity_text(v.quantity));
      row.value("Continue selling when out of stock", "DENY");
    }
    const std::string grams = weight_in(o.offer, "g");
    if (!grams.empty()) {
      row.value("Weight value (grams)", grams);
      row.value("Weight unit for display", o.offer.weight_unit.value_or("kg"));
      row.value("Requires shipping", "TRUE");
    }
    row.value("Variant image URL",
              item_picture(project, pictures, items, o.offer, variant.image_id));
    if (i < pictures.files.size() && !picture_url(o.offer, pictures.files[i]).empty()) {
      row.value("Product image URL", picture_url(o.offer, pictures.files[i]));
      row.value("Image position", std::to_string(i + 1));
      row.text("Image alt text", cut_at_word(texts.title, 512));
    }
    out.push_back(std::move(row).take());
  }
  // Pictures beyond the variant rows get rows of their own under the same handle.
  for (std::size_t i = variants; i < pictures.files.size(); ++i) {
    const std::string url = picture_url(o.offer, pictures.files[i]);
    if (url.empty()) break;
    Row row(k_shopify_columns);
    row.value("URL handle", std::string(handle));
    row.value("Product image URL", url);
    row.value("Image position", std::to_string(i + 1));
    row.text("Image alt text", cut_at_word(texts.title, 512));
    out.push_back(std::move(row).take());
  }
  return out;
}

std::vector<std::vector<std::string>> woocommerce_rows(const FeedProject& item,
                                                       std::string_view handle) {
  const model::Project& project = *item.project;
  const Offered o = offered(project);
  const std::string title =
      project.product.title.empty() ? project.product.name : project.product.title;
  std::string tags;
  for (const std::string& k : model::keyword_items(project.product.keywords)) {
    if (!tags.empty()) tags += ", ";
    tags += k;
  }
  FeedPictures pictures = feed_pictures(FeedFormat::woocommerce, item);
  std::vector<std::size_t> items;
  if (pictures.platform) items = picture_items(project, *pictures.platform, nullptr);
  std::string images;
  for (const std::string& file : pictures.files) {
    const std::string url = picture_url(o.offer, file);
    if (url.empty()) break;
    if (!images.empty()) images += ", ";
    images += url;
  }
  const std::string parent_sku = o.offer.sku.value_or(std::string(handle));
  const auto prices = [&](Row& row, const std::optional<std::string>& price, bool own_price) {
    if (o.offer.compare_at_price && !own_price) {
      row.value("Regular price", *o.offer.compare_at_price);
      row.value("Sale price", text_or(price));
    } else {
      row.value("Regular price", text_or(price));
    }
  };
  const auto stock = [&](Row& row, const std::optional<long long>& q) {
    if (!q) return;
    row.value("In stock?", *q > 0 ? "1" : "0");
    row.value("Stock", quantity_text(q));
  };
  std::vector<std::vector<std::string>> out;
  Row parent(k_woocommerce_columns);
  parent.value("Type", o.rows.empty() ? "simple" : "variable");
  parent.text("SKU", o.rows.empty() ? text_or(o.offer.sku) : parent_sku);
  parent.text("GTIN, UPC, EAN, or ISBN", o.rows.empty() ? text_or(o.offer.gtin) : std::string());
  parent.text("Name", title);
  parent.value("Published", "-1");  // a draft, to be checked before it goes live
  parent.value("Visibility in catalog", "visible");
  parent.text("Short description", project.product.summary);
  parent.text("Description", project.product.summary);
  parent.text("Tags", tags);
  parent.value("Images", images);
  parent.value("Weight (kg)", weight_in(o.offer, "kg"));
  if (o.rows.empty()) {
    prices(parent, o.offer.price, false);
    stock(parent, o.offer.quantity);
  }
  for (std::size_t k = 0; k < o.options.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    std::vector<std::string> values;
    for (const model::VariantRow& r : o.rows) {
      std::string value = row_value(r, k);
      if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
    }
    parent.text("Attribute " + n + " name", o.options[k]);
    parent.text("Attribute " + n + " value(s)", joined(values, ", "));
    parent.value("Attribute " + n + " visible", "1");
    parent.value("Attribute " + n + " global", "0");
  }
  out.push_back(std::move(parent).take());
  for (const model::VariantRow& variant : o.rows) {
    const model::EffectiveVariant v = model::effective_variant(o.offer, variant);
    Row row(k_woocommerce_columns);
    row.value("Type", "variation");
    // A row falling back to the offer's SKU would repeat its parent's: it gets none.
    row.text("SKU", variant.sku ? *variant.sku : std::string());
    row.text("GTIN, UPC, EAN, or ISBN", text_or(v.gtin));
    row.text("Name", title + " - " + joined_values(variant));
    row.value("Published", "1");
    row.text("Parent", parent_sku);
    prices(row, v.price, variant.price.has_value());
    stock(row, v.quantity);
    row.value("Images", item_picture(project, pictures, items, o.offer, variant.image_id));
    for (std::size_t k = 0; k < o.options.size(); ++k) {
      const std::string n = std::to_string(k + 1);
      row.text("Attribute " + n + " name", o.options[k]);
      row.text("Attribute " + n + " value(s)", row_value(variant, k));
      row.value("Attribute " + n + " global", "0");
    }
    out.push_back(std::move(row).take());
  }
  return out;
}

std::vector<std::vector<std::string>> merchant_rows(const FeedProject& item,
                                                    std::string_view handle) {
  const model::Project& project = *item.project;
  const Offered o = offered(project);
  const std::string title =
      project.product.title.empty() ? project.product.name : project.product.title;
  const std::string currency = o.offer.currency.value_or("");
  FeedPictures pictures = feed_pictures(FeedFormat::merchant, item);
  std::vector<std::size_t> items;
  if (pictures.platform) items = picture_items(project, *pictures.platform, nullptr);
  std::vector<std::string> urls;
  for (const std::string& file : pictures.files) {
    std::string url = picture_url(o.offer, file);
    if (!url.empty()) urls.push_back(std::move(url));
  }
  const auto money = [&](const std::string& amount) {
    return amount.empty() ? amount : amount + " " + currency;
  };
  std::vector<std::vector<std::string>> out;
  const std::size_t count = std::max<std::size_t>(1, o.rows.size());
  for (std::size_t i = 0; i < count; ++i) {
    const model::VariantRow blank_row;
    const model::VariantRow& variant = o.rows.empty() ? blank_row : o.rows[i];
    const model::EffectiveVariant v = model::effective_variant(o.offer, variant);
    Row row(k_merchant_columns, OneLine::yes);
    std::string id = o.rows.empty()
                         ? o.offer.sku.value_or(std::string(handle))
                         : variant.sku.value_or(concat_parts({handle, "-", std::to_string(i + 1)}));
    row.text("id", cut_at_word(id, k_merchant_id_max));
    if (!o.rows.empty()) row.text("item_group_id", cut_at_word(handle, k_merchant_id_max));
    std::string full_title = o.rows.empty() ? title : title + " - " + joined_values(variant);
    row.text("title", cut_at_word(full_title, k_merchant_title_max));
    row.text("description", cut_at_word(project.product.summary, k_merchant_description_max));
    row.text("link", text_or(o.offer.product_url));
    std::string own = item_picture(project, pictures, items, o.offer, variant.image_id);
    row.value("image_link", !own.empty() ? own : urls.empty() ? std::string() : urls[0]);
    std::vector<std::string> more;
    for (const std::string& url : urls) {
      if (url != (own.empty() ? (urls.empty() ? "" : urls[0]) : own) &&
          more.size() < k_merchant_additional_images_max)
        more.push_back(url);
    }
    row.value("additional_image_link", joined(more, ","));
    row.value("availability", v.quantity && *v.quantity <= 0 ? "out_of_stock" : "in_stock");
    const bool sale = o.offer.compare_at_price && !variant.price;
    row.value("price", money(sale ? *o.offer.compare_at_price : text_or(v.price)));
    if (sale) row.value("sale_price", money(text_or(v.price)));
    row.text("brand", project.product.brand_name);
    row.text("gtin", text_or(v.gtin));
    row.text("mpn", text_or(o.offer.mpn));
    row.value("condition", o.offer.condition.value_or("new"));
    for (std::size_t k = 0; k < o.options.size(); ++k) {
      if (std::string_view column = variant_attribute(o.options[k]); !column.empty())
        row.text(column, row_value(variant, k));
    }
    out.push_back(std::move(row).take());
  }
  return out;
}

}  // namespace

std::span<const std::string_view> feed_columns(FeedFormat format) {
  switch (format) {
    case FeedFormat::shopify:
      return k_shopify_columns;
    case FeedFormat::woocommerce:
      return k_woocommerce_columns;
    case FeedFormat::merchant:
      break;
  }
  return k_merchant_columns;
}

std::string_view feed_file_name(FeedFormat format) {
  switch (format) {
    case FeedFormat::shopify:
      return "shopify-products.csv";
    case FeedFormat::woocommerce:
      return "woocommerce-products.csv";
    case FeedFormat::merchant:
      break;
  }
  return "google-merchant-products.tsv";
}

const model::FeedKind& feed_kind(FeedFormat format) {
  for (const model::FeedKind& kind : model::k_feed_kinds)
    if (kind.format == format) return kind;
  return model::k_feed_kinds[0];
}

const model::FeedKind* find_feed_kind(std::string_view id) {
  for (const model::FeedKind& kind : model::k_feed_kinds)
    if (kind.id == id) return &kind;
  return nullptr;
}

FeedPictures feed_pictures(FeedFormat format, const FeedProject& item) {
  FeedPictures out;
  const std::string_view own = format == FeedFormat::woocommerce ? "woocommerce" : "shopify";
  for (const catalogue::PlatformProfile* p : item.platforms) {
    if (p->id == own) out.platform = p;
  }
  if (!out.platform && !item.platforms.empty()) out.platform = item.platforms.front();
  if (out.platform) (void)picture_items(*item.project, *out.platform, &out.files);
  return out;
}

std::vector<std::vector<std::string>> feed_rows(FeedFormat format, const FeedProject& item,
                                                std::string_view handle) {
  switch (format) {
    case FeedFormat::shopify:
      return shopify_rows(item, handle);
    case FeedFormat::woocommerce:
      return woocommerce_rows(item, handle);
    case FeedFormat::merchant:
      break;
  }
  return merchant_rows(item, handle);
}

std::string feed_file(FeedFormat format, std::span<const FeedProject> items) {
  const char separator = format == FeedFormat::merchant ? '\t' : ',';
  std::vector<std::string> header(feed_columns(format).begin(), feed_columns(format).end());
  std::string out = csv_record(header, separator);
  std::map<std::string, int> seen;
  for (const FeedProject& item : items) {
    const model::ProductInfo& product = item.project->product;
    // Shopify's handles take letters, digits and dashes only.
    std::string handle = slug(product.title.empty() ? product.name : product.title);
    std::replace(handle.begin(), handle.end(), '.', '-');
    if (int n = ++seen[handle]; n > 1) handle.append("-").append(std::to_string(n));
    for (const std::vector<std::string>& row : feed_rows(format, item, handle))
      out += csv_record(row, separator);
  }
  return out;
}

std::string_view feeds_folder_name(std::string_view app_language) {
  return app_language == "tr" ? "Beslemeler" : "Feeds";
}

namespace {

// clang-format off
constexpr std::string_view k_feeds_readme_en =
    "Import files\n"
    "\n"
    "These files carry the product, its price, stock, identifiers and variants to a store in one "
    "upload. Every file is UTF-8, comma- or tab-separated with one header row.\n"
    "\n"
    "shopify-products.csv\n"
    "- Takes it: Shopify (Products > Import).\n"
    "- Fill in first: price, currency and SKU on the product step. Products arrive as drafts: "
    "check them and make them active.\n"
    "\n"
    "woocommerce-products.csv\n"
    "- Takes it: WooCommerce's product importer (Products > Import).\n"
    "- Fill in first: price and SKU. Products arrive as drafts; the weight is in kilograms.\n"
    "\n"
    "google-merchant-products.tsv\n"
    "- Takes it: Google Merchant Center (Products > Add products from a file). Meta Commerce "
    "Manager and Pinterest catalogues read the same tab-separated file with the same column "
    "names.\n"
    "- Fill in first: Product address and Picture address; both are required there.\n"
    "\n"
    "Picture addresses\n"
    "Put the pictures of the {folder} folder online at the Picture address you gave; the files "
    "name them under it.\n"
    "\n"
    "In a spreadsheet\n"
    "A cell that begins with = + - or @ starts with an apostrophe (') so that a spreadsheet "
    "does not run it as a formula. WooCommerce removes that apostrophe on import; for Shopify "
    "and Google remove it where the text really begins with that sign. Save from a spreadsheet "
    "as CSV UTF-8, and keep barcodes as text so their leading zeros stay.\n";
constexpr std::string_view k_feeds_readme_tr =
    "İçe aktarma dosyaları\n"
    "\n"
    "Bu dosyalar ürünü, fiyatını, stokunu, kodlarını ve varyantlarını bir mağazaya tek "
    "yüklemede taşır. Her dosya UTF-8'dir, virgül ya da sekmeyle ayrılır ve tek başlık satırı "
    "vardır.\n"
    "\n"
    "shopify-products.csv\n"
    "- Alan: Shopify (Ürünler > İçe aktar).\n"
    "- Önce doldurun: ürün adımında fiyat, para birimi ve SKU. Ürünler taslak olarak gelir: "
    "kontrol edip etkinleştirin.\n"
    "\n"
    "woocommerce-products.csv\n"
    "- Alan: WooCommerce ürün içe aktarıcısı (Ürünler > İçe aktar).\n"
    "- Önce doldurun: fiyat ve SKU. Ürünler taslak olarak gelir; ağırlık kilogramdır.\n"
    "\n"
    "google-merchant-products.tsv\n"
    "- Alan: Google Merchant Center (Ürünler > Dosyadan ürün ekle). Meta Commerce Manager ve "
    "Pinterest katalogları aynı sekmeyle ayrılmış dosyayı aynı sütun adlarıyla okur.\n"
    "- Önce doldurun: Ürün adresi ve Görsellerin adresi; ikisi de orada zorunludur.\n"
    "\n"
    "Görsel adresleri\n"
    "{folder} klasöründeki görselleri verdiğiniz Görsellerin adresi altına yükleyin; dosyalar "
    "onları bu adresin altında adlandırır.\n"
    "\n"
    "Tabloda açarken\n"
    "= + - veya @ ile başlayan bir hücre, tablo programı onu formül olarak çalıştırmasın diye "
    "kesme işaretiyle (') başlar. WooCommerce bu işareti içe aktarırken kaldırır; Shopify ve "
    "Google için metin gerçekten o işaretle başlıyorsa kaldırın. Tablodan CSV UTF-8 olarak "
    "kaydedin ve barkodları metin olarak tutun ki baştaki sıfırlar kalsın.\n";
// clang-format on

}  // namespace

void write_feeds(ArchivePlan& plan, const model::Project& project,
                 std::span<const catalogue::PlatformProfile* const> platforms) {
  if (!project.offer) return;
  const std::string folder(feeds_folder_name(project.app_language));
  const ExportTexts& texts = export_texts(project.app_language);
  const FeedProject item{&project, platforms};
  const FeedPictures pictures = feed_pictures(FeedFormat::shopify, item);
  std::string picture_folder = pictures.platform ? root_platform_folder(*pictures.platform) + "/" +
                                                       std::string(texts.images_folder)
                                                 : std::string(texts.images_folder);
  std::string readme(project.app_language == "tr" ? k_feeds_readme_tr : k_feeds_readme_en);
  readme.replace(readme.find("{folder}"), 8, picture_folder);
  plan.add_text(folder + "/" + std::string(texts.readme_file), std::move(readme));
  for (const model::FeedKind& kind : model::k_feed_kinds) {
    plan.add_text(folder + "/" + std::string(feed_file_name(kind.format)),
                  feed_file(kind.format, std::span<const FeedProject>(&item, 1)));
  }
}

}  // namespace korvessa::export_
