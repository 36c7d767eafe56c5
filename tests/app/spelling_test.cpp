// The product step's spelling: the report follows the texts only when asked, Use and Add to
// dictionary change the project, and the view carries what the page shows.

#include "app/spelling.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/actions.hpp"
#include "app/app_core.hpp"
#include "app/view_model.hpp"
#include "drafting/spelling.hpp"
#include "model/project_ops.hpp"
#include "store/local_store.hpp"
#include "support/json.hpp"
#include "support/scratch.hpp"

namespace korvessa::app {
namespace {

using support::Json;

class SpellingTest : public ::testing::Test {
 protected:
  SpellingTest() : m_core(AppCore::Dependencies{m_store, m_clock, m_ids, m_work}) {
    m_core.start("en");
    (void)m_core.new_project();
    // An English project with known texts and nothing drafted into the other fields.
    for (std::string_view field :
         {"title", "summary", "target", "included", "keywords", "license"}) {
      (void)m_core.set_product_field(field, "");
    }
    (void)m_core.set_product_field("title", "Printable planner");
    (void)m_core.set_product_field("summary", "You will recieve teh file");
    (void)m_core.set_step(1);
  }
  Json line() { return build_view_model(m_core)["work"]["product"]["qualityCard"]["spelling"]; }
  std::vector<std::string> words() {
    std::vector<std::string> out;
    const Json shown = line();
    for (const Json& w : shown["words"]) out.push_back(w["word"].get<std::string>());
    return out;
  }
  Status act(Json action) {
    auto done = dispatch_action(m_core, action);
    if (!done.ok()) return done.error();
    return Ok{};
  }

