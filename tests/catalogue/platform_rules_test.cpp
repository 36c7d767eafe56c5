#include "catalogue/platform_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>

#include "catalogue/catalogue.hpp"
#include "catalogue/catalogue_json.hpp"

namespace korvessa::catalogue {
namespace {

const PlatformProfile& effective(std::string_view id) {
  const PlatformProfile* p = find_platform(id);
  EXPECT_NE(p, nullptr) << id;
  return p != nullptr ? *p : platform_list().front();
}

const ImageSlot* slot_of(const PlatformProfile& p, std::string_view role) {
  for (const ImageSlot& slot : p.slots)
    if (slot.role == role) return &slot;
  return nullptr;
}

int pictures(const PlatformProfile& p) {
  int total = 0;
  for (const ImageSlot& slot : p.slots)
    if (slot.role != "video") total += slot.max;
  return total;
}

TEST(PlatformRules, EveryRowHasASourceAndTheMonthItWasRead) {
  const std::regex month("20[0-9]{2}-(0[1-9]|1[0-2])");
  for (const PlatformRule& rule : platform_rules()) {
    SCOPED_TRACE(std::string(rule.platform) + " " + std::string(governs_name(rule.governs)));
    EXPECT_NE(find_builtin_platform(rule.platform), nullptr);
    EXPECT_FALSE(governs_name(rule.governs).empty());
    EXPECT_FALSE(rule.value.empty());
    EXPECT_FALSE(rule.source_title.empty());
    EXPECT_TRUE(rule.source_url.starts_with("https://")) << rule.source_url;
    EXPECT_TRUE(std::regex_match(std::string(rule.read), month)) << rule.read;
    EXPECT_FALSE(rule.text_en.empty());
    EXPECT_FALSE(rule.text_tr.empty());
    // A slot rule names a slot the built-in profile has; no other rule names one.
    const bool slot_rule = rule.governs == Governs::slot_size ||
                           rule.governs == Governs::slot_min ||
                           rule.governs == Governs::slot_max_mb;
    EXPECT_EQ(slot_rule, !rule.role.empty());
    if (slot_rule) {
      EXPECT_NE(slot_of(*find_builtin_platform(rule.platform), rule.role), nullptr);
    }
    // One row per fact.
    EXPECT_EQ(find_rule(rule.platform, rule.governs, rule.role), &rule);
  }
}

TEST(PlatformRules, EveryPlatformIsCoveredOrMarkedUnchecked) {
  // Each platform is in exactly one of two places: the rule table or the unchecked list.
  std::map<std::string_view, std::string_view> status;
  for (const PlatformRule& rule : platform_rules()) status[rule.platform] = "rules";
  for (std::string_view id : platforms_unchecked())
    EXPECT_TRUE(status.emplace(id, "unchecked").second) << id << " is listed twice";
  for (const PlatformProfile& p : builtin_platform_list()) {
    ASSERT_EQ(status.count(p.id), 1u) << p.id << " is neither covered nor marked unchecked";
    EXPECT_EQ(rule_status(p.id), status[p.id]) << p.id;
  }
  for (const auto& [id, s] : status) EXPECT_NE(find_builtin_platform(id), nullptr) << id;
}

TEST(PlatformRules, TheEffectiveProfileFollowsThem) {
  // Pictures in all, whatever the slots.
  EXPECT_EQ(pictures(effective("etsy")), 10);
  EXPECT_EQ(slot_of(effective("etsy"), "thumbnail"), nullptr);
  EXPECT_EQ(pictures(effective("amazon")), 9);
  EXPECT_EQ(slot_of(effective("amazon"), "banner"), nullptr);
  EXPECT_EQ(slot_of(effective("amazon"), "gallery")->max, 8);
  EXPECT_EQ(pictures(effective("tiktokShop")), 9);
  EXPECT_NE(slot_of(effective("tiktokShop"), "video"), nullptr);

  for (const ImageSlot& slot : effective("microsoftStore").slots) EXPECT_EQ(slot.format, "png");
  EXPECT_EQ(slot_of(effective("microsoftStore"), "gallery")->min, 1);

  EXPECT_EQ(effective("instagram").hashtag_max, 5);
  EXPECT_EQ(effective("instagram").tag_safe, 5);
  EXPECT_EQ(effective("threads").tag_max, 1);

  // A lower title maximum lowers the safe title with the profile's margin; a confirmed one
  // changes nothing.
  EXPECT_EQ(effective("amazon").title_max, 75);
  EXPECT_EQ(effective("amazon").title_safe, 68);  // 10 % off 75 is 67.5, rounded up
  EXPECT_EQ(effective("ebay").title_max, 80);
  EXPECT_EQ(effective("ebay").title_safe, find_builtin_platform("ebay")->title_safe);

  const ImageSlot& walmart_main = *slot_of(effective("walmart"), "productMain");
  EXPECT_EQ(walmart_main.width, 2200);
  EXPECT_EQ(walmart_main.height, 2200);
  EXPECT_EQ(walmart_main.max_mb, 5.0);
  EXPECT_EQ(slot_of(effective("steam"), "cover")->width, 920);
  EXPECT_EQ(slot_of(effective("steam"), "gallery")->min, 5);

  // A platform whose rules only confirm its built-in values keeps its built-in profile.
  for (std::string_view id : {"ebay", "shopify", "x", "pinterest", "gumroad", "hepsiburada"}) {
    EXPECT_EQ(profile_to_json(effective(id)), profile_to_json(*find_builtin_platform(id))) << id;
  }
}

TEST(PlatformRules, GuideLinesInTheArchiveLanguage) {
  const auto en = rules_lines("instagram", "en");
  ASSERT_EQ(en.size(), 2u);
  EXPECT_EQ(en[0], "Rules checked 2026-12:");
  EXPECT_TRUE(en[1].starts_with("- at most 5 hashtags (Instagram limits hashtags")) << en[1];
  const auto tr = rules_lines("instagram", "tr");
  ASSERT_EQ(tr.size(), 2u);
  EXPECT_EQ(tr[0], "Kontrol edilen kurallar 2026-12:");
  EXPECT_TRUE(tr[1].starts_with("- en fazla 5 hashtag (")) << tr[1];
  EXPECT_EQ(rules_lines("amazon", "en").size(), rules_for("amazon").size() + 1);
  // The newest month of a platform's rows heads its lines.
  EXPECT_EQ(rules_lines("amazon", "en").front(), "Rules checked 2027-01:");
  // An unchecked platform says so in one line.
  EXPECT_EQ(rules_lines("wix", "en"),
            std::vector<std::string>{
                "Rules not checked against the platform's pages: the kit follows the built-in "
                "values."});
  EXPECT_EQ(rules_lines("wix", "tr").size(), 1u);
  EXPECT_TRUE(rules_lines("wix", "tr").front().starts_with("Kurallar platformun"));
}

TEST(PlatformRules, JsonNamesTheSourceAndTheDate) {
  const support::Json rules = rules_to_json("walmart");
  ASSERT_EQ(rules.size(), rules_for("walmart").size());
  const support::Json& size = rules[2];
  EXPECT_EQ(size["governs"], "slotSize");
  EXPECT_EQ(size["role"], "productMain");
  EXPECT_EQ(size["value"], "2200x2200");
  EXPECT_TRUE(size["source"]["url"].get<std::string>().starts_with(
      "https://marketplacelearn.walmart.com/"));
  EXPECT_EQ(size["read"], "2026-12");
  EXPECT_FALSE(rules[0].contains("role"));
  EXPECT_TRUE(rules_to_json("wix").empty());
}

}  // namespace
}  // namespace korvessa::catalogue
