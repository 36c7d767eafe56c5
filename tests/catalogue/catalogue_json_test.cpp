#include "catalogue/catalogue_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/profile_builder.hpp"

namespace korvessa::catalogue {
namespace {

using Strings = std::vector<std::string>;

Strings keys_of(const support::Json& object) {
  Strings keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

TEST(ProfileJson, FieldsInRecordOrderWithAbsentOnesLeftOut) {
  struct Case {
    const char* id;
    Strings keys;
  };
  const Case cases[] = {
      {"instagram",  // no long limits, hashtag limits present
       {"id",
        "version",
        "profileDepth",
        "group",
        "name",
        "defaultOutputLanguage",
        "safetyMarginPercent",
        "titleMax",
        "titleSafe",
        "shortMax",
        "shortSafe",
        "tagMax",
        "tagSafe",
        "hashtagMax",
        "hashtagSafe",
        "fileNameMax",
        "fileNameSafe",
        "slots",
        "exportFiles",
        "readmeSteps",
        "criticalRules",
        "seoTips",
        "knowledge",
        "url"}},
      {"other-website",  // product-file limits, no steps, no knowledge
       {"id",
        "version",
        "profileDepth",
        "group",
        "name",
        "defaultOutputLanguage",
        "safetyMarginPercent",
        "titleMax",
        "titleSafe",
        "shortMax",
        "shortSafe",
        "longMax",
        "longSafe",
        "tagMax",
        "tagSafe",
        "fileNameMax",
        "fileNameSafe",
        "fileMaxCount",
        "fileMaxMb",
        "videoMaxMb",
        "slots",
        "exportFiles",
        "criticalRules",
        "seoTips",
        "url"}},
      {"wix",  // light profile
       {"id", "version", "profileDepth", "group", "name", "defaultOutputLanguage",
        "safetyMarginPercent", "titleMax", "titleSafe", "shortMax", "shortSafe", "tagMax",
        "tagSafe", "fileNameMax", "fileNameSafe", "slots", "exportFiles", "criticalRules", "url"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keys_of(profile_to_json(*find_platform(c.id))), c.keys) << c.id;
}

TEST(ProfileJson, SlotFieldsInOrder) {
  const Strings full = {"role",  "min",    "max",    "label", "preset",
                        "width", "height", "format", "fit",   "maxMb"};
  EXPECT_EQ(keys_of(slot_to_json(find_platform("etsy")->slots[0])), full);
  EXPECT_EQ(keys_of(slot_to_json(find_platform("other-social")->slots.back())),
            (Strings{"role", "min", "max", "label", "preset", "format", "maxMb"}));
  EXPECT_EQ(keys_of(slot_to_json(find_builtin_platform("steam")->slots[0])),
            (Strings{"role", "min", "max", "label", "preset"}));
  EXPECT_EQ(keys_of(slot_to_json(find_platform("etsy")->slots[0])["label"]),
            (Strings{"tr", "en", "zh", "hi", "es", "ar"}));
}

TEST(ProfileJson, PrintsAsJavaScriptWould) {
  ImageSlot slot = make_slot("cover", 1, 1, "Kapak", "Cover", "1000x1000 JPG");
  slot.max_mb = 2.0;
  EXPECT_EQ(support::stringify(slot_to_json(slot), 0),
            "{\"role\":\"cover\",\"min\":1,\"max\":1,\"label\":{\"tr\":\"Kapak\",\"en\":\"Cover\","
            "\"zh\":\"封面\",\"hi\":\"कवर\",\"es\":\"Portada\",\"ar\":\"الغلاف\"},"
            "\"preset\":\"1000x1000 JPG\",\"maxMb\":2}");
  slot.max_mb = 1.5;
  EXPECT_NE(support::stringify(slot_to_json(slot), 0).find("\"maxMb\":1.5"), std::string::npos);

  const support::Json etsy = profile_to_json(*find_platform("etsy"));
  EXPECT_EQ(etsy["titleSafe"], 129);
  EXPECT_EQ(etsy["knowledge"][2], "using-all-13-tags-helps-discovery.");
  EXPECT_EQ(etsy["seoTips"]["zh"][0],
            "Put the main product keyword in the first 40 title characters.");
  EXPECT_EQ(etsy["readmeSteps"]["ar"].size(), 6u);
}

TEST(CategoryJson, FieldsInRecordOrder) {
  const support::Json kids = category_to_json(find_category("kids"));
  EXPECT_EQ(keys_of(kids), (Strings{"id", "group", "name", "subcategories", "requiredFields",
                                    "optionalFields", "keywordSeeds"}));
  EXPECT_EQ(kids["optionalFields"], support::Json::array());
  EXPECT_EQ(keys_of(kids["requiredFields"][0]), (Strings{"key", "label", "placeholder", "max"}));
  EXPECT_EQ(kids["requiredFields"][0]["placeholder"]["tr"], "3-6 yaş");
  EXPECT_EQ(kids["subcategories"]["es"], (support::Json{"Niños", "Otro"}));
  EXPECT_EQ(keys_of(kids["keywordSeeds"]), (Strings{"tr", "en", "zh", "hi", "es", "ar"}));
}

}  // namespace
}  // namespace korvessa::catalogue
