/*
 * Checks how Turkish product wording is turned into a sales language through two lookup tables,
 * one for phrases and one for single words. phrase_key and word_key fold text into plain
 * lower-case keys, and strip_turkish_suffixes adds a shorter form for inflected words.
 * translate_for_sales_language is then tested on whole inputs, including language aliases and text
 * that has no translation.
 */
#include "drafting/dictionaries.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvessa::drafting {
namespace {

// Turkish is the source language, so its tables are empty, and an unknown code also gives an empty
// table. The six keys checked below account for the whole difference between 59 and 53, so a new
// word for all languages changes both counts.
TEST(Dictionaries, SizesPerLanguage) {
  EXPECT_TRUE(word_dictionary("tr").empty());
  EXPECT_TRUE(phrase_dictionary("tr").empty());
  EXPECT_TRUE(word_dictionary("xx").empty());
  EXPECT_EQ(word_dictionary("en").size(), 59u);
  for (const char* code : {"es", "ar", "zh", "hi"}) {
    EXPECT_EQ(word_dictionary(code).size(), 53u) << code;
    // Only English renders the words for title, description, keyword and word.
    for (const char* key : {"başlık", "baslik", "açıklama", "aciklama", "anahtar", "kelime"}) {
      EXPECT_FALSE(word_dictionary(code).contains(key)) << code << " " << key;
      EXPECT_TRUE(word_dictionary("en").contains(key)) << key;
    }
  }
  // Input is folded before a phrase is looked up, so a key stored with Turkish letters or capitals
  // could not be matched.
  for (const char* code : {"en", "es", "ar", "zh", "hi"}) {
    EXPECT_EQ(phrase_dictionary(code).size(), 15u) << code;
    // Every phrase key is already in its folded form.
    for (const auto& [key, value] : phrase_dictionary(code)) EXPECT_EQ(phrase_key(key), key);
  }
}

TEST(Dictionaries, SpotChecksAcrossLanguages) {
  struct Case {
    const char* code;
    const char* key;
    const char* value;
  };
  const Case words[] = {
      {"en", "tablo", "wall art"},
      {"es", "tasma", "placa para mascota"},
      {"ar", "anahtarlık", "ميدالية مفاتيح"},
      {"zh", "çıkartma", "贴纸"},
      {"hi", "tasarim", "डिज़ाइन"},
      {"en", "korvessa", "Korvessa"},
      {"hi", "qr", "QR"},
      {"es", "sayfası", "página"},
  };
  // A missing key makes at() throw, so a removed entry fails the test.
  for (const Case& c : words) EXPECT_EQ(word_dictionary(c.code).at(c.key), c.value) << c.key;
  const Case phrases[] = {
      {"hi", "cocuk duvar posteri", "बच्चों का दीवार पोस्टर"},
      {"ar", "bebek duvar posteri", "ملصق حائط للرضع"},
      {"es", "aile magnet", "imán familiar"},
      {"zh", "kopek magnet", "狗狗磁贴"},
  };
  for (const Case& c : phrases) EXPECT_EQ(phrase_dictionary(c.code).at(c.key), c.value) << c.key;
}

// phrase_key turns hyphens and underscores into spaces and trims the ends. word_key removes spaces
// and underscores but keeps hyphens. Both drop characters that have no plain form, such as the
// Chinese ones.
TEST(Dictionaries, PhraseAndWordKeys) {
  struct Case {
    std::string input, phrase, word;
  };
  const Case cases[] = {
      {"Çocuk Duvar-Posteri!", "cocuk duvar posteri", "cocukduvar-posteri"},
      {"sayfası", "sayfasi", "sayfasi"},
      {"KEDI", "kedi", "kedi"},  // Turkish rules give "kedı", folded back to "kedi"
      {"İPEK", "ipek", "ipek"},
      {"  Ğüşıöç  ", "gusioc", "gusioc"},
      {"café_2024", "cafe 2024", "cafe2024"},
      {"中文 poster", "poster", "poster"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(phrase_key(c.input), c.phrase) << c.input;
    EXPECT_EQ(word_key(c.input), c.word) << c.input;
  }
}

// The folded full word comes first, followed by a stem if an ending matches. Only one ending is
// cut, with longer ones preferred: "posterleri" loses "leri" and not just "i", and "kitaplarinin"
// loses "inin" but keeps "lar".
TEST(Dictionaries, StripTurkishSuffixes) {
  using Candidates = std::vector<std::string>;
  struct Case {
    std::string word;
    Candidates candidates;
  };
  const Case cases[] = {
      {"Posterleri", {"posterleri", "poster"}},
      {"magneti", {"magneti", "magnet"}},
      {"kitaplarinin", {"kitaplarinin", "kitaplar"}},
      {"cocuk", {"cocuk"}},
      {"kupaları", {"kupalari", "kupa"}},
      {"kupalar", {"kupalar", "kupa"}},
      {"i", {"i"}},  // nothing would be left
      {"Çıkartmaları", {"cikartmalari", "cikartma"}},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_turkish_suffixes(c.word), c.candidates) << c.word;
}

TEST(Dictionaries, TranslateForSalesLanguage) {
  struct Case {
    std::string text, language, expected;
  };
  // Whole phrases allow a different word order, as in the Spanish poster row. Otherwise words are
  // replaced one by one, so "Anahtar Kelime" becomes "keyword word" in English and keeps its
  // capitals in Spanish, which lacks both words. A translated word loses attached punctuation such
  // as the comma in "kedi, köpek", while hyphens, underscores and slashes between parts survive.
  // "Posterleri" with "cn" needs both the alias for "zh" and the suffix cut.
  const Case cases[] = {
      {"  Kedi   Magnet ", "tr", "Kedi Magnet"},
      {"  Kedi   Magnet ", "Turkish", "Kedi Magnet"},
      {"Çocuk Duvar Posteri", "en", "kids wall poster"},
      {"Çocuk Duvar Posteri", "zh", "儿童墙面海报"},
      {"Çocuk Duvar Posteri", "es", "póster de pared para niños"},
      {"Kedi Magneti", "en", "cat magnet"},
      {"Anahtar Kelime", "en", "keyword word"},
      {"Anahtar Kelime", "es", "Anahtar Kelime"},
      {"kedi, köpek", "en", "cat dog"},
      {"kedi!", "ar", "قطة"},
      {"my-kedi_poster/2024", "en", "my-cat_poster/2024"},
      {"KEDI", "en", "cat"},
      {"Dijital Ürün", "es", "digital producto"},
      {"Planner", "en", "planner"},  // the phrase's stored lower-case form
      {"planner", "en", "planner"},
      {"Planner", "es", "planificador"},
      {"Tablo  --  Kupa", "english", "wall art -- mug"},
      {"Posterleri", "cn", "海报"},
      {"", "en", ""},
      {" \t ", "es", ""},
      {"Unknown Words Stay", "hi", "Unknown Words Stay"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate_for_sales_language(c.text, c.language), c.expected)
        << c.text << " -> " << c.language;
  }
}

}  // namespace
}  // namespace korvessa::drafting
