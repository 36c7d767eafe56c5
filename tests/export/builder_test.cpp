#include "export/builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "catalogue/catalogue.hpp"
#include "catalogue/platform_rules.hpp"
#include "export/names.hpp"
#include "images/codec.hpp"
#include "images/intake.hpp"
#include "model/project_ops.hpp"
#include "support/data_url.hpp"
#include "support/json.hpp"
#include "support/lines.hpp"
#include "support/scratch.hpp"
#include "support/text.hpp"
#include "zip_reading.hpp"

namespace korvessa::export_ {
namespace {

namespace fs = std::filesystem;
using support::Json;
using test_support::read_raw;
using test_support::read_with_libzip;
using test_support::ReadEntry;

constexpr support::EpochMs k_now = 1797307409123;  // 2026-12-15T04:03:29.123Z

std::string picture_data_url(int width, int height, images::OutputFormat format) {
  images::PixelBuffer pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.rgb.resize(std::size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels.rgb[(std::size_t(y) * width + x) * 3];
      p[0] = std::uint8_t(x * 255 / width);
      p[1] = std::uint8_t(y * 255 / height);
      p[2] = 128;
    }
  auto bytes = images::encode_image(pixels.view(), format, 90);
  EXPECT_TRUE(bytes.ok());
  return support::build_data_url_base64(
      format == images::OutputFormat::png ? "image/png" : "image/jpeg", *bytes);
}

model::ProjectImage item(std::string name, std::vector<std::string> roles, std::string data_url,
                         std::string media_type = "image/jpeg") {
  model::ProjectImage image;
  image.id = name;
  image.name = std::move(name);
  image.roles = std::move(roles);
  image.data_url = std::move(data_url);
  image.media_type = std::move(media_type);
  return image;
}

model::Project cat_care_planner() {
  support::FixedClock clock(k_now);
  support::SequenceIdGenerator ids;
  model::Project p = model::make_new_project("en", ids, clock);
  p.id = "project-1";
  p.name = "Cat Care Planner";
  p.app_language = "en";
  p.output_language = "en";
  p.sales_language_selection = "en";
  p.product.name = "Cat Care Planner";
  p.product.title = "Cat Care Planner | Printable";
  p.product.summary = "A printable planner for cat owners.";
  p.product.target = "Cat owners";
  p.product.included = "1 PDF planner";
  p.product.keywords = "cat care, planner, printable";
  p.product.license = "Personal use only";
  p.images.push_back(item("photo-1.jpg", {"productMain", "cover", "gallery"},
                          picture_data_url(1000, 750, images::OutputFormat::jpg)));
  p.images.push_back(item("photo-2.png", {"gallery"},
                          picture_data_url(800, 800, images::OutputFormat::png), "image/png"));
  return p;
}

std::vector<const catalogue::PlatformProfile*> platforms_of(
    std::initializer_list<std::string_view> ids) {
  std::vector<const catalogue::PlatformProfile*> list;
  for (std::string_view id : ids) {
    const catalogue::PlatformProfile* p = catalogue::find_platform(id);
    EXPECT_NE(p, nullptr) << id;
    if (p) list.push_back(p);
  }
  return list;
}

class BuilderTest : public support::testing::ScratchTest {
 protected:
  Result<ExportOutcome> run(const model::Project& project,
                            const std::vector<const catalogue::PlatformProfile*>& platforms,
                            const std::string& file = "out.zip") {
    ExportOptions options;
    options.destination = dir() / file;
    options.clock = &m_clock;
    options.ids = &m_ids;
    options.threads = 2;
    options.render_cache = m_cache;
    options.originals = m_originals;
    m_progress_done = 0;
    options.progress = [this](std::size_t done, std::size_t total) {
      EXPECT_GT(done, m_progress_done) << "the progress went back or stood still";
      m_progress_done = std::max(m_progress_done, done);
      m_progress_total = total;
    };
    return build_export(project, platforms, options);
  }

  static const ReadEntry& entry(const std::vector<ReadEntry>& entries, std::string_view name) {
    for (const ReadEntry& e : entries)
      if (e.name == name) return e;
    throw std::runtime_error("no entry " + std::string(name));
  }

  support::FixedClock m_clock{k_now};
  support::SequenceIdGenerator m_ids;
  RenderCache* m_cache = nullptr;
  model::OriginalReader m_originals;
  std::size_t m_progress_done = 0;
  std::size_t m_progress_total = 0;
};

std::vector<std::string> names_of(const std::vector<ReadEntry>& entries) {
  std::vector<std::string> names;
  for (const ReadEntry& e : entries) names.push_back(e.name);
  return names;
}

using support::testing::split_lines;

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST_F(BuilderTest, CatCarePlannerArchiveHasTheDocumentedLayout) {
  auto outcome = run(cat_care_planner(), platforms_of({"amazon", "etsy"}));
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;

  // Entries in the order they were first created: root files, the two platform kits, the
  // English language folder, the review index and the AI prompt pack.
  // photo-1 fills two roles of each platform and is written once, so the names carry their
  // place in upload order.
  const std::string img = "-cat-care-planner-printable";
  const std::vector<std::string> expected = {
      "Edit Project.kpublish",
      "_Korvessa_System/",
      "_Korvessa_System/manifest.json",
      "README.txt",
      "Package Preview.txt",
      "Amazon/",
      "Amazon/Title.txt",
      "Amazon/Description.txt",
      "Amazon/Keywords.txt",
      "Amazon/Bullet Points.txt",
      "Amazon/README.txt",
      "Amazon/All Steps.txt",
      "Amazon/_Korvessa_System/",
      "Amazon/_Korvessa_System/manifest.json",
      "Amazon/Images/",
      "Amazon/Images/01-main-image" + img + ".jpg",
      "Amazon/Images/02-gallery" + img + ".jpg",
      "Amazon/Image Report.txt",
      "Amazon/Image Quality Report.json",
      "Etsy/",
      "Etsy/Title.txt",
      "Etsy/Description.txt",
      "Etsy/Keywords.txt",
      "Etsy/Package Content.txt",
      "Etsy/README.txt",
      "Etsy/All Steps.txt",
      "Etsy/_Korvessa_System/",
      "Etsy/_Korvessa_System/manifest.json",
      "Etsy/Images/",
      "Etsy/Images/01-cover" + img + ".jpg",
      "Etsy/Images/02-gallery" + img + ".jpg",
      "Etsy/Image Report.txt",
      "Etsy/Image Quality Report.json",
      "EN/",
      "EN/Multi-Language Sales Summary.txt",
      "EN/amazon/",
      "EN/amazon/Read Me.txt",
      "EN/amazon/Title.txt",
      "EN/amazon/Description.txt",
      "EN/amazon/Keywords.txt",
      "EN/amazon/Target Audience.txt",
      "EN/amazon/Package Content.txt",
      "EN/amazon/License Note.txt",
      "EN/amazon/Sales Draft Summary.txt",
      "EN/amazon/Sales Draft Manifest.json",
      "EN/etsy/",
      "EN/etsy/Read Me.txt",
      "EN/etsy/Title.txt",
      "EN/etsy/Description.txt",
      "EN/etsy/Keywords.txt",
      "EN/etsy/Target Audience.txt",
      "EN/etsy/Package Content.txt",
      "EN/etsy/License Note.txt",
      "EN/etsy/Sales Draft Summary.txt",
      "EN/etsy/Sales Draft Manifest.json",
      "Multi-Language Review Index.txt",
      "Multi-Language Review Index.html",
      "_Korvessa_System/coklu-dil-kontrol-indeksi.json",
      "EN/Review Index.txt",
      "EN/amazon/AI Translation Review Prompt.txt",
      "EN/amazon/AI Translation Review Checklist.txt",
      "EN/amazon/AI Translation Review Manifest.json",
      "EN/etsy/AI Translation Review Prompt.txt",
      "EN/etsy/AI Translation Review Checklist.txt",
      "EN/etsy/AI Translation Review Manifest.json",
      "_Korvessa_System/ai-ceviri-kontrol-promptlari.json",
  };
  const fs::path path = dir() / "out.zip";
  auto entries = read_with_libzip(path);
  EXPECT_EQ(names_of(entries), expected);

  // Header details: stored, made by DOS, folders with the DOS folder attribute, plain ASCII
  // names without the UTF-8 flag, every time the export's UTC time.
  auto raw = read_raw(path);
  DosTime t = dos_time_utc(k_now);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(entries[i].method, 0);
    EXPECT_EQ(entries[i].opsys, 0);
    EXPECT_EQ(entries[i].attributes, entries[i].name.ends_with("/") ? 0x10u : 0u);
    EXPECT_EQ(raw.headers[i].flags, 0);
    EXPECT_TRUE(raw.headers[i].central_extra.empty());
    EXPECT_EQ(raw.headers[i].date, t.date);
    EXPECT_EQ(raw.headers[i].time, t.time);
  }
  EXPECT_EQ(raw.comment_length, 0);

