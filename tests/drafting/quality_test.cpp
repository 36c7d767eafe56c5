/*
 * Checks the heuristics that grade a translated listing without translating it. Most tests start
 * from texts known to pass, spoil one or more fields, and read the outcome from the report of
 * translation_quality_check, where checks have a fixed order that several tests index directly.
 * The helpers under that report, for Turkish leftovers, Latin words and target script, are also
 * tested alone. Later tests cover the separate rules behind prompt_risk_lines and
 * has_broken_encoding, whose idea of a word or a script is not always the same as the report's.
 */
#include "drafting/quality.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json.hpp"

namespace korvessa::drafting {
namespace {

// English listing texts that pass every check: a 40-unit title, a 12-word summary and six
// keywords.
QualityFields good_english_fields() {
  QualityFields f;
  f.product_name = "Budget Planner";
  f.title = "Budget Planner for Monthly Home Finances";  // 40 units
  f.summary = "A clear printable budget planner that keeps every monthly expense in view.";
  f.target = "Families and students who plan their spending";
  f.included = "Twelve monthly pages and one yearly overview";
  f.keywords = "budget, planner, finance, printable, monthly, savings";
  f.license = "Personal use only";
  return f;
}

// Flattens the checks to "id=state" strings, so one vector comparison covers presence, order and
// outcome and prints readably on failure.
std::vector<std::string> states(const LanguageQualityReport& report) {
  std::vector<std::string> out;
  for (const QualityCheck& check : report.checks) out.push_back(check.id + "=" + check.state);
  return out;
}

std::vector<std::string> issue_ids(const LanguageQualityReport& report) {
  std::vector<std::string> out;
  for (const QualityIssue& issue : report.issues) out.push_back(issue.id);
  return out;
}

// The expected scores fit 100 minus 25 for a failure and 8 for a warning. The good listing still
// has the offline-draft warning, hence 92; an empty title adds a failure and a warning, 100 - 25 -
// 16 = 59. The last case would reach 100 - 25 - 48 = 27 and is raised to 35.
TEST(QualityCheck, ScoresAndStatuses) {
  struct Case {
    std::string name;
    std::string language;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // one spoils the fields passed to it.
    void (*edit)(QualityFields&);
    std::vector<std::string> states;
    int score;
    std::string status;
  };
  const Case cases[] = {
      {"all good",
       "en",
       [](QualityFields&) {},
       {"required-fields=pass", "title-length=pass", "summary-depth=pass", "keywords-count=pass",
        "turkish-leftover=pass", "offline-draft=warn"},
       92,
       "good"},
      {"empty title",
       "en",
       [](QualityFields& f) { f.title = "  "; },
       {"required-fields=fail", "title-length=warn", "summary-depth=pass", "keywords-count=pass",
        "turkish-leftover=pass", "offline-draft=warn"},
       59,
       "warning"},
      {"three warnings",
       "en",
       [](QualityFields& f) {
         // Four words and, on the next line, two keywords: both fall below their minimum, which
         // with the offline-draft warning makes three.
         f.summary = "Too short to review.";
         f.keywords = "budget, planner";
       },
       {"required-fields=pass", "title-length=pass", "summary-depth=warn", "keywords-count=warn",
        "turkish-leftover=pass", "offline-draft=warn"},
       76,
       "review"},
      {"one failure and six warnings, raised to the floor",
       "ar",
       [](QualityFields& f) {
         // An empty title counts twice, as a failed required field and as a length warning. The
         // summary below is both too short and holds the Turkish word "Kedi", and no text is in
         // Arabic script.
         f.title = "";
         f.summary = "Kedi magnet for the fridge.";
         f.keywords = "magnet, fridge, cat";
       },
       {"required-fields=fail", "title-length=warn", "summary-depth=warn", "keywords-count=warn",
        "turkish-leftover=warn", "target-script=warn", "offline-draft=warn"},
       35,
       "warning"},
  };
  for (const Case& c : cases) {
    // Starts from a fresh copy for each case, so an edit cannot leak into the next one.
    QualityFields fields = good_english_fields();
    c.edit(fields);
    const LanguageQualityReport report = translation_quality_check("en", c.language, fields);
    EXPECT_EQ(states(report), c.states) << c.name;
    EXPECT_EQ(report.score, c.score) << c.name;
    EXPECT_EQ(report.status, c.status) << c.name;
    EXPECT_TRUE(report.review_required);
  }
}

// The accepted range is 18 to 100 units, both ends included. Counting bytes would fail here, since
// the emoji takes four bytes in UTF-8 but two UTF-16 units.
TEST(QualityCheck, TitleLengthBoundsCountUtf16Units) {
  struct Case {
    std::string title;
    std::string state;
  };
  const Case cases[] = {
      {std::string(17, 'a'), "warn"},
      {std::string(18, 'a'), "pass"},
      {std::string(100, 'a'), "pass"},
      {std::string(101, 'a'), "warn"},
      {std::string(16, 'a') + "😀", "pass"},          // the emoji counts two units: 18
      {std::string(99, 'a') + "😀", "warn"},          // 101 units
      {"  " + std::string(17, 'a') + "  ", "warn"},  // collapsed before counting
  };
  for (const Case& c : cases) {
    QualityFields fields = good_english_fields();
    fields.title = c.title;
    const auto report = translation_quality_check("en", "en", fields);
    // Confirms the position before the state is read, so a reordered check list shows up as a
    // wrong id and not as a puzzling state.
    EXPECT_EQ(report.checks[1].id, "title-length");
    EXPECT_EQ(report.checks[1].state, c.state) << c.title;
  }
}

// Five to fourteen keywords pass, split at commas, semicolons, "#" and line breaks, with empty
// pieces not counted. A summary needs at least eight words, separated by any mix of spaces, tabs
// and line breaks.
TEST(QualityCheck, KeywordCountAndSummaryWords) {
  struct Case {
    std::string keywords;
    std::string state;
  };
  const Case keyword_cases[] = {
      {"a, b, c, d", "warn"},
      {"a, b, c, d, e", "pass"},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14", "pass"},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "warn"},
      {"a,,b;#c", "warn"},  // three items
      {"a;b#c\nd, e", "pass"},
  };
  for (const Case& c : keyword_cases) {
    QualityFields fields = good_english_fields();
    fields.keywords = c.keywords;
    EXPECT_EQ(translation_quality_check("en", "en", fields).checks[3].state, c.state) << c.keywords;
  }
  // Reuses the struct above, so the member called keywords holds summary text in this table.
  const Case summary_cases[] = {
      {"one two three four five six seven", "warn"},
      {"one two three four five six seven eight", "pass"},
      {"  one\ttwo\nthree four  five six seven eight ", "pass"},
  };
  for (const Case& c : summary_cases) {
    QualityFields fields = good_english_fields();
    fields.summary = c.keywords;
    EXPECT_EQ(translation_quality_check("en", "en", fields).checks[2].state, c.state) << c.keywords;
  }
}

// A warning comes from a listed word standing alone in any case, or from a single Turkish letter
// such as "ş" or "ı". Text for Turkish itself passes, and "TR " shows that the code is trimmed and
// lowered before that decision.
TEST(QualityCheck, TurkishLeftovers) {
  struct Case {
    std::string language, summary, state;
  };
  const Case cases[] = {
      {"en", "Lovely Kedi prints for every room of the house", "warn"},
      {"en", "Lovely kedisi prints for every room of the house", "pass"},
      {"en", "Lovely prints with ş for every room of the house", "warn"},
      {"en", "Lovely prints with ı for every room of the house", "warn"},
      {"es", "Póster infantil paket para la pared del cuarto", "warn"},
      {"tr", "Kedi için hazır ürün paketi, çocuk odası için", "pass"},
      {"TR ", "Kedi için hazır ürün paketi, çocuk odası için", "pass"},
  };
  for (const Case& c : cases) {
    QualityFields fields = good_english_fields();
    fields.summary = c.summary;
    const auto report = translation_quality_check("en", c.language, fields);
    EXPECT_EQ(report.checks[4].id, "turkish-leftover");
    EXPECT_EQ(report.checks[4].state, c.state) << c.summary;
    const auto ids = issue_ids(report);
    // The matching issue must appear exactly once with a warning and not at all with a pass, so
    // checks and issues cannot drift apart.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "turkish-leftover"), c.state == "warn" ? 1 : 0);
  }

  struct Text {
    std::string text;
    bool leftovers;
  };
  // Word ends matter: a hyphen, a dot or a digit ends a word, so "kedi2" matches, while "kedisi"
  // is a longer word and does not. "Çay" and "İstanbul" are caught by their letters.
  const Text texts[] = {
      {"urun", true},
      {"URUN listesi", true},
      {"word-kedi.", true},
      {"kedi2", true},
      {"kedisi", false},
      {"Sticker pack", false},
      {"KEDI", false},  // Turkish rules lower it to
                        // "kedı", not the word
      {"Çay", true},
      {"İstanbul", true},
      {"", false},
  };
  for (const Text& t : texts) EXPECT_EQ(has_turkish_leftovers(t.text), t.leftovers) << t.text;
}

TEST(QualityCheck, TargetScript) {
  QualityFields short_text;
  short_text.title = "Short text here";  // 15 units in all
  // With so little text the check is left out altogether instead of passing, so later checks move
  // up one place. Code that looks for offline-draft by index would then read the wrong entry.
  auto report = translation_quality_check("en", "ar", short_text);
  for (const QualityCheck& check : report.checks) EXPECT_NE(check.id, "target-script");

  QualityFields english;
  english.summary =
      "This printable wall poster brings calm colours and simple shapes into any room of the "
      "house while staying easy to print at home or at a local print shop today";
  report = translation_quality_check("en", "ar", english);
  EXPECT_EQ(states(report)[5], "target-script=warn");
  // Issues do not mirror the checks one to one. The title is empty here, which fails
  // required-fields and warns on title-length, yet neither has an entry in this list.
  EXPECT_EQ(issue_ids(report), (std::vector<std::string>{"target-script", "offline-draft"}));

  // Chinese copy with the brand "Duva Rurerav" and eight more English words: ten Latin words.
  QualityFields chinese;
  chinese.title = "Duva Rurerav 儿童墙面海报";
  chinese.summary = "适合儿童房间的装饰海报 poster wall kids room print decor gift pack";
  report = translation_quality_check("en", "zh", chinese);
  // Proves that the sample sits exactly on the limit: ten Latin words still pass, and the word
  // added next makes eleven and turns the check into a warning.
  EXPECT_EQ(latin_word_count(chinese.title + " " + chinese.summary), 10);
  EXPECT_EQ(states(report)[5], "target-script=pass");
  chinese.summary += " extra";
  report = translation_quality_check("en", "zh", chinese);
  EXPECT_EQ(states(report)[5], "target-script=warn");

  struct Case {
    std::string language, text;
    bool present;
  };
  // Only the languages with their own script can fail in this table; "es" is satisfied even by an
  // empty string.
  const Case cases[] = {
      {"ar", "ملصق", true},  {"ar", "poster", false},
      {"zh", "海报", true},  {"zh", "\u3400", false},  // outside the quality check's CJK range
      {"hi", "पोस्टर", true}, {"hi", "poster", false},
      {"es", "", true},      {"tr", "anything", true},
  };
  for (const Case& c : cases) EXPECT_EQ(has_target_script(c.language, c.text), c.present);
  EXPECT_EQ(latin_word_count("ab abc abcd çok a-b-c 12345 şeker"), 4);
}

// The first argument sets the language of the report's texts, the second the language being
// judged. Both accept loose spellings: "EN" gives English texts, and "Chinese" is resolved to "zh"
// with "CN" in the title.
TEST(QualityCheck, TextsFollowTheInterfaceLanguage) {
  QualityFields fields = good_english_fields();
  const auto tr = translation_quality_check("tr", "zh", fields);
  EXPECT_EQ(tr.ui_language, "tr");
  EXPECT_EQ(tr.language, "zh");
  EXPECT_EQ(tr.title, "CN çeviri kalite kontrolü");
  EXPECT_EQ(tr.description,
            "Bu kontrol tam çeviri yapmaz; karışık dil, eksik alan ve manuel kontrol ihtiyacını "
            "gösterir.");
  EXPECT_EQ(tr.checks[0].label, "Zorunlu alanlar");
  EXPECT_EQ(tr.checks[0].detail, "Temel satış alanları dolu.");
  EXPECT_EQ(tr.checks.back().detail, "Bu gerçek çeviri motoru değil; güvenli satış taslağıdır.");
  EXPECT_EQ(tr.issues.back().message,
            "Bu içerik offline taslak olarak üretilir; yayınlamadan önce insan kontrolü gerekir.");

  const auto en = translation_quality_check("EN", "Chinese", fields);
  EXPECT_EQ(en.ui_language, "en");
  EXPECT_EQ(en.title, "CN translation quality check");
  EXPECT_EQ(en.checks[1].label, "Title length");
  EXPECT_EQ(en.checks[5].detail, "Text may still be Latin/Turkish-heavy.");
  EXPECT_EQ(en.issues[0].message,
            "For Arabic/Chinese/Hindi, review manually; sales copy should use the target "
            "language except brand/product names.");

  // Unknown codes fall back to Turkish separately for the interface and the target, without an
  // error.
  const auto unknown = translation_quality_check("de", "xx", fields);
  EXPECT_EQ(unknown.ui_language, "tr");
  EXPECT_EQ(unknown.language, "tr");
  EXPECT_EQ(unknown.title, "TR çeviri kalite kontrolü");
}

TEST(QualityCheck, JsonKeepsRecordOrder) {
  const auto report = translation_quality_check("en", "en", good_english_fields());
  const support::Json json = to_json(report);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"language", "uiLanguage", "status", "score", "title",
                                            "description", "checks", "issues", "reviewRequired"}));
  EXPECT_EQ(
      json["checks"][0].dump(),
      R"({"id":"required-fields","label":"Required fields","state":"pass","detail":"Core sales fields are filled."})");
  EXPECT_EQ(json["score"], 92);
}

