#include "model/project_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/json.hpp"

namespace korvessa::model {
namespace {

using support::Json;

Json parse(std::string_view text) {
  auto parsed = support::parse_json(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? *parsed : Json();
}

// Named keys in record order, unknown keys after them at every level.
constexpr std::string_view k_full_project = R"({
  "id": "p1",
  "name": "Lamp",
  "createdAt": "2026-01-02T03:04:05.006Z",
  "updatedAt": "2026-01-02T03:04:05.007Z",
  "appLanguage": "en",
  "outputLanguage": "es",
  "salesLanguageSelection": "all",
  "translationProviderId": "deepl",
  "group": "social",
  "scopeMode": "favorites",
  "activePlatformId": "tiktok",
  "selectedPlatformIds": ["x", "facebook"],
  "favoritePlatformIds": ["youtube"],
  "categoryId": "homeLiving",
  "subcategory": "Lamba",
  "product": {
    "name": "Çay lambası 🍵",
    "title": "T",
    "summary": "S",
    "target": "",
    "included": "I",
    "keywords": "a, b",
    "license": "L",
    "brandName": "B",
    "brandTone": "calm",
    "website": "https://example.org",
    "extra": {"size": "10 cm", "material": "brass"},
    "draftNote": {"kept": [1, 2.5, null]}
  },
  "images": [
    {
      "id": "i1",
      "name": "a.png",
      "dataUrl": "data:image/png;base64,AAAA",
      "roles": ["cover", "gallery"],
      "mediaType": "image/png",
      "width": 640
    }
  ],
  "lockedFields": ["title"],
  "step": 2,
  "projectNameEdited": true,
  "spellingIgnore": ["Zorblat", "ışıl"],
  "spellingReport": true,
  "futureField": {"nested": ["x"]},
  "archived": false
})";

TEST(ProjectJson, ReadsAndWritesBackEveryFieldAndUnknownKeysUnchanged) {
  const Json input = parse(k_full_project);
  const Project p = project_from_json(input);
  EXPECT_EQ(p.id, "p1");
  EXPECT_EQ(p.output_language, "es");
  EXPECT_EQ(p.sales_language_selection, "all");
  EXPECT_EQ(p.selected_platform_ids, (std::vector<std::string>{"x", "facebook"}));
  EXPECT_EQ(p.product.name, "Çay lambası 🍵");
  EXPECT_EQ(p.product.brand_tone, "calm");
  ASSERT_EQ(p.product.extra.size(), 2u);
  EXPECT_EQ(p.product.extra[1], (std::pair<std::string, std::string>{"material", "brass"}));
  ASSERT_EQ(p.images.size(), 1u);
  EXPECT_EQ(p.images[0].roles, (std::vector<std::string>{"cover", "gallery"}));
  EXPECT_EQ(p.step, 2);
  EXPECT_EQ(p.project_name_edited, true);
  EXPECT_EQ(p.spelling_ignore, (std::vector<std::string>{"Zorblat", "ışıl"}));
  EXPECT_EQ(p.spelling_report, true);
  EXPECT_TRUE(p.absent_keys.empty());

  EXPECT_EQ(support::stringify(to_json(p)), support::stringify(input));
}

// An item the store could not read carries `unreadable`; every other item is written without
// it, as before.
TEST(ProjectJson, AnUnreadableItemKeepsItsMarkAndNoOtherItemGetsOne) {
  struct Case {
    std::string_view item;
    bool unreadable;
    std::string_view written;
  };
  const Case cases[] = {
      {R"({"id":"i","dataUrl":"","unreadable":true})", true,
       R"({"id":"i","dataUrl":"","unreadable":true})"},
      {R"({"id":"i","dataUrl":"data:,x"})", false, R"({"id":"i","dataUrl":"data:,x"})"},
      {R"({"id":"i","unreadable":"yes"})", false, R"({"id":"i"})"},
  };
  for (const Case& c : cases) {
    const Project p =
        project_from_json(parse(R"({"id":"p","images":[)" + std::string(c.item) + "]}"));
    ASSERT_EQ(p.images.size(), 1u) << c.item;
    EXPECT_EQ(p.images[0].unreadable, c.unreadable) << c.item;
    EXPECT_EQ(p.images[0].data_missing(), c.unreadable) << c.item;
    EXPECT_EQ(support::stringify(to_json(p).at("images").at(0), 0), c.written) << c.item;
  }
}

TEST(ProjectJson, AbsentKeysStayAbsentUntilGivenAValue) {
  const Json input = parse(R"({"id": "p2", "name": "Bare", "product": {"title": "T"},
                               "images": [{"id": "i", "roles": []}]})");
  Project p = project_from_json(input);
  EXPECT_FALSE(p.sales_language_selection.has_value());
  EXPECT_FALSE(p.project_name_edited.has_value());
  EXPECT_FALSE(p.spelling_ignore.has_value());
  EXPECT_FALSE(p.spelling_report.has_value());
  EXPECT_EQ(support::stringify(to_json(p)), support::stringify(input));