  // The record.
  const model::ExportRecord& record = outcome->record;
  EXPECT_EQ(record.id, "dp-test-1");
  EXPECT_EQ(record.project_id, "project-1");
  EXPECT_EQ(record.at, "2026-12-15T04:03:29.123Z");
  EXPECT_EQ(record.file_name, "cat-care-planner-korvessa-publish.zip");
  EXPECT_EQ(record.platforms, (std::vector<std::string>{"amazon", "etsy"}));
  EXPECT_EQ(record.sales_language_selection, "en");
  EXPECT_EQ(record.sales_languages, (std::vector<std::string>{"en"}));
  EXPECT_EQ(record.package_summary,
            (std::vector<std::string>{"sales=en", "folders=EN", "Amazon/amazon", "Etsy/etsy"}));
  EXPECT_EQ(outcome->pictures, 4u);
  // photo-1 in Amazon's main and gallery slots is one picture (same size, contain, JPEG,
  // 2 MB), as is photo-1 in Etsy's cover and gallery slots (cover fit).
  EXPECT_EQ(outcome->distinct_pictures, 4u);
  EXPECT_EQ(m_progress_total, 4u);
  EXPECT_EQ(m_progress_done, 4u);

  // Field files hold the product fields exactly; Amazon gets up to 5 bullet points made
  // from the product's facts (package, audience, usage terms).
  const model::Project project = cat_care_planner();
  EXPECT_EQ(entry(entries, "Amazon/Title.txt").data, project.product.title);
  EXPECT_EQ(entry(entries, "Amazon/Bullet Points.txt").data,
            "1 PDF planner\nCat owners\nPersonal use only");
  EXPECT_EQ(entry(entries, "Etsy/Package Content.txt").data, "1 PDF planner");
  EXPECT_EQ(entry(entries, "Etsy/Keywords.txt").data, project.product.keywords);

  // The guide lists the exported pictures in order; README and All Steps are the same text.
  for (std::string platform : {"Amazon", "Etsy"}) {
    const std::string& guide = entry(entries, platform + "/README.txt").data;
    EXPECT_EQ(guide, entry(entries, platform + "/All Steps.txt").data);
    auto lines = split_lines(guide);
    EXPECT_EQ(lines.front(), platform + " Upload Preparation Guide");
    // The guide ends with the rules its kit follows, dated.
    auto rules = std::find(lines.begin(), lines.end(), "Rules checked 2027-01:");
    ASSERT_NE(rules, lines.end());
    EXPECT_EQ(*(rules - 2), "Prepare once. Zidazir everywhere.");
    EXPECT_TRUE(lines.back().starts_with("- ")) << lines.back();
    EXPECT_TRUE(lines.back().ends_with(", 2027-01)")) << lines.back();
    auto images_line = std::find(lines.begin(), lines.end(), "Images/");
    ASSERT_NE(images_line, lines.end());
    std::string first = platform == "Amazon" ? "01-main-image" + img + ".jpg (Main image + Gallery)"
                                             : "01-cover" + img + ".jpg (Cover + Gallery)";
    EXPECT_EQ(*(images_line + 1), "- " + first);
    EXPECT_EQ(*(images_line + 2), "- 02-gallery" + img + ".jpg");
    EXPECT_EQ(*(images_line + 3), "");
  }

  // Image report lines and the quality report.
  auto report = split_lines(entry(entries, "Amazon/Image Report.txt").data);
  ASSERT_EQ(report.size(), 2u);
  EXPECT_TRUE(report[0].starts_with("01-main-image" + img +
                                    ".jpg | Main image + Gallery | 2000x2000 | "
                                    "full image visible / no overflow | jpg | "))
      << report[0];
  EXPECT_TRUE(report[0].ends_with(
      " / max 2 MB | source=1000x750 | Platform dimensions and MB limit are OK. | "
      "enlarged from 1000 × 750"))
      << report[0];
  EXPECT_TRUE(
      report[1].ends_with(" | source=800x800 | Platform dimensions and MB limit are OK. | "
                          "enlarged from 800 × 800"));
  auto etsy_report = split_lines(entry(entries, "Etsy/Image Report.txt").data);
  EXPECT_TRUE(etsy_report[0].starts_with("01-cover" + img +
                                         ".jpg | Cover + Gallery | 2000x2000 | "
                                         "fills area / may crop | jpg | "));

  auto quality = support::parse_json(entry(entries, "Etsy/Image Quality Report.json").data);
  ASSERT_TRUE(quality.ok());
  ASSERT_EQ(quality->size(), 2u);
  EXPECT_EQ((*quality)[0]["sourceName"], "photo-1.jpg");
  EXPECT_EQ((*quality)[0]["role"], "cover");
  EXPECT_EQ((*quality)[1]["sourceName"], "photo-2.png");
  EXPECT_EQ((*quality)[1]["role"], "gallery");
  EXPECT_EQ((*quality)[1]["fit"], "cover");
  EXPECT_EQ((*quality)[1]["targetSize"], "2000x2000");

  // Every picture is a JPEG of the slot's size.
  for (const ReadEntry& e : entries) {
    if (!e.name.ends_with(".jpg")) continue;
    auto decoded = images::decode_image(e.data);
    ASSERT_TRUE(decoded.ok()) << e.name;
    EXPECT_EQ(decoded->width, 2000) << e.name;
    EXPECT_EQ(decoded->height, 2000) << e.name;
    EXPECT_EQ(e.data.substr(0, 3), "\xFF\xD8\xFF") << e.name;
  }