  store::MemoryStore m_store;
  support::FixedClock m_clock{1765000000000};
  support::SequenceIdGenerator m_ids;
  support::testing::ScratchFolder m_scratch;
  std::filesystem::path m_work = m_scratch / "work";
  AppCore m_core;
};

TEST_F(SpellingTest, KeystrokesMarkTheReportPendingUntilTheCheckIsAskedFor) {
  Json before = line();
  EXPECT_TRUE(before["pending"]);
  EXPECT_EQ(before["summary"], "Checking...");
  EXPECT_TRUE(before["words"].empty());

  ASSERT_TRUE(act({{"type", "checkSpelling"}}).ok());
  Json checked = line();
  EXPECT_FALSE(checked["pending"]);
  EXPECT_EQ(checked["title"], "Spelling · English");
  EXPECT_EQ(checked["summary"], "2 words to check");
  ASSERT_EQ(checked["words"].size(), 2u);
  const Json& first = checked["words"][0];
  EXPECT_EQ(first["field"], "summary");
  EXPECT_EQ(first["fieldLabel"], "Short description");
  EXPECT_EQ(first["offset"], 9);
  EXPECT_EQ(first["word"], "recieve");
  EXPECT_EQ(first["suggestions"][0]["label"], "receive");
  EXPECT_TRUE(first["canUse"]);
  // The page sends the suggestion's action as the core made it.
  EXPECT_EQ(first["suggestions"][0]["action"], (Json{{"type", "useSpelling"},
                                                     {"field", "summary"},
                                                     {"offset", 9},
                                                     {"word", "recieve"},
                                                     {"replacement", "receive"}}));
  EXPECT_EQ(first["add"], (Json{{"type", "addToDictionary"}, {"word", "recieve"}}));

  // A keystroke keeps the last words on show but marks them out of date, with a new stamp.
  (void)m_core.set_product_field("summary", "You will recieve teh file!");
  Json typed = line();
  EXPECT_TRUE(typed["pending"]);
  EXPECT_NE(typed["stamp"], checked["stamp"]);
  EXPECT_EQ(typed["words"].size(), 2u);
}

// A text full of unknown words lists the first forty; the summary counts them all and the
// line says how many more there are.
TEST_F(SpellingTest, ManyWordsToCheckListOnlyTheFirstForty) {
  std::string summary;
  for (char a = 'b'; a <= 'k'; ++a) {
    for (char b = 'q'; b <= 'z'; ++b) summary += std::string("zx") + a + b + "qv ";
  }
  (void)m_core.set_product_field("summary", summary);
  ASSERT_TRUE(act({{"type", "checkSpelling"}}).ok());
  const Json shown = line();
  EXPECT_EQ(shown["summary"], "100 words to check");
  ASSERT_EQ(shown["words"].size(), 40u);
  EXPECT_EQ(shown["words"][0]["word"], "zxbqqv");
  EXPECT_EQ(shown["words"][39]["word"], "zxezqv");
  EXPECT_EQ(shown["moreWords"], "and 60 more words");

  (void)m_core.set_product_field("summary", "You will recieve teh file");
  ASSERT_TRUE(act({{"type", "checkSpelling"}}).ok());
  EXPECT_TRUE(line()["moreWords"].is_null());
}

TEST_F(SpellingTest, UseReplacesOnlyTheWordStillStandingThere) {
  ASSERT_TRUE(act({{"type", "checkSpelling"}}).ok());
  struct Case {
    std::string_view what;
    Json action;
    std::string summary_after;
  };
  const Case cases[] = {
      {"a stale offset",
       {{"type", "useSpelling"},
        {"field", "summary"},
        {"offset", 3},
        {"word", "recieve"},
        {"replacement", "receive"}},
       "You will recieve teh file"},
      {"a field the check does not read",
       {{"type", "useSpelling"},
        {"field", "name"},
        {"offset", 0},
        {"word", "x"},
        {"replacement", "y"}},
       "You will recieve teh file"},
      {"the word where the report found it",
       {{"type", "useSpelling"},
        {"field", "summary"},
        {"offset", 9},
        {"word", "recieve"},
        {"replacement", "receive"}},
       "You will receive teh file"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(act(c.action).ok()) << c.what;
    EXPECT_EQ(m_core.open()->product.summary, c.summary_after) << c.what;
  }
  // Use checks again at once.
  EXPECT_FALSE(line()["pending"]);
  EXPECT_EQ(words(), std::vector<std::string>{"teh"});

  // A locked field takes no suggestion, and the view offers none.
  (void)m_core.toggle_lock("summary");
  EXPECT_FALSE(line()["words"][0]["canUse"]);
  ASSERT_TRUE(act({{"type", "useSpelling"},
                   {"field", "summary"},
                   {"offset", 17},
                   {"word", "teh"},
                   {"replacement", "the"}})
                  .ok());
  EXPECT_EQ(m_core.open()->product.summary, "You will receive teh file");

  EXPECT_FALSE(act({{"type", "useSpelling"},
                    {"field", "summary"},
                    {"offset", -1},
                    {"word", "teh"},
                    {"replacement", "the"}})
                   .ok());
}

TEST_F(SpellingTest, AddToDictionaryStoresTheWordOnceAndDropsItFromTheReport) {
  ASSERT_TRUE(act({{"type", "checkSpelling"}}).ok());
  ASSERT_TRUE(act({{"type", "addToDictionary"}, {"word", "teh"}}).ok());
  EXPECT_EQ(words(), std::vector<std::string>{"recieve"});
  ASSERT_TRUE(act({{"type", "addToDictionary"}, {"word", " TEH "}}).ok());
  ASSERT_TRUE(act({{"type", "addToDictionary"}, {"word", " "}}).ok());
  EXPECT_EQ(m_core.open()->spelling_ignore, std::vector<std::string>{"teh"});
  EXPECT_EQ(m_core.projects().front()->spelling_ignore, std::vector<std::string>{"teh"});
  EXPECT_EQ(line()["summary"], "1 word to check");
}

TEST_F(SpellingTest, TheExportSwitchIsRememberedPerProject) {
  const auto switch_view = [&] {
    return build_view_model(m_core)["work"]["preview"]["spellingReport"];
  };
  (void)m_core.set_step(3);
  EXPECT_FALSE(switch_view()["on"]);
  EXPECT_EQ(switch_view()["label"], "Add a spelling report to the language folders (spelling.txt)");
  EXPECT_FALSE(m_core.open()->spelling_report.has_value());
  ASSERT_TRUE(act({{"type", "setSpellingReport"}, {"on", true}}).ok());
  EXPECT_TRUE(switch_view()["on"]);
  EXPECT_EQ(m_core.projects().front()->spelling_report, true);
  EXPECT_FALSE(act({{"type", "setSpellingReport"}, {"on", "yes"}}).ok());
}

TEST(SpellingSummary, ReadsInBothInterfaceLanguages) {
  drafting::SpellingReport report{.language = "en"};
  EXPECT_EQ(spelling_summary("en", report), "No words to check");
  EXPECT_EQ(spelling_summary("tr", report), "Kontrol edilecek kelime yok");
  report.words.resize(1);
  EXPECT_EQ(spelling_summary("tr", report), "1 kelime kontrol edilmeli");
  report.words.resize(3);
  EXPECT_EQ(spelling_summary("en", report), "3 words to check");
  EXPECT_EQ(spelling_summary("tr", report), "3 kelime kontrol edilmeli");
  report.state = drafting::SpellingState::no_dictionary;
  report.package = "hunspell-es";
  report.dictionary_file = "es_ES.dic";
#ifdef _WIN32
  EXPECT_EQ(spelling_summary("en", report),
            "No spelling dictionary: es_ES.dic belongs in the dictionaries folder beside the "
            "program");
  EXPECT_EQ(spelling_summary("tr", report),
            "Yazım sözlüğü yok: es_ES.dic dosyası programın yanındaki dictionaries klasöründe "
            "olmalı");
#else
  EXPECT_EQ(spelling_summary("en", report),
            "No spelling dictionary installed: install the package hunspell-es");
#endif
  report.state = drafting::SpellingState::not_checked;
  EXPECT_EQ(spelling_summary("tr", report), "Çince metinlerde yazım denetimi yapılmaz");
}

}  // namespace
}  // namespace korvessa::app

namespace korvessa::app {
namespace {

// A cache of its own, so no dictionary is loaded when this one starts, whatever the cases
// before it in the same process checked.
TEST(SpellingLoadTest, AFirstCheckLoadsItsDictionaryBesideTheTyping) {
  drafting::DictionaryCache fresh;
  const drafting::DictionaryCache::Scope in_use(fresh);
  store::MemoryStore store;
  support::FixedClock clock{1765000000000};
  support::SequenceIdGenerator ids;
  const support::testing::ScratchFolder scratch;
  const auto work_dir = scratch / "work";
  std::vector<std::function<void()>> held;
  AppCore::Dependencies dependencies{store, clock, ids, work_dir};
  dependencies.run_long_work = [&held](std::function<void()> work) {
    held.push_back(std::move(work));
  };
  AppCore core(std::move(dependencies));
  core.start("en");
  (void)core.new_project();
  (void)core.set_product_field("summary", "You will recieve teh file");
  (void)core.set_step(1);
  ASSERT_FALSE(drafting::spelling_ready("en"));

  // The check does not wait for the dictionary: it becomes long work without a measure, and
  // leaving now would lose nothing.
  (void)core.check_spelling();
  ASSERT_EQ(held.size(), 1u);
  const Json view = build_view_model(core);
  ASSERT_EQ(view["longWork"].size(), 1u);
  EXPECT_EQ(view["longWork"][0]["kind"], "spelling");
  EXPECT_TRUE(view["longWork"][0]["percent"].is_null());
  EXPECT_TRUE(view["work"]["product"]["qualityCard"]["spelling"]["pending"]);
  clock.advance(1000);  // past the moment of "saving"
  EXPECT_EQ(core.leave_guard(), std::nullopt);
  // Asking again while it loads starts nothing more; the user types on.
  (void)core.check_spelling();
  EXPECT_EQ(held.size(), 1u);
  (void)core.set_product_field("summary", "You will recieve teh file quickkly");

  held[0]();
  (void)core.collect_long_work();
  EXPECT_TRUE(core.long_work().empty());
  // What was typed meanwhile is checked as soon as the dictionary is there.
  const Json line = build_view_model(core)["work"]["product"]["qualityCard"]["spelling"];
  EXPECT_FALSE(line["pending"]);
  std::vector<std::string> words;
  for (const Json& w : line["words"]) words.push_back(w["word"].get<std::string>());
  EXPECT_EQ(words, (std::vector<std::string>{"recieve", "teh", "quickkly"}));
}

}  // namespace
}  // namespace korvessa::app
