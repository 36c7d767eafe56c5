// Reads the import files back as Python's csv module and LibreOffice Calc read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "export/feeds.hpp"
#include "feed_fixture.hpp"
#include "model/offer_values.hpp"
#include "support/json.hpp"
#include "support/program_run.hpp"
#include "support/scratch.hpp"

namespace korvessa::export_ {
namespace {

using support::Json;

// Each format's required columns, as its documentation names them.
// Shopify, "Using CSV files to import and export products" (help.shopify.com/en/manual/
// products/import-export/using-csv): Title for a new product, URL handle for variants, and
// the option and variant columns a variant's data depends on.
// WooCommerce, "Product CSV Import Schema" (github.com/woocommerce/woocommerce/wiki): Type,
// SKU and Name; Parent and the attribute columns for variations.
// Google Merchant Center, "Product data specification" (support.google.com/merchants/answer/
// 7052112): id, title, description, link, image_link, availability, price, brand, gtin, mpn,
// condition; item_group_id for variants.
const std::vector<std::string_view> k_required[] = {
    {"Title", "URL handle", "Option1 name", "Option1 value", "SKU", "Price"},
    {"Type", "SKU", "Name", "Regular price", "Parent", "Attribute 1 name", "Attribute 1 value(s)"},
    {"id", "title", "description", "link", "image_link", "availability", "price", "brand", "gtin",
     "mpn", "condition", "item_group_id", "color", "size"},
};

class FeedsReadBackTest : public support::testing::ScratchTest {
 protected:
  // The three files of `project`, read back by Python's csv module and LibreOffice.
  Json read_back(const model::Project& project) {
    const std::vector<const catalogue::PlatformProfile*> scope = {
        catalogue::find_platform("shopify")};
    const FeedProject item{&project, scope};
    std::vector<std::string> argv = {
        "/usr/bin/env", "python3", std::string(KORVESSA_SOURCE_DIR) + "/tests/export/read_feeds.py",
        (dir() / "office-profile").string()};
    for (const model::FeedKind& kind : model::k_feed_kinds) {
      const std::filesystem::path path = dir() / std::string(feed_file_name(kind.format));
      std::ofstream(path, std::ios::binary) << feed_file(kind.format, std::span(&item, 1));
      argv.push_back(path.string());
    }
    auto run = support::testing::run_program({.argv = argv});
    EXPECT_EQ(run.status, 0) << run.err;
    auto parsed = support::parse_json(run.out);
    EXPECT_TRUE(parsed.ok()) << run.out;
    return parsed.ok() ? *parsed : Json::object();
  }
};

// The cell of `column` in `row` of rows whose first row is the header.
std::string cell(const Json& rows, std::size_t row, std::string_view column) {
  const Json& header = rows.at(0);
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i].get<std::string>() == column) {
      const Json& r = rows.at(row);
      return i < r.size() ? r[i].get<std::string>() : std::string();
    }
  }
  ADD_FAILURE() << "no column " << column;
  return {};
}

