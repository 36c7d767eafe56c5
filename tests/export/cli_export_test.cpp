// The export subcommand run as a user runs it: the real binary on a project file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "images/codec.hpp"
#include "model/project_file.hpp"
#include "model/project_ops.hpp"
#include "scratch.hpp"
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
  fs::path project_file(bool broken = false) {
    support::FixedClock clock(1797307409000);
    support::SequenceIdGenerator ids;
    model::Project p = model::make_new_project("tr", ids, clock);
    p.name = "Kedi Bakım Planlayıcı";
    p.scope_mode = "selected";
    p.selected_platform_ids = {"etsy", "amazon"};
    p.product.name = "Kedi Bakım Planlayıcı";
    p.product.title = "Kedi Bakım Planlayıcı";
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
    fs::path path = dir() / "project.kpublish";
    std::ofstream(path) << model::project_file_content(p, "en", 1797307409000);
    return path;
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

}  // namespace
}  // namespace korvessa::export_
