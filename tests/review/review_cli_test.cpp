// The demo and review commands, run as a user runs them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/json.hpp"
#include "support/program_run.hpp"
#include "support/scratch.hpp"

namespace {

namespace fs = std::filesystem;

using Outcome = korvessa::support::testing::ProgramRun;

// Runs the built program through a shell and checks the exit status, standard output and standard
// error of its demo and review commands. Each test has a scratch folder of its own, where it
// writes input files whose paths go on the command line. The demo command's output is saved there
// and serves as input for review runs. The clock is pinned through SOURCE_DATE_EPOCH, so
// timestamps can be compared exactly. JSON reports are parsed before their fields are compared,
// while plain text is searched for the expected phrases.
class Cli : public ::testing::Test {
 protected:
  std::string path(std::string_view name) const { return (m_dir / name).string(); }

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a program is started on it.
  void write(std::string_view name, std::string_view text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs the tool with `args` (shell words), standard input from `stdin_file` when given.
  Outcome run(const std::string& args, const std::string& stdin_file = "/dev/null") const {
    // A shell splits this string, so `args` must bring its own quotes for paths with spaces. The
    // binary and the input file are quoted here and must not contain a single quote. The default
    // /dev/null gives an immediate end of input, so a command that reads it cannot hang.
    return korvessa::support::testing::run_shell("SOURCE_DATE_EPOCH=1800000000 '" +
                                                 std::string(KORVESSA_BINARY) + "' " + args +
                                                 " <'" + stdin_file + "'");
  }

  // A parse failure is recorded without ending the test, and an empty value is returned so that a
  // failed result is not dereferenced.
  korvessa::support::Json json(const std::string& text) const {
    auto parsed = korvessa::support::parse_json(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : korvessa::support::Json();
  }

  // Runs the demo afresh on each call and overwrites the same file. The check is an EXPECT because
  // ASSERT macros need a function returning void.
  std::string demo_file() const {
    const Outcome r = run("demo");
    EXPECT_EQ(r.status, 0) << r.err;
    write("demo.kpublish", r.out);
    return path("demo.kpublish");
  }

  korvessa::support::testing::ScratchFolder m_scratch;
  // Initialised from `m_scratch`, so it must stay declared after it.
  fs::path m_dir = m_scratch.path();
};

TEST_F(Cli, DemoWritesAProjectFileAtTheSourceDateEpoch) {
  const Outcome r = run("demo");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty());
  EXPECT_FALSE(r.out.ends_with("\n"));
  const auto file = json(r.out);
  EXPECT_EQ(file["app"], "Korvessa Zidazir");
  EXPECT_EQ(file["fileType"], "kpublish-project");
  EXPECT_EQ(file["version"], "S61");
  // 1800000000 seconds after the epoch is 08:00:00 UTC on 15 January 2027.
  EXPECT_EQ(file["exportedAt"], "2027-01-15T08:00:00.000Z");
  EXPECT_EQ(file["project"]["id"], "korvessa-publish-demo-project");
  EXPECT_EQ(file["project"]["createdAt"], "2027-01-15T08:00:00.000Z");
  EXPECT_EQ(file["project"]["appLanguage"], "tr");
  EXPECT_EQ(file["project"]["salesLanguageSelection"], "en");
  // A second run must match byte for byte, which a random id or the real clock would break.
  EXPECT_EQ(run("demo").out, r.out);

  const auto english = json(run("demo --app-lang en").out);
  EXPECT_EQ(english["project"]["appLanguage"], "en");
  EXPECT_EQ(english["project"]["translationProviderId"], "offline-manual-review");
}

// The demo is the worked score example: Amazon and Etsy in scope, a 53-unit title, seven
// keywords and one image in the cover, gallery and post roles.
TEST_F(Cli, ReviewOfTheDemoFromStandardInput) {
  // The dash makes review read standard input, which is redirected from the demo file; the text
  // run below passes the same file as a path.
  const Outcome r = run("review - --json", demo_file());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto report = json(r.out);
  // The total is not the plain mean of the sections: (100 + 91 + 82 + 100) / 4 would be 93.25.
  EXPECT_EQ(report["score"], 91);
  EXPECT_EQ(report["sections"], json(R"({"platform": 100, "product": 91, "images": 82,
                                          "files": 100})"));
  // The raw string needs its `j` delimiter because `(7/10)"` contains the sequence that would end
  // a plain one. The whole array is compared, so an extra or reordered warning fails too.
  EXPECT_EQ(report["warnings"], json(R"j(["Anahtar kelime / etiket sayısı düşük. (7/10)",
                     "Amazon: Ana ürün eksik. Görsel yükleyip \"Ana ürün\" rolünü seçin."])j"));
  EXPECT_EQ(report["issues"][1]["platformId"], "amazon");

  const Outcome text = run("review '" + demo_file() + "'");
  ASSERT_EQ(text.status, 0) << text.err;
  // 91 would read as ready, but the missing main image is an error.
  EXPECT_NE(text.out.find("Yayın Hazırlık Skoru: 91/100 — İyileştirilebilir"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("Amazon, Etsy"), std::string::npos) << text.out;

  // The demo project's own language is "tr", so the English text shows that the option overrides
  // it.
  const Outcome english = run("review --app-lang en '" + demo_file() + "'");
  EXPECT_NE(english.out.find("Zidazir Score: 91/100 — Can improve"), std::string::npos)
      << english.out;
  EXPECT_NE(english.out.find("Keyword / tag count is low. (7/10)"), std::string::npos);
}

TEST_F(Cli, ReviewAgainstGivenPlatformsInPlatformListOrder) {
  // The platforms are named in the reverse of the expected order, and they replace the demo's own
  // scope, so no Etsy issue may appear.
  const Outcome r = run("review --json --app-lang en --platforms googlePlay,amazon " + demo_file());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto report = json(r.out);
  std::vector<std::string> roles;
  for (const auto& issue : report["issues"]) {
    // Issues tied to no platform are skipped, leaving just the order of the platform ones to
    // compare.
    if (issue.contains("platformId")) {
      roles.push_back(issue["platformId"].get<std::string>() + ":" +
                      issue["code"].get<std::string>());
    }
  }
  EXPECT_EQ(roles, (std::vector<std::string>{"amazon:missing-role-productMain",
                                             "googlePlay:missing-role-banner",
                                             "googlePlay:missing-role-gallery"}));
}

TEST_F(Cli, BareProjectJsonIsReviewedLikeAProjectFile) {
  // The project's fields sit at the top level, with no "app", "fileType" or "project" wrapper.
  write("bare.json", R"({"id": "p", "appLanguage": "en", "group": "social", "scopeMode": "all",
                         "product": {"title": "x"}})");
  const Outcome r = run("review --json " + path("bare.json"));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto report = json(r.out);
  EXPECT_EQ(report["issues"][0]["code"], "generic-platform-profile");
  EXPECT_EQ(report["issues"][0]["message"],
            "Other platform is a generic profile. Choose a real platform for a precise score.");
}

TEST_F(Cli, FailuresGiveOneLineAndTheirExitStatus) {
  write("broken.kpublish", "{\"project\": ");
  // Valid JSON of the wrong shape: it holds a "projects" list where a project file has a single
  // "project".
  write("backup.ppb", R"({"app": "Korvessa Zidazir", "fileType": "kpublish-backup",
                          "projects": [{"id": "a"}]})");
  struct Case {
    std::string args;
    int status;
    std::string_view mentions;
  };
  // Input files that cannot be used give status 1; unknown option values give 2, even when the
  // project file itself is good.
  const Case cases[] = {
      {"review " + path("missing.kpublish"), 1, "missing.kpublish"},
      {"review " + path("broken.kpublish"), 1, "Proje dosyası okunamadı."},
      {"review " + path("backup.ppb"), 1, "no project with an id"},
      {"review --platforms etsy,nope " + demo_file(), 2, "'nope'"},
      {"review --app-lang de " + demo_file(), 2, "de"},
      {"demo --app-lang fr", 2, "fr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    // Exactly one newline means exactly one line of error text, and the empty standard output
    // means no partial report reaches a pipe.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
