#include "drafting/spelling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/project_ops.hpp"
#include "support/file_io.hpp"
#include "support/scratch.hpp"

namespace korvessa::drafting {
namespace {

std::vector<std::string> flagged(const SpellingReport& report) {
  std::vector<std::string> out;
  for (const auto& w : report.words) out.push_back(w.word);
  return out;
}

SpellingReport check_one(std::string_view language, std::string text,
                         const SpellingAccepted& accepted = {}) {
  const SpellingField fields[] = {{"summary", std::move(text)}};
  return check_spelling(language, fields, accepted);
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(Spelling, FindsAMisspelledCommonWordWithASensibleSuggestionInEachLanguage) {
  struct Case {
    std::string_view language, text, wrong, suggestion;
  };
  const Case cases[] = {
      {"en", "Printable stickerss for your planner", "stickerss", "stickers"},
      {"en", "You will recieve a download link", "recieve", "receive"},
      {"es", "Un planificador dificil de olvidar", "dificil", "difícil"},
      {"es", "Vas a recivir el archivo", "recivir", "recibir"},
      {"tr", "Bu ürünn dijital bir defterdir", "ürünn", "ürün"},
      {"tr", "Küçük bir çoçuk için boyama", "çoçuk", "çocuk"},
      {"ar", "هذا دفتر جميلل للتخطيط", "جميلل", "جميل"},
      {"hi", "यह एक अच्छी कितााब है", "कितााब", "किताब"},
      // Aliases resolve as everywhere else.
      {"English", "recieve", "recieve", "receive"},
  };
  for (const auto& c : cases) {
    const SpellingReport report = check_one(c.language, std::string(c.text));
    ASSERT_EQ(report.state, SpellingState::checked) << c.language << ": " << report.error;
    ASSERT_EQ(flagged(report), std::vector<std::string>{std::string(c.wrong)}) << c.text;
    const auto& found = report.words.front();
    EXPECT_EQ(found.field, "summary");
    EXPECT_EQ(std::string(c.text).substr(found.offset, found.word.size()), c.wrong);
    EXPECT_LE(found.suggestions.size(), 3u);
    EXPECT_TRUE(contains(found.suggestions, c.suggestion))
        << c.wrong << " should suggest " << c.suggestion;
  }
}

TEST(Spelling, CorrectTextsInEachLanguageHaveNothingToCheck) {
  struct Case {
    std::string_view language, text;
  };
  const Case cases[] = {
      {"en", "A printable budget planner with monthly pages, don't miss it."},
      {"es", "Planificador con páginas mensuales para tu presupuesto."},
      {"tr", "Aylık sayfaları olan yazdırılabilir bir bütçe planlayıcısı."},
      {"ar", "دفتر جميل للتخطيط الشهري"},
      {"hi", "यह एक अच्छी किताब है"},
  };
  for (const auto& c : cases) {
    const SpellingReport report = check_one(c.language, std::string(c.text));
    EXPECT_EQ(report.state, SpellingState::checked) << c.language;
    EXPECT_TRUE(report.words.empty())
        << c.language << ": " << testing::PrintToString(flagged(report));
  }
}

TEST(Spelling, AcceptedClassesAreNeverFlagged) {
  SpellingAccepted accepted;
  accepted.names = {"Zorblat Planner", "Quixmo"};
  accepted.keywords = {"plannr", "glimmer tote bagz"};
  accepted.ignored = {"Frobnic"};
  struct Case {
    std::string_view what, text;
  };
  const Case cases[] = {
      {"product name words", "The zorblat is here"},
      {"brand name", "Made by QUIXMO"},
      {"one-word keyword item", "A plannr for you"},
      {"longer keyword item standing whole", "Our glimmer tote bagz"},
      {"project word list, any case", "A frobnic gift"},
      {"platform names", "Sell on Etsy, Shopify, Gumroad and Trendyol"},
      {"numbers and words with digits", "Size 1200 x 800, A4 and 3D 2nd edition"},
      {"web address", "See https://example.com/zorp/qwvx for more"},
      {"bare web address", "Visit www.qwvxshop.com today"},
      {"domain", "Visit qwvxshop.com today"},
      {"e-mail address", "Write to qwvx.zorp@example.com"},
      {"hashtag and handle", "Follow #qwvxzorp and @zorpqwvx"},
      {"another script", "Named 書道 or كتاب or किताब or Ωμέγα"},
      {"name with a suffix after an apostrophe", "Quixmo's best, Etsy's rules"},
  };
  for (const auto& c : cases) {
    const SpellingReport report = check_one("en", std::string(c.text), accepted);
    EXPECT_TRUE(report.words.empty()) << c.what << ": " << testing::PrintToString(flagged(report));
  }
  // A longer item accepts its words only together.
  EXPECT_EQ(flagged(check_one("en", "A bagz alone", accepted)), std::vector<std::string>{"bagz"});
}

TEST(Spelling, TurkishUsesDottedAndDotlessIByTurkishRules) {
  struct Case {
    std::string_view text;
    std::vector<std::string> flagged;
  };
  const Case cases[] = {
      {"ışık", {}},
      {"IŞIK", {}},  // upper case of ışık under Turkish rules
      {"İstanbul", {}},
      {"işık", {"işık"}},  // dotted i where ışık has a dotless one
      {"ISIK", {"ISIK"}},  // I lower-cases to ı: "ısık" is no word
      {"istanbul", {"istanbul"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flagged(check_one("tr", std::string(c.text))), c.flagged) << c.text;
  }
  // The word list compares by the same rules: "IŞIK" is on a list holding "ışık".
  const std::vector<std::string> list = {"ışık"};
  EXPECT_TRUE(on_word_list(list, "IŞIK", "tr"));
  EXPECT_FALSE(on_word_list(list, "ISIK", "tr"));
  EXPECT_TRUE(on_word_list(std::vector<std::string>{"Quixmo"}, " quixmo ", "en"));
  // A Turkish suffix after a platform or product name.
  SpellingAccepted accepted;
  accepted.names = {"Zorblat"};
  EXPECT_TRUE(check_one("tr", "Etsy'de ve Zorblat'ın sayfasında", accepted).words.empty());
}

TEST(Spelling, ArabicAndHindiWordsAreFoundByTheWordBreaker) {
  // Punctuation of the script itself and no spaces around it: the breaker still gives words.
  struct Case {
    std::string_view language, text, wrong;
  };
  const Case cases[] = {
      {"ar", "كتاب،جميلل؛دفتر", "جميلل"},
      {"ar", "دفتر (جميلل) للتخطيط.", "جميلل"},
      {"hi", "किताब।कितााब।", "कितााब"},
      {"hi", "\"कितााब\", किताब", "कितााब"},
  };
  for (const auto& c : cases) {
    const SpellingReport report = check_one(c.language, std::string(c.text));
    ASSERT_EQ(flagged(report), std::vector<std::string>{std::string(c.wrong)}) << c.text;
    EXPECT_EQ(std::string(c.text).substr(report.words[0].offset, report.words[0].word.size()),
              c.wrong);
  }
}

TEST(Spelling, ChineseIsReportedAsNotChecked) {
  const SpellingReport report = check_one("zh", "这是一个数字规划器 qwvxzorp");
  EXPECT_EQ(report.state, SpellingState::not_checked);
  EXPECT_TRUE(report.words.empty());
  EXPECT_EQ(to_json(report).at("state"), "notChecked");
  EXPECT_EQ(check_one("cn", "x").state, SpellingState::not_checked);
}

TEST(Spelling, FieldsAreReportedInOrderWithTheirOffsets) {
  const SpellingField fields[] = {{"title", "Teh planner"}, {"summary", "Good. Recieve teh file"}};
  const SpellingReport report = check_spelling("en", fields, {}, Suggestions::no);
  ASSERT_EQ(report.words.size(), 3u);
  EXPECT_EQ(report.words[0].field, "title");
  EXPECT_EQ(report.words[0].offset, 0u);
  EXPECT_EQ(report.words[1].field, "summary");
  EXPECT_EQ(report.words[1].word, "Recieve");
  EXPECT_EQ(report.words[1].offset, 6u);
  EXPECT_EQ(report.words[2].offset, 14u);
  EXPECT_TRUE(report.words[2].suggestions.empty());  // not asked for
}

TEST(Spelling, APastedTextOfUnknownWordsGetsFreshSuggestionsForAFewWordsOnly) {
  // Thirty common words with a stray letter: each has an obvious suggestion.
  const std::string_view common[] = {"book",    "table",   "chair",  "paper",  "pencil", "window",
                                     "garden",  "kitchen", "summer", "winter", "yellow", "orange",
                                     "purple",  "silver",  "golden", "market", "letter", "number",
                                     "planet",  "forest",  "bottle", "candle", "basket", "pillow",
                                     "blanket", "flower",  "castle", "rabbit", "turtle", "button"};
  std::string text;
  for (std::string_view word : common) text += std::string(word) + "q ";
  const SpellingReport first = check_one("en", text);
  ASSERT_EQ(first.words.size(), std::size(common));
  std::size_t with_suggestions = 0;
  for (const auto& w : first.words) with_suggestions += !w.suggestions.empty();
  EXPECT_EQ(with_suggestions, k_fresh_suggestions);
  EXPECT_FALSE(first.words.front().suggestions.empty());
  EXPECT_TRUE(first.words.back().suggestions.empty());
  // The next check keeps what was found and looks for a few more.
  const SpellingReport second = check_one("en", text);
  EXPECT_EQ(second.words.front().suggestions, first.words.front().suggestions);
  with_suggestions = 0;
  for (const auto& w : second.words) with_suggestions += !w.suggestions.empty();
  EXPECT_EQ(with_suggestions, 2 * k_fresh_suggestions);
}

// On Linux the distribution's package; on Windows the folder beside the program.
TEST(Spelling, AMissingDictionarySaysWhereItBelongs) {
  const support::testing::ScratchFolder scratch;
  const std::filesystem::path& empty = scratch.path();
  const std::filesystem::path folders[] = {empty};
  for (const auto& source : dictionary_sources()) {
    auto loaded = Dictionary::load(source, folders);
    ASSERT_FALSE(loaded.ok()) << source.language;
#ifdef _WIN32
    const std::string belongs = "it belongs in " + (support::executable_folder() / "dictionaries" /
                                                    (std::string(source.file) + ".dic"))
                                                       .string();
#else
    const std::string belongs = "install the package " + std::string(source.package);
#endif
    EXPECT_NE(loaded.error().message.find(belongs), std::string::npos) << loaded.error().message;
    EXPECT_NE(loaded.error().message.find(empty.string()), std::string::npos);
  }
  // An .aff without its .dic is no dictionary either.
  std::ofstream(empty / "en_US.aff") << "SET UTF-8\n";
  EXPECT_FALSE(Dictionary::load(dictionary_sources()[1], folders).ok());
}

TEST(Spelling, DictionaryTableCoversTheSalesLanguagesButChinese) {
  std::vector<std::string> languages;
  for (const auto& source : dictionary_sources()) languages.emplace_back(source.language);
  EXPECT_EQ(languages, (std::vector<std::string>{"tr", "en", "es", "ar", "hi"}));
  for (const auto& source : dictionary_sources()) {
    EXPECT_TRUE(dictionary_for(source.language).ok()) << source.package << " is not installed";
  }
  EXPECT_FALSE(dictionary_for("zh").ok());
}

// A scope's cache starts empty and loads on its own; the run's comes back when it ends.
TEST(Spelling, AScopedCacheLoadsApartFromTheRunsOwn) {
  ASSERT_TRUE(dictionary_for("en").ok());
  const Dictionary* run_dictionary = *dictionary_for("en");
  {
    DictionaryCache fresh;
    const DictionaryCache::Scope in_use(fresh);
    EXPECT_EQ(&DictionaryCache::current(), &fresh);
    EXPECT_FALSE(spelling_ready("en"));
    EXPECT_TRUE(spelling_ready("zh")) << "a language without a dictionary needs no load";
    auto loaded = dictionary_for("en");
    ASSERT_TRUE(loaded.ok());
    EXPECT_NE(*loaded, run_dictionary);
    EXPECT_TRUE(spelling_ready("en"));
    EXPECT_FALSE(spelling_ready("tr"));
  }
  EXPECT_EQ(*dictionary_for("en"), run_dictionary);
}

TEST(Spelling, ProjectSuppliesItsTextsAndAcceptedWords) {
  model::Project project;
  project.output_language = "en";
  project.sales_language_selection = "en";
  project.product.name = "Zorblat";
  project.product.brand_name = "Quixmo";
  project.product.title = "Zorblat planner";
  project.product.summary = "A Quixmo plannr";
  project.product.keywords = "plannr; tote bagz, #gift";
  project.spelling_ignore = std::vector<std::string>{"frobnic"};
  const SpellingAccepted accepted = accepted_words(project);
  EXPECT_EQ(accepted.names, (std::vector<std::string>{"Zorblat", "Quixmo"}));
  EXPECT_EQ(accepted.keywords, (std::vector<std::string>{"plannr", "tote bagz", "gift"}));
  EXPECT_EQ(accepted.ignored, (std::vector<std::string>{"frobnic"}));
  const auto fields = product_spelling_fields(project.product);
  std::vector<std::string> keys;
  for (const auto& f : fields) keys.push_back(f.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "summary", "target", "included", "keywords",
                                            "license"}));
  EXPECT_TRUE(check_spelling("en", fields, accepted).words.empty());
  // The drafts of another language are checked in that language.
  const auto es = draft_spelling_fields(project, "es");
  EXPECT_EQ(check_spelling("es", es, accepted_words(project)).state, SpellingState::checked);
}

}  // namespace
}  // namespace korvessa::drafting