  // Manifests.
  auto root = support::parse_json(entry(entries, "_Korvessa_System/manifest.json").data);
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(keys_of(*root),
            (std::vector<std::string>{"app", "version", "exportedAt", "projectId", "projectName",
                                      "appLanguage", "outputLanguage", "salesLanguageSelection",
                                      "salesLanguages", "salesLanguageFolders", "platforms",
                                      "score", "warnings", "runtimeMode", "packagePreview"}));
  EXPECT_EQ((*root)["exportedAt"], "2026-12-15T04:03:29.123Z");
  EXPECT_EQ((*root)["salesLanguageFolders"], Json::array({"EN"}));
  EXPECT_EQ((*root)["platforms"][0],
            Json({{"id", "amazon"}, {"name", "Amazon"}, {"profileVersion", "2026.1"}}));
  EXPECT_EQ((*root)["packagePreview"][1]["folder"], "etsy");
  EXPECT_EQ((*root)["packagePreview"][1]["imageSlots"][0],
            Json({{"role", "cover"},
                  {"target", {{"width", 2000}, {"height", 2000}}},
                  {"fit", "cover"},
                  {"format", "jpg"},
                  {"maxMb", 2}}));
  auto amazon = support::parse_json(entry(entries, "Amazon/_Korvessa_System/manifest.json").data);
  ASSERT_TRUE(amazon.ok());
  EXPECT_EQ((*amazon)["files"],
            Json::array({"Title.txt", "Description.txt", "Keywords.txt", "Bullet Points.txt"}));
  EXPECT_EQ((*amazon)["requiredImageSlots"][0]["label"], "Main image");
  // JSON files carry no trailing line break.
  EXPECT_NE(entry(entries, "Amazon/_Korvessa_System/manifest.json").data.back(), '\n');

  auto project_file = support::parse_json(entry(entries, "Edit Project.kpublish").data);
  ASSERT_TRUE(project_file.ok());
  EXPECT_EQ((*project_file)["fileType"], "kpublish-project");
  EXPECT_EQ((*project_file)["project"]["salesLanguageSelection"], "en");

  // The language folder carries the user's own texts for the project's own language.
  EXPECT_EQ(entry(entries, "EN/etsy/Title.txt").data, project.product.title);
  auto prompts = support::parse_json(
      entry(entries, "_Korvessa_System/ai-ceviri-kontrol-promptlari.json").data);
  ASSERT_TRUE(prompts.ok());
  ASSERT_EQ((*prompts)["prompts"].size(), 2u);
  EXPECT_EQ((*prompts)["prompts"][1]["promptFile"], "EN/etsy/AI Translation Review Prompt.txt");
}

TEST_F(BuilderTest, TurkishArchiveOfAllLanguagesWithNestedFoldersAndAnUnsluggableName) {
  model::Project project = cat_care_planner();
  project.name = "猫咪计划";
  project.app_language = "tr";
  project.sales_language_selection = "all";
  project.images.clear();
  auto platforms = platforms_of({"googlePlay", "other-software"});
  auto outcome = run(project, platforms);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_EQ(outcome->record.file_name, "korvessa-publish-korvessa-publish.zip");
  EXPECT_EQ(outcome->record.sales_languages,
            (std::vector<std::string>{"tr", "en", "es", "ar", "zh", "hi"}));
  EXPECT_EQ(outcome->record.package_summary[1], "folders=TR/EN/ES/AR/CN/IN");

  const fs::path path = dir() / "out.zip";
  auto entries = read_with_libzip(path);
  auto names = names_of(entries);
  auto index_of = [&](std::string_view name) {
    auto it = std::find(names.begin(), names.end(), name);
    EXPECT_NE(it, names.end()) << name;
    return it - names.begin();
  };
  // The language folders come before the platform folders, in sales-language order.
  EXPECT_LT(index_of("TR/Ceviri Kontrol Rehberi.txt"), index_of("EN/Ceviri Kontrol Rehberi.txt"));
  EXPECT_LT(index_of("AR/"), index_of("CN/"));
  EXPECT_LT(index_of("IN/other-software-app/_Korvessa_System/language-manifest.json"),
            index_of("Google_Play/"));
  // The read-me of a language platform folder keeps the place the language folders gave it.
  EXPECT_LT(index_of("TR/google-play/Beni Oku.txt"), index_of("TR/google-play/_Korvessa_System/"));
  // "Other Software / App" nests; its images folder is there even without images.
  EXPECT_LT(index_of("Other_Software_/"), index_of("Other_Software_/_App/"));
  index_of("Other_Software_/_App/Görseller/");
  EXPECT_EQ(entry(entries, "Other_Software_/_App/Görsel Raporu.txt").data, "No images exported.");
  EXPECT_EQ(entry(entries, "Other_Software_/_App/Görsel Kalite Kontrol.json").data, "[]");
  index_of("TR/google-play/AI Ceviri Kontrol Promptu.txt");
  index_of("CN/other-software-app/Satis Taslagi Manifest.json");
  index_of("_Korvessa_System/coklu-dil-kontrol-indeksi.json");

  // Non-ASCII names carry the UTF-8 flag and the Unicode Path field; ASCII names neither.
  auto raw = read_raw(path);
  for (const auto& h : raw.headers) {
    bool ascii = std::all_of(h.name.begin(), h.name.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    EXPECT_EQ((h.flags >> 11) & 1, ascii ? 0 : 1) << h.name;
    EXPECT_EQ(h.central_extra.count(0x7075), ascii ? 0u : 1u) << h.name;
    EXPECT_EQ(h.local_extra.count(0x7075), ascii ? 0u : 1u) << h.name;
  }
  EXPECT_EQ(raw.headers[0].name, "Projeyi Düzenle.kpublish");

  // Each language review index lists both platforms of its language, in scope order.
  const std::string& review = entry(entries, "ES/Kontrol Indeksi.txt").data;
  auto lines = split_lines(review);
  EXPECT_EQ(lines[0], "Korvessa Zidazir - Dil Kontrol İndeksi");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Path: ES/google-play/"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Path: ES/other-software-app/"), 1);
  EXPECT_LT(review.find("ES/google-play/"), review.find("ES/other-software-app/"));
}

