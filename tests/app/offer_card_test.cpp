// The Offer card and the variant table: what typing stores and what the card shows back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/actions.hpp"
#include "app/view_model.hpp"
#include "model/project_json.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "support/scratch.hpp"

namespace korvessa::app {
namespace {

using support::Json;

class OfferCardTest : public ::testing::Test {
 protected:
  OfferCardTest() {
    m_core = std::make_unique<AppCore>(AppCore::Dependencies{m_store, m_clock, m_ids, m_work});
  }

  // A new project in interface language `lang`, on the product step.
  void open_new(std::string_view lang) {
    (void)m_core->start(std::string(lang));
    act({{"type", "newProject"}});
    act({{"type", "setStep"}, {"step", 1}});
  }

  Json act(Json action) {
    auto done = dispatch_action(*m_core, action);
    EXPECT_TRUE(done.ok()) << (done.ok() ? "" : done.error().message);
    return build_view_model(*m_core)["work"]["product"]["offerCard"];
  }
  Json offer_field(std::string_view field, std::string_view text) {
    return act({{"type", "setOfferField"}, {"field", field}, {"text", text}});
  }
  Json cell(int row, std::string_view column, std::string_view text) {
    return act({{"type", "setVariantCell"}, {"row", row}, {"column", column}, {"text", text}});
  }

  static const Json& field(const Json& card, std::string_view key) {
    for (const auto& f : card["fields"])
      if (f["key"] == key) return f;
    static const Json none;
    ADD_FAILURE() << "no field " << key;
    return none;
  }
  const model::Project& project() const { return *m_core->open(); }

  store::MemoryStore m_store;
  support::FixedClock m_clock{1765000000000};
  support::SequenceIdGenerator m_ids;
  support::testing::ScratchFolder m_scratch;
  std::filesystem::path m_work = m_scratch / "work";
  std::unique_ptr<AppCore> m_core;
};

TEST_F(OfferCardTest, DecimalsShowTheInterfaceSeparatorAndAreStoredWithADot) {
  open_new("tr");
  EXPECT_FALSE(project().offer) << "a new project has no offer";
  Json card = offer_field("price", "12,90");
  EXPECT_EQ(project().offer->price, "12.90");
  EXPECT_EQ(field(card, "price")["value"], "12,90");
  EXPECT_EQ(field(card, "price")["inputMode"], "decimal");
  EXPECT_EQ(field(card, "price")["hint"], "Örnek: 12,90");
  EXPECT_FALSE(field(card, "price")["invalid"].get<bool>());
  card = offer_field("price", "12,9x");
  EXPECT_TRUE(field(card, "price")["invalid"].get<bool>());

  // A stock count is a whole number or nothing; anything else leaves it as it was.
  offer_field("quantity", "7");
  offer_field("quantity", "7,5");
  EXPECT_EQ(project().offer->quantity, 7);
  // A currency chosen from the list as "eur · Euro" is its code.
  offer_field("currency", "eur");
  EXPECT_EQ(project().offer->currency, "EUR");

  // Emptied field by field, the offer goes, and the project's bytes with it.
  for (std::string_view f : {"price", "quantity", "currency"}) offer_field(f, "");
  EXPECT_FALSE(project().offer);
  EXPECT_FALSE(model::to_json(project()).contains("offer"));
}

TEST_F(OfferCardTest, GtinIsCheckedAsTyped) {
  open_new("en");
  struct Case {
    std::string_view typed;
    std::optional<std::string_view> hint;
    bool invalid;
  };
  const Case cases[] = {
      {"", std::nullopt, false},
      {"4006", "A GTIN has 8, 12, 13 or 14 digits.", true},
      {"4006381333932", "The check digit is wrong.", true},
      {"4006381333931", "The check digit is right.", false},
  };
  for (const Case& c : cases) {
    const Json card = offer_field("gtin", c.typed);
    const Json& gtin = field(card, "gtin");
    if (c.hint) {
      EXPECT_EQ(gtin["hint"], *c.hint) << c.typed;
    } else {
      EXPECT_FALSE(gtin.contains("hint") && !gtin["hint"].is_null()) << c.typed;
    }
    EXPECT_EQ(gtin["invalid"], c.invalid) << c.typed;
  }
}

TEST_F(OfferCardTest, VariantTableAddsEditsMovesAndRemovesRows) {
  open_new("en");
  act({{"type", "setVariantOption"}, {"index", 0}, {"text", "Size"}});
  Json card = act({{"type", "setVariantOption"}, {"index", 1}, {"text", "Colour"}});
  EXPECT_EQ(card["variants"]["columns"], Json::array({"Size", "Colour", "SKU (stock code)", "Price",
                                                      "Stock count", "GTIN / barcode"}));
  for (int i = 0; i < 3; ++i) act({{"type", "addVariantRow"}});
  cell(0, "value0", "S");
  cell(1, "value0", "M");
  cell(2, "value0", "L");
  cell(1, "price", "13.50");
  cell(1, "quantity", "4");
  card = cell(2, "sku", "T-L");
  const Json& rows = card["variants"]["rows"];
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1]["cells"][0]["label"], "Size, Variant 2");
  EXPECT_EQ(rows[1]["cells"][3]["value"], "13.50");
  EXPECT_FALSE(rows[0].contains("moveUp") && !rows[0]["moveUp"].is_null());
  EXPECT_FALSE(rows[2].contains("moveDown") && !rows[2]["moveDown"].is_null());

