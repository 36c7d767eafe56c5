// The export subcommand run as a user runs it: the real binary on a project file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "images/codec.hpp"
#include "model/project_file.hpp"
#include "model/project_ops.hpp"
#include "scratch.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "support/data_url.hpp"
#include "support/json.hpp"
#include "zip_reading.hpp"

namespace korvessa::export_ {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int status = -1;
  std::string out, err;
};

class CliExportTest : public test_support::ScratchTest {
 protected:
  CommandRun korvessa(const std::string& arguments,
                      const std::string& env = "SOURCE_DATE_EPOCH=1797307409") {
    fs::path out = dir() / "stdout.txt";
    fs::path err = dir() / "stderr.txt";
    std::string command = "cd '" + dir().string() + "' && " + env + " '" KORVESSA_BINARY "' " +
                          arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    CommandRun run;
    int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = test_support::read_file(out);
    run.err = test_support::read_file(err);
    fs::remove(out);
    fs::remove(err);
    return run;
  }

  // A project file for Etsy and Amazon with one picture, or one that does not decode.
  fs::path project_file(bool broken = false, const std::string& name = "Kedi Bakım Planlayıcı",
                        const std::string& file_name = "project.kpublish") {
    support::FixedClock clock(1797307409000);
    support::SequenceIdGenerator ids;
    model::Project p = model::make_new_project("tr", ids, clock);
    p.id = "p-" + file_name;
    p.updated_at = "2026-03-04T05:06:07.089Z";
    p.name = name;
    p.scope_mode = "selected";
    p.selected_platform_ids = {"etsy", "amazon"};
    p.product.name = name;
    p.product.title = name;
    images::PixelBuffer pixels;
    pixels.width = 64;
    pixels.height = 48;
    pixels.rgb.assign(64 * 48 * 3, 200);
    auto jpeg = images::encode_image(pixels.view(), images::OutputFormat::jpg, 80);
    model::ProjectImage image;
    image.id = "i1";
    image.name = "photo.jpg";
    image.media_type = "image/jpeg";
    image.roles = {"productMain", "cover"};
    image.data_url = broken ? "data:image/jpeg;base64,AAAA"
                            : support::build_data_url_base64("image/jpeg", *jpeg);
    p.images.push_back(image);
    fs::path path = dir() / file_name;
    std::ofstream(path) << model::project_file_content(p, "en", 1797307409000);
    return path;
  }

  // The files in `folder`, sorted.
  static std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(CliExportTest, WritesTheArchiveBesideAnExistingOneAndReproducibly) {
  fs::path input = project_file();
  CommandRun first = korvessa("export project.kpublish --out .");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "./kedi-bakim-planlayici-korvessa-publish.zip\n");
  CommandRun second = korvessa("export project.kpublish");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "./kedi-bakim-planlayici-korvessa-publish (1).zip\n");
  // Under SOURCE_DATE_EPOCH the same project gives the same bytes.
  EXPECT_EQ(test_support::read_file(dir() / "kedi-bakim-planlayici-korvessa-publish.zip"),
            test_support::read_file(dir() / "kedi-bakim-planlayici-korvessa-publish (1).zip"));
  // No progress bar when standard error is not a terminal.
  EXPECT_EQ(first.err, "");

  auto entries =
      test_support::read_with_libzip(dir() / "kedi-bakim-planlayici-korvessa-publish.zip");
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].name, "Projeyi Düzenle.kpublish");
}