TEST_F(BuilderTest, BlankFieldsWriteNoFileButStayListed) {
  model::Project project = cat_care_planner();
  project.product.title.clear();
  project.product.name.clear();
  project.product.summary = " \n\t ";
  project.images = {item("photo.jpg", {"cover", "gallery"},
                         picture_data_url(400, 300, images::OutputFormat::jpg))};
  auto outcome = run(project, platforms_of({"etsy"}));
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  auto entries = read_with_libzip(dir() / "out.zip");
  auto names = names_of(entries);
  auto has = [&](std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  EXPECT_FALSE(has("Etsy/Title.txt"));
  EXPECT_FALSE(has("Etsy/Description.txt"));
  EXPECT_EQ(entry(entries, "Etsy/Keywords.txt").data, project.product.keywords);
  EXPECT_EQ(entry(entries, "Etsy/Package Content.txt").data, project.product.included);
  // Pictures fall back to "korvessa"; one item in two roles is written once.
  EXPECT_TRUE(has("Etsy/Images/01-cover-korvessa.jpg"));
  EXPECT_FALSE(has("Etsy/Images/02-gallery-korvessa.jpg"));

  auto manifest = support::parse_json(entry(entries, "Etsy/_Korvessa_System/manifest.json").data);
  ASSERT_TRUE(manifest.ok());
  EXPECT_EQ((*manifest)["files"],
            Json::array({"Title.txt", "Description.txt", "Keywords.txt", "Package Content.txt"}));
  auto preview = split_lines(entry(entries, "Package Preview.txt").data);
  EXPECT_NE(std::find(preview.begin(), preview.end(), "  - Title.txt"), preview.end());
  auto guide = split_lines(entry(entries, "Etsy/README.txt").data);
  auto step2 = std::find(guide.begin(), guide.end(), "2. Copy this into the title field");
  ASSERT_LT(std::distance(step2, guide.end()), std::ptrdiff_t(guide.size()));
  EXPECT_EQ(*(step2 + 1), "--------------------");
  EXPECT_EQ(*(step2 + 2), "-");
  EXPECT_EQ(*(step2 + 3), "--------------------");

  // A second export keeps the file name and gets a record of its own.
  auto again = run(project, platforms_of({"etsy"}), "again.zip");
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(again->record.file_name, outcome->record.file_name);
  EXPECT_EQ(again->record.file_name, "cat-care-planner-korvessa-publish.zip");
  EXPECT_NE(again->record.id, outcome->record.id);
}

TEST_F(BuilderTest, EmptyPlatformListGivesOnlyTheRootAndLanguageFiles) {
  model::Project project = cat_care_planner();
  auto outcome = run(project, {});
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  auto entries = read_with_libzip(dir() / "out.zip");
  EXPECT_EQ(names_of(entries),
            (std::vector<std::string>{
                "Edit Project.kpublish", "_Korvessa_System/", "_Korvessa_System/manifest.json",
                "README.txt", "Package Preview.txt", "EN/", "EN/Multi-Language Sales Summary.txt",
                "Multi-Language Review Index.txt", "Multi-Language Review Index.html",
                "_Korvessa_System/coklu-dil-kontrol-indeksi.json",
                "_Korvessa_System/ai-ceviri-kontrol-promptlari.json"}));
  EXPECT_EQ(outcome->pictures, 0u);
  EXPECT_TRUE(outcome->record.platforms.empty());
}

TEST_F(BuilderTest, FailedItemStopsTheExportAndLeavesNothingBehind) {
  struct Case {
    std::string name, media_type, data_url, message;
  };
  const Case cases[] = {
      {"broken.jpg", "image/jpeg", "data:image/jpeg;base64,AAAA",
       "image \"broken.jpg\" (Etsy, Cover) cannot be rendered"},
      {"emptied.png", "image/png", "", "image \"emptied.png\" (Etsy, Cover) cannot be rendered"},
      // Taken in before damaged files were refused at intake: named, with what is wrong.
      {"cut.png", "image/png",
       support::build_data_url_base64("image/png",
                                      std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)),
       "image \"cut.png\" (Etsy, Cover) cannot be rendered: not a readable picture: the file ends "
       "early"},
      {"clip.mp4", "video/mp4", "", "video \"clip.mp4\" (Etsy, Cover) has no data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Project project = cat_care_planner();
    project.images = {item(c.name, {"cover"}, c.data_url, c.media_type)};
    auto outcome = run(project, platforms_of({"etsy"}));
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().message.starts_with(c.message)) << outcome.error().message;
    EXPECT_TRUE(fs::is_empty(dir()));
  }
}

TEST_F(BuilderTest, VideosAreCopiedByteForByteAndLeftOutOfTheQualityReport) {
  model::Project project = cat_care_planner();
  const std::string video(
      "\x00\x00\x00\x18"
      "ftypwebm-not-really\xff\x01",
      25);
  project.images = {item("clip.webm", {"cover", "gallery"},
                         support::build_data_url_base64("video/webm", video), "video/webm")};
  auto outcome = run(project, platforms_of({"etsy"}));
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  auto entries = read_with_libzip(dir() / "out.zip");
  // One video in two roles is one file.
  EXPECT_EQ(entry(entries, "Etsy/Images/01-cover-cat-care-planner-printable.mp4").data, video);
  EXPECT_EQ(entry(entries, "Etsy/Image Report.txt").data,
            "01-cover-cat-care-planner-printable.mp4 | Cover + Gallery | source video | 25 B");
  EXPECT_EQ(entry(entries, "Etsy/Image Quality Report.json").data, "[]");
  EXPECT_EQ(outcome->videos, 1u);
}

TEST_F(BuilderTest, ItemsWithAnOriginalAreDrawnFromIt) {
  // Each item's reduced copy is 100x75; the originals are larger.
  const std::string kept_original =
      support::parse_data_url(picture_data_url(400, 300, images::OutputFormat::png))->bytes;
  model::Project project = cat_care_planner();
  const std::string reduced = picture_data_url(100, 75, images::OutputFormat::jpg);
  project.images = {item("stored.jpg", {"cover"}, reduced),
                    item("carried.jpg", {"gallery"}, reduced),
                    item("gone.jpg", {"gallery"}, reduced)};
  project.images[0].original_hash = "kept";
  project.images[1].original_data_url = picture_data_url(600, 450, images::OutputFormat::jpg);
  project.images[2].original_hash = "gone";
  struct Case {
    bool reader;
    std::vector<std::string> sources;  // of the three pictures, in export order
    std::size_t rendered;
  };
  const Case cases[] = {
      {true, {"400x300", "600x450", "100x75"}, 3},
      // No store to read originals from: the first and last are one reduced copy, which the
      // folder holds once.
      {false, {"100x75", "600x450"}, 2},
  };
  for (const auto& c : cases) {
    m_originals = {};
    if (c.reader) {
      m_originals = [&](std::string_view hash) -> std::optional<std::string> {
        if (hash == "kept") return kept_original;
        return std::nullopt;
      };
    }
    fs::remove(dir() / "out.zip");
    auto outcome = run(project, platforms_of({"etsy"}));
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    auto entries = read_with_libzip(dir() / "out.zip");
    auto quality = support::parse_json(entry(entries, "Etsy/Image Quality Report.json").data);
    ASSERT_TRUE(quality.ok());
    std::vector<std::string> sources;
    for (const Json& record : *quality) sources.push_back(record["sourceSize"].get<std::string>());
    EXPECT_EQ(sources, c.sources) << c.reader;
    EXPECT_EQ(outcome->distinct_pictures, c.rendered);
  }
}

