/*
 * Checks how stored catalogue entries and brief light definitions become platform profiles, and
 * how their labels, image slots and knowledge ids are built. normalize_profile keeps stored values
 * and fills gaps from related keys, from the margin arithmetic of safe_limit or from defaults,
 * while make_light_profile starts from a handful of arguments and its own defaults. Several tests
 * loop over a local table and attach a row's text or input to a failure, so the broken row can be
 * found. The tests share no mutable state and can run in any order.
 */
#include "catalogue/profile_builder.hpp"

#include <gtest/gtest.h>

#include "catalogue/catalogue.hpp"

namespace korvessa::catalogue {
namespace {

// The result is max times (100 - margin) / 100, with halves rounded up and the outcome raised to
// at least 1.
TEST(SafeLimit, RoundsHalvesUpAndNeverDropsBelowOne) {
  struct Case {
    int max, margin, expected;
  };
  // The half rows tell rounding from truncation: 5 at margin 10 is 4.5, which truncation would
  // turn into 4. Only the row with max 0 needs the lower bound, because 0.9 and 0.5 already round
  // to 1.
  const Case cases[] = {
      {125, 10, 113},   // 112.5 rounds up
      {140, 8, 129},    // 128.8
      {5, 10, 5},       // 4.5 rounds up
      {1, 10, 1},       // 0.9 -> 1
      {1, 50, 1},       // 0.5 -> 1
      {0, 10, 1},       // never 0
      {1000, 10, 900},  //
      {80, 10, 72},     //
      {70, 10, 63},     //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(safe_limit(c.max, c.margin), c.expected) << c.max << " with margin " << c.margin;
  }
}

// Builds a minimal entry whose name, display name and other fields stay unset, so tests see the
// defaults there. A margin can sit in two places: the second argument fills the one on the entry,
// while limits carries its own. Leaving the argument out lets the limits block or the default of 8
// apply.
StoredEntry entry_with(StoredLimits limits, std::optional<int> margin = std::nullopt) {
  StoredEntry e;
  e.id = "sample";
  e.version = "2026.1";
  e.group = "marketplace";
  e.safety_margin_percent = margin;
  e.limits = limits;
  return e;
}

TEST(NormalizeProfile, DerivesOnlyWhatIsAbsent) {
  struct Case {
    const char* what;
    StoredEntry entry;
    int title_safe, short_max, short_safe, tag_safe, file_name_safe;
  };
  // The margin shapes only the title and short limits. Tag results fit a fixed 15 percent: tag_max
  // 10 is 8.5, so 9, at margins 20 and 10 alike. File names fit a fixed 10 percent: 70 gives 63
  // under margin 8, where the margin itself would give 64. A stored safe value of 0 stays 0, but
  // one derived from tag_max 0 becomes 1.
  const Case cases[] = {
      {"margin from the entry",
       entry_with({.title_max = 125, .tag_max = 12, .file_name_max = 80}, 10), 113, 500, 450, 10,
       72},
      {"margin from the limits block",
       entry_with(
           {.title_max = 100, .tag_max = 10, .file_name_max = 80, .safety_margin_percent = 20}),
       80, 500, 400, 9, 72},
      {"entry margin wins over the limits block",
       entry_with(
           {.title_max = 100, .tag_max = 10, .file_name_max = 80, .safety_margin_percent = 20}, 10),
       90, 500, 450, 9, 72},
      {"default margin 8", entry_with({.title_max = 100, .tag_max = 13, .file_name_max = 70}), 92,
       500, 460, 11, 63},
      {"stored safe values win",
       entry_with({.title_max = 125,
                   .title_safe = 112,
                   .short_max = 2200,
                   .short_safe = 1,
                   .tag_max = 30,
                   .tag_safe = 0,
                   .file_name_max = 80,
                   .file_name_safe = 0},
                  10),
       112, 2200, 1, 0, 0},
      {"short from description keys",
       entry_with({.title_max = 80,
                   .long_max = 900,
                   .long_safe = 800,
                   .description_max = 300,
                   .description_safe = 250,
                   .tag_max = 1,
                   .file_name_max = 1}),
       74, 300, 250, 1, 1},
      {"short from long keys",
       entry_with(
           {.title_max = 80, .long_max = 900, .long_safe = 800, .tag_max = 0, .file_name_max = 60}),
       74, 900, 800, 1, 54},
      {"short derived from longMax when no safe key",
       entry_with({.title_max = 80, .long_max = 1000, .tag_max = 8, .file_name_max = 60}, 10), 72,
       1000, 900, 7, 54},
  };
  for (const Case& c : cases) {
    // A missing short maximum comes from the description key, then the long key, then 500. A
    // stored description or long safe value is likewise used before anything is computed: 300 with
    // a stored 250 gives 250, not the 276 that margin 8 would produce.
    const PlatformProfile p = normalize_profile(c.entry);
    EXPECT_EQ(p.title_safe, c.title_safe) << c.what;
    EXPECT_EQ(p.short_max, c.short_max) << c.what;
    EXPECT_EQ(p.short_safe, c.short_safe) << c.what;
    EXPECT_EQ(p.tag_safe, c.tag_safe) << c.what;
    EXPECT_EQ(p.file_name_safe, c.file_name_safe) << c.what;
  }
}

TEST(NormalizeProfile, LongLimitsComeFromStoredKeysAndAreNeverDerived) {
  // The fallback runs one way: long keys can fill the short limits, but a short maximum never
  // fills the long ones.
  PlatformProfile p = normalize_profile(entry_with({.title_max = 80, .short_max = 100}));
  EXPECT_FALSE(p.long_max.has_value());
  EXPECT_FALSE(p.long_safe.has_value());

  p = normalize_profile(entry_with({.title_max = 80, .description_max = 300}));
  EXPECT_EQ(p.long_max, 300);
  EXPECT_FALSE(p.long_safe.has_value()) << "a present longMax does not produce longSafe";

  // Maximum and safe value fall back separately, so the pair can come from different keys. Here
  // 900 is the stored long maximum, while 250 is borrowed from the description instead of being
  // computed as 828.
  p = normalize_profile(entry_with(
      {.title_max = 80, .long_max = 900, .description_max = 300, .description_safe = 250}));
  EXPECT_EQ(p.long_max, 900);
  EXPECT_EQ(p.long_safe, 250);
  EXPECT_EQ(p.short_max, 300) << "descriptionMax comes before longMax for the short limit";
}

TEST(NormalizeProfile, DefaultsAndCopiedFields) {
  StoredEntry e = entry_with({.title_max = 100, .hashtag_max = 30, .file_max_mb = 0});
  PlatformProfile p = normalize_profile(e);
  EXPECT_EQ(p.profile_depth, "deep");
  EXPECT_EQ(p.default_output_language, "en");
  EXPECT_EQ(p.safety_margin_percent, 8);
  EXPECT_EQ(p.hashtag_max, 30);
  EXPECT_FALSE(p.hashtag_safe.has_value()) << "hashtag limits are copied, never derived";
  EXPECT_EQ(p.file_max_mb, 0) << "a stored 0 counts as present";
  EXPECT_FALSE(p.file_max_count.has_value());
  EXPECT_FALSE(p.readme_steps.has_value());
  EXPECT_EQ(p.name.en, "sample") << "no name and no display name: the id as label";
  EXPECT_EQ(p.name.tr, "sample");
  EXPECT_EQ(p.name.zh, "sample");

  // The display name stays set when the name is added, so the last check proves precedence and not
  // just presence.
  e.display_name = make_label("Görünen", "Shown");
  EXPECT_EQ(normalize_profile(e).name.en, "Shown");
  e.name = make_label("Ad", "Name");
  EXPECT_EQ(normalize_profile(e).name.en, "Name") << "name comes before displayName";
}

// Title, short and file name limits lose 10 percent, but tags lose 20: 12 gives 9.6, so 10, and 8
// gives 6.4, so 6. normalize_profile turns the same tag_max of 8 into 7, so the two paths must not
// share one tag rule.
TEST(MakeLightProfile, DerivesSafeLimitsWithMarginTen) {
  struct Case {
    int tag_max, tag_safe;
  };
  for (const Case c : {Case{12, 10}, Case{15, 12}, Case{30, 24}, Case{8, 6}, Case{1, 1}}) {
    // Only tag_max varies between rows, so the other three expectations are constant, for example
    // 125 to 112.5 to 113.
    const PlatformProfile p = make_light_profile("t", "social", "T", "en", "https://t.example", {},
                                                 LightLimits{125, 5000, c.tag_max, 100});
    EXPECT_EQ(p.tag_safe, c.tag_safe) << "tagMax " << c.tag_max;
    EXPECT_EQ(p.title_safe, 113);
    EXPECT_EQ(p.short_safe, 4500);
    EXPECT_EQ(p.file_name_safe, 90);
  }
}

TEST(MakeLightProfile, WithoutLimitsUsesDefaultsAndFixedTexts) {
  // Leaving out the limits argument selects the defaults 120, 1000, 10 and 80, which then go
  // through the same reductions: 120 gives 108 and 10 tags give 8.
  const PlatformProfile p =
      make_light_profile("sample", "website", "Sample", "tr", "https://sample.example",
                         {make_slot("cover", 1, 1, "Kapak", "Cover", "1200x630 JPG")});
  EXPECT_EQ(p.version, "2026.0-light");
  EXPECT_EQ(p.profile_depth, "light");
  EXPECT_EQ(p.safety_margin_percent, 10);
  EXPECT_EQ(p.default_output_language, "tr");
  EXPECT_EQ(p.url, "https://sample.example");
  // Four members are compared as one tuple, so their order here must match the order of the
  // numbers.
  EXPECT_EQ(std::tie(p.title_max, p.title_safe, p.short_max, p.short_safe),
            std::make_tuple(120, 108, 1000, 900));
  EXPECT_EQ(std::tie(p.tag_max, p.tag_safe, p.file_name_max, p.file_name_safe),
            std::make_tuple(10, 8, 80, 72));
  EXPECT_EQ(p.export_files, (std::vector<std::string>{"title", "description", "keywords", "images",
                                                      "readme", "project"}));
  EXPECT_EQ(p.critical_rules.tr,
            std::vector<std::string>{"Başlık, açıklama ve ana görsel kontrol edilmelidir."});
  EXPECT_EQ(p.critical_rules.en,
            std::vector<std::string>{"Title, description and main image should be checked."});
  // Only Turkish and English have their own wording; the other four languages share one shorter
  // English sentence.
  for (const auto* list :
       {&p.critical_rules.zh, &p.critical_rules.hi, &p.critical_rules.es, &p.critical_rules.ar}) {
    EXPECT_EQ(*list, std::vector<std::string>{"Check title, description and main image."});
  }
  // Presence is tested, not value, so an optional limit holding 0 would fail this check too.
  EXPECT_FALSE(p.long_max || p.long_safe || p.hashtag_max || p.hashtag_safe || p.file_max_count ||
               p.file_max_mb || p.video_max_mb || p.readme_steps || p.seo_tips || p.knowledge);
  EXPECT_EQ(p.name.ar, "Sample");
  // A wrong count must end the test here, because the next check indexes the first slot.
  ASSERT_EQ(p.slots.size(), 1u);
  EXPECT_EQ(p.slots[0].label.es, "Portada");
}

TEST(MakeSlot, CarriesOnlyRoleCountsLabelAndPreset) {
  const ImageSlot slot =
      make_slot("gallery", 4, 10, "Ekran görüntüsü", "Screenshots", "1920x1080 JPG");
  EXPECT_EQ(slot.role, "gallery");
  EXPECT_EQ(slot.min, 4);
  EXPECT_EQ(slot.max, 10);
  EXPECT_EQ(slot.preset, "1920x1080 JPG");
  EXPECT_EQ(slot.label.tr, "Ekran görüntüsü");
  EXPECT_EQ(slot.label.ar, "لقطات الشاشة");
  // The preset stays plain text: its 1920x1080 and JPG are not copied into width, height or
  // format.
  EXPECT_FALSE(slot.width || slot.height || slot.format || slot.fit || slot.max_mb);
}

// The English text is the lookup key, and the Turkish text is passed through unchanged. "Ekran
// görüntüsü" with "Screenshots" is translated, but with "Screenshot" it falls back to English. The
// fallback works per language, so one gap does not discard the other translations.
TEST(MakeLabel, TakesOtherLanguagesFromTheTableOrTheEnglishText) {
  struct Case {
    const char* tr;
    const char* en;
    const char* zh;
    const char* hi;
    const char* es;
    const char* ar;
  };
  const Case cases[] = {
      {"Kapak", "Cover", "封面", "कवर", "Portada", "الغلاف"},
      {"Ana ürün", "Main image", "主图", "मुख्य चित्र", "Imagen principal", "الصورة الرئيسية"},
      // The table has no Spanish entry for "Marketplace".
      {"Pazaryeri", "Marketplace", "电商平台", "मार्केटप्लेस", "Marketplace", "منصة بيع"},
      {"Çocuk", "Kids", "Kids", "Kids", "Kids", "Kids"},
      {"Dosya türü", "File type", "File type", "File type", "File type", "File type"},
      // Lookups are exact: case and plural matter.
      {"kapak", "cover", "cover", "cover", "cover", "cover"},
      {"Ekran görüntüsü", "Screenshot", "Screenshot", "Screenshot", "Screenshot", "Screenshot"},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const LocalizedText label = make_label(c.tr, c.en);
    EXPECT_EQ(label.tr, c.tr) << c.en;
    EXPECT_EQ(label.en, c.en) << c.en;
    EXPECT_EQ(label.zh, c.zh) << c.en;
    EXPECT_EQ(label.hi, c.hi) << c.en;
    EXPECT_EQ(label.es, c.es) << c.en;
    EXPECT_EQ(label.ar, c.ar) << c.en;
  }
}

// Spaces become hyphens but punctuation stays, so an id can hold a semicolon or end in a full
// stop. The third rule is cut after exactly 60 characters, losing "-shipped.", so rules that agree
// up to that point get the same id.
TEST(KnowledgeId, LowerCasesHyphenatesAndCutsAtSixty) {
  struct Case {
    const char* rule;
    const char* id;
  };
  const Case cases[] = {
      {"The first image drives the first impression.",
       "the-first-image-drives-the-first-impression."},
      {"Short description is limited; write the clearest benefit.",
       "short-description-is-limited;-write-the-clearest-benefit."},
      {"Digital products should clearly say that no physical item is shipped.",
       "digital-products-should-clearly-say-that-no-physical-item-is"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(knowledge_id(c.rule), c.id);
}

}  // namespace
}  // namespace korvessa::catalogue
