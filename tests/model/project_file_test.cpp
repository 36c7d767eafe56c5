#include "model/project_file.hpp"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "support/data_url.hpp"
#include "support/json.hpp"

namespace korvessa::model {
namespace {

using support::Json;

constexpr support::EpochMs k_created = 1'800'000'000'000;  // 2027-01-15T08:00:00.000Z
constexpr support::EpochMs k_later = 1'800'000'061'234;    // 2027-01-15T08:01:01.234Z

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(ProjectFile, ContentIsTheHeaderThenTheProjectWithTheExportedSelection) {
  support::FixedClock clock(k_created);
  support::SequenceIdGenerator ids;
  Project p = make_new_project("tr", ids, clock);
  p.product.title = "Çay \"Bardağı\"";
  p.unknown["custom"] = Json::array({1, 2});

  EXPECT_EQ(project_file_content(p, "all", k_later), R"({
  "app": "Korvessa Zidazir",
  "fileType": "kpublish-project",
  "version": "S61",
  "exportedAt": "2027-01-15T08:01:01.234Z",
  "project": {
    "id": "dp-test-1",
    "name": "Yeni Proje",
    "createdAt": "2027-01-15T08:00:00.000Z",
    "updatedAt": "2027-01-15T08:00:00.000Z",
    "appLanguage": "tr",
    "outputLanguage": "en",
    "salesLanguageSelection": "all",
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
      "title": "Çay \"Bardağı\"",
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
    "step": 0,
    "custom": [
      1,
      2
    ]
  }
})");
}

TEST(ProjectFile, DemoCarriesItsSelectionAndFullCoverUrl) {
  support::FixedClock clock(k_created);
  const Project demo = make_demo_project(clock);
  auto parsed = support::parse_json(project_file_content(demo, "en", k_later));
  ASSERT_TRUE(parsed.ok());
  const Json& project = (*parsed)["project"];
  EXPECT_EQ(project["salesLanguageSelection"], "en");
  EXPECT_FALSE(project.contains("translationProviderId"));
  EXPECT_EQ(project["images"][0]["dataUrl"], demo_cover_data_url());
}

TEST(Backup, ListsItsHeaderInItsOwnOrderAndEveryProjectInListOrder) {
  support::FixedClock clock(k_created);
  support::SequenceIdGenerator ids;
  std::vector<Project> projects = {make_new_project("en", ids, clock), make_demo_project(clock)};
  const std::string text = backup_content(projects, k_later);
  auto parsed = support::parse_json(text);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(keys_of(*parsed), (std::vector<std::string>{"app", "version", "exportedAt", "fileType",
                                                        "release", "projects"}));
  EXPECT_EQ((*parsed)["app"], "Korvessa Zidazir");
  EXPECT_EQ((*parsed)["version"], "S61");
  EXPECT_EQ((*parsed)["release"], "S61");
  EXPECT_EQ((*parsed)["fileType"], "kpublish-backup");
  EXPECT_EQ((*parsed)["exportedAt"], "2027-01-15T08:01:01.234Z");
  ASSERT_EQ((*parsed)["projects"].size(), 2u);
  EXPECT_EQ((*parsed)["projects"][0], to_json(projects[0]));
  EXPECT_EQ((*parsed)["projects"][1], to_json(projects[1]));
  EXPECT_TRUE(text.starts_with("{\n  \"app\": \"Korvessa Zidazir\",\n  \"version\": \"S61\","));
  EXPECT_FALSE(text.ends_with("\n"));
}

TEST(ProjectFile, TheProjectWordListTravelsThroughFileImportAndBackup) {
  support::FixedClock clock(k_created);
  support::SequenceIdGenerator ids;
  Project project = make_new_project("en", ids, clock);
  project.spelling_ignore = std::vector<std::string>{"Zorblat", "ışıl"};
  project.spelling_report = true;

  const ImportOutcome imported =
      import_project(project_file_content(project, "en", k_later), "en", ids, clock);
  ASSERT_EQ(imported.status, ImportStatus::imported);
  EXPECT_EQ(imported.project->spelling_ignore, project.spelling_ignore);
  EXPECT_EQ(imported.project->spelling_report, true);

  const std::vector<Project> list = {project};
  const BackupRead restored = read_backup(backup_content(list, k_later), "en", ids, clock);
  ASSERT_EQ(restored.projects.size(), 1u);
  EXPECT_EQ(restored.projects[0].spelling_ignore, project.spelling_ignore);
  EXPECT_EQ(restored.projects[0].spelling_report, true);

  // A project without a word list gives the same file as before the list existed.
  const Project plain = make_new_project("en", ids, clock);
  const std::string text = project_file_content(plain, "en", k_later);
  EXPECT_EQ(text.find("spelling"), std::string::npos);
  const ImportOutcome again = import_project(text, "en", ids, clock, Identity::keep);
  ASSERT_EQ(again.status, ImportStatus::imported);
  EXPECT_FALSE(again.project->spelling_ignore.has_value());
  EXPECT_EQ(project_file_content(*again.project, "en", k_later), text);
}

class Import : public ::testing::Test {
 protected:
  ImportOutcome run(std::string_view text, std::string_view lang = "en") {
    return import_project(text, lang, m_ids, m_clock);
  }
  support::FixedClock m_clock{k_later};
  support::SequenceIdGenerator m_ids;
};

TEST_F(Import, TextThatIsNotJsonGivesTheAlert) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string deep_project =
      R"({"project": {"id": "p", "x": )" + std::string(200, '[') + std::string(200, ']') + "}}";
  for (std::string_view text :
       {std::string_view(""), std::string_view("{\"id\": \"p\""), std::string_view("not json"),
        std::string_view(deep), std::string_view(deep_project)}) {
    SCOPED_TRACE(text.substr(0, 40));
    const ImportOutcome outcome = run(text);
    EXPECT_EQ(outcome.status, ImportStatus::unreadable);
    EXPECT_EQ(outcome.message, "Proje dosyası okunamadı.");
    EXPECT_FALSE(outcome.detail.empty());
    EXPECT_FALSE(outcome.project.has_value());
  }
  EXPECT_NE(run(deep).detail.find("deeper"), std::string::npos);
}