// LibreOffice reads every cell as Python does: texts as texts, not one of them run as a
// formula; only numbers and the words TRUE and FALSE become values of their own.
void expect_office_reads_as_python(const Json& files) {
  for (const model::FeedKind& kind : model::k_feed_kinds) {
    const std::string name(feed_file_name(kind.format));
    const Json& office = files.at(name).at("office");
    if (office.is_null()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const Json& python = files.at(name).at("python");
    ASSERT_EQ(office.size(), python.size()) << name;
    for (std::size_t r = 0; r < python.size(); ++r) {
      for (std::size_t c = 0; c < python[r].size(); ++c) {
        const std::string text = python[r][c].get<std::string>();
        const std::string kind_of = c < office[r].size() ? office[r][c][0].get<std::string>() : "";
        const std::string value = c < office[r].size() ? office[r][c][1].get<std::string>() : "";
        ASSERT_NE(kind_of, "f") << name << " row " << r << " runs " << text;
        if (kind_of == "n") {
          const std::string_view digits =
              text.starts_with('-') ? std::string_view(text).substr(1) : std::string_view(text);
          ASSERT_TRUE(model::is_decimal_text(digits)) << name << ": " << text << " became a number";
          EXPECT_DOUBLE_EQ(std::stod(value), std::stod(text)) << name << ": " << text;
        } else {
          EXPECT_EQ(value, text) << name << " row " << r << " column " << c;
        }
      }
    }
  }
}

TEST_F(FeedsReadBackTest, ThreeFilesReadBackToTheValuesPutIn) {
  const model::Project project = catalogue_project();
  const Json files = read_back(project);
  const std::string_view names[] = {"shopify-products.csv", "woocommerce-products.csv",
                                    "google-merchant-products.tsv"};
  for (std::size_t f = 0; f < 3; ++f) {
    const Json& rows = files.at(std::string(names[f])).at("python");
    std::vector<std::string> header = rows.at(0).get<std::vector<std::string>>();
    std::vector<std::string_view> expected(feed_columns(model::k_feed_kinds[f].format).begin(),
                                           feed_columns(model::k_feed_kinds[f].format).end());
    EXPECT_EQ(std::vector<std::string_view>(header.begin(), header.end()), expected) << names[f];
    for (std::string_view column : k_required[f])
      EXPECT_NE(std::find(header.begin(), header.end(), column), header.end())
          << names[f] << " lacks " << column;
    for (const Json& row : rows) EXPECT_EQ(row.size(), header.size()) << names[f];
  }
  const std::string safe_title = "'" + std::string(k_formula_title);
  const auto& rows = project.variants->rows;

  // Shopify: one row per variant; the pictures of the one project item would add rows.
  const Json& shopify = files.at("shopify-products.csv").at("python");
  ASSERT_EQ(shopify.size(), 1 + rows.size());
  EXPECT_EQ(cell(shopify, 1, "Title"), safe_title);
  EXPECT_EQ(cell(shopify, 1, "Tags"), "'+1, çay, 綠茶");
  EXPECT_EQ(cell(shopify, 1, "Vendor"), "Zidazir Atölye");
  // The Shopify draft's description, with the seller's facts it carries.
  EXPECT_EQ(cell(shopify, 1, "Description"),
            "Çay bardağı, el yapımı; 綠茶 için.<br>İkinci satır &quot;tırnaklı&quot;.<br><br>"
            "Brand: Zidazir Atölye");
  EXPECT_EQ(cell(shopify, 1, "Option1 name"), "Beden");
  EXPECT_EQ(cell(shopify, 1, "Option2 name"), "Renk");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(cell(shopify, i + 1, "URL handle"), "hyperlink-http-example-invalid-x");
    EXPECT_EQ(cell(shopify, i + 1, "Option1 value"), rows[i].values[0]);
    EXPECT_EQ(cell(shopify, i + 1, "Option2 value"), rows[i].values[1]);
    EXPECT_EQ(cell(shopify, i + 1, "SKU"), *rows[i].sku);
    EXPECT_EQ(cell(shopify, i + 1, "Price"), rows[i].price.value_or("12.90"));
    EXPECT_EQ(cell(shopify, i + 1, "Inventory quantity"), std::to_string(*rows[i].quantity));
    EXPECT_EQ(cell(shopify, i + 1, "Barcode"), "4006381333931");
    EXPECT_EQ(cell(shopify, i + 1, "Weight value (grams)"), "250");
  }

  // WooCommerce: the variable product, then one variation per variant naming it.
  const Json& woo = files.at("woocommerce-products.csv").at("python");
  ASSERT_EQ(woo.size(), 2 + rows.size());
  EXPECT_EQ(cell(woo, 1, "Type"), "variable");
  EXPECT_EQ(cell(woo, 1, "SKU"), "CAY");
  EXPECT_EQ(cell(woo, 1, "Name"), safe_title);
  EXPECT_EQ(cell(woo, 1, "Attribute 1 value(s)"), "S, M, L, XL");
  EXPECT_EQ(cell(woo, 1, "Attribute 2 value(s)"), "Kırmızı, Mavi, 綠色");
  EXPECT_EQ(cell(woo, 1, "Weight (kg)"), "0.25");
  EXPECT_EQ(cell(woo, 1, "Description"), project.product.summary);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(cell(woo, i + 2, "Type"), "variation");
    EXPECT_EQ(cell(woo, i + 2, "Parent"), "CAY");
    EXPECT_EQ(cell(woo, i + 2, "SKU"), *rows[i].sku);
    EXPECT_EQ(cell(woo, i + 2, "Attribute 1 value(s)"), rows[i].values[0]);
    EXPECT_EQ(cell(woo, i + 2, "Attribute 2 value(s)"), rows[i].values[1]);
    EXPECT_EQ(cell(woo, i + 2, "Regular price"), rows[i].price.value_or("12.90"));
    EXPECT_EQ(cell(woo, i + 2, "Stock"), std::to_string(*rows[i].quantity));
  }

  // Merchant Center: one item per variant, grouped; the description on one line.
  const Json& merchant = files.at("google-merchant-products.tsv").at("python");
  ASSERT_EQ(merchant.size(), 1 + rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(cell(merchant, i + 1, "id"), *rows[i].sku);
    EXPECT_EQ(cell(merchant, i + 1, "item_group_id"), "hyperlink-http-example-invalid-x");
    EXPECT_EQ(cell(merchant, i + 1, "title"),
              safe_title + " - " + rows[i].values[0] + " / " + rows[i].values[1]);
    EXPECT_EQ(cell(merchant, i + 1, "price"), rows[i].price.value_or("12.90") + " TRY");
    EXPECT_EQ(cell(merchant, i + 1, "availability"), i == 0 ? "out_of_stock" : "in_stock");
    EXPECT_EQ(cell(merchant, i + 1, "link"), "https://shop.example/çay");
    // "Beden" and "Renk" are Turkish for size and colour.
    EXPECT_EQ(cell(merchant, i + 1, "size"), rows[i].values[0]);
    EXPECT_EQ(cell(merchant, i + 1, "color"), rows[i].values[1]);
  }
  EXPECT_EQ(cell(merchant, 1, "description"),
            "Çay bardağı, el yapımı; 綠茶 için. İkinci satır \"tırnaklı\".");

  expect_office_reads_as_python(files);
}

