#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/platform_data.hpp"

namespace korvessa::catalogue {
namespace {

using Strings = std::vector<std::string>;

Strings ids_of(std::span<const PlatformProfile> profiles) {
  Strings ids;
  for (const PlatformProfile& p : profiles) ids.push_back(p.id);
  return ids;
}

const PlatformProfile& profile(std::string_view id) {
  // The catalogue's own values are those of the built-in profile, before any platform rule.
  const PlatformProfile* p = find_builtin_platform(id);
  EXPECT_NE(p, nullptr) << id;
  return p != nullptr ? *p : platform_list().front();
}

bool all_filled(const LocalizedText& t) {
  return !t.tr.empty() && !t.en.empty() && !t.zh.empty() && !t.hi.empty() && !t.es.empty() &&
         !t.ar.empty();
}

bool same_lengths(const LocalizedList& l) {
  const std::size_t n = l.en.size();
  return l.tr.size() == n && l.zh.size() == n && l.hi.size() == n && l.es.size() == n &&
         l.ar.size() == n;
}

TEST(PlatformList, IsSortedByEnglishNameInTheDocumentedOrder) {
  const Strings expected = {"alibaba",
                            "aliexpress",
                            "amazon",
                            "appStore",
                            "creativeMarket",
                            "ebay",
                            "envato",
                            "etsy",
                            "facebook",
                            "googlePlay",
                            "gumroad",
                            "hepsiburada",
                            "instagram",
                            "linkedin",
                            "microsoftStore",
                            "n11",
                            "other-marketplace",
                            "other-social",
                            "other-software",
                            "other-website",
                            "pinterest",
                            "shopier",
                            "shopify",
                            "squarespace",
                            "steam",
                            "threads",
                            "tiktok",
                            "tiktokShop",
                            "trendyol",
                            "walmart",
                            "webflow",
                            "wix",
                            "woocommerce",
                            "wordpress",
                            "x",
                            "youtube"};
  EXPECT_EQ(ids_of(platform_list()), expected);
}

TEST(PlatformList, GroupsHoldTheirProfilesInListOrder) {
  struct Case {
    const char* group;
    Strings ids;
  };
  const Case cases[] = {
      {"marketplace",
       {"alibaba", "aliexpress", "amazon", "creativeMarket", "ebay", "envato", "etsy", "gumroad",
        "hepsiburada", "n11", "other-marketplace", "shopier", "shopify", "tiktokShop", "trendyol",
        "walmart", "woocommerce"}},
      {"social",
       {"facebook", "instagram", "linkedin", "other-social", "pinterest", "threads", "tiktok", "x",
        "youtube"}},
      {"software", {"appStore", "googlePlay", "microsoftStore", "other-software", "steam"}},
      {"website", {"other-website", "squarespace", "webflow", "wix", "wordpress"}},
  };
  for (const Case& c : cases) {
    Strings ids;
    for (const PlatformProfile& p : platform_list()) {
      if (p.group == c.group) ids.push_back(p.id);
    }
    EXPECT_EQ(ids, c.ids) << c.group;
  }
}

TEST(PlatformList, EveryProfileIsCompleteAndConsistent) {
  std::set<std::string> ids;
  int stored = 0, light = 0, deep = 0;
  for (const PlatformProfile& p : platform_list()) {
    SCOPED_TRACE(p.id);
    EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id";
    EXPECT_TRUE(all_filled(p.name));
    EXPECT_TRUE(p.url.starts_with("https://")) << p.url;
    EXPECT_FALSE(p.slots.empty());
    for (const ImageSlot& slot : p.slots) {
      EXPECT_TRUE(all_filled(slot.label)) << slot.role;
      EXPECT_LE(slot.min, slot.max) << slot.role;
      EXPECT_FALSE(slot.preset.empty());
    }
    EXPECT_TRUE(same_lengths(p.critical_rules));
    EXPECT_FALSE(p.critical_rules.en.empty());
    if (p.readme_steps) {
      EXPECT_TRUE(same_lengths(*p.readme_steps));
    }
    if (p.seo_tips) {
      EXPECT_TRUE(same_lengths(*p.seo_tips));
    }
    if (p.knowledge) {
      EXPECT_EQ(p.knowledge->size(), p.critical_rules.en.size());
    }
    EXPECT_LE(p.title_safe, p.title_max);
    EXPECT_LE(p.tag_safe, p.tag_max);
    if (p.version == "2026.1") ++stored;
    if (p.version == "2026.0-light") ++light;
    if (p.profile_depth == "deep") ++deep;
  }
  EXPECT_EQ(ids.size(), 36u);
  EXPECT_EQ(stored, 14);
  EXPECT_EQ(light, 22);
  EXPECT_EQ(deep, 10);
}

TEST(StoredEntries, AreInStoredOrderAndKeepEveryStoredValue) {
  const std::vector<StoredEntry> entries = stored_entries();
  Strings ids;
  for (const StoredEntry& e : entries) ids.push_back(e.id);
  EXPECT_EQ(ids, (Strings{"etsy", "amazon", "shopify", "instagram", "pinterest", "googlePlay",
                          "appStore", "trendyol", "gumroad", "creativeMarket", "other-marketplace",
                          "other-social", "other-software", "other-website"}));
  for (const StoredEntry& e : entries) {
    SCOPED_TRACE(e.id);
    const PlatformProfile& p = profile(e.id);
    const StoredLimits& l = e.limits;
    // Every stored entry states each safe value, so nothing may be derived.
    EXPECT_EQ(p.title_max, l.title_max);
    EXPECT_EQ(p.title_safe, l.title_safe);
    EXPECT_EQ(p.short_max, l.short_max);
    EXPECT_EQ(p.short_safe, l.short_safe);
    EXPECT_EQ(p.long_max, l.long_max);
    EXPECT_EQ(p.long_safe, l.long_safe);
    EXPECT_EQ(p.tag_max, l.tag_max);
    EXPECT_EQ(p.tag_safe, l.tag_safe);
    EXPECT_EQ(p.file_name_max, l.file_name_max);
    EXPECT_EQ(p.file_name_safe, l.file_name_safe);
    const bool generic = e.id.starts_with("other-");
    EXPECT_EQ(p.profile_depth, generic ? "light" : "deep");
    EXPECT_EQ(l.safety_margin_percent.has_value(), !generic)
        << "named platforms repeat the margin inside limits";
    EXPECT_EQ(p.readme_steps.has_value(), !generic);
    EXPECT_EQ(p.knowledge.has_value(), !generic);
    ASSERT_TRUE(p.seo_tips.has_value());
    ASSERT_FALSE(p.slots.empty());
    if (!generic) {
      EXPECT_GE(p.slots.front().min, 1) << "named platforms require their first slot";
    }
    for (const ImageSlot& slot : p.slots) {
      EXPECT_TRUE(slot.format.has_value()) << slot.role;
      EXPECT_TRUE(slot.max_mb.has_value()) << slot.role;
      if (generic) {
        EXPECT_EQ(slot.min, 0) << slot.role << ": generic slots are all optional";
      }
    }
  }
}

TEST(StoredEntries, DocumentedLimits) {
  struct Case {
    const char* id;
    int margin, title_max, title_safe, short_max, short_safe;
    std::optional<int> long_max, long_safe;
    int tag_max, tag_safe, file_name_max, file_name_safe;
    std::optional<int> file_max_count, file_max_mb, video_max_mb, hashtag_max, hashtag_safe;
  };
  const std::nullopt_t no = std::nullopt;
  const Case cases[] = {
      {"etsy", 8, 140, 129, 5000, 4600, 5000, 4600, 13, 13, 70, 63, 5, 20, no, no, no},
      {"amazon", 10, 200, 180, 2000, 1800, 2000, 1800, 10, 10, 80, 72, no, no, no, no, no},
      {"shopify", 10, 255, 230, 5000, 4500, 5000, 4500, 20, 16, 100, 90, no, no, no, no, no},
      {"instagram", 10, 125, 112, 2200, 1980, no, no, 30, 24, 80, 72, no, no, no, 30, 24},
      {"pinterest", 10, 100, 90, 500, 450, no, no, 20, 16, 80, 72, no, no, no, no, no},
      {"googlePlay", 10, 30, 27, 80, 72, 4000, 3600, 8, 8, 80, 72, no, no, no, no, no},
      {"appStore", 10, 30, 27, 170, 153, 4000, 3600, 10, 10, 80, 72, no, no, no, no, no},
      {"trendyol", 10, 100, 90, 3000, 2700, 3000, 2700, 10, 10, 80, 72, no, no, no, no, no},
      {"gumroad", 8, 120, 110, 4000, 3680, 4000, 3680, 12, 12, 90, 81, 20, 250, no, no, no},
      {"creativeMarket", 8, 100, 92, 3000, 2760, 3000, 2760, 15, 12, 80, 72, 10, 500, no, no, no},
      {"other-marketplace", 10, 80, 72, 500, 450, 1000, 900, 8, 7, 60, 54, 5, 20, 100, no, no},
      {"other-social", 10, 80, 72, 500, 450, 1000, 900, 8, 7, 60, 54, 5, 20, 100, no, no},
      {"other-software", 10, 80, 72, 500, 450, 1000, 900, 8, 7, 60, 54, 5, 20, 100, no, no},
      {"other-website", 10, 80, 72, 500, 450, 1000, 900, 8, 7, 60, 54, 5, 20, 100, no, no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const PlatformProfile& p = profile(c.id);
    EXPECT_EQ(p.safety_margin_percent, c.margin);
    EXPECT_EQ(std::tie(p.title_max, p.title_safe, p.short_max, p.short_safe),
              std::tie(c.title_max, c.title_safe, c.short_max, c.short_safe));
    EXPECT_EQ(p.long_max, c.long_max);
    EXPECT_EQ(p.long_safe, c.long_safe);
    EXPECT_EQ(std::tie(p.tag_max, p.tag_safe, p.file_name_max, p.file_name_safe),
              std::tie(c.tag_max, c.tag_safe, c.file_name_max, c.file_name_safe));
    EXPECT_EQ(p.file_max_count, c.file_max_count);
    EXPECT_EQ(p.file_max_mb, c.file_max_mb);
    EXPECT_EQ(p.video_max_mb, c.video_max_mb);
    EXPECT_EQ(p.hashtag_max, c.hashtag_max);
    EXPECT_EQ(p.hashtag_safe, c.hashtag_safe);
  }
}

TEST(LightProfiles, DocumentedLimitsAndOrder) {
  struct Case {
    const char* id;
    const char* name;
    const char* group;
    const char* language;
    int title_max, title_safe, short_max, short_safe, tag_max, tag_safe, file_max, file_safe;
  };
  const Case cases[] = {
      {"woocommerce", "WooCommerce", "marketplace", "en", 120, 108, 1000, 900, 10, 8, 80, 72},
      {"ebay", "eBay", "marketplace", "en", 80, 72, 1000, 900, 12, 10, 80, 72},
      {"walmart", "Walmart", "marketplace", "en", 120, 108, 1000, 900, 10, 8, 80, 72},
      {"alibaba", "Alibaba", "marketplace", "en", 120, 108, 1000, 900, 10, 8, 80, 72},
      {"aliexpress", "AliExpress", "marketplace", "en", 120, 108, 1000, 900, 10, 8, 80, 72},
      {"hepsiburada", "Hepsiburada", "marketplace", "tr", 100, 90, 500, 450, 10, 8, 80, 72},
      {"n11", "n11", "marketplace", "tr", 100, 90, 500, 450, 10, 8, 80, 72},
      {"shopier", "Shopier", "marketplace", "tr", 120, 108, 1000, 900, 10, 8, 80, 72},
      {"envato", "Envato", "marketplace", "en", 120, 108, 1000, 900, 10, 8, 80, 72},
      {"tiktokShop", "TikTok Shop", "marketplace", "en", 120, 108, 1000, 900, 10, 8, 80, 72},
      {"facebook", "Facebook", "social", "tr", 125, 113, 5000, 4500, 20, 16, 80, 72},
      {"tiktok", "TikTok", "social", "tr", 150, 135, 2200, 1980, 30, 24, 80, 72},
      {"youtube", "YouTube", "social", "en", 100, 90, 5000, 4500, 15, 12, 100, 90},
      {"linkedin", "LinkedIn", "social", "en", 120, 108, 1000, 900, 10, 8, 80, 72},
      {"x", "X", "social", "en", 280, 252, 280, 252, 8, 6, 80, 72},
      {"threads", "Threads", "social", "en", 500, 450, 500, 450, 15, 12, 80, 72},
      {"steam", "Steam", "software", "en", 80, 72, 800, 720, 15, 12, 80, 72},
      {"microsoftStore", "Microsoft Store", "software", "en", 50, 45, 1000, 900, 10, 8, 80, 72},
      {"wordpress", "WordPress", "website", "tr", 70, 63, 160, 144, 10, 8, 80, 72},
      {"wix", "Wix", "website", "en", 70, 63, 160, 144, 10, 8, 80, 72},
      {"squarespace", "Squarespace", "website", "en", 70, 63, 160, 144, 10, 8, 80, 72},
      {"webflow", "Webflow", "website", "en", 70, 63, 160, 144, 10, 8, 80, 72},
  };
  const std::vector<PlatformProfile> built = light_profiles();
  ASSERT_EQ(built.size(), std::size(cases));
  for (std::size_t i = 0; i < built.size(); ++i) {
    const Case& c = cases[i];
    const PlatformProfile& p = built[i];
    SCOPED_TRACE(c.id);
    EXPECT_EQ(p.id, c.id);
    EXPECT_EQ(p.group, c.group);
    EXPECT_EQ(p.default_output_language, c.language);
    for (const std::string* name :
         {&p.name.tr, &p.name.en, &p.name.zh, &p.name.hi, &p.name.es, &p.name.ar}) {
      EXPECT_EQ(*name, c.name);
    }
    EXPECT_EQ(std::tie(p.title_max, p.title_safe, p.short_max, p.short_safe),
              std::tie(c.title_max, c.title_safe, c.short_max, c.short_safe));
    EXPECT_EQ(std::tie(p.tag_max, p.tag_safe, p.file_name_max, p.file_name_safe),
              std::tie(c.tag_max, c.tag_safe, c.file_max, c.file_safe));
    ASSERT_FALSE(p.slots.empty());
    EXPECT_GE(p.slots.front().min, 1) << "every light profile requires its first slot";
  }
}

TEST(Slots, DocumentedSpecialCases) {
  const PlatformProfile& ms = profile("microsoftStore");
  ASSERT_EQ(ms.slots.size(), 2u);
  EXPECT_EQ(ms.slots[0].preset, "300x300 PNG");
  EXPECT_FALSE(ms.slots[0].format.has_value());
  EXPECT_EQ(ms.slots[1].min, 2);

  const PlatformProfile& steam = profile("steam");
  ASSERT_EQ(steam.slots.size(), 3u);
  EXPECT_EQ(steam.slots[1].min, 4);
  EXPECT_EQ(steam.slots[1].label.en, "Screenshots");
  EXPECT_EQ(steam.slots[0].label.zh, "胶囊图");

  const PlatformProfile& tiktok = profile("tiktok");
  EXPECT_EQ(tiktok.slots.front().role, "video");
  EXPECT_EQ(tiktok.slots.front().min, 1);
  EXPECT_EQ(tiktok.slots.front().preset, "MP4");

  const ImageSlot& social_video = profile("other-social").slots.back();
  EXPECT_EQ(social_video.role, "video");
  EXPECT_EQ(social_video.preset, "video");
  EXPECT_FALSE(social_video.width || social_video.height || social_video.fit);
  EXPECT_EQ(social_video.format, "mp4");
  EXPECT_EQ(social_video.max_mb, 100.0);

  const ImageSlot& insta_video = profile("instagram").slots.back();
  EXPECT_EQ(insta_video.preset, "1080x1920 MP4");
  EXPECT_EQ(insta_video.format, "mp4");
  EXPECT_EQ(insta_video.fit, "cover");
  EXPECT_EQ(insta_video.width, 1080);
  EXPECT_EQ(insta_video.height, 1920);

  const ImageSlot& play_icon = profile("googlePlay").slots.front();
  EXPECT_EQ(std::tie(play_icon.role, play_icon.preset), std::make_tuple("cover", "512x512 PNG"));
  EXPECT_EQ(play_icon.format, "png");
  EXPECT_EQ(play_icon.fit, "contain");
  EXPECT_EQ(play_icon.max_mb, 1.0);
}

TEST(Slots, StoredSlotPresetsMatchTheirSizeAndFormat) {
  for (const StoredEntry& e : stored_entries()) {
    for (const ImageSlot& slot : e.slots) {
      if (!slot.width) continue;
      std::string format = *slot.format;
      for (char& ch : format) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(slot.preset,
                std::to_string(*slot.width) + "x" + std::to_string(*slot.height) + " " + format)
          << e.id << " " << slot.role;
    }
  }
}

TEST(Labels, NamedPlatformsRepeatEnglishGenericOnesCarryTranslations) {
  const ImageSlot& etsy_cover = profile("etsy").slots.front();
  EXPECT_EQ(etsy_cover.label.tr, "Kapak");
  for (const std::string* text :
       {&etsy_cover.label.zh, &etsy_cover.label.hi, &etsy_cover.label.es, &etsy_cover.label.ar}) {
    EXPECT_EQ(*text, "Cover") << "named platforms do not use the label table";
  }
  EXPECT_EQ(profile("amazon").slots.back().label.en, "Infographic");
  EXPECT_EQ(profile("amazon").slots.back().label.tr, "Bilgi görseli");

  const ImageSlot& generic_cover = profile("other-marketplace").slots.front();
  EXPECT_EQ(generic_cover.label.ar, "غلاف") << "the generic texts differ from the label table";
  EXPECT_EQ(generic_cover.label.es, "Portada");
  const ImageSlot& generic_post = profile("other-social").slots.front();
  EXPECT_EQ(generic_post.label.es, "Post");
  const ImageSlot& generic_shot = profile("other-software").slots[1];
  EXPECT_EQ(generic_shot.label.es, "Captura");
  EXPECT_EQ(profile("other-software").slots[2].label.ar, "بانر");
  EXPECT_EQ(profile("other-software").slots[0].label.zh, "封面/图标");

  const LocalizedText& name = profile("other-software").name;
  EXPECT_EQ(name.tr, "Diğer Yazılım / App");
  EXPECT_EQ(name.hi, "अन्य सॉफ़्टवेयर / ऐप");
  EXPECT_EQ(profile("other-website").name.es, "Otro sitio web");
  EXPECT_EQ(profile("creativeMarket").name.zh, "Creative Market");
}

TEST(Rules, CriticalRulesTipsStepsAndKnowledge) {
  const PlatformProfile& etsy = profile("etsy");
  EXPECT_EQ(etsy.critical_rules.en.front(), "The first image drives the first impression.");
  EXPECT_EQ(etsy.critical_rules.tr.back(), "13 etiketi doldurmak avantaj sağlar.");
  EXPECT_EQ(etsy.critical_rules.es, etsy.critical_rules.en);
  EXPECT_EQ(etsy.knowledge->front(), "the-first-image-drives-the-first-impression.");
  ASSERT_EQ(etsy.seo_tips->en.size(), 1u);
  EXPECT_EQ(etsy.seo_tips->tr.front(), "Başlığın ilk 40 karakterinde ana ürün kelimesi geçsin.");
  EXPECT_EQ(etsy.seo_tips->ar.front(),
            "Put the main product keyword in the first 40 title characters.");

  const PlatformProfile& play = profile("googlePlay");
  EXPECT_EQ(play.knowledge->front(), "short-description-is-limited;-write-the-clearest-benefit.");
  EXPECT_TRUE(play.seo_tips->en.empty() && play.seo_tips->tr.empty() && play.seo_tips->ar.empty());
  ASSERT_EQ(play.readme_steps->en.size(), 6u);
  EXPECT_EQ(play.readme_steps->en.front(), "Open the platform link.");
  EXPECT_EQ(play.readme_steps->zh[4], "按顺序上传 Images 文件夹中的图片。");
  EXPECT_EQ(play.readme_steps->ar.back(), "قم بالمراجعة النهائية ثم انشر.");
  EXPECT_EQ(play.readme_steps->en, profile("instagram").readme_steps->en);

  const PlatformProfile& generic = profile("other-website");
  ASSERT_EQ(generic.critical_rules.en.size(), 2u);
  EXPECT_EQ(generic.critical_rules.zh.back(), "限制采用保守值；请检查实际平台字段。");
  EXPECT_EQ(generic.critical_rules.tr.front(),
            "Bu genel profildir. Net skor için gerçek platform seçin.");
  EXPECT_EQ(generic.seo_tips->hi.front(), "शीर्षक छोटा, स्पष्ट और शुरुआत में मजबूत रखें।");
  EXPECT_EQ(generic.seo_tips->en.front(),
            "Keep the title short, clear and strong in the first words.");
}

TEST(ExportFiles, KitFileKindsPerProfile) {
  const Strings defaults = {"title", "description", "keywords", "images", "readme", "project"};
  struct Case {
    const char* id;
    Strings files;
  };
  const Case cases[] = {
      {"etsy", {"title", "description", "tags", "images", "readme", "project"}},
      {"creativeMarket", {"title", "description", "tags", "images", "readme", "project"}},
      {"instagram", {"caption", "hashtags", "images", "readme", "project"}},
      {"googlePlay",
       {"title", "shortDescription", "fullDescription", "keywords", "images", "readme", "project"}},
      {"appStore", {"title", "subtitle", "description", "keywords", "images", "readme", "project"}},
      {"amazon", defaults},
      {"trendyol", defaults},
      {"other-social", defaults},
      {"steam", defaults},
  };
  for (const Case& c : cases) EXPECT_EQ(profile(c.id).export_files, c.files) << c.id;
}

TEST(Lookup, FindAndFallback) {
  EXPECT_EQ(find_platform("googlePlay")->name.en, "Google Play");
  EXPECT_EQ(find_platform("GooglePlay"), nullptr);
  EXPECT_EQ(find_platform(""), nullptr);
  EXPECT_EQ(platform_or_first("nowhere").id, "alibaba");
  EXPECT_EQ(platform_or_first("x").id, "x");
}

TEST(ProfileName, LanguageThenEnglishThenTurkish) {
  PlatformProfile p;
  p.name = LocalizedText{"Türkçe", "English", "中文", "", "", ""};
  EXPECT_EQ(profile_name(p, "zh"), "中文");
  EXPECT_EQ(profile_name(p, "tr"), "Türkçe");
  EXPECT_EQ(profile_name(p, "de"), "English");
  EXPECT_EQ(profile_name(p, "hi"), "English") << "an empty entry falls back";
  p.name.en.clear();
  EXPECT_EQ(profile_name(p, "es"), "Türkçe");
  EXPECT_EQ(profile_name(profile("other-social"), "es"), "Otra red social");
}

TEST(CombinedLimits, TakesTheTightestValues) {
  const PlatformProfile* etsy_play[] = {find_platform("etsy"), find_platform("googlePlay")};
  CombinedLimits l = combined_limits(etsy_play);
  EXPECT_EQ(std::tie(l.title_max, l.title_safe, l.short_max, l.tag_max),
            std::make_tuple(30, 27, 80, 8));

  l = combined_limits({});
  EXPECT_EQ(std::tie(l.title_max, l.title_safe, l.short_max, l.tag_max),
            std::make_tuple(120, 108, 300, 10));

  // Each minimum may come from a different profile.
  const PlatformProfile* mixed[] = {find_platform("x"), find_platform("microsoftStore"),
                                    find_platform("wix")};
  l = combined_limits(mixed);
  EXPECT_EQ(std::tie(l.title_max, l.title_safe, l.short_max, l.tag_max),
            std::make_tuple(50, 45, 160, 8));

  const PlatformProfile* single[] = {find_platform("shopify")};
  l = combined_limits(single);
  EXPECT_EQ(std::tie(l.title_max, l.title_safe, l.short_max, l.tag_max),
            std::make_tuple(255, 230, 5000, 20))
      << "one profile may exceed the defaults";
}

TEST(GroupLabels, BuiltWithTheLabelTable) {
  struct Case {
    const char* group;
    const char* tr;
    const char* en;
    const char* es;
    const char* zh;
  };
  const Case cases[] = {
      {"marketplace", "Pazaryeri", "Marketplace", "Marketplace", "电商平台"},
      {"social", "Sosyal medya", "Social media", "Redes sociales", "社交媒体"},
      {"software", "Yazılım / App", "Software / App", "Software / App", "软件 / 应用"},
      {"website", "Web sitesi", "Website", "Sitio web", "网站"},
  };
  for (const Case& c : cases) {
    const LocalizedText& label = group_label(c.group);
    EXPECT_EQ(label.tr, c.tr);
    EXPECT_EQ(label.en, c.en);
    EXPECT_EQ(label.es, c.es);
    EXPECT_EQ(label.zh, c.zh);
  }
  EXPECT_EQ(group_label("all").en, "");
}

}  // namespace
}  // namespace korvessa::catalogue
