// The draft and quality commands, run as a user runs them.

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
using korvessa::support::Json;

using Outcome = korvessa::support::testing::ProgramRun;

// An English project for Etsy in the digital category: the budget planner of the examples.
constexpr std::string_view k_planner_project = R"({
  "id": "planner-1",
  "name": "Budget Planner",
  "appLanguage": "en",
  "outputLanguage": "en",
  "salesLanguageSelection": "en",
  "group": "marketplace",
  "scopeMode": "single",
  "activePlatformId": "etsy",
  "categoryId": "digital",
  "subcategory": "Planner",
  "product": {
    "name": "Budget Planner",
    "title": "",
    "summary": "Plan every month\r\nwith  clear pages.",
    "keywords": "budget, planner"
  }
})";

class DraftingCli : public ::testing::Test {
 protected:
  void SetUp() override { write("planner.json", k_planner_project); }
  std::string path(std::string_view name) const { return (m_dir / name).string(); }

  void write(std::string_view name, std::string_view text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  Outcome run(const std::string& args, const std::string& environment = {}) const {
    return korvessa::support::testing::run_shell(environment + " SOURCE_DATE_EPOCH=1800000000 '" +
                                                 std::string(KORVESSA_BINARY) + "' " + args +
                                                 " </dev/null");
  }

  Json json_of(const Outcome& r) const {
    auto parsed = korvessa::support::parse_json(r.out);
    EXPECT_TRUE(parsed.ok()) << r.out;
    return parsed.ok() ? *parsed : Json();
  }

  static std::vector<std::string> keys(const Json& json) {
    std::vector<std::string> out;
    for (const auto& item : json.items()) out.push_back(item.key());
    return out;
  }

  korvessa::support::testing::ScratchFolder m_scratch;
  fs::path m_dir = m_scratch.path();
};

TEST_F(DraftingCli, CategoryDraftOfTheProjectScope) {
  const Outcome r = run("draft '" + path("planner.json") + "' --category --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const Json draft = json_of(r);
  EXPECT_EQ(keys(draft), (std::vector<std::string>{"name", "title", "summary", "target", "included",
                                                   "keywords", "license"}));
  EXPECT_EQ(draft["title"], "Budget Planner | Printable Planner Sales Pack");
  EXPECT_EQ(draft["keywords"],
            "Budget Planner, Planner, Digital Product, digital download, printable, template, "
            "pdf, printable planner, daily planner, weekly planner, organization, productivity, "
            "etsy");
}

TEST_F(DraftingCli, CategoryDraftForGivenPlatforms) {
  Outcome r = run("draft '" + path("planner.json") + "' --category --platforms googlePlay --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string keywords = json_of(r)["keywords"];
  EXPECT_EQ(std::count(keywords.begin(), keywords.end(), ','), 7);  // the tag cap of 8

  r = run("draft '" + path("planner.json") + "' --category --platforms etsy,nowhere");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

TEST_F(DraftingCli, SalesLanguageDrafts) {
  Outcome r = run("draft '" + path("planner.json") + "' --lang en --json");
  ASSERT_EQ(r.status, 0) << r.err;
  Json draft = json_of(r);
  EXPECT_EQ(keys(draft),
            (std::vector<std::string>{"language", "title", "summary", "target", "included",
                                      "keywords", "license", "reviewRequired"}));
  // The project's own language shows the user's texts, cleaned.
  EXPECT_EQ(draft["language"], "en");
  EXPECT_EQ(draft["title"], "Budget Planner");
  EXPECT_EQ(draft["summary"], "Plan every month\nwith clear pages.");
  EXPECT_EQ(draft["keywords"], "budget, planner");
  EXPECT_EQ(draft["reviewRequired"], true);

  r = run("draft '" + path("planner.json") + "' --lang Chinese --json");
  ASSERT_EQ(r.status, 0) << r.err;
  draft = json_of(r);
  EXPECT_EQ(draft["language"], "zh");
  // "Planner" is a phrase of the dictionary but not a word of it: inside a longer name it stays.
  EXPECT_EQ(draft["title"], "Budget Planner | 可发布产品包");
  EXPECT_EQ(draft["license"], "发布前请清楚说明个人和商业使用条款。");

  r = run("draft '" + path("planner.json") + "' --lang es");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("title: Budget Planner | Paquete listo para publicar\n"), std::string::npos)
      << r.out;
}

TEST_F(DraftingCli, DraftUsageAndInputErrors) {
  struct Case {
    std::string args;
    int status;
    std::string message_part;
  };
  const std::string file = "'" + path("planner.json") + "'";
  const Case cases[] = {
      {"draft " + file, 2, "--lang"},
      {"draft " + file + " --lang en --category", 2, ""},
      {"draft " + file + " --lang klingon", 2, "klingon"},
      {"draft " + file + " --lang en --platforms etsy", 2, ""},
      {"draft '" + path("missing.json") + "' --lang en", 1, "missing.json"},
      {"quality '" + path("missing.json") + "'", 1, "missing.json"},
      {"quality " + file + " --app-lang de", 2, ""},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
    EXPECT_FALSE(r.err.empty()) << c.args;
    EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
  }
}

TEST_F(DraftingCli, QualityReport) {
  Outcome r = run("quality '" + path("planner.json") + "' --json");
  ASSERT_EQ(r.status, 0) << r.err;
  Json report = json_of(r);
  EXPECT_EQ(report["language"], "en");
  EXPECT_EQ(report["uiLanguage"], "en");
  EXPECT_EQ(report["title"], "EN translation quality check");
  // Empty title: required fields fail, title length warns; short summary and two keywords
  // warn too, and the offline notice always does.
  EXPECT_EQ(report["score"], 100 - 25 - 4 * 8);
  EXPECT_EQ(report["status"], "warning");

  r = run("quality '" + path("planner.json") + "' --lang ar --app-lang tr --json");
  ASSERT_EQ(r.status, 0) << r.err;
  report = json_of(r);
  EXPECT_EQ(report["language"], "ar");
  EXPECT_EQ(report["uiLanguage"], "tr");
  EXPECT_EQ(report["title"], "AR çeviri kalite kontrolü");
  EXPECT_EQ(report["checks"][5]["id"], "target-script");

  r = run("quality '" + path("planner.json") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("EN translation quality check: 43/100 (warning)\n", 0), 0u) << r.out;
}

TEST_F(DraftingCli, QualityFollowsTheFieldLanguage) {
  std::string project(k_planner_project);
  project.replace(project.find(R"("salesLanguageSelection": "en")"),
                  std::string_view(R"("salesLanguageSelection": "en")").size(),
                  R"("salesLanguageSelection": "all")");
  project.replace(project.find(R"("outputLanguage": "en")"),
                  std::string_view(R"("outputLanguage": "en")").size(),
                  R"("outputLanguage": "hi")");
  write("all.json", project);
  // With all sales languages selected the check follows the interface language.
  Outcome r = run("quality '" + path("all.json") + "' --json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json_of(r)["language"], "en");
  r = run("quality '" + path("all.json") + "' --app-lang tr --json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json_of(r)["language"], "tr");

  project.replace(project.find(R"("salesLanguageSelection": "all")"),
                  std::string_view(R"("salesLanguageSelection": "all")").size(),
                  R"("salesLanguageSelection": "hi")");
  write("hindi.json", project);
  r = run("quality '" + path("hindi.json") + "' --json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json_of(r)["language"], "hi");
}

// A project in all six sales languages whose English texts hold two misspellings.
constexpr std::string_view k_spelling_project = R"({
  "id": "spell-1",
  "name": "Zorblat Planner",
  "appLanguage": "en",
  "outputLanguage": "en",
  "salesLanguageSelection": "all",
  "categoryId": "digital",
  "subcategory": "Planner",
  "product": {
    "name": "Zorblat Planner",
    "title": "Zorblat printable planner",
    "summary": "You will recieve teh planner, see https://zorblat.example and #zorblatplans.",
    "target": "Busy people",
    "included": "One file",
    "keywords": "zorblat, planner, quixmo",
    "license": "Personal use"
  },
  "spellingIgnore": ["teh"]
})";

TEST_F(DraftingCli, SpellReportsEveryLanguageOfTheSelection) {
  write("spell.json", k_spelling_project);
  const Outcome all = run("spell '" + path("spell.json") + "' --json");
  ASSERT_EQ(all.status, 0) << all.err;
  const Json reports = json_of(all);
  ASSERT_EQ(reports.size(), 6u);
  std::vector<std::string> languages, states;
  for (const Json& r : reports) {
    languages.push_back(r["language"]);
    states.push_back(r["state"]);
  }
  EXPECT_EQ(languages, (std::vector<std::string>{"tr", "en", "es", "ar", "zh", "hi"}));
  EXPECT_EQ(states[4], "notChecked");
  const Json& en = reports[1];
  ASSERT_EQ(en["words"].size(), 1u) << en.dump();  // "teh" is on the project's word list
  EXPECT_EQ(en["words"][0]["field"], "summary");
  EXPECT_EQ(en["words"][0]["word"], "recieve");
  EXPECT_EQ(en["words"][0]["offset"], 9);
  EXPECT_EQ(en["words"][0]["suggestions"][0], "receive");

  const Outcome one = run("spell '" + path("spell.json") + "' --lang EN --app-lang tr");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out,
            "EN: 1 kelime kontrol edilmeli\n"
            "- Kısa açıklama: recieve → receive, relieve, reverie\n");
}

TEST_F(DraftingCli, SpellUsageInputAndMissingDictionaries) {
  write("spell.json", k_spelling_project);
  struct Case {
    std::string args;
    int status;
    std::string_view err;
  };
  const Case cases[] = {
      {"spell", 2, "FILE is required"},
      {"spell '" + path("spell.json") + "' --lang klingon", 2, "unknown sales language 'klingon'"},
      {"spell '" + path("spell.json") + "' --app-lang de", 2, "--app-lang"},
      {"spell '" + path("missing.json") + "'", 1, "cannot read"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
  }
  write("broken.json", "{not json");
  EXPECT_EQ(run("spell '" + path("broken.json") + "'").status, 1);

  // Without dictionaries the report says which package to install, and that is no failure.
  const Outcome bare = run("spell '" + path("spell.json") + "' --lang es",
                           "KORVESSA_DICTIONARY_DIR='" + m_dir.string() + "'");
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_NE(bare.out.find("ES: No spelling dictionary installed: install the package hunspell-es"),
            std::string::npos)
      << bare.out;
}

}  // namespace