TEST_F(FeedsReadBackTest, SimpleProductAndPictureAddresses) {
  model::Project project = catalogue_project();
  project.variants.reset();
  project.offer->compare_at_price = "15.00";
  project.offer->quantity = 3;
  model::ProjectImage picture;
  picture.id = "img";
  picture.name = "a.png";
  picture.media_type = "image/png";
  picture.data_url = "data:image/png;base64,AAAA";
  picture.roles = {"cover", "gallery"};
  project.images = {picture, picture};
  project.images[1].id = "img2";
  project.images[1].data_url = "data:image/png;base64,BBBB";
  project.images[1].roles = {"gallery"};
  // A keyword list a spreadsheet would take for the number 1.
  project.product.keywords = "+1";
  project.product.brand_name = "-5";
  const Json files = read_back(project);
  expect_office_reads_as_python(files);

  const Json& shopify = files.at("shopify-products.csv").at("python");
  // The product row with the first picture, then one row for each further picture: the
  // first fills the cover and a gallery place, and the kit holds it once.
  ASSERT_EQ(shopify.size(), 3u);
  EXPECT_EQ(cell(shopify, 1, "Option1 name"), "Title");
  EXPECT_EQ(cell(shopify, 1, "Option1 value"), "Default Title");
  EXPECT_EQ(cell(shopify, 1, "SKU"), "CAY");
  EXPECT_EQ(cell(shopify, 1, "Price"), "12.90");
  EXPECT_EQ(cell(shopify, 1, "Compare-at price"), "15.00");
  // The kit's own picture names, made from the title by the slug rule, numbered in upload
  // order since one picture fills two roles.
  const std::string base = "https://cdn.example/kit/";
  const std::string stem = "hyperlink-http-example.invalid-x.jpg";
  EXPECT_EQ(cell(shopify, 1, "Product image URL"), base + "01-cover-" + stem);
  EXPECT_EQ(cell(shopify, 2, "Product image URL"), base + "02-gallery-" + stem);
  EXPECT_EQ(cell(shopify, 2, "Image position"), "2");
  EXPECT_EQ(cell(shopify, 2, "Title"), "");

  const Json& woo = files.at("woocommerce-products.csv").at("python");
  ASSERT_EQ(woo.size(), 2u);
  EXPECT_EQ(cell(woo, 1, "Tags"), "'+1");
  EXPECT_EQ(cell(woo, 1, "Type"), "simple");
  EXPECT_EQ(cell(woo, 1, "Regular price"), "15.00");
  EXPECT_EQ(cell(woo, 1, "Sale price"), "12.90");
  EXPECT_EQ(cell(woo, 1, "In stock?"), "1");
  EXPECT_EQ(cell(woo, 1, "Images"), base + "01-cover-" + stem + ", " + base + "02-gallery-" + stem);

  const Json& merchant = files.at("google-merchant-products.tsv").at("python");
  ASSERT_EQ(merchant.size(), 2u);
  EXPECT_EQ(cell(merchant, 1, "id"), "CAY");
  EXPECT_EQ(cell(merchant, 1, "item_group_id"), "");
  EXPECT_EQ(cell(merchant, 1, "price"), "15.00 TRY");
  EXPECT_EQ(cell(merchant, 1, "sale_price"), "12.90 TRY");
  EXPECT_EQ(cell(merchant, 1, "image_link"), base + "01-cover-" + stem);
  EXPECT_EQ(cell(merchant, 1, "additional_image_link"), base + "02-gallery-" + stem);
}

}  // namespace
}  // namespace korvessa::export_
