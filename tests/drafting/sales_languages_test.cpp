/*
 * Covers the six sales languages and the text helpers that prepare listing copy and keywords.
 * Free-form input such as a name, an alias or "all" is resolved to a code or a selection, the
 * selection is expanded to a list of codes, and the codes lead to folder names and labels.
 * Projects can be read leniently or strictly, and the two readings disagree on purpose-built
 * inputs below. The keyword tests show that splitting seeds and merging keywords follow different
 * separators, limits and rules for repeats.
 */
#include "drafting/sales_languages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvessa::drafting {
namespace {

using Codes = std::vector<std::string>;
// Same order as the table tested below, which is what an "all" selection has to expand to.
const Codes k_all_six = {"tr", "en", "es", "ar", "zh", "hi"};

TEST(SalesLanguages, TableHoldsTheSixLanguagesInOrder) {
  struct Row {
    std::string_view id, label, short_label, english_label, english_name;
  };
  const Row expected[] = {
      {"tr", "TR Türkçe", "TR", "TR Turkish", "Turkish"},
      {"en", "EN English", "EN", "EN English", "English"},
      {"es", "ES Español", "ES", "ES Spanish", "Spanish"},
      {"ar", "AR العربية", "AR", "AR Arabic", "Arabic"},
      {"zh", "CN/ZH 中文", "CN", "CN Chinese", "Chinese"},
      {"hi", "IN/HI हिन्दी", "IN", "IN Hindi", "Hindi"},
  };
  const auto table = sales_languages();
  // Ends the test on a wrong size, because the loop reads both arrays by the same index.
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].id, expected[i].id);
    EXPECT_EQ(table[i].label, expected[i].label);
    EXPECT_EQ(table[i].short_label, expected[i].short_label);
    EXPECT_EQ(table[i].english_label, expected[i].english_label);
    EXPECT_EQ(table[i].english_name, expected[i].english_name);
  }
}

// Sends each input through both resolvers. They agree on single languages and differ on "all",
// which a selection keeps but a single language cannot express, so it becomes "tr".
TEST(SalesLanguages, ResolvesAliasesAndSelections) {
  struct Case {
    std::string input, language, selection;
  };
  // Outer whitespace and case are ignored, but inner blanks are not: "e n" is unknown and becomes
  // "tr". "HINDI" has to match too, although Turkish lowercasing would turn it into "hındı".
  const Case cases[] = {
      {"English", "en", "en"}, {" EN ", "en", "en"},      {"english", "en", "en"},
      {"cn", "zh", "zh"},      {"CN", "zh", "zh"},        {"Chinese", "zh", "zh"},
      {"zh", "zh", "zh"},      {"in", "hi", "hi"},        {"HINDI", "hi", "hi"},
      {"Turkish", "tr", "tr"}, {"spanish\n", "es", "es"}, {"\tArabic ", "ar", "ar"},
      {"", "tr", "tr"},        {"xx", "tr", "tr"},        {"Deutsch", "tr", "tr"},
      {"e n", "tr", "tr"},     {"all", "tr", "all"},      {"ALL", "tr", "all"},
      {"Tüm", "tr", "all"},    {"tum", "tr", "all"},      {" TÜM ", "tr", "all"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_sales_language(c.input), c.language) << c.input;
    EXPECT_EQ(resolve_sales_selection(c.input), c.selection) << c.input;
  }
}

TEST(SalesLanguages, SelectionExpandsToLanguageList) {
  for (const char* all : {"all", "ALL", "Tüm", "tum"})
    EXPECT_EQ(sales_languages_of(all), k_all_six);
  EXPECT_EQ(sales_languages_of("Chinese"), Codes{"zh"});
  EXPECT_EQ(sales_languages_of("nonsense"), Codes{"tr"});
}

// The lenient reading accepts names, padding and "tüm"; the strict one takes codes and "all" in
// either case and turns the rest into Turkish.
TEST(SalesLanguages, ProjectListsLenientAndStrict) {
  struct Case {
    std::optional<std::string> selection;
    std::string output_language;
    Codes lenient, strict;
  };
  // A strict miss does not use the output language: "English" with output "en" gives "tr". The
  // output language counts only when the selection is absent or empty, and if that is empty too,
  // the result is "tr".
  const Case cases[] = {
      {"English", "en", {"en"}, {"tr"}},    {" en", "en", {"en"}, {"tr"}},
      {"tüm", "en", k_all_six, {"tr"}},     {"all", "en", k_all_six, k_all_six},
      {"ALL", "en", k_all_six, k_all_six},  {"CN", "en", {"zh"}, {"zh"}},
      {"in", "en", {"hi"}, {"hi"}},         {"es", "en", {"es"}, {"es"}},
      {std::nullopt, "ar", {"ar"}, {"ar"}}, {"", "es", {"es"}, {"es"}},
      {std::nullopt, "", {"tr"}, {"tr"}},
  };
  for (const Case& c : cases) {
    model::Project project;
    project.sales_language_selection = c.selection;
    project.output_language = c.output_language;
    EXPECT_EQ(project_sales_languages(project), c.lenient) << c.selection.value_or("<absent>");
    EXPECT_EQ(strict_project_sales_languages(project), c.strict)
        << c.selection.value_or("<absent>");
  }
}