// A project past the bounds is refused whole, with the bound named; one at them imports.
TEST_F(Import, AProjectPastItsBoundsIsRefusedNotCut) {
  auto with_images = [](std::size_t count) {
    std::string images;
    for (std::size_t i = 0; i < count; ++i)
      images += (i ? ",{\"id\":\"i" : "{\"id\":\"i") + std::to_string(i) + "\"}";
    return R"({"project": {"id": "p", "name": "Many", "images": [)" + images + "]}}";
  };
  auto with_summary = [](std::size_t units, std::string_view unit = "a") {
    std::string summary;
    for (std::size_t i = 0; i < units; ++i) summary += unit;
    return R"({"project": {"id": "p", "product": {"summary": ")" + summary + R"("}}})";
  };
  const std::string picture = "data:image/png;base64," + std::string(300000, 'A');
  struct Case {
    std::string name, text;
    bool imported;
    std::string detail;  // a part of the detail of a refusal
  } cases[] = {
      {"500 pictures", with_images(500), true, ""},
      {"501 pictures", with_images(501), false, "at most 500 images and videos, this file has 501"},
      {"a million pictures", with_images(1000000), false, "this file has 1000000"},
      {"a text at the bound", with_summary(100000), true, ""},
      {"a text past it", with_summary(100001), false, "\"summary\" is 100001 characters long"},
      // Counted in UTF-16 units: 50,001 astral characters are 100,002.
      {"astral characters", with_summary(50001, "😀"), false, "is 100002 characters"},
      {"a picture's data is no text",
       R"({"project": {"id": "p", "images": [{"id": "i", "dataUrl": ")" + picture + R"("}]}})",
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportOutcome outcome = run(c.text);
    if (c.imported) {
      EXPECT_EQ(outcome.status, ImportStatus::imported) << outcome.detail;
      continue;
    }
    EXPECT_EQ(outcome.status, ImportStatus::unreadable);
    EXPECT_FALSE(outcome.project.has_value());
    EXPECT_NE(outcome.detail.find(c.detail), std::string::npos) << outcome.detail;
    EXPECT_TRUE(outcome.message.starts_with("The project file could not be read: "))
        << outcome.message;
  }
  EXPECT_EQ(run(with_images(501), "tr").message,
            "Proje dosyası okunamadı: bir projede en çok 500 görsel ve video olabilir, bu "
            "dosyada 501 var.");

  // A backup holding one such project is refused whole too.
  const std::string backup = R"({"fileType": "kpublish-backup", "projects": [{"id": "a"},)" +
                             with_images(501).substr(12, with_images(501).size() - 13) + "]}";
  const BackupRead read = read_backup(backup, "en", m_ids, m_clock);
  EXPECT_EQ(read.status, ImportStatus::unreadable);
  EXPECT_TRUE(read.projects.empty());
  EXPECT_NE(read.detail.find("\"Many\": a project holds at most 500"), std::string::npos)
      << read.detail;
}

TEST_F(Import, InputWithoutAProjectIdIsIgnoredSilently) {
  support::FixedClock clock(k_created);
  const std::vector<Project> list = {make_demo_project(clock)};
  const std::string backup = backup_content(list, k_created);
  for (std::string_view text :
       {std::string_view("{}"), std::string_view("[]"), std::string_view("null"),
        std::string_view(R"({"id": ""})"), std::string_view(R"({"id": 12})"),
        std::string_view(R"({"project": {"name": "no id"}, "id": "outer"})"),
        std::string_view(R"({"project": "p1"})"), std::string_view(backup)}) {
    SCOPED_TRACE(text.substr(0, 60));
    const ImportOutcome outcome = run(text);
    EXPECT_EQ(outcome.status, ImportStatus::ignored);
    EXPECT_TRUE(outcome.message.empty());
    EXPECT_FALSE(outcome.project.has_value());
  }
}

TEST_F(Import, ProjectFileBecomesANewProjectWithEverythingElseKept) {
  support::FixedClock clock(k_created);
  Project original = make_demo_project(clock);
  original.step = 2;
  original.unknown["archived"] = false;
  const std::string file = project_file_content(original, "all", k_created);

  const ImportOutcome first = run(file);
  ASSERT_EQ(first.status, ImportStatus::imported);
  const Project& p = *first.project;
  EXPECT_EQ(p.id, "dp-test-1");
  EXPECT_EQ(p.updated_at, "2027-01-15T08:01:01.234Z");
  EXPECT_EQ(p.created_at, "2027-01-15T08:00:00.000Z");
  EXPECT_EQ(p.sales_language_selection, "all");
  // Everything but the id, the update time and the exported selection is as it was.
  Project expected = original;
  expected.id = p.id;
  expected.updated_at = p.updated_at;
  expected.sales_language_selection = "all";
  EXPECT_EQ(to_json(p), to_json(expected));

  const ImportOutcome second = run(file);
  ASSERT_EQ(second.status, ImportStatus::imported);
  EXPECT_NE(second.project->id, p.id);
}

TEST_F(Import, KeepingTheIdentityLeavesIdAndUpdateTimeAsTheFileHoldsThem) {
  support::FixedClock clock(k_created);
  Project original = make_demo_project(clock);
  original.id = "kept-id";
  original.updated_at = "2026-01-02T03:04:05.006Z";
  const std::string file = project_file_content(original, "en", k_created);
  const ImportOutcome kept = import_project(file, "en", m_ids, m_clock, Identity::keep);
  ASSERT_EQ(kept.status, ImportStatus::imported);
  EXPECT_EQ(kept.project->id, "kept-id");
  EXPECT_EQ(kept.project->updated_at, "2026-01-02T03:04:05.006Z");
  // A file without times still gets them completed.
  const ImportOutcome bare = import_project(R"({"id": "b"})", "en", m_ids, m_clock, Identity::keep);
  ASSERT_EQ(bare.status, ImportStatus::imported);
  EXPECT_EQ(bare.project->id, "b");
  EXPECT_EQ(bare.project->updated_at, "2027-01-15T08:01:01.234Z");
}

TEST_F(Import, ABackupIsReadAsNewProjectsInItsOrder) {
  support::FixedClock clock(k_created);
  Project first = make_demo_project(clock);
  first.id = "one";
  first.name = "Birinci";
  Project second = first;
  second.id = "two";
  second.name = "İkinci";
  const std::string backup = backup_content(std::vector<Project>{first, second}, k_created);
  EXPECT_TRUE(is_backup_text(backup));
  EXPECT_TRUE(is_backup_text("\xEF\xBB\xBF" + backup)) << "a byte-order mark changes nothing";
  EXPECT_FALSE(is_backup_text(project_file_content(first, "en", k_created)));
  EXPECT_FALSE(is_backup_text("{not json"));

  const BackupRead read = read_backup(backup, "en", m_ids, m_clock);
  ASSERT_EQ(read.status, ImportStatus::imported);
  ASSERT_EQ(read.projects.size(), 2u);
  EXPECT_EQ(read.projects[0].name, "Birinci");
  EXPECT_EQ(read.projects[1].name, "İkinci");
  for (const Project& p : read.projects) {
    EXPECT_NE(p.id, "one");
    EXPECT_NE(p.id, "two");
    EXPECT_EQ(p.updated_at, "2027-01-15T08:01:01.234Z");
  }
  EXPECT_NE(read.projects[0].id, read.projects[1].id);

  struct Case {
    std::string_view text;
    ImportStatus status;
  };
  // clang-format off
  const Case cases[] = {
      {"{not json",                                                         ImportStatus::unreadable},
      {R"({"fileType": "kpublish-backup"})",                                ImportStatus::ignored},
      {R"({"fileType": "kpublish-backup", "projects": {}})",                ImportStatus::ignored},
      {R"({"fileType": "kpublish-backup", "projects": [{"id": ""}, 3]})",   ImportStatus::ignored},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BackupRead none = read_backup(c.text, "en", m_ids, m_clock);
    EXPECT_EQ(none.status, c.status);
    EXPECT_TRUE(none.projects.empty());
    EXPECT_FALSE(none.detail.empty());
  }
  const BackupRead some = read_backup(
      R"({"fileType": "kpublish-backup", "projects": [{"name": "no id"}, {"id": "x", "name": "Lamba"}]})",
      "en", m_ids, m_clock);
  ASSERT_EQ(some.projects.size(), 1u);
  EXPECT_EQ(some.projects[0].name, "Lamba");
}

TEST_F(Import, BareProjectWithByteOrderMarkAndStrayBytesImports) {
  const std::string text = "\xEF\xBB\xBF{\"id\": \"p1\", \"name\": \"Lamp \xFF\", \"step\": 1}";
  const ImportOutcome outcome = run(text);
  ASSERT_EQ(outcome.status, ImportStatus::imported);
  EXPECT_EQ(outcome.project->name, "Lamp \uFFFD");
  EXPECT_EQ(outcome.project->step, 1);
}

TEST_F(Import, MissingFieldsAreCompletedWithNewProjectValues) {
  const ImportOutcome outcome =
      run(R"({"id": "p1", "outputLanguage": "es", "group": 3, "images": [{"id": "i"}],
             "product": {"title": "Lamp"}, "extra": "kept"})",
          "tr");
  ASSERT_EQ(outcome.status, ImportStatus::imported);
  const Project& p = *outcome.project;
  EXPECT_EQ(p.name, "Yeni Proje");
  EXPECT_EQ(p.created_at, "2027-01-15T08:01:01.234Z");
  EXPECT_EQ(p.app_language, "tr");
  EXPECT_EQ(p.group, "marketplace");
  EXPECT_EQ(p.scope_mode, "single");
  EXPECT_EQ(p.active_platform_id, "etsy");
  EXPECT_EQ(p.category_id, "digital");
  EXPECT_EQ(p.subcategory, "Planner");
  EXPECT_EQ(p.product.title, "Lamp");
  const Json json = to_json(p);
  for (std::string_view key : {"selectedPlatformIds", "favoritePlatformIds", "lockedFields", "step",
                               "product", "images"}) {
    EXPECT_TRUE(json.contains(std::string(key))) << key;
  }
  EXPECT_EQ(json["product"]["summary"], "");
  EXPECT_EQ(json["product"]["extra"], Json::object());
  EXPECT_EQ(json["images"][0]["roles"], Json::array());
  EXPECT_EQ(json["extra"], "kept");
  EXPECT_FALSE(json.contains("projectNameEdited"));

  // The selection comes from the project's own output language when it is saved, not from
  // the new-project default.
  const Project saved = normalize_for_save(p, k_later);
  EXPECT_EQ(saved.sales_language_selection, "es");
  EXPECT_EQ(saved.translation_provider_id, "offline-manual-review");
}