// Risk lines are written for a prompt and report the offending words themselves, first leftovers,
// then a missing script. The "no major risk" line stands alone and appears when neither was found.
TEST(PromptRiskLines, LeftoversAndMissingScripts) {
  const auto fields = [](std::string title) {
    // The title is the only real text; the "-" fillers contain neither words nor script, so they
    // cannot influence the lines.
    PromptSourceFields f{"-", std::move(title), "-", "-", "-", "-", "-"};
    return f;
  };
  using Lines = std::vector<std::string>;
  struct Case {
    std::string language, title;
    Lines lines;
  };
  const Case cases[] = {
      {"es", "Paket İçeriği hazır", {"- Possible source-language leftovers: Paket, hazır"}},
      {"tr", "Paket İçeriği hazır", {"- No major automatic risk detected before review."}},
      {"hi",
       "Poster for kids",
       {"- Hindi/Devanagari script is not visible in the current draft fields."}},
      {"hi", "पोस्टर", {"- No major automatic risk detected before review."}},
      {"ar",
       "ŞABLON paket kelime_x kitle2 Paket",
       {"- Possible source-language leftovers: ŞABLON, paket, Paket",
        "- Arabic script is not visible in the current draft fields."}},
      {"zh", "\u3400 sablon", {"- Possible source-language leftovers: sablon"}},
      {"zh", "poster", {"- Chinese script is not visible in the current draft fields."}},
      {"en", "hedef kitle hedef", {"- Possible source-language leftovers: hedef, kitle"}},
      // "ı" never folds onto "I": neither spelling is the listed "hazır".
      {"en", "HAZIR hazir", {"- No major automatic risk detected before review."}},
      {"en", "Hazır", {"- Possible source-language leftovers: Hazır"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(prompt_risk_lines(c.language, fields(c.title)), c.lines)
        << c.language << " " << c.title;
}

TEST(PromptRiskLines, TargetLanguageRules) {
  EXPECT_EQ(target_language_rule("ar"),
            "Use natural Arabic wording and Arabic script. Remove Turkish/English leftovers "
            "unless they are brand names or file format terms.");
  EXPECT_EQ(target_language_rule("en"),
            "Use natural English wording. Remove Turkish leftovers unless they are brand names or "
            "file format terms.");
  // Unknown and empty codes get the same rule as Turkish, so a caller receives a usable sentence
  // for them too.
  for (const char* other : {"tr", "xx", ""}) {
    EXPECT_EQ(target_language_rule(other),
              "Use natural Turkish wording and preserve brand names or technical terms.");
  }
}

// Looks for the traces of UTF-8 bytes read as a single-byte encoding: "ü" is stored as C3 BC,
// which then shows as "Ã¼". Properly encoded Turkish has to pass. "Ø" is enough by itself, as "Øl"
// shows, whereas "à" is accepted in "café à la" and reported in "à¤¡à¤¿".
TEST(BrokenEncoding, MarksOfMisreadUtf8) {
  struct Case {
    std::string text;
    bool broken;
  };
  const Case cases[] = {
      {"ÃœrÃ¼n", true}, {"Øl", true},         {"ürün", false},      {"", false},
      {"   ", false},   {"â€™s", true},       {"ï¿½", true},        {"Ù…Ù†ØªØ¬", true},
      {"à¤¡à¤¿", true}, {"café à la", false}, {"Ünlü ürün", false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_broken_encoding(c.text), c.broken) << c.text;
}

}  // namespace
}  // namespace korvessa::drafting