TEST_F(CliExportTest, JsonPrintsTheRecordAndThePath) {
  project_file();
  fs::create_directory(dir() / "out");
  CommandRun run =
      korvessa("export project.kpublish --app-lang en --platforms etsy --out out --json");
  ASSERT_EQ(run.status, 0) << run.err;
  auto json = support::parse_json(run.out);
  ASSERT_TRUE(json.ok()) << run.out;
  std::vector<std::string> keys;
  for (auto it = json->begin(); it != json->end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "projectId", "at", "fileName", "platforms", "score",
                                      "appLanguage", "outputLanguage", "salesLanguageSelection",
                                      "salesLanguages", "packageSummary", "path"}));
  EXPECT_EQ((*json)["platforms"], support::Json::array({"etsy"}));
  EXPECT_EQ((*json)["at"], "2026-12-15T04:03:29.000Z");
  EXPECT_EQ((*json)["fileName"], "kedi-bakim-planlayici-korvessa-publish.zip");
  EXPECT_EQ((*json)["path"], "out/kedi-bakim-planlayici-korvessa-publish.zip");
  auto entries =
      test_support::read_with_libzip(dir() / "out" / (*json)["fileName"].get<std::string>());
  EXPECT_EQ(entries[0].name, "Edit Project.kpublish");
}

TEST_F(CliExportTest, FailuresExitWithOneLineAndWriteNothing) {
  project_file(/*broken=*/true);
  CommandRun broken = korvessa("export project.kpublish --out out.zip");
  EXPECT_EQ(broken.status, 1);
  EXPECT_TRUE(broken.err.starts_with("korvessa: image \"photo.jpg\" (Amazon, Main image)"))
      << broken.err;
  EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1);
  EXPECT_EQ(broken.out, "");

  CommandRun unknown = korvessa("export project.kpublish --platforms etsy,nowhere");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "korvessa: unknown platform id 'nowhere'\n");

  CommandRun missing = korvessa("export absent.kpublish");
  EXPECT_EQ(missing.status, 1);

  for (const auto& e : fs::directory_iterator(dir()))
    EXPECT_EQ(e.path().filename(), "project.kpublish") << "nothing else written";
}

TEST_F(CliExportTest, AFileIsExportedAsItHoldsTheProject) {
  project_file();
  CommandRun run = korvessa("export project.kpublish --json");
  ASSERT_EQ(run.status, 0) << run.err;
  auto record = support::parse_json(run.out);
  ASSERT_TRUE(record.ok()) << run.out;
  EXPECT_EQ((*record)["projectId"], "p-project.kpublish");
  auto entries = test_support::read_with_libzip(dir() / (*record)["fileName"].get<std::string>());
  ASSERT_FALSE(entries.empty());
  auto inside = support::parse_json(entries[0].data);
  ASSERT_TRUE(inside.ok());
  // The id and the times as the file holds them, not the import rule's new id and "now".
  EXPECT_EQ((*inside)["project"]["id"], "p-project.kpublish");
  EXPECT_EQ((*inside)["project"]["updatedAt"], "2026-03-04T05:06:07.089Z");
  EXPECT_EQ((*inside)["project"]["createdAt"], "2026-12-15T04:03:29.000Z");
}