// Two projects whose items have originals kept by hash, one item without.
std::vector<Project> projects_with_originals(const std::map<std::string, std::string>& kept) {
  support::FixedClock clock(k_created);
  std::vector<Project> out;
  for (const char* id : {"one", "two"}) {
    Project p = make_demo_project(clock);
    p.id = id;
    for (const auto& [hash, bytes] : kept) {
      ProjectImage image = p.images.front();
      image.id = hash;
      image.media_type = "image/jpeg";
      image.original_hash = hash;
      p.images.push_back(image);
    }
    out.push_back(std::move(p));
  }
  return out;
}

TEST(Backup, WrittenPieceByPieceItCarriesEveryOriginalAndMatchesTheWholeForm) {
  const std::map<std::string, std::string> kept = {{"h1", std::string("\xff\xd8\xff one\0", 9)},
                                                   {"h2", "two"}};
  const OriginalReader read = [&](std::string_view hash) -> std::optional<std::string> {
    auto it = kept.find(std::string(hash));
    if (it == kept.end()) return std::nullopt;
    return it->second;
  };
  const OriginalDataUrl originals = [&](const ProjectImage& image) {
    return original_data_url(image, read);
  };
  auto written = [&](std::span<const Project> projects, const OriginalDataUrl& with) {
    std::string out;
    const Status status = write_backup(projects, k_later, with, [&](std::string_view text) {
      out += text;
      return Status(Ok{});
    });
    EXPECT_TRUE(status.ok());
    return out;
  };
  const std::vector<Project> projects = projects_with_originals(kept);
  // Without originals, and with none to carry, the same bytes as the whole form.
  EXPECT_EQ(written(projects, {}), backup_content(projects, k_later));
  EXPECT_EQ(written({}, originals), backup_content({}, k_later));
  const std::vector<Project> plain = projects_with_originals({});
  EXPECT_EQ(written(plain, originals), backup_content(plain, k_later));

  const std::string text = written(projects, originals);
  auto parsed = support::parse_json(text);
  ASSERT_TRUE(parsed.ok()) << text.substr(0, 200);
  EXPECT_EQ(support::stringify(*parsed), text) << "pretty-printed as the whole form is";
  const Json& images = (*parsed)["projects"][1]["images"];
  ASSERT_EQ(images.size(), 3u);
  EXPECT_FALSE(images[0].contains("originalDataUrl"));
  EXPECT_FALSE(images[1].contains("originalHash")) << "the store's reference stays home";
  EXPECT_EQ(images[1]["originalDataUrl"], *original_data_url(projects[1].images[1], read));

  // Read back, each original is byte for byte what was kept.
  support::SequenceIdGenerator ids;
  support::FixedClock clock(k_later);
  const BackupRead back = read_backup(text, "en", ids, clock);
  ASSERT_EQ(back.status, ImportStatus::imported);
  ASSERT_EQ(back.projects.size(), 2u);
  for (std::size_t i = 1; i < 3; ++i) {
    auto url = support::parse_data_url(back.projects[0].images[i].original_data_url);
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->bytes, kept.at(back.projects[0].images[i].id));
  }
}