// Chinese and Hindi use "CN" and "IN" for folders instead of their language codes, and an unknown
// or empty code lands in the Turkish folder.
TEST(SalesLanguages, FolderCodesAndLabels) {
  struct Case {
    std::string code, folder, english_label;
  };
  const Case cases[] = {
      {"tr", "TR", "TR Turkish"}, {"en", "EN", "EN English"}, {"es", "ES", "ES Spanish"},
      {"ar", "AR", "AR Arabic"},  {"zh", "CN", "CN Chinese"}, {"hi", "IN", "IN Hindi"},
      {"cn", "CN", "CN Chinese"}, {"xx", "TR", "TR Turkish"}, {"", "TR", "TR Turkish"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(language_folder_code(c.code), c.folder) << c.code;
    EXPECT_EQ(english_language_label(c.code), c.english_label) << c.code;
  }
  EXPECT_EQ(english_language_name("es"), "Spanish");
  EXPECT_EQ(english_language_name("zh"), "Chinese");
  // The name lookup returns an unknown code unchanged, unlike the folder and label lookups above,
  // which fall back to Turkish.
  EXPECT_EQ(english_language_name("xx"), "xx");

  EXPECT_EQ(sales_language_label("all", "tr"), "Tüm diller");
  EXPECT_EQ(sales_language_label("all", "en"), "All languages");
  // Any interface language tested other than "en" gets the Turkish wording, so "es" does not
  // produce Spanish.
  EXPECT_EQ(sales_language_label("all", "es"), "Tüm diller");
  for (const char* ui : {"tr", "en"}) {
    EXPECT_EQ(sales_language_label("ar", ui), "AR العربية");
    EXPECT_EQ(sales_language_label("zh", ui), "CN/ZH 中文");
    EXPECT_EQ(sales_language_label("English", ui), "EN English");
  }
}

// collapse_spaces turns line breaks into blanks and may return an empty string. clean_text tidies
// each line, keeps the breaks as "\n", and replaces a blank result with "-" or the given fallback.
TEST(SalesLanguages, CleanTextKeepsLinesAndCollapseSpacesDoesNot) {
  EXPECT_EQ(collapse_spaces("  Kedi \t\n  Magnet "), "Kedi Magnet");
  EXPECT_EQ(collapse_spaces(""), "");
  EXPECT_EQ(clean_text("  line one \t here\r\nline  two  "), "line one here\nline two");
  EXPECT_EQ(clean_text(" \r\n \t"), "-");
  EXPECT_EQ(clean_text("", "fallback"), "fallback");
}

// Seeds are trimmed, inner blanks are collapsed and empty pieces vanish, but repeats stay. Input
// beyond the eighteenth seed is cut, so "w19" and "w20" are lost.
TEST(KeywordSeeds, SplitsAtEverySeparatorAndKeepsEighteen) {
  EXPECT_EQ(split_keyword_seeds("a;b#c\nd"), (Codes{"a", "b", "c", "d"}));
  EXPECT_EQ(split_keyword_seeds(" ,  x   y ,, #;\n"), Codes{"x y"});
  EXPECT_EQ(split_keyword_seeds("a, A, a"), (Codes{"a", "A", "a"}));
  std::string twenty;
  for (int i = 1; i <= 20; ++i) twenty += std::string("w").append(std::to_string(i)).append(",");
  const Codes seeds = split_keyword_seeds(twenty);
  ASSERT_EQ(seeds.size(), 18u);
  EXPECT_EQ(seeds.front(), "w1");
  EXPECT_EQ(seeds.back(), "w18");
}

// Values are split at commas and line breaks, lose a leading "#", and are compared without regard
// to case, with the first spelling kept.
TEST(KeywordMerge, DropsRepeatsKeepsFirstSpellingAndTwelveItems) {
  struct Case {
    std::vector<std::string> values;
    std::string expected;
  };
  std::vector<std::string> fifteen;
  std::string first_twelve;
  for (int i = 1; i <= 15; ++i) {
    fifteen.push_back(std::string("k").append(std::to_string(i)));
    // Builds the expected line next to the input: "k1, k2" and so on up to "k12", with the
    // separator written before each item but the first.
    if (i <= 12) first_twelve.append(i > 1 ? ", k" : "k").append(std::to_string(i));
  }
  // The limit applies to items after splitting, not to values: two values holding six and eight
  // keywords still give twelve. The fallback is used when no item remains, as with "" and " , # ".
  const Case cases[] = {
      {{"Kedi Magnet", "kedi magnet", "#gift"}, "Kedi Magnet, gift"},
      {{"Etsy", "etsy, ETSY"}, "Etsy"},
      {{"a;b", "c\nd"}, "a;b, c, d"},        // ";" does not separate here
      {{"İzmir", "izmir"}, "İzmir, izmir"},  // English rules: "İ" lowers to "i" + dot above
      {fifteen, first_twelve},
      {{"k1, k2, k3, k4, k5, k6", "k7, k8, k9, k10, k11, k12, k13, k14"}, first_twelve},
      {{"", " , # "}, "fallback line"},
      {{}, "fallback line"},
  };
  for (const Case& c : cases) EXPECT_EQ(merge_keywords(c.values, "fallback line"), c.expected);
}

}  // namespace
}  // namespace korvessa::drafting