// `source` (one channel, `width` x `height`) reduced to `to_width` x `to_height` by averaging
// the source area under each pixel: the reference downscale.
std::vector<double> area_average(const std::vector<double>& source, int width, int height,
                                 int to_width, int to_height) {
  auto weights = [](int from, int to) {
    // For each output pixel, the source pixels it covers and how much of each.
    std::vector<std::vector<std::pair<int, double>>> out(static_cast<std::size_t>(to));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
      const double a = i * step, b = (i + 1) * step;
      for (int k = int(a); k < from && k < b; ++k) {
        const double w = std::min(b, k + 1.0) - std::max(a, double(k));
        if (w > 0) out[std::size_t(i)].emplace_back(k, w / step);
      }
    }
    return out;
  };
  const auto across = weights(width, to_width), down = weights(height, to_height);
  std::vector<double> rows(std::size_t(to_width) * height), out(std::size_t(to_width) * to_height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < to_width; ++x)
      for (auto [k, w] : across[std::size_t(x)])
        rows[std::size_t(y) * to_width + x] += w * source[std::size_t(y) * width + k];
  for (int y = 0; y < to_height; ++y)
    for (auto [k, w] : down[std::size_t(y)])
      for (int x = 0; x < to_width; ++x)
        out[std::size_t(y) * to_width + x] += w * rows[std::size_t(k) * to_width + x];
  return out;
}

TEST_F(BuilderTest, AFinePhotoTakenInWholeReachesEtsyWithItsDetail) {
  // Thin lines on a 4000 x 3000 photo: two dark pixels in every eight, across and down, which
  // a picture of half its size still shows and one of a quarter cannot.
  constexpr int k_width = 4000, k_height = 3000;
  images::PixelBuffer photo{k_width, k_height,
                            std::vector<std::uint8_t>(std::size_t(k_width) * k_height * 3)};
  for (int y = 0; y < k_height; ++y)
    for (int x = 0; x < k_width; ++x) {
      const std::uint8_t v = (x % 8 < 2 || y % 8 < 2) ? 30 : 235;
      std::uint8_t* p = &photo.rgb[(std::size_t(y) * k_width + x) * 3];
      p[0] = p[1] = p[2] = v;
    }
  // Etsy's cover slot covers 2000 x 2000: the photo drawn 2667 x 2000 at (-333, 0). The
  // reference is that drawing made by averaging.
  std::vector<double> grey(std::size_t(k_width) * k_height);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = photo.rgb[i * 3];
  const std::vector<double> reference = area_average(grey, k_width, k_height, 2667, 2000);
  auto difference = [&](const images::PixelBuffer& cover) {
    double sum = 0;
    for (int y = 0; y < 2000; ++y)
      for (int x = 0; x < 2000; ++x)
        sum += std::abs(reference[std::size_t(y) * 2667 + std::size_t(x) + 333] -
                        cover.rgb[(std::size_t(y) * 2000 + std::size_t(x)) * 3]);
    return sum / (2000.0 * 2000.0);
  };
  const std::string bytes =
      images::encode_image(photo.view(), images::OutputFormat::jpg, 95).value();
  const std::vector<images::PickedFile> pick = {{"lines.jpg", "image/jpeg", bytes}};
  std::vector<std::size_t> pictures;
  auto read = images::read_media_files(pick, 1, {}, [&](std::size_t i) { pictures.push_back(i); });
  ASSERT_EQ(pictures, std::vector<std::size_t>{0});
  support::SequenceIdGenerator ids;
  const std::vector<std::string> hashes = {"lines"};
  model::Project project = cat_care_planner();
  project.images = images::make_items(pick, std::move(read), ids, hashes).images;
  project.images[0].roles = {"cover"};

  struct Case {
    std::string_view what;
    bool originals;
    std::string source;
  };
  double differences[2] = {};
  const Case cases[] = {{"from the original", true, "4000x3000"},
                        {"from the 1000-pixel copy", false, "1000x750"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    m_originals = {};
    if (c.originals)
      m_originals = [&](std::string_view) { return std::optional<std::string>(bytes); };
    fs::remove(dir() / "out.zip");
    auto outcome = run(project, platforms_of({"etsy"}));
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    auto entries = read_with_libzip(dir() / "out.zip");
    auto quality = support::parse_json(entry(entries, "Etsy/Image Quality Report.json").data);
    ASSERT_TRUE(quality.ok());
    EXPECT_EQ((*quality)[0]["sourceSize"], c.source) << c.what;
    EXPECT_EQ((*quality)[0].contains("enlargedFrom"), !c.originals) << c.what;
    auto cover = images::decode_image(
        entry(entries, "Etsy/Images/cat-care-planner-printable-cover-01.jpg").data);
    ASSERT_TRUE(cover.ok());
    ASSERT_EQ(cover->width, 2000);
    differences[i] = difference(*cover);
    std::printf("Etsy cover %s: mean absolute difference %.2f of 255 (%s, quality %s)\n",
                std::string(c.what).c_str(), differences[i],
                (*quality)[0]["outputSize"].get<std::string>().c_str(),
                support::stringify((*quality)[0]["quality"]).c_str());
  }
  EXPECT_LT(differences[0] * 4, differences[1]);
}

TEST_F(BuilderTest, ASmallPhotoIsReportedEnlargedAndWarnedOfForEachPlatformThatZooms) {
  model::Project project = cat_care_planner();
  project.images = {item("small.jpg", {"productMain", "gallery"},
                         picture_data_url(800, 600, images::OutputFormat::jpg))};
  auto outcome = run(project, platforms_of({"amazon", "walmart"}));
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  auto entries = read_with_libzip(dir() / "out.zip");
  for (const std::string platform : {"Amazon", "Walmart"}) {
    for (const std::string& line : split_lines(entry(entries, platform + "/Image Report.txt").data))
      EXPECT_TRUE(line.ends_with(" | enlarged from 800 × 600")) << line;
    auto manifest =
        support::parse_json(entry(entries, platform + "/_Korvessa_System/manifest.json").data);
    ASSERT_TRUE(manifest.ok());
    int warned = 0;
    for (const Json& warning : (*manifest)["warnings"]) {
      const std::string& text = warning.get_ref<const std::string&>();
      if (text.find("\"small.jpg\" is 800 pixels") != std::string::npos) {
        EXPECT_TRUE(text.starts_with(platform + ": ")) << text;
        ++warned;
      }
    }
    EXPECT_EQ(warned, 1) << platform;
  }
}

// An item the store could not read is left out of the archive, named in the image report
// in the archive's language, and counted as absent by the review; the other pictures are
// written and numbered as if it were not there.
TEST_F(BuilderTest, AnUnreadableItemIsSkippedAndNamedInTheImageReport) {
  struct Case {
    std::string lang, media_type, report_line;
  };
  const Case cases[] = {
      {"en", "image/jpeg",
       "lost.jpg | Cover | Skipped: the picture could not be read; add it again."},
      {"tr", "image/jpeg", "lost.jpg | Kapak | Atlandı: görsel okunamadı; yeniden ekleyin."},
      {"en", "video/mp4",
       "lost.jpg | Cover | Skipped: the picture could not be read; add it again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang + " " + c.media_type);
    model::Project project = cat_care_planner();
    project.app_language = c.lang;
    model::ProjectImage lost = item("lost.jpg", {"cover", "gallery"}, "", c.media_type);
    lost.unreadable = true;
    project.images = {lost, project.images[1]};
    auto outcome = run(project, platforms_of({"etsy"}));
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(outcome->videos, 0u);
    const auto entries = read_with_libzip(dir() / "out.zip");
    std::vector<std::string> pictures;
    for (const ReadEntry& e : entries) {
      if (e.name.starts_with("Etsy/") && e.name.find("/", 5) != std::string::npos &&
          !e.name.ends_with("/") && e.name.find(".json") == std::string::npos) {
        pictures.push_back(e.name.substr(e.name.rfind('/') + 1));
      }
    }
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0], "cat-care-planner-printable-gallery-01.jpg");
    const std::vector<std::string> report = split_lines(
        entry(entries, c.lang == "tr" ? "Etsy/Görsel Raporu.txt" : "Etsy/Image Report.txt").data);
    ASSERT_EQ(report.size(), 3u);  // the written picture, then one line per skipped use
    EXPECT_TRUE(report[0].starts_with(pictures[0])) << report[0];
    EXPECT_EQ(report[1], c.report_line);
    // The review no longer counts the cover: the platform's manifest warns of it.
    const std::string label = report[1].substr(11, report[1].find(" | ", 11) - 11);
    const std::string warning = "Etsy: " + label + (c.lang == "tr" ? " eksik." : " is missing.");
    EXPECT_NE(entry(entries, "Etsy/" + std::string(k_system_folder) + "/manifest.json")
                  .data.find(warning),
              std::string::npos)
        << warning;
    fs::remove(dir() / "out.zip");
  }
}