  p.product.summary = "Now filled";
  p.step = 3;
  p.selected_platform_ids = {"etsy"};
  const Json written = to_json(p);
  EXPECT_EQ(written["product"]["summary"], "Now filled");
  EXPECT_EQ(written["step"], 3);
  EXPECT_EQ(written["selectedPlatformIds"], Json::array({"etsy"}));
  EXPECT_FALSE(written.contains("group"));
  EXPECT_FALSE(written["product"].contains("name"));
}

TEST(ProjectJson, ValuesOfTheWrongTypeReadAsMissing) {
  struct Case {
    std::string_view json;
    std::string_view key;  // written back only when it reads as present
    bool present;
  };
  const Case cases[] = {
      {R"({"id": 7})", "id", false},
      {R"({"name": null})", "name", false},
      {R"({"step": "2"})", "step", false},
      {R"({"step": 1.5})", "step", false},
      {R"({"step": 1e300})", "step", false},
      {R"({"step": -99999999999})", "step", false},
      {R"({"step": 2.0})", "step", true},
      {R"({"images": {"0": {}}})", "images", false},
      {R"({"product": ["name"]})", "product", false},
      {R"({"selectedPlatformIds": "etsy"})", "selectedPlatformIds", false},
      {R"({"salesLanguageSelection": null})", "salesLanguageSelection", false},
      {R"({"translationProviderId": 3})", "translationProviderId", false},
      {R"({"projectNameEdited": "yes"})", "projectNameEdited", false},
      {R"({"projectNameEdited": false})", "projectNameEdited", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Project p = project_from_json(parse(c.json));
    EXPECT_EQ(to_json(p).contains(std::string(c.key)), c.present);
  }
  EXPECT_EQ(project_from_json(parse(R"({"step": 2.0})")).step, 2);
}

TEST(ProjectJson, MistypedItemsInsideListsAreDropped) {
  const Project p = project_from_json(parse(R"({
    "lockedFields": ["title", 4, null, "name"],
    "images": [5, {"id": "a", "roles": ["cover", {"x": 1}], "mediaType": 3}, "b"],
    "product": {"extra": {"size": "M", "count": 3}, "keywords": ["a"]}
  })"));
  EXPECT_EQ(p.locked_fields, (std::vector<std::string>{"title", "name"}));
  ASSERT_EQ(p.images.size(), 1u);
  EXPECT_EQ(p.images[0].roles, (std::vector<std::string>{"cover"}));
  EXPECT_EQ(p.images[0].media_type, "");
  EXPECT_FALSE(p.images[0].is_video());
  ASSERT_EQ(p.product.extra.size(), 1u);
  EXPECT_EQ(p.product.keywords, "");
}

TEST(ProjectJson, NonObjectInputReadsAsAnEmptyRecord) {
  for (std::string_view text : {"null", "[]", "\"text\"", "42", "true"}) {
    SCOPED_TRACE(text);
    const Project p = project_from_json(parse(text));
    EXPECT_TRUE(p.id.empty());
    EXPECT_EQ(support::stringify(to_json(p)), "{}");
  }
}

TEST(ProjectJson, VideoIsRecognisedByMediaTypePrefix) {
  struct Case {
    std::string_view media_type;
    bool video;
  };
  for (const Case& c : {Case{"video/mp4", true}, Case{"video", true}, Case{"image/png", false},
                        Case{"Video/mp4", false}, Case{"", false}}) {
    ProjectImage image;
    image.media_type = std::string(c.media_type);
    EXPECT_EQ(image.is_video(), c.video) << c.media_type;
  }
}

}  // namespace
}  // namespace korvessa::model