  act({{"type", "moveVariantRow"}, {"row", 2}, {"by", -1}});
  act({{"type", "removeVariantRow"}, {"row", 0}});
  const auto& v = *project().variants;
  ASSERT_EQ(v.rows.size(), 2u);
  EXPECT_EQ(v.rows[0].values, (std::vector<std::string>{"L", ""}));
  EXPECT_EQ(v.rows[0].sku, "T-L");
  EXPECT_EQ(v.rows[1].values[0], "M");
  EXPECT_EQ(v.rows[1].quantity, 4);
  // Out of range is nothing; a fourth option is not offered.
  act({{"type", "moveVariantRow"}, {"row", 0}, {"by", -1}});
  act({{"type", "setVariantOption"}, {"index", 2}, {"text", "Material"}});
  card = act({{"type", "setVariantOption"}, {"index", 3}, {"text", "Fit"}});
  EXPECT_EQ(project().variants->options.size(), 3u);
  EXPECT_TRUE(card["variants"]["addOption"].is_null());
  // Emptying the last option takes its values out of the rows.
  act({{"type", "setVariantOption"}, {"index", 2}, {"text", ""}});
  EXPECT_EQ(project().variants->options.size(), 2u);
}

TEST(OfferStoreTest, TwelveVariantsComeBackFromBothStoresUnchanged) {
  model::Project project;
  project.id = "p-offer";
  project.name = "Çay";
  project.offer = model::Offer{.price = "12.90", .currency = "TRY", .sku = "CAY", .quantity = 4};
  project.offer->unknown["taxCode"] = "kept";
  model::Variants variants;
  variants.options = {"Beden", "Renk"};
  int n = 0;
  for (const char* size : {"S", "M", "L", "XL"}) {
    for (const char* colour : {"Kırmızı", "Mavi", "綠色"}) {
      model::VariantRow row{.values = {size, colour}, .quantity = n};
      if (n % 2) row.price = "13.50";
      row.sku = "CAY-" + std::to_string(n++);
      variants.rows.push_back(std::move(row));
    }
  }
  project.variants = variants;
  const Json expected = model::to_json(project);
  const store::ProjectList list = {std::make_shared<const model::Project>(project)};

  store::MemoryStore memory;
  ASSERT_TRUE(store::write_projects(memory, list).ok());
  support::testing::ScratchFolder folder;
  auto sqlite = store::open_store_in(folder.path());
  ASSERT_TRUE(sqlite.ok());
  ASSERT_TRUE(store::write_projects(**sqlite, list).ok());
  for (store::KeyValueStore* db : {static_cast<store::KeyValueStore*>(&memory),
                                   static_cast<store::KeyValueStore*>(sqlite->get())}) {
    store::ProjectsRead read = store::read_projects(*db);
    ASSERT_EQ(read.projects.size(), 1u);
    const Json back = model::to_json(read.projects[0]);
    EXPECT_EQ(back["offer"], expected["offer"]);
    EXPECT_EQ(back["variants"], expected["variants"]);
  }
}

}  // namespace
}  // namespace korvessa::app