TEST_F(BuilderTest, SameProjectAndClockGiveByteIdenticalArchives) {
  model::Project project = cat_care_planner();
  auto platforms = platforms_of({"amazon", "etsy", "pinterest"});
  ASSERT_TRUE(run(project, platforms, "a.zip").ok());
  ASSERT_TRUE(run(project, platforms, "b.zip").ok());
  EXPECT_EQ(test_support::read_file(dir() / "a.zip"), test_support::read_file(dir() / "b.zip"));
}

// Every name is planned before anything is written, so each entry stands once, and every
// picture the guide names is the file in the images folder.
TEST_F(BuilderTest, EveryEntryStandsOnceAndTheGuideNamesThePicturesWritten) {
  model::Project project = cat_care_planner();
  project.sales_language_selection = "all";
  project.app_language = "en";
  auto outcome = run(project, platforms_of({"amazon", "etsy", "googlePlay"}));
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  const auto entries = test_support::read_with_libzip(dir() / "out.zip");
  std::set<std::string> seen;
  for (const ReadEntry& e : entries) EXPECT_TRUE(seen.insert(e.name).second) << e.name;
  for (std::string_view folder : {"Amazon/", "Etsy/", "Google_Play/"}) {
    const std::string guide = entry(entries, std::string(folder) + "README.txt").data;
    std::size_t pictures = 0;
    for (const ReadEntry& e : entries) {
      if (!e.name.starts_with(std::string(folder) + "Images/") || e.name.ends_with("/")) continue;
      ++pictures;
      const std::string file = e.name.substr(e.name.rfind('/') + 1);
      EXPECT_NE(guide.find(file), std::string::npos) << folder << file;
    }
    EXPECT_GT(pictures, 0u) << folder;
  }
}

// Each picture stands once in a folder and the names sort as the guide lists them: the
// documented names where they already do, names led by the upload place where a picture
// fills two roles or a later slot's label sorts first. No slot gets more than it takes.
TEST_F(BuilderTest, EachPictureOnceAndNamesSortInUploadOrder) {
  const std::string a = picture_data_url(1000, 750, images::OutputFormat::jpg);
  const std::string b = picture_data_url(800, 800, images::OutputFormat::jpg);
  struct Case {
    std::string_view platform;
    std::vector<model::ProjectImage> images;
    std::vector<std::string> files;
    std::vector<std::string> listed;  // as the guide lists them; empty: the files
  };
  const std::string stem = "cat-care-planner-printable";
  const Case cases[] = {
      {"amazon",
       {item("1.jpg", {"productMain"}, a), item("2.jpg", {"gallery"}, b)},
       {"01-main-image-" + stem + ".jpg", "02-gallery-" + stem + ".jpg"},
       {}},
      {"etsy",
       {item("1.jpg", {"cover"}, a), item("2.jpg", {"gallery"}, b)},
       {stem + "-cover-01.jpg", stem + "-gallery-02.jpg"},
       {}},
      // Two items of the same data are one picture; 2.jpg fills the cover and a gallery place.
      {"etsy",
       {item("1.jpg", {"gallery"}, a), item("copy.jpg", {"gallery"}, a),
        item("2.jpg", {"cover", "gallery"}, b)},
       {"01-cover-" + stem + ".jpg", "02-gallery-" + stem + ".jpg"},
       {"01-cover-" + stem + ".jpg (Cover + Gallery)", "02-gallery-" + stem + ".jpg"}},
      // Gumroad takes one cover.
      {"gumroad",
       {item("1.jpg", {"cover"}, a), item("2.jpg", {"cover"}, b)},
       {stem + "-cover-01.jpg"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.files.front());
    model::Project project = cat_care_planner();
    project.images = c.images;
    const std::string file = "case-" + std::to_string(&c - cases) + ".zip";
    auto outcome = run(project, platforms_of({c.platform}), file);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    const auto entries = read_with_libzip(dir() / file);
    const std::string folder = catalogue::find_platform(c.platform)->name.en + "/";
    std::vector<std::string> files;
    for (const ReadEntry& e : entries)
      if (e.name.starts_with(folder + "Images/") && !e.name.ends_with("/"))
        files.push_back(e.name.substr(e.name.rfind('/') + 1));
    EXPECT_EQ(files, c.files);
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    auto lines = split_lines(entry(entries, folder + "README.txt").data);
    auto list = std::find(lines.begin(), lines.end(), "Images/");
    ASSERT_NE(list, lines.end());
    std::vector<std::string> listed;
    for (++list; list != lines.end() && list->starts_with("- "); ++list)
      listed.push_back(list->substr(2));
    EXPECT_EQ(listed, c.listed.empty() ? c.files : c.listed);
  }
}

// The demo exported for every platform: each folder holds no more pictures than the platform
// takes, each picture once, under names that sort as its guide lists them; the guide ends
// with the platform's dated rules (or says they were not checked); and the kits keep the
// rules that made uploads fail.
TEST_F(BuilderTest, TheDemoForEveryPlatformKeepsEachPlatformsRules) {
  const model::Project project = model::make_demo_project(m_clock);
  std::vector<const catalogue::PlatformProfile*> all;
  for (const catalogue::PlatformProfile& p : catalogue::platform_list()) all.push_back(&p);
  auto outcome = run(project, all);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  const auto entries = read_with_libzip(dir() / "out.zip");
  const ExportTexts& texts = export_texts(project.app_language);
  const bool tr = project.app_language == "tr";
  auto text_of = [&](const std::string& name) -> std::string {
    for (const ReadEntry& e : entries)
      if (e.name == name) return e.data;
    return "";
  };
  const std::regex dated_heading(tr ? "Kontrol edilen kurallar 20[0-9]{2}-[0-9]{2}:"
                                    : "Rules checked 20[0-9]{2}-[0-9]{2}:");
  const std::regex dated_line("- .+ \\(.+, 20[0-9]{2}-[0-9]{2}\\)");
  for (const catalogue::PlatformProfile* platform : all) {
    SCOPED_TRACE(platform->id);
    const std::string folder = root_platform_folder(*platform) + "/";
    const std::string images = folder + std::string(texts.images_folder) + "/";
    std::vector<std::string> files;
    std::set<std::string> bytes;
    for (const ReadEntry& e : entries) {
      if (!e.name.starts_with(images) || e.name.ends_with("/")) continue;
      files.push_back(e.name.substr(images.size()));
      EXPECT_TRUE(bytes.insert(e.data).second) << e.name << " repeats a picture";
      if (platform->id == "microsoftStore") {
        EXPECT_TRUE(e.name.ends_with(".png")) << e.name;
        EXPECT_EQ(e.data.substr(1, 3), "PNG") << e.name;
      }
    }
    int most = 0;
    for (const catalogue::ImageSlot& slot : platform->slots) most += slot.max;
    EXPECT_LE(int(files.size()), most);

    const auto lines = split_lines(text_of(folder + std::string(texts.readme_file)));
    auto list = std::find(lines.begin(), lines.end(), std::string(texts.images_folder) + "/");
    ASSERT_NE(list, lines.end());
    std::vector<std::string> listed;
    for (++list; list != lines.end() && list->starts_with("- "); ++list)
      listed.push_back(list->substr(
          2, list->find(" (") == std::string::npos ? std::string::npos : list->find(" (") - 2));
    EXPECT_EQ(listed, files);
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));

    if (catalogue::rule_status(platform->id) == "rules") {
      auto heading = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return std::regex_match(line, dated_heading);
      });
      ASSERT_NE(heading, lines.end());
      EXPECT_EQ(std::size_t(lines.end() - heading - 1), catalogue::rules_for(platform->id).size());
      for (auto line = heading + 1; line != lines.end(); ++line)
        EXPECT_TRUE(std::regex_match(*line, dated_line)) << *line;
    } else {
      EXPECT_EQ(lines.back(), catalogue::rules_lines(platform->id, project.app_language).back());
    }
  }

  auto keywords_of = [&](std::string_view folder) {
    return text_of(std::string(folder) + "/" + std::string(texts.keywords_file));
  };
  EXPECT_LE(model::keyword_items(keywords_of("Instagram")).size(), 5u);
  for (const std::string& tag : model::keyword_items(keywords_of("Etsy")))
    EXPECT_LE(support::utf16_length(tag), 20u) << tag;
  EXPECT_LE(support::utf16_length(
                text_of(std::string("App_Store/") + (tr ? "Alt Başlık.txt" : "Subtitle.txt"))),
            30u);
  EXPECT_LE(keywords_of("App_Store").size(), 100u);
  const std::string terms = keywords_of("Amazon");
  EXPECT_LT(terms.size(), 250u);
  EXPECT_EQ(support::to_lower_en(terms).find(support::to_lower_en(project.product.brand_name)),
            std::string::npos);
  const auto bullets =
      split_lines(text_of(std::string("Amazon/") + std::string(texts.bullet_points_file)));
  EXPECT_GE(bullets.size(), 1u);
  EXPECT_LE(bullets.size(), 5u);
}

