#include "review/readiness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

namespace korvessa::review {
namespace {

using catalogue::PlatformProfile;

std::vector<const PlatformProfile*> profiles(std::initializer_list<std::string_view> ids) {
  std::vector<const PlatformProfile*> out;
  for (std::string_view id : ids) {
    const PlatformProfile* p = catalogue::find_platform(id);
    EXPECT_NE(p, nullptr) << id;
    if (p) out.push_back(p);
  }
  return out;
}

model::ProjectImage image(std::vector<std::string> roles) {
  model::ProjectImage i;
  i.id = "i";
  i.media_type = "image/png";
  i.roles = std::move(roles);
  return i;
}

// A project that passes every check against Etsy, Amazon and the generic profiles: a
// 50-unit title, a long summary, 30 keywords, package text and an image in every role.
model::Project complete_project() {
  model::Project p;
  p.app_language = "en";
  p.product.title = std::string(50, 't');
  p.product.summary = std::string(60, 's');
  p.product.keywords =
      "k1,k2,k3,k4,k5,k6,k7,k8,k9,k10,k11,k12,k13,k14,k15,k16,k17,k18,k19,k20,"
      "k21,k22,k23,k24,k25,k26,k27,k28,k29,k30";
  p.product.included = "Files";
  p.images = {image({"cover", "gallery", "productMain", "post", "pin", "banner", "thumbnail"})};
  return p;
}

std::vector<std::string> codes(const ReadinessReport& report) {
  std::vector<std::string> out;
  for (const auto& issue : report.issues) out.push_back(issue.code);
  return out;
}

TEST(Readiness, WorkedScoreExampleAmazonAndEtsy) {
  model::Project p;
  p.app_language = "en";
  p.product.title = "Printable Weekly Planner for Busy Moms, Instant Print";
  ASSERT_EQ(p.product.title.size(), 53u);
  p.product.summary = "A clean weekly planner to print at home, with meal and task pages.";
  p.product.included = "PDF and PNG files";
  p.product.keywords = "planner, printable, weekly, moms, organizer, pdf, a4";
  p.images = {image({"cover", "gallery", "post"})};

  const ReadinessReport report = review_readiness(p, profiles({"amazon", "etsy"}));
  ASSERT_EQ(report.issues.size(), 2u);
  const ReadinessIssue& tags = report.issues[0];
  EXPECT_EQ(tags.scope, "product");
  EXPECT_EQ(tags.severity, "warning");
  EXPECT_EQ(tags.code, "tags-low");
  EXPECT_EQ(tags.message, "Keyword / tag count is low. (7/10)");
  EXPECT_EQ(tags.target_step, 1);
  EXPECT_FALSE(tags.platform_id.has_value());
  const ReadinessIssue& role = report.issues[1];
  EXPECT_EQ(role.scope, "images");
  EXPECT_EQ(role.severity, "error");
  EXPECT_EQ(role.code, "missing-role-productMain");
  EXPECT_EQ(role.message,
            "Amazon: Main image is missing. Upload an image and select the \"Main image\" role.");
  EXPECT_EQ(role.target_step, 2);
  EXPECT_EQ(role.platform_id, "amazon");

  EXPECT_EQ(report.sections.platform, 100);
  EXPECT_EQ(report.sections.product, 91);
  EXPECT_EQ(report.sections.images, 82);
  EXPECT_EQ(report.sections.files, 100);
  EXPECT_EQ(report.score, 91);
  // 91 is a ready score, but the missing main image is an error.
  EXPECT_EQ(readiness_level_text(report.score, error_stands(report.issues), "en"), "Can improve");
  EXPECT_EQ(report.warnings, (std::vector<std::string>{tags.message, role.message}));
}

TEST(Readiness, TitleLengthAgainstTheSmallestSafeTitle) {
  struct Case {
    std::vector<std::string_view> scope;
    std::string title;
    std::vector<std::string> expected;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  std::string emoji_title;
  for (int i = 0; i < 23; ++i) emoji_title += emoji;  // 46 units, 23 characters
  std::string long_emoji_title;
  for (int i = 0; i < 65; ++i) long_emoji_title += emoji;  // 130 units
  const Case cases[] = {
      {{"etsy"}, std::string(7, 'a'), {"title-too-short"}},
      {{"etsy"}, std::string(44, 'a'), {"title-too-short"}},
      {{"etsy"}, std::string(45, 'a'), {}},
      {{"etsy"}, std::string(129, 'a'), {}},
      {{"etsy"}, std::string(130, 'a'), {"title-safe-limit"}},
      {{"etsy"}, emoji_title, {}},
      {{"etsy"}, long_emoji_title, {"title-safe-limit"}},
      {{"etsy"}, std::string(129, ' ') + "a", {"title-safe-limit"}},
      {{"etsy", "googlePlay"}, std::string(8, 'a'), {"title-too-short"}},
      {{"etsy", "googlePlay"}, std::string(9, 'a'), {}},
      {{"etsy", "googlePlay"}, std::string(27, 'a'), {}},
      {{"etsy", "googlePlay"}, std::string(28, 'a'), {"title-safe-limit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    model::Project p = complete_project();
    p.product.title = c.title;
    std::vector<const PlatformProfile*> scope;
    for (auto id : c.scope) scope.push_back(catalogue::find_platform(id));
    std::vector<std::string> title_codes;
    for (const auto& code : codes(review_readiness(p, scope))) {
      if (code.starts_with("title")) title_codes.push_back(code);
    }
    EXPECT_EQ(title_codes, c.expected);
  }
}

TEST(Readiness, TitleFallsBackToTheNameOnlyWhenEmpty) {
  struct Case {
    std::string title, name;
    bool missing;
  };
  const Case cases[] = {
      {"", "", true},
      {"   ", "Weekly Planner Printable Pages Set", true},
      {"", "Weekly Planner Printable Pages Set For Home Office", false},
      {"", " \u3000 ", true},
  };
  for (const Case& c : cases) {
    model::Project p = complete_project();
    p.product.title = c.title;
    p.product.name = c.name;
    const auto found = codes(review_readiness(p, profiles({"etsy"})));
    EXPECT_EQ(std::count(found.begin(), found.end(), "title-missing"), c.missing ? 1 : 0)
        << "'" << c.title << "' / '" << c.name << "'";
    EXPECT_EQ(std::count(found.begin(), found.end(), "title-too-short"), 0);
  }
}

TEST(Readiness, ShortDescriptionIsMeasuredTrimmed) {
  struct Case {
    std::string summary;
    std::string_view expected;  // empty: no summary issue
  };
  const Case cases[] = {
      {"", "summary-missing"},
      {" \n\t ", "summary-missing"},
      {std::string(34, 'x'), "summary-too-short"},
      {"   " + std::string(34, 'x') + "   ", "summary-too-short"},
      {std::string(35, 'x'), ""},
      {"ğ" + std::string(34, 'x'), ""},  // 35 units, 36 bytes
  };
  for (const Case& c : cases) {
    model::Project p = complete_project();
    p.product.summary = c.summary;
    std::string found;
    for (const auto& code : codes(review_readiness(p, profiles({"etsy"})))) {
      if (code.starts_with("summary")) found = code;
    }
    EXPECT_EQ(found, c.expected) << "'" << c.summary << "'";
  }
}

TEST(Readiness, KeywordCountAgainstTheSmallestSafeTagCount) {
  struct Case {
    std::vector<std::string_view> scope;
    std::string keywords;
    std::string_view message;  // empty: no tags-low issue
  };
  const Case cases[] = {
      {{"etsy"}, "a, b;c#d\ne", "Keyword / tag count is low. (5/13)"},
      {{"etsy"}, "a,,b", "Keyword / tag count is low. (2/13)"},
      {{"etsy"}, "", "Keyword / tag count is low. (0/13)"},
      {{"etsy"}, "a,b,c,d,e,f,g,h,i,j,k,l", "Keyword / tag count is low. (12/13)"},
      {{"etsy"}, "a,a,a,a,a,a,a,a,a,a,a,a,a", ""},
      {{"etsy", "googlePlay"}, "a,b,c,d,e,f,g,h", ""},
      {{"etsy", "googlePlay"}, "a,b,c,d,e,f,g", "Keyword / tag count is low. (7/8)"},
  };
  for (const Case& c : cases) {
    model::Project p = complete_project();
    p.product.keywords = c.keywords;
    std::vector<const PlatformProfile*> scope;
    for (auto id : c.scope) scope.push_back(catalogue::find_platform(id));
    std::string found;
    for (const auto& issue : review_readiness(p, scope).issues) {
      if (issue.code == "tags-low") found = issue.message;
    }
    EXPECT_EQ(found, c.message) << c.keywords;
  }
}

TEST(Readiness, ImagesAndMissingRoles) {
  struct Case {
    const char* what;
    std::vector<std::string_view> scope;
    std::vector<model::ProjectImage> images;
    std::vector<std::string> image_codes;
  };
  model::ProjectImage video = image({"video"});
  video.media_type = "video/mp4";
  const Case cases[] = {
      {"no image at all", {"etsy"}, {}, {"images-missing", "missing-role-cover"}},
      {"cover and gallery satisfy Etsy", {"etsy"}, {image({"cover", "gallery"})}, {}},
      {"image without roles", {"etsy"}, {image({})}, {"missing-role-cover"}},
      {"Google Play wants two screenshots",
       {"googlePlay"},
       {image({"cover", "banner", "gallery"})},
       {"missing-role-gallery"}},
      {"two screenshots are enough",
       {"googlePlay"},
       {image({"cover", "banner", "gallery"}), image({"gallery"})},
       {}},
      {"a role listed twice in one image counts once",
       {"googlePlay"},
       {image({"cover", "banner", "gallery", "gallery"})},
       {"missing-role-gallery"}},
      {"a video fills a video slot", {"tiktok"}, {video}, {}},
      {"profiles in order, slots in order",
       {"amazon", "etsy"},
       {image({"gallery"})},
       {"missing-role-productMain", "missing-role-cover"}},
      {"the same profile twice reports once",
       {"etsy", "etsy"},
       {image({"gallery"})},
       {"missing-role-cover"}},
      {"generic profiles require nothing", {"other-marketplace"}, {image({})}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model::Project p = complete_project();
    p.images = c.images;
    std::vector<const PlatformProfile*> scope;
    for (auto id : c.scope) scope.push_back(catalogue::find_platform(id));
    const ReadinessReport report = review_readiness(p, scope);
    std::vector<std::string> found;
    for (const auto& issue : report.issues) {
      if (issue.scope == "images") found.push_back(issue.code);
    }
    EXPECT_EQ(found, c.image_codes);
  }
}

TEST(Readiness, MessagesFollowTheProjectLanguage) {
  model::Project p;
  p.product.title = std::string(5, 'a');
  p.product.summary = "short";
  p.images = {image({"gallery"})};
  struct Case {
    std::string_view app_language;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"tr",
       {"Diğer platform genel profildir. Net skor için gerçek platform seçin.",
        "Başlık kısa kalıyor. İlk kelimelerde ürün faydasını daha net gösterin.",
        "Kısa açıklama ürünün ne olduğunu yeterince anlatmıyor.",
        "Anahtar kelime / etiket sayısı düşük. (0/7)", "Paket içeriği veya kullanım bilgisi eksik.",
        "Amazon: Ana ürün eksik. Görsel yükleyip \"Ana ürün\" rolünü seçin."}},
      {"de",
       {"Other platform is a generic profile. Choose a real platform for a precise score.",
        "Title is short. Put the product benefit into the first words.",
        "Short description does not explain the product clearly enough.",
        "Keyword / tag count is low. (0/7)", "Package content or usage information is missing.",
        "Amazon: Main image is missing. Upload an image and select the \"Main image\" role."}},
  };
  for (const Case& c : cases) {
    p.app_language = std::string(c.app_language);
    EXPECT_EQ(review_readiness(p, profiles({"amazon", "other-marketplace"})).warnings, c.warnings)
        << c.app_language;
  }
}

TEST(Readiness, GenericProfilesRaiseOneInfoIssue) {
  const ReadinessReport report = review_readiness(
      complete_project(), profiles({"other-marketplace", "other-social", "other-website"}));
  ASSERT_EQ(codes(report), (std::vector<std::string>{"generic-platform-profile"}));
  EXPECT_EQ(report.issues[0].severity, "info");
  EXPECT_EQ(report.issues[0].target_step, 0);
  EXPECT_EQ(report.sections.platform, 96);
}

TEST(Readiness, EmptyScopeRaisesPlatformMissingAndSkipsTheMeasuredChecks) {
  model::Project p = complete_project();
  p.product.title = "a";
  p.product.keywords = "";
  p.images.clear();
  const ReadinessReport report = review_readiness(p, {});
  EXPECT_EQ(codes(report), (std::vector<std::string>{"platform-missing", "images-missing"}));
  EXPECT_EQ(report.issues[0].message, "No platform selected.");
  EXPECT_EQ(report.sections.platform, 82);
  EXPECT_EQ(report.sections.images, 82);
  EXPECT_EQ(report.score, 90);  // 18.04 + 34 + 25.42 + 13 = 90.46

  p.product.title = "";
  p.product.summary = "";
  p.product.included = "";
  EXPECT_EQ(codes(review_readiness(p, {})),
            (std::vector<std::string>{"platform-missing", "title-missing", "summary-missing",
                                      "package-content-missing", "images-missing"}));
}

std::vector<std::string> rule_codes(const ReadinessReport& report) {
  std::vector<std::string> out;
  for (const auto& issue : report.issues)
    if (issue.code.starts_with("rule-")) out.push_back(issue.code + "@" + *issue.platform_id);
  return out;
}

TEST(Readiness, PlatformRulesTheProjectBreaks) {
  struct Case {
    std::string_view name;
    std::vector<std::string_view> scope;
    std::string title, keywords, brand, output_language;
    std::vector<std::string> codes;
  };
  const std::string seven = "mug, cup, tea, coffee, gift, kitchen, stoneware";
  const Case cases[] = {
      {"seven keywords and Instagram",
       {"instagram"},
       "Blue Clay Mug For Tea",
       seven,
       "",
       "en",
       {"rule-hashtags-over@instagram"}},
      {"a 25-character Etsy tag",
       {"etsy"},
       "Blue Clay Mug For Tea",
       "mug, handmade ceramic mug gift",
       "",
       "en",
       {"rule-tag-too-long@etsy"}},
      {"a dollar in an Amazon title",
       {"amazon"},
       "Blue Clay Mug $12",
       "mug, cup",
       "",
       "en",
       {"rule-title-characters@amazon"}},
      {"the brand in Amazon's search terms",
       {"amazon"},
       "Blue Clay Mug",
       "ClayWorks mug, cup",
       "ClayWorks",
       "en",
       {"rule-keywords-brand@amazon"}},
      {"113 bytes of App Store keywords",
       {"appStore"},
       "Clay Mug",
       std::string(110, 'k') + ", k2",
       "",
       "en",
       {"rule-keywords-bytes@appStore"}},
      {"Walmart and a Turkish listing",
       {"walmart"},
       "Mavi Kupa",
       "kupa",
       "",
       "tr",
       {"rule-language@walmart"}},
      {"two topic tags on Threads",
       {"threads"},
       "Blue Clay Mug",
       "mug, cup",
       "",
       "en",
       {"rule-tags-over@threads"}},
      {"nothing broken", {"etsy", "amazon"}, "Blue Clay Mug For Tea", "mug, cup", "", "en", {}},
  };
  for (const Case& c : cases) {
    model::Project p;
    p.app_language = "en";
    p.output_language = c.output_language;
    p.product.title = c.title;
    p.product.summary = "A hand-thrown stoneware mug for tea and coffee.";
    p.product.keywords = c.keywords;
    p.product.brand_name = c.brand;
    std::vector<const PlatformProfile*> scope;
    for (std::string_view id : c.scope) scope.push_back(catalogue::find_platform(id));
    const ReadinessReport report = review_readiness(p, scope);
    EXPECT_EQ(rule_codes(report), c.codes) << c.name;
  }
}

TEST(Readiness, RuleIssuesFollowTheElevenChecksAndCount) {
  model::Project p;
  p.app_language = "en";
  p.product.title = "Blue Clay Mug $12 For Tea And Coffee";
  p.product.summary = "A hand-thrown stoneware mug for tea and coffee.";
  p.product.keywords = "mug, cup, tea, coffee, gift, kitchen, stoneware";
  const ReadinessReport report = review_readiness(p, profiles({"amazon", "instagram"}));
  // Seven keywords fall short of Amazon's 10, not of Instagram's old 24 nor of its cap of 5.
  ASSERT_EQ(codes(report),
            (std::vector<std::string>{"tags-low", "package-content-missing", "images-missing",
                                      "missing-role-productMain", "missing-role-post",
                                      "rule-title-characters", "rule-hashtags-over"}));
  EXPECT_EQ(report.issues[0].message, "Keyword / tag count is low. (7/10)");
  const ReadinessIssue& title = report.issues[5];
  EXPECT_EQ(title.severity, "error");
  EXPECT_EQ(title.scope, "product");
  EXPECT_EQ(title.message, "Amazon: the title must not contain these characters: $");
  EXPECT_EQ(report.issues[6].message,
            "Instagram: at most 5 hashtags are allowed; there are 7. The kit uses the first 5.");
  EXPECT_EQ(report.sections.product, 100 - 9 - 18 - 9);
  p.app_language = "tr";
  EXPECT_EQ(review_readiness(p, profiles({"amazon"})).issues.back().message,
            "Amazon: başlıkta şu karakterler olmamalı: $");
}

// A platform whose rule caps its tags per post sets the count to aim for only when every
// platform in scope is capped so; otherwise Threads' one topic tag would silence the check.
TEST(Readiness, ATagCapOfOnePlatformDoesNotSilenceTooFewTags) {
  struct Case {
    std::vector<std::string_view> scope;
    std::string keywords;
    std::string tags_low;  // the message, empty when the check stays quiet
  };
  const Case cases[] = {
      {{"threads", "etsy"}, "mug, cup, tea", "Keyword / tag count is low. (3/13)"},
      {{"instagram", "threads"}, "mug", ""},
      {{"threads"}, "", "Keyword / tag count is low. (0/1)"},
      {{"threads"}, "mug", ""},
      {{"instagram"}, "mug, cup, tea, coffee, gift", ""},
  };
  for (const Case& c : cases) {
    model::Project p;
    p.app_language = "en";
    p.product.title = "Blue Clay Mug For Tea";
    p.product.summary = "A hand-thrown stoneware mug for tea and coffee.";
    p.product.keywords = c.keywords;
    std::vector<const PlatformProfile*> scope;
    for (std::string_view id : c.scope) scope.push_back(catalogue::find_platform(id));
    std::string message;
    for (const auto& issue : review_readiness(p, scope).issues)
      if (issue.code == "tags-low") message = issue.message;
    EXPECT_EQ(message, c.tags_low) << c.keywords;
  }
}

TEST(Readiness, UneditedTemplateTextCountsAsMissing) {
  model::Project p;
  p.app_language = "en";
  p.output_language = "en";
  p.category_id = "digital";
  p.images = {image({"cover", "gallery"})};
  const support::FixedClock clock(0);
  const auto scope = profiles({"etsy"});
  p = drafting::fill_project_from_category_draft(p, catalogue::categories(), scope, clock);
  ASSERT_FALSE(p.product.summary.empty());

  const ReadinessReport report = review_readiness(p, scope);
  std::vector<std::string> fields, messages;
  for (const ReadinessIssue& issue : report.issues) {
    if (issue.code != "template-text") continue;
    fields.push_back(*issue.field);
    messages.push_back(issue.message);
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"title", "summary", "target", "included", "keywords",
                                              "license"}));
  // The message names the field as the product step labels it, never by its key.
  EXPECT_EQ(messages[1],
            "This text is still a template: describe your product (Short description)");
  p.app_language = "tr";
  std::vector<std::string> turkish;
  for (const ReadinessIssue& issue : review_readiness(p, scope).issues)
    if (issue.code == "template-text") turkish.push_back(issue.message);
  ASSERT_EQ(turkish.size(), 6u);
  EXPECT_EQ(turkish[5], "Bu metin hâlâ bir şablon: ürününüzü anlatın (Lisans / kullanım notu)");
  const std::vector<std::string> found = codes(report);
  EXPECT_NE(std::find(found.begin(), found.end(), "summary-missing"), found.end());
  EXPECT_NE(readiness_level_key(report.score, error_stands(report.issues)), "ready");
  EXPECT_EQ(to_json(report.issues.back())["field"], "license");

  // Once the seller writes their own summary it counts again.
  p.product.summary = "A weekly planner with meal and task pages, printable at home.";
  const std::vector<std::string> edited = codes(review_readiness(p, scope));
  EXPECT_EQ(std::find(edited.begin(), edited.end(), "summary-missing"), edited.end());
}

TEST(Score, SectionsTakeSeverityPointsAndNeverGoNegative) {
  auto issue = [](std::string scope, std::string severity) {
    return ReadinessIssue{std::move(scope), std::move(severity), "c", "m", 0, std::nullopt};
  };
  EXPECT_EQ(section_scores({}).images, 100);
  const std::vector<ReadinessIssue> mixed = {issue("platform", "info"), issue("product", "warning"),
                                             issue("product", "error"), issue("files", "warning"),
                                             issue("images", "error")};
  const ReadinessSections s = section_scores(mixed);
  EXPECT_EQ(s.platform, 96);
  EXPECT_EQ(s.product, 73);
  EXPECT_EQ(s.images, 82);
  EXPECT_EQ(s.files, 91);
  const std::vector<ReadinessIssue> seven(7, issue("images", "error"));
  EXPECT_EQ(section_scores(seven).images, 0);
  EXPECT_EQ(overall_score(section_scores(seven)), 69);  // 22 + 34 + 0 + 13
}

TEST(Score, OverallWeighsSectionsAndRoundsHalvesUp) {
  struct Case {
    ReadinessSections sections;
    int overall;
  };
  const Case cases[] = {
      {{100, 100, 100, 100}, 100}, {{100, 100, 82, 100}, 94}, {{100, 73, 28, 100}, 69},
      {{96, 55, 28, 100}, 62},     {{100, 91, 82, 100}, 91},  {{0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    const auto& s = c.sections;
    EXPECT_EQ(overall_score(s), c.overall)
        << s.platform << " " << s.product << " " << s.images << " " << s.files;
  }
}

TEST(Score, LevelsAndTheirTexts) {
  struct Case {
    int score;
    ErrorStands errors;
    std::string_view key, tr, en;
  };
  constexpr ErrorStands no = ErrorStands::no, yes = ErrorStands::yes;
  const Case cases[] = {
      {100, no, "ready", "Hazır", "Ready"},
      {86, no, "ready", "Hazır", "Ready"},
      {100, yes, "improve", "İyileştirilebilir", "Can improve"},
      {86, yes, "improve", "İyileştirilebilir", "Can improve"},
      {85, no, "improve", "İyileştirilebilir", "Can improve"},
      {66, no, "improve", "İyileştirilebilir", "Can improve"},
      {65, yes, "weak", "Eksik var", "Needs work"},
      {0, no, "weak", "Eksik var", "Needs work"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readiness_level_key(c.score, c.errors), c.key) << c.score;
    EXPECT_EQ(readiness_level_text(c.score, c.errors, "tr"), c.tr) << c.score;
    EXPECT_EQ(readiness_level_text(c.score, c.errors, "en"), c.en) << c.score;
  }
}

TEST(Score, ViewCarriesTheReportUnderDisplayNames) {
  model::Project p = complete_project();
  p.images.clear();
  const ReadinessView view = readiness_view(p, profiles({"etsy"}));
  EXPECT_EQ(view.image_score, 64);
  EXPECT_EQ(view.platform_score, 100);
  EXPECT_EQ(view.product_score, 100);
  EXPECT_EQ(view.file_score, 100);
  EXPECT_EQ(view.overall, 89);  // 22 + 34 + 19.84 + 13 = 88.84
  EXPECT_EQ(view.issues.size(), 2u);
  EXPECT_EQ(view.warnings.size(), 2u);
}

TEST(ReportJson, FieldsInRecordOrderAndPlatformIdOnlyOnRoleIssues) {
  model::Project p = complete_project();
  p.product.included = " ";
  p.images = {image({"gallery"})};
  const std::string text = support::stringify(to_json(review_readiness(p, profiles({"etsy"}))));
  EXPECT_EQ(text, R"({
  "score": 93,
  "warnings": [
    "Package content or usage information is missing.",
    "Etsy: Cover is missing. Upload an image and select the \"Cover\" role."
  ],
  "issues": [
    {
      "scope": "files",
      "severity": "warning",
      "code": "package-content-missing",
      "message": "Package content or usage information is missing.",
      "targetStep": 1
    },
    {
      "scope": "images",
      "severity": "error",
      "code": "missing-role-cover",
      "message": "Etsy: Cover is missing. Upload an image and select the \"Cover\" role.",
      "targetStep": 2,
      "platformId": "etsy"
    }
  ],
  "sections": {
    "platform": 100,
    "product": 100,
    "images": 82,
    "files": 91
  }
})");
}

TEST(Readiness, PicturesWithLessDetailThanThePlatformZoomsToAreWarnedOf) {
  model::Project p = complete_project();
  auto picture = [](std::string name, std::string type, std::vector<std::string> roles) {
    model::ProjectImage i = image(std::move(roles));
    i.id = name;
    i.name = std::move(name);
    i.media_type = std::move(type);
    return i;
  };
  p.images = {picture("small.jpg", "image/jpeg", {"productMain", "cover", "gallery"}),
              picture("mid.jpg", "image/jpeg", {"gallery"}),
              picture("logo.svg", "image/svg+xml", {"gallery"}),
              picture("clip.mp4", "video/mp4", {"gallery"}),
              picture("banner.jpg", "image/jpeg", {"banner"})};
  const SourceLongerSide sides = [](const model::ProjectImage& i) -> std::optional<int> {
    if (i.name == "mid.jpg") return 1600;
    return 800;
  };
  struct Case {
    std::vector<std::string_view> platforms;
    std::vector<std::string> warned;  // platform id and picture of each warning
  };
  const Case cases[] = {
      {{"amazon", "walmart"},
       {"amazon small.jpg", "walmart small.jpg"}},  // 1600 is enough for both
      {{"etsy", "shopify"},
       {"etsy small.jpg", "etsy mid.jpg", "shopify small.jpg", "shopify mid.jpg"}},
      {{"instagram"}, {}},  // no detail size
  };
  for (const auto& c : cases) {
    std::vector<const PlatformProfile*> scope;
    for (std::string_view id : c.platforms) scope.push_back(catalogue::find_platform(id));
    std::vector<std::string> warned;
    for (const auto& issue : review_readiness(p, scope, sides).issues) {
      if (issue.code != "picture-enlarged") continue;
      EXPECT_EQ(issue.scope, "images");
      EXPECT_EQ(issue.severity, "warning");
      EXPECT_EQ(issue.target_step, 2);
      warned.push_back(
          issue.platform_id.value_or("") + " " +
          (issue.message.find("small.jpg") != std::string::npos ? "small.jpg" : "mid.jpg"));
    }
    EXPECT_EQ(warned, c.warned) << c.platforms.front();
    // Without the sizes nothing is known, and nothing is said.
    EXPECT_EQ(codes(review_readiness(p, scope)), codes(review_readiness(p, scope, {})));
  }
  const auto amazon = profiles({"amazon"});
  const auto report = review_readiness(p, amazon, sides);
  const auto warning = std::find_if(report.issues.begin(), report.issues.end(),
                                    [](const auto& i) { return i.code == "picture-enlarged"; });
  ASSERT_NE(warning, report.issues.end());
  EXPECT_EQ(warning->message,
            "Amazon: \"small.jpg\" is 800 pixels on its longer side and would be enlarged past "
            "the 1000 pixels the platform needs for zoom, so it looks blurred. Pick a larger "
            "picture in the Images step.");
  EXPECT_LT(report.sections.images, review_readiness(p, amazon).sections.images);
  p.app_language = "tr";
  EXPECT_NE(review_readiness(p, amazon, sides).warnings.back().find("Görseller adımında"),
            std::string::npos);
}

}  // namespace
}  // namespace korvessa::review
