#include "model/project_ops.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/build_settings.hpp"
#include "model/project_json.hpp"
#include "support/data_url.hpp"
#include "support/json.hpp"

namespace korvessa::model {
namespace {

constexpr support::EpochMs k_now = 1'800'000'000'000;  // 2027-01-15T08:00:00.000Z

std::vector<std::string> ids_of(const std::vector<const catalogue::PlatformProfile*>& scope) {
  std::vector<std::string> ids;
  for (const auto* p : scope) ids.push_back(p->id);
  return ids;
}

TEST(NewProject, HasTheDefaultsInRecordOrder) {
  support::FixedClock clock(k_now);
  support::SequenceIdGenerator ids;
  const Project p = make_new_project("en", ids, clock);
  EXPECT_EQ(support::stringify(to_json(p)), R"({
  "id": "dp-test-1",
  "name": "New Project",
  "createdAt": "2027-01-15T08:00:00.000Z",
  "updatedAt": "2027-01-15T08:00:00.000Z",
  "appLanguage": "en",
  "outputLanguage": "en",
  "salesLanguageSelection": "en",
  "translationProviderId": "offline-manual-review",
  "group": "marketplace",
  "scopeMode": "single",
  "activePlatformId": "etsy",
  "selectedPlatformIds": [],
  "favoritePlatformIds": [],
  "categoryId": "digital",
  "subcategory": "Planner",
  "product": {
    "name": "",
    "title": "",
    "summary": "",
    "target": "",
    "included": "",
    "keywords": "",
    "license": "",
    "brandName": "",
    "brandTone": "",
    "website": "",
    "extra": {}
  },
  "images": [],
  "lockedFields": [],
  "step": 0
})");