TEST_F(BuilderTest, ManifestAndRecordListTheLanguageFolderWritten) {
  model::Project project = cat_care_planner();
  project.output_language = "en";
  project.sales_language_selection = "es";
  auto outcome = run(project, platforms_of({"etsy"}));
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  auto entries = test_support::read_with_libzip(dir() / "out.zip");
  std::set<std::string> top;
  for (const ReadEntry& e : entries)
    if (e.name.size() == 3 && e.name.ends_with("/")) top.insert(e.name);
  EXPECT_EQ(top, (std::set<std::string>{"ES/"}));
  auto root = support::parse_json(entry(entries, "_Korvessa_System/manifest.json").data);
  ASSERT_TRUE(root.ok());
  EXPECT_EQ((*root)["salesLanguages"], Json::array({"es"}));
  EXPECT_EQ((*root)["salesLanguageFolders"], Json::array({"ES"}));
  EXPECT_EQ(outcome->record.sales_languages, (std::vector<std::string>{"es"}));
  EXPECT_EQ(outcome->record.package_summary[1], "folders=ES");
}

TEST_F(BuilderTest, SpellingReportAddsOneFilePerLanguageFolderAndNamesItInTheManifests) {
  model::Project project = cat_care_planner();
  project.sales_language_selection = "all";
  project.product.summary = "A printable planner for cat owners. You will recieve it at once.";
  const auto platforms = platforms_of({"etsy", "pinterest"});
  ASSERT_TRUE(run(project, platforms, "plain.zip").ok());
  ExportOptions options;
  options.destination = dir() / "spelling.zip";
  options.clock = &m_clock;
  options.ids = &m_ids;
  options.spelling_report = SpellingReportFile::yes;
  ASSERT_TRUE(build_export(project, platforms, options).ok());

  const auto plain = read_with_libzip(dir() / "plain.zip");
  const auto with = read_with_libzip(dir() / "spelling.zip");
  // Exactly the six reports are new, each right after its folder's sales summary; the rest
  // keeps its order, and only the draft manifests change: they name the report.
  std::vector<std::string> added;
  std::vector<std::string> rest;
  for (const ReadEntry& e : with) {
    (e.name.ends_with("/spelling.txt") ? added : rest).push_back(e.name);
  }
  EXPECT_EQ(added,
            (std::vector<std::string>{"TR/spelling.txt", "EN/spelling.txt", "ES/spelling.txt",
                                      "AR/spelling.txt", "CN/spelling.txt", "IN/spelling.txt"}));
  EXPECT_EQ(rest, names_of(plain));
  for (const ReadEntry& e : plain) {
    const ReadEntry& other = entry(with, e.name);
    if (e.name.ends_with("/Sales Draft Manifest.json")) {
      auto manifest = support::parse_json(other.data);
      ASSERT_TRUE(manifest.ok());
      const std::string folder = e.name.substr(0, 2);
      EXPECT_EQ((*manifest)["spellingReport"], folder + "/spelling.txt") << e.name;
      manifest->erase("spellingReport");
      EXPECT_EQ(support::stringify(*manifest), e.data) << e.name;
    } else {
      EXPECT_EQ(other.data, e.data) << e.name;
    }
  }

  const std::vector<std::string> en = split_lines(entry(with, "EN/spelling.txt").data);
  ASSERT_GE(en.size(), 9u);
  EXPECT_EQ(en[0], "Korvessa Zidazir - Spelling Check");
  EXPECT_EQ(en[2], "Project: Cat Care Planner");
  EXPECT_EQ(en[3], "Language folder: EN");
  EXPECT_EQ(en[4], "Exported at: 2026-12-15T04:03:29.123Z");
  EXPECT_EQ(en[6], "Words to check: 1");
  EXPECT_EQ(en[7], "- Description.txt: recieve → receive, relieve, reverie");
  EXPECT_EQ(en[8], "");
  EXPECT_EQ(split_lines(entry(with, "CN/spelling.txt").data)[6],
            "Chinese texts are not spell-checked.");
}