TEST(Backup, ReadPieceByPieceItGivesWhatTheWholeReadGivesAndKeepsEachOriginal) {
  const std::map<std::string, std::string> kept = {{"h1", std::string("\xff\xd8\xff one\0", 9)},
                                                   {"h2", "two"}};
  const OriginalReader read = [&](std::string_view hash) -> std::optional<std::string> {
    return kept.at(std::string(hash));
  };
  std::string text;
  ASSERT_TRUE(write_backup(
                  projects_with_originals(kept), k_later,
                  [&](const ProjectImage& i) { return original_data_url(i, read); },
                  [&](std::string_view t) {
                    text += t;
                    return Status(Ok{});
                  })
                  .ok());
  std::map<std::string, std::string> got;  // data URL by the hash it was kept under
  const KeepOriginal keep = [&](std::string_view url) -> std::optional<std::string> {
    const std::string hash = "k" + std::to_string(got.size());
    got.emplace(hash, std::string(url));
    return hash;
  };
  support::FixedClock clock(k_later);
  struct Case {
    std::string_view what;
    std::string text;
    ImportStatus status;
  };
  const Case cases[] = {
      {"a backup with originals", text, ImportStatus::imported},
      {"a backup without", backup_content(projects_with_originals({}), k_later),
       ImportStatus::imported},
      {"a backup with a byte-order mark",
       "\xEF\xBB\xBF" + backup_content(projects_with_originals({}), k_later),
       ImportStatus::imported},
      {"a project file", project_file_content(projects_with_originals({}).front(), "en", k_later),
       ImportStatus::ignored},
      {"not JSON", "{\"fileType\": \"kpublish-backup\", \"projects\": [", ImportStatus::unreadable},
  };
  for (const auto& c : cases) {
    got.clear();
    support::SequenceIdGenerator whole_ids, stream_ids;
    const BackupRead whole = read_backup(c.text, "en", whole_ids, clock);
    std::istringstream in(c.text);
    const BackupRead streamed = read_backup_stream(in, "en", stream_ids, clock, keep);
    EXPECT_EQ(streamed.status, c.status) << c.what << ": " << streamed.detail;
    EXPECT_EQ(whole.status, c.status) << c.what;
    ASSERT_EQ(streamed.projects.size(), whole.projects.size()) << c.what;
    for (std::size_t p = 0; p < whole.projects.size(); ++p) {
      for (std::size_t i = 0; i < whole.projects[p].images.size(); ++i) {
        const ProjectImage& a = whole.projects[p].images[i];
        const ProjectImage& b = streamed.projects[p].images[i];
        EXPECT_EQ(a.data_url, b.data_url) << c.what;
        EXPECT_TRUE(b.original_data_url.empty()) << "kept, not held";
        if (a.original_data_url.empty()) {
          EXPECT_TRUE(b.original_hash.empty());
        } else {
          EXPECT_EQ(got.at(b.original_hash), a.original_data_url.str()) << c.what;
        }
      }
    }
  }
}