  const Project tr = make_new_project("tr", ids, clock);
  EXPECT_EQ(tr.name, "Yeni Proje");
  EXPECT_EQ(tr.app_language, "tr");
  EXPECT_EQ(tr.id, "dp-test-2");
}

TEST(NewProject, AsksTheGeneratorForTheProgramsPrefix) {
  struct Recorder : support::IdGenerator {
    std::string prefix;
    std::string generate(std::string_view p) override {
      prefix = std::string(p);
      return "0d7f6a52-1b43-4c2e-9a6d-2f1e8c3b5a70";
    }
  } recorder;
  support::FixedClock clock(k_now);
  const Project p = make_new_project("tr", recorder, clock);
  EXPECT_EQ(recorder.prefix, "dp");
  EXPECT_EQ(p.id, "0d7f6a52-1b43-4c2e-9a6d-2f1e8c3b5a70");
}

TEST(DemoProject, HoldsTheDemoRecord) {
  support::FixedClock clock(k_now);
  const Project p = make_demo_project(clock);
  EXPECT_EQ(p.id, "korvessa-publish-demo-project");
  EXPECT_EQ(p.name, "Korvessa Zidazir Demo Project");
  EXPECT_EQ(p.created_at, "2027-01-15T08:00:00.000Z");
  EXPECT_EQ(p.updated_at, p.created_at);
  EXPECT_EQ(p.app_language, "tr");
  EXPECT_EQ(p.output_language, "en");
  EXPECT_FALSE(p.sales_language_selection.has_value());
  EXPECT_FALSE(p.translation_provider_id.has_value());
  EXPECT_EQ(p.scope_mode, "selected");
  EXPECT_EQ(p.selected_platform_ids, (std::vector<std::string>{"etsy", "amazon", "instagram"}));
  EXPECT_EQ(p.category_id, "digital-product");
  EXPECT_EQ(p.subcategory, "Printable");
  EXPECT_EQ(p.product.title, "Korvessa Zidazir Demo Pack | Upload Ready Product Kit");
  EXPECT_EQ(p.product.website, k_maker_web_address);
  EXPECT_EQ(p.product.extra, (std::vector<std::pair<std::string, std::string>>{
                                 {"format", "ZIP + TXT + Images"},
                                 {"size", "Digital publishing preparation demo"}}));
  ASSERT_EQ(p.images.size(), 1u);
  EXPECT_EQ(p.images[0].id, "demo-cover");
  EXPECT_EQ(p.images[0].name, "korvessa-publish-demo-cover.svg");
  EXPECT_EQ(p.images[0].roles, (std::vector<std::string>{"cover", "gallery", "post"}));
  EXPECT_EQ(p.images[0].media_type, "image/svg+xml");

  const auto json = to_json(p);
  EXPECT_FALSE(json.contains("salesLanguageSelection"));
  EXPECT_FALSE(json.contains("projectNameEdited"));
  // Instagram is ticked but belongs to another group.
  EXPECT_EQ(ids_of(platform_scope(p)), (std::vector<std::string>{"amazon", "etsy"}));
}

TEST(DemoProject, CoverUrlEncodesEveryHashOnce) {
  const std::string url = demo_cover_data_url();
  ASSERT_TRUE(url.starts_with("data:image/svg+xml;utf8,<svg"));
  EXPECT_EQ(url.find('#'), std::string::npos);
  for (std::string_view colour : {"%230f172a", "%2338bdf8", "%23dbeafe", "url(%23g)"}) {
    EXPECT_NE(url.find(colour), std::string::npos) << colour;
  }
  auto decoded = support::parse_data_url(url);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(decoded->mime_type, "image/svg+xml");
  EXPECT_EQ(decoded->bytes, demo_cover_svg());
  EXPECT_NE(decoded->bytes.find("Bir kez hazırla. Her yerde yayınla."), std::string::npos);
}

TEST(PlaceholderName, MatchesTheSixDefaultNamesAfterTrimming) {
  struct Case {
    std::string_view name;
    bool placeholder;
  };
  const Case cases[] = {
      {"", true},
      {" \t\n", true},
      {"Yeni Proje", true},
      {"  New Project  ", true},
      {"Nuevo proyecto", true},
      {"新项目", true},
      {"नया प्रोजेक्ट", true},
      {"\u00a0مشروع جديد", true},
      {"New project", false},
      {"yeni proje", false},
      {"New  Project", false},
      {"My Lamp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_placeholder_name(c.name), c.placeholder) << c.name;
}

TEST(Naming, AutomaticNamingFollowsTheProductNameOnlyWhilePlaceholder) {
  struct Case {
    std::string_view name;
    std::string_view product_name;
    std::optional<bool> edited;
    std::string_view expected;
  };
  const Case cases[] = {
      {"New Project", "  Brass Lamp ", std::nullopt, "Brass Lamp"},
      {"", "Lamp", std::nullopt, "Lamp"},
      {"Yeni Proje", "   ", std::nullopt, "Yeni Proje"},
      {"My Shop Item", "Lamp", std::nullopt, "My Shop Item"},
      {"New Project", "Lamp", true, "New Project"},
      {"New Project", "Lamp", false, "Lamp"},
  };
  for (const Case& c : cases) {
    Project p;
    p.name = std::string(c.name);
    p.product.name = std::string(c.product_name);
    p.project_name_edited = c.edited;
    EXPECT_EQ(apply_automatic_naming(p).name, c.expected) << c.name << " / " << c.product_name;
  }
}

TEST(Naming, ProjectNameFollowsTheProductNameUntilTheUserNamesIt) {
  struct Case {
    std::string_view name;
    std::string_view previous;
    std::string_view product_name;
    std::optional<bool> edited;
    std::string_view expected;
  };
  const Case cases[] = {
      // Typing letter by letter: the name grows with the product name.
      {"Yeni Proje", "", "C", std::nullopt, "C"},
      {"C", "C", "Ce", std::nullopt, "Ce"},
      {"Ceramic Mu", "Ceramic Mu ", " Ceramic Mug", std::nullopt, "Ceramic Mug"},
      // Emptying the product name gives the default name back, in the project's language.
      {"Ceramic Mug", "Ceramic Mug", "  ", std::nullopt, "New Project"},
      // A name of the user's own, or one set by hand, never follows.
      {"My Shop Item", "Lamp", "Lamp 2", std::nullopt, "My Shop Item"},
      {"Lamp", "Lamp", "Lamp 2", true, "Lamp"},
      {"New Project", "", "Lamp", true, "New Project"},
      // A name from a draft (the product name filled in) follows what the user types next.
      {"Product Listing Pack", "Product Listing Pack", "Ceramic Mug", false, "Ceramic Mug"},
      // The demo keeps its stored name, which is not its product name.
      {"Korvessa Zidazir Demo Project", "Korvessa Zidazir Demo Pack", "Mug", std::nullopt,
       "Korvessa Zidazir Demo Project"},
  };
  for (const Case& c : cases) {
    Project p;
    p.app_language = "en";
    p.name = std::string(c.name);
    p.product.name = std::string(c.product_name);
    p.project_name_edited = c.edited;
    EXPECT_EQ(follow_product_name(p, c.previous).name, c.expected)
        << c.name << " / " << c.previous << " -> " << c.product_name;
  }
}

TEST(Naming, ManualNamingStoresTheTextOrTheDefaultAndStopsAutomaticNaming) {
  Project p;
  p.app_language = "tr";
  p.name = "Old";
  Project named = set_project_name(p, "  Spaced  ");
  EXPECT_EQ(named.name, "  Spaced  ");
  EXPECT_EQ(named.project_name_edited, true);

  Project cleared = set_project_name(p, "");
  EXPECT_EQ(cleared.name, "Yeni Proje");
  cleared.product.name = "Lamp";
  EXPECT_EQ(normalize_for_save(cleared, k_now).name, "Yeni Proje");

  p.app_language = "en";
  EXPECT_EQ(set_project_name(p, "").name, "New Project");
}

TEST(Naming, DisplayNameOfDemoPlaceholderAndOrdinaryProjects) {
  struct Case {
    std::string_view id, name, lang, expected;
  };
  const Case cases[] = {
      {"korvessa-publish-demo-project", "Renamed", "tr", "Korvessa Zidazir Demo Paketi"},
      {"korvessa-publish-demo-project", "Renamed", "en", "Korvessa Zidazir Demo Pack"},
      {"p", "Yeni Proje", "en", "New Project"},
      {"p", " New Project ", "tr", "Yeni Proje"},
      {"p", "", "tr", "Yeni Proje"},
      {"p", "Lamp", "tr", "Lamp"},
  };
  for (const Case& c : cases) {
    Project p;
    p.id = std::string(c.id);
    p.name = std::string(c.name);
    EXPECT_EQ(display_name(p, c.lang), c.expected) << c.id << " " << c.name;
  }
}

TEST(SalesSelection, EffectiveSelectionFallsBackToOutputLanguageThenTurkish) {
  struct Case {
    std::optional<std::string> selection;
    std::string_view output;
    std::string_view expected;
  };
  const Case cases[] = {
      {"all", "es", "all"},       {"ar", "es", "ar"},       {"", "es", "es"},
      {std::nullopt, "hi", "hi"}, {std::nullopt, "", "tr"}, {"", "", "tr"},
  };
  for (const Case& c : cases) {
    Project p;
    p.sales_language_selection = c.selection;
    p.output_language = std::string(c.output);
    EXPECT_EQ(effective_sales_selection(p), c.expected);
  }
}

TEST(PlatformScope, FollowsGroupAndModeInPlatformListOrder) {
  struct Case {
    const char* what;
    std::string_view group, mode, active;
    std::vector<std::string> selected, favorites;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"single", "marketplace", "single", "etsy", {}, {}, {"etsy"}},
      {"single, active from another group",
       "marketplace",
       "single",
       "instagram",
       {},
       {},
       {"alibaba"}},
      {"single, unknown active", "software", "single", "nope", {}, {}, {"appStore"}},
      {"unknown mode acts as single", "website", "grid", "wix", {"webflow"}, {}, {"wix"}},
      {"selected keeps list order",
       "marketplace",
       "selected",
       "etsy",
       {"trendyol", "etsy", "amazon", "instagram"},
       {},
       {"amazon", "etsy", "trendyol"}},
      {"selected, nothing ticked", "marketplace", "selected", "etsy", {}, {"etsy"}, {}},
      {"favorites keep list order",
       "social",
       "favorites",
       "x",
       {},
       {"youtube", "facebook"},
       {"facebook", "youtube"}},
      {"all",
       "social",
       "all",
       "x",
       {},
       {},
       {"facebook", "instagram", "linkedin", "other-social", "pinterest", "threads", "tiktok", "x",
        "youtube"}},
      {"all, website",
       "website",
       "all",
       "",
       {},
       {},
       {"other-website", "squarespace", "webflow", "wix", "wordpress"}},
      {"across keeps list order over every group",
       "marketplace",
       "across",
       "etsy",
       {"shopify", "pinterest", "etsy", "instagram", "nope"},
       {"wix"},
       {"etsy", "instagram", "pinterest", "shopify"}},
      {"across, nothing ticked", "social", "across", "x", {}, {"x"}, {}},
      {"across, unknown group", "", "across", "", {"wix", "steam"}, {}, {"steam", "wix"}},
      {"unknown group", "print", "single", "etsy", {}, {}, {}},
      {"unknown group, all", "", "all", "etsy", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project p;
    p.group = std::string(c.group);
    p.scope_mode = std::string(c.mode);
    p.active_platform_id = std::string(c.active);
    p.selected_platform_ids = c.selected;
    p.favorite_platform_ids = c.favorites;
    EXPECT_EQ(ids_of(platform_scope(p)), c.expected);
  }
  Project all_marketplace;
  all_marketplace.group = "marketplace";
  all_marketplace.scope_mode = "all";
  EXPECT_EQ(platform_scope(all_marketplace).size(), 17u);
}

TEST(Normalisation, SaveFillsDefaultsNamesAndStampsTimeOnly) {
  Project p;
  p.name = "New Project";
  p.output_language = "es";
  p.product.name = "Lamp";
  p.step = 7;
  p.unknown["custom"] = 1;
  const Project saved = normalize_for_save(p, k_now);
  EXPECT_EQ(saved.sales_language_selection, "es");
  EXPECT_EQ(saved.translation_provider_id, "offline-manual-review");
  EXPECT_EQ(saved.name, "Lamp");
  EXPECT_EQ(saved.updated_at, "2027-01-15T08:00:00.000Z");
  EXPECT_EQ(saved.step, 7);
  EXPECT_EQ(saved.unknown["custom"], 1);

  p.sales_language_selection = "all";
  p.translation_provider_id = "";
  const Project kept = normalize_for_save(p, k_now);
  EXPECT_EQ(kept.sales_language_selection, "all");
  EXPECT_EQ(kept.translation_provider_id, "");
}

TEST(Normalisation, OpenSetsInterfaceLanguageAndDefaults) {
  Project p;
  p.app_language = "tr";
  p.output_language = "zh";
  p.updated_at = "2026-01-01T00:00:00.000Z";
  const Project opened = normalize_for_open(p, "en");
  EXPECT_EQ(opened.app_language, "en");
  EXPECT_EQ(opened.sales_language_selection, "zh");
  EXPECT_EQ(opened.translation_provider_id, "offline-manual-review");
  EXPECT_EQ(opened.updated_at, "2026-01-01T00:00:00.000Z");
}

TEST(Keywords, ItemsSplitAtSeparatorsTrimmedWithoutEmptyPieces) {
  struct Case {
    std::string_view text;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"a, b;c#d\ne", {"a", "b", "c", "d", "e"}},
      {"a,,b", {"a", "b"}},
      {"", {}},
      {" , ;# \n", {}},
      {"#tag1 #tag2", {"tag1", "tag2"}},
      {"lamp, lamp", {"lamp", "lamp"}},
      {"one\r\ntwo", {"one", "two"}},
      {"#mug #çay\n  blue cup ,", {"mug", "çay", "blue cup"}},
      {"çay bardağı, 茶杯", {"çay bardağı", "茶杯"}},
  };
  for (const Case& c : cases) EXPECT_EQ(keyword_items(c.text), c.items) << c.text;
}

}  // namespace
}  // namespace korvessa::model