TEST(SpellingReportText, ReadsInTheArchiveLanguage) {
  model::Project project = cat_care_planner();
  project.app_language = "tr";
  drafting::SpellingReport report{.language = "tr"};
  report.words = {{"keywords", 0, "kedii", {"kedi", "kedim"}}, {"license", 4, "qwvx", {}}};
  EXPECT_EQ(spelling_report_text(project, report, "TR", "2026-12-15T04:03:29.123Z"),
            "Korvessa Zidazir - Yazım Kontrolü\n"
            "\n"
            "Proje: Cat Care Planner\n"
            "Dil klasörü: TR\n"
            "Dışa aktarım: 2026-12-15T04:03:29.123Z\n"
            "\n"
            "Kontrol edilecek kelimeler: 2\n"
            "- Anahtar Kelimeler.txt: kedii → kedi, kedim\n"
            "- Lisans Notu.txt: qwvx (öneri yok)\n"
            "\n"
            "Not: Ürün ve marka adları, anahtar kelimeler, platform adları, sayılar ve adresler "
            "kontrol edilmez. Çevrimdışı Hunspell sözlükleriyle denetlendi; yayınlamadan önce "
            "kontrol edin.");
  report = {.language = "es",
            .state = drafting::SpellingState::no_dictionary,
            .package = "hunspell-es",
            .dictionary_file = "es_ES.dic"};
  project.app_language = "en";
#ifdef _WIN32
  EXPECT_EQ(split_lines(spelling_report_text(project, report, "ES", "x"))[6],
            "No spelling dictionary: es_ES.dic belongs in the dictionaries folder beside the "
            "program.");
#else
  EXPECT_EQ(split_lines(spelling_report_text(project, report, "ES", "x"))[6],
            "No spelling dictionary installed: install the package hunspell-es.");
#endif
}

TEST_F(BuilderTest, ExistingArchiveIsNotReplaced) {
  {
    std::ofstream out(dir() / "out.zip");
    out << "earlier";
  }
  auto outcome = run(cat_care_planner(), platforms_of({"etsy"}));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(test_support::read_file(dir() / "out.zip"), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace korvessa::export_

namespace korvessa::export_ {
namespace {

class RenderCacheTest : public BuilderTest {
 protected:
  fs::path cache_dir() const { return dir() / "cache"; }
  std::vector<fs::path> kept_files() const {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(cache_dir(), ignored)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(RenderCacheTest, ExportsWithTheCacheAreByteIdenticalToExportsWithout) {
  RenderCache cache(cache_dir());
  model::Project project = cat_care_planner();
  project.images.push_back(item("photo-3.png", {"gallery"},
                                picture_data_url(300, 900, images::OutputFormat::png),
                                "image/png"));
  const auto platforms = platforms_of({"amazon", "etsy", "pinterest", "instagram"});

  auto plain = run(project, platforms, "plain.zip");
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  m_cache = &cache;
  auto cold = run(project, platforms, "cold.zip");
  ASSERT_TRUE(cold.ok()) << cold.error().message;
  EXPECT_EQ(cold->reused_pictures, 0u);
  EXPECT_EQ(kept_files().size(), cold->distinct_pictures);

  // A text edit: every picture comes from the cache.
  project.product.summary = "A printable planner for cat owners, now with a vet page.";
  auto warm = run(project, platforms, "warm.zip");
  ASSERT_TRUE(warm.ok()) << warm.error().message;
  EXPECT_EQ(warm->reused_pictures, warm->distinct_pictures);
  m_cache = nullptr;
  auto edited_plain = run(project, platforms, "edited-plain.zip");
  ASSERT_TRUE(edited_plain.ok());
  EXPECT_EQ(test_support::read_file(dir() / "plain.zip"),
            test_support::read_file(dir() / "cold.zip"));
  EXPECT_EQ(test_support::read_file(dir() / "edited-plain.zip"),
            test_support::read_file(dir() / "warm.zip"));

  // A picture replaced: only its own renders are made again.
  m_cache = &cache;
  project.images[1].data_url = picture_data_url(640, 480, images::OutputFormat::jpg);
  auto replaced = run(project, platforms, "replaced.zip");
  ASSERT_TRUE(replaced.ok());
  EXPECT_GT(replaced->reused_pictures, 0u);
  EXPECT_LT(replaced->reused_pictures, replaced->distinct_pictures);
  m_cache = nullptr;
  ASSERT_TRUE(run(project, platforms, "replaced-plain.zip").ok());
  EXPECT_EQ(test_support::read_file(dir() / "replaced-plain.zip"),
            test_support::read_file(dir() / "replaced.zip"));
}

TEST_F(RenderCacheTest, DamagedOrForeignFilesAreRenderedAgain) {
  RenderCache cache(cache_dir());
  model::Project project = cat_care_planner();
  const auto platforms = platforms_of({"etsy", "amazon"});
  m_cache = &cache;
  ASSERT_TRUE(run(project, platforms, "cold.zip").ok());
  // One file cut short, one with a byte of its picture changed, one emptied, one not a file.
  auto files = kept_files();
  ASSERT_GE(files.size(), 4u);
  fs::resize_file(files[0], fs::file_size(files[0]) - 1);
  {
    std::string bytes = test_support::read_file(files[1]);
    bytes.back() = char(bytes.back() ^ 0x40);
    std::ofstream(files[1], std::ios::binary | std::ios::trunc) << bytes;
  }
  fs::resize_file(files[2], 0);
  fs::remove(files[3]);
  fs::create_directory(files[3]);
  auto again = run(project, platforms, "again.zip");
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(again->reused_pictures, again->distinct_pictures - 4);
  EXPECT_EQ(test_support::read_file(dir() / "cold.zip"),
            test_support::read_file(dir() / "again.zip"));
}

TEST_F(RenderCacheTest, TrimRemovesWhatWasUsedLongestAgo) {
  const std::string picture(1000, 'p');
  RenderCache probe(cache_dir());
  probe.keep("a", {picture, 92, 10, 10});
  const std::uint64_t one = fs::file_size(cache_dir() / "a.pic");
  RenderCache cache(cache_dir(), 2 * one);
  cache.keep("b", {picture, 92, 10, 10});
  cache.keep("c", {picture, 92, 10, 10});
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(cache_dir() / "a.pic", now - std::chrono::minutes(3));
  fs::last_write_time(cache_dir() / "b.pic", now - std::chrono::minutes(2));
  fs::last_write_time(cache_dir() / "c.pic", now - std::chrono::minutes(1));
  // A temporary left by a program that stopped while writing, and one still being written.
  std::ofstream(cache_dir() / "d.ABCDEF.tmp") << "x";
  fs::last_write_time(cache_dir() / "d.ABCDEF.tmp", now - std::chrono::hours(2));
  std::ofstream(cache_dir() / "e.ABCDEF.tmp") << "x";

  auto found = cache.find("a");  // used now: the newest
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->bytes, picture);
  EXPECT_EQ(found->quality, 92);
  cache.trim();
  EXPECT_EQ(kept_files(), (std::vector<fs::path>{cache_dir() / "a.pic", cache_dir() / "c.pic",
                                                 cache_dir() / "e.ABCDEF.tmp"}));
  EXPECT_FALSE(cache.find("b").has_value());
}

}  // namespace
}  // namespace korvessa::export_