TEST_F(CliExportTest, ABatchExportsEveryGoodFileAndNamesTheBrokenOne) {
  project_file(false, "Kedi Bakım Planlayıcı", "a.kpublish");
  project_file(true, "Köpek Tasması", "b.kpublish");
  project_file(false, "Kuş Yemi", "c.kpublish");
  fs::create_directory(dir() / "packs");
  CommandRun run = korvessa("export a.kpublish b.kpublish c.kpublish --out packs");
  EXPECT_EQ(run.status, 1) << "one project failed";
  EXPECT_EQ(listing(dir() / "packs"),
            (std::vector<std::string>{"kedi-bakim-planlayici-korvessa-publish.zip",
                                      "kus-yemi-korvessa-publish.zip"}));
  // One clear error, naming the file and the picture; no progress lines off a terminal.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(run.err.starts_with("korvessa: b.kpublish: image \"photo.jpg\"")) << run.err;
  // The summary: archive, platforms and score, or the error, in the order given.
  std::vector<std::string> summary;
  std::istringstream lines_of(run.out);
  for (std::string line; std::getline(lines_of, line);) summary.push_back(line);
  ASSERT_EQ(summary.size(), 4u) << run.out;
  EXPECT_TRUE(summary[0].starts_with(
      "exported  packs/kedi-bakim-planlayici-korvessa-publish.zip  (2 platforms, score "))
      << summary[0];
  EXPECT_EQ(summary[1] + "\n", "failed    b.kpublish: " + run.err.substr(22)) << "the same error";
  EXPECT_TRUE(summary[2].starts_with("exported  packs/kus-yemi-korvessa-publish.zip  (2 platforms"))
      << summary[2];
  EXPECT_EQ(summary[3], "2 of 3 projects exported, 1 failed");

  // Each archive is the one its file alone gives.
  fs::create_directory(dir() / "single");
  ASSERT_EQ(korvessa("export c.kpublish --out single").status, 0);
  EXPECT_EQ(test_support::read_file(dir() / "packs/kus-yemi-korvessa-publish.zip"),
            test_support::read_file(dir() / "single/kus-yemi-korvessa-publish.zip"));

  // --json: one record per line, the failure as its source and error.
  fs::remove_all(dir() / "packs");
  run = korvessa("export a.kpublish b.kpublish missing.kpublish --out packs --json");
  EXPECT_EQ(run.status, 1);
  std::vector<support::Json> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    auto json = support::parse_json(line);
    ASSERT_TRUE(json.ok()) << line;
    lines.push_back(*json);
  }
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0]["source"], "a.kpublish");
  EXPECT_EQ(lines[0]["path"], "packs/kedi-bakim-planlayici-korvessa-publish.zip");
  EXPECT_EQ(lines[0]["projectId"], "p-a.kpublish");
  EXPECT_EQ(lines[1]["source"], "b.kpublish");
  EXPECT_TRUE(lines[1]["error"].get<std::string>().starts_with("image \"photo.jpg\""));
  EXPECT_EQ(lines[2]["source"], "missing.kpublish");
  EXPECT_EQ(lines[2]["error"], "cannot read 'missing.kpublish': No such file or directory");
}

TEST_F(CliExportTest, AllExportsTheStoredProjectsAndLogsThem) {
  // A store of three: the demo that a new store starts with, one project and an archived one.
  project_file(false, "Kedi Bakım Planlayıcı", "a.kpublish");
  project_file(false, "[Arşiv] Eski Tasma", "b.kpublish");
  for (const char* file : {"a.kpublish", "b.kpublish"}) {
    ASSERT_EQ(korvessa(std::string("import ") + file + " --data-dir store").status, 0);
  }

  CommandRun run = korvessa("export --all --data-dir store --out packs");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing(dir() / "packs"),
            (std::vector<std::string>{"kedi-bakim-planlayici-korvessa-publish.zip",
                                      "korvessa-zidazir-demo-project-korvessa-publish.zip"}))
      << "the archived project stays out";
  EXPECT_TRUE(run.out.ends_with("2 of 2 projects exported\n")) << run.out;

  run = korvessa("export --all --include-archived --data-dir store --out more");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing(dir() / "more"),
            (std::vector<std::string>{"arsiv-eski-tasma-korvessa-publish.zip",
                                      "kedi-bakim-planlayici-korvessa-publish.zip",
                                      "korvessa-zidazir-demo-project-korvessa-publish.zip"}));

  // Stored projects are exported as the interface exports them: each into the export log.
  auto store = store::open_store_in(dir() / "store");
  ASSERT_TRUE(store.ok());
  EXPECT_EQ(store::read_export_records(**store).size(), 5u);
}

TEST_F(CliExportTest, SourcesAreOneOfFilesAllOrProject) {
  project_file();
  struct Case {
    const char* arguments;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {"export",                                    "korvessa: export needs FILE..., --all or --project ID (one of them)\n"},
      {"export project.kpublish --all",             "korvessa: export needs FILE..., --all or --project ID (one of them)\n"},
      {"export --all --project x",                  "korvessa: export needs FILE..., --all or --project ID (one of them)\n"},
      {"export project.kpublish --include-archived", "korvessa: --include-archived goes with --all\n"},
      {"export project.kpublish project.kpublish --out project.kpublish",
                                                    "korvessa: --out must be a folder when several projects are exported\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    CommandRun run = korvessa(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.err, c.error) << c.arguments;
  }
}

}  // namespace
}  // namespace korvessa::export_