TEST(ProjectFile, CarriesOriginalsOnlyWhenAsked) {
  const std::map<std::string, std::string> kept = {{"h1", "bytes"}};
  const Project project = projects_with_originals(kept).front();
  const OriginalReader read = [&](std::string_view) -> std::optional<std::string> {
    return std::string("bytes");
  };
  const Json plain = project_file_json(project, "en", k_later);
  EXPECT_FALSE(plain["project"]["images"][1].contains("originalDataUrl"));
  EXPECT_FALSE(plain["project"]["images"][1].contains("originalHash"));
  const Json carried = project_file_json(
      project, "en", k_later, [&](const ProjectImage& i) { return original_data_url(i, read); });
  EXPECT_EQ(carried["project"]["images"][1]["originalDataUrl"],
            support::build_data_url_base64("image/jpeg", "bytes"));
  EXPECT_FALSE(carried["project"]["images"][0].contains("originalDataUrl"));
  // Import takes it back in, past the bound on texts that picture data is not held to.
  support::SequenceIdGenerator ids;
  support::FixedClock clock(k_later);
  Json large = carried;
  large["project"]["images"][1]["originalDataUrl"] =
      support::build_data_url_base64("image/jpeg", std::string(200000, 'x'));
  const ImportOutcome imported = import_project(support::stringify(large), "en", ids, clock);
  ASSERT_EQ(imported.status, ImportStatus::imported) << imported.detail;
  EXPECT_EQ(imported.project->images[1].original_data_url,
            large["project"]["images"][1]["originalDataUrl"].get<std::string>());
}

}  // namespace
}  // namespace korvessa::model
