#include "app/texts.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "app/view_parts.hpp"

namespace korvessa::app {
namespace {

TEST(Texts, KeysYieldTheirTextsInBothLanguages) {
  struct Case {
    std::string_view key, tr, en;
  };
  const Case cases[] = {
      {"title", "Korvessa Zidazir", "Korvessa Zidazir"},
      {"slogan", "Bir kez hazırla. Her yerde yayınla.", "Prepare once. Zidazir everywhere."},
      {"newProject", "Yeni Proje", "New Project"},
      {"update", "Aç / güncelle", "Open / update"},
      {"preview", "Önizleme ve Dışa Aktar", "Preview & Export"},
      {"platform", "Platform", "Platform"},
      {"platformScore", "Platform", "Platform"},
      {"images", "Görseller", "Images"},
      {"imageScore", "Görseller", "Images"},
      {"videoNote", "Video yükleyebilirsin; V1’de kapak, thumbnail ve metin paketi hazırlanır.",
       "Video can be added; V1 prepares cover, thumbnail and text packs."},
      {"publishScore", "Yayın Hazırlık Skoru", "Zidazir Score"},
      {"saving", "Kaydediliyor...", "Saving..."},
      {"unsavedWarning", "Kaydedilmemiş değişiklikler var.", "You have unsaved changes."},
      {"downloadHint",
       "Tarayıcı paketi indirilenler klasörüne kaydetti. Dosya adını aşağıda görebilirsin.",
       "Your browser saved the pack to Downloads. You can see the file name below."},
      {"unlock", "Aç", "Unlock"},
      {"publishHubButton", "Rodirez Iri", "Rodirez Iri"},
      {"feedbackButton", "Geri Bildirim / Hata Bildir", "Feedback / Report a Bug"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text("tr", c.key), c.tr) << c.key;
    EXPECT_EQ(text("en", c.key), c.en) << c.key;
  }
}

TEST(Texts, FallsBackToEnglishThenToTheKey) {
  EXPECT_EQ(text("de", "newProject"), "New Project");
  EXPECT_EQ(text("", "saved"), "Saved");
  EXPECT_EQ(text("tr", "noSuchKey"), "noSuchKey");
  EXPECT_EQ(text("en", ""), "");
}

TEST(Texts, CatalogueKeysAreUniqueCamelCaseWithBothTexts) {
  std::set<std::string_view> keys;
  for (const auto& entry : text_catalogue()) {
    EXPECT_TRUE(keys.insert(entry.key).second) << "duplicate " << entry.key;
    ASSERT_FALSE(entry.key.empty());
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(entry.key[0]))) << entry.key;
    for (char c : entry.key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << entry.key;
    for (std::string_view t : {entry.tr, entry.en}) {
      EXPECT_FALSE(t.empty()) << entry.key;
      EXPECT_NE(t.front(), ' ') << entry.key;
      EXPECT_NE(t.back(), ' ') << entry.key;
    }
  }
  EXPECT_EQ(keys.size(), 88u);
}

TEST(Texts, ScreenTextsHaveBothLanguagesAndNoKeyOfTheCatalogue) {
  std::set<std::string_view> keys;
  for (const auto& entry : text_catalogue()) keys.insert(entry.key);
  for (const auto& entry : screen_texts()) {
    EXPECT_TRUE(keys.insert(entry.key).second) << "key used twice: " << entry.key;
    EXPECT_FALSE(entry.tr.empty()) << entry.key;
    EXPECT_FALSE(entry.en.empty()) << entry.key;
    EXPECT_NE(entry.tr, entry.en) << entry.key << " is not translated";
    // Placeholders appear in both languages alike.
    for (std::string_view mark : {"{name}", "{file}", "{time}"}) {
      EXPECT_EQ(entry.tr.find(mark) == std::string_view::npos,
                entry.en.find(mark) == std::string_view::npos)
          << entry.key << " " << mark;
    }
  }
  EXPECT_EQ(text("tr", "showInFolder"), "Klasörde göster");
  EXPECT_EQ(text("en", "qualityReview"), "Review");
}

TEST(Texts, ScoreLabelNamesTheStepsScore) {
  const StepScores scores{.platform = 80, .product = 55, .image = 40, .overall = 70};
  struct Case {
    int step;
    std::string_view lang, expected;
  };
  const Case cases[] = {
      {0, "tr", "Platform 80/100"},     {1, "tr", "Ürün bilgisi 55/100"},
      {2, "tr", "Görseller 40/100"},    {3, "tr", "Yayın Hazırlık Skoru 70/100"},
      {1, "en", "Product info 55/100"}, {3, "en", "Zidazir Score 70/100"},
  };
  for (const auto& c : cases) EXPECT_EQ(score_label(c.lang, c.step, scores), c.expected);
}

TEST(Texts, SalesLanguageMenuInOrder) {
  std::string ids, labels;
  for (const auto& entry : k_sales_language_menu) {
    ids += std::string(entry.id) + " ";
    labels += std::string(entry.label) + " ";
  }
  EXPECT_EQ(ids, "tr en es ar zh hi all ");
  EXPECT_EQ(labels, "TR EN ES AR CN IN ALL ");
  EXPECT_EQ(sales_language_label("hi"), "IN");
  EXPECT_EQ(sales_language_label("xx"), "xx");
}

// Turkish written without its letters reads as a typing slip; these are the forms that once
// reached the screen.
TEST(Texts, TurkishInterfaceTextsKeepTheirLetters) {
  const std::string_view stripped[] = {"tum ",      "Tum ",       "secil",  "henuz",      "gonder",
                                       "basarisiz", "tamamlandi", "ceviri", "sağlayıcısi"};
  for (std::span<const TextEntry> table : {text_catalogue(), screen_texts()}) {
    for (const TextEntry& entry : table) {
      for (std::string_view word : stripped) {
        EXPECT_EQ(entry.tr.find(word), std::string_view::npos) << entry.key << ": " << entry.tr;
      }
    }
  }
}

TEST(Texts, SalesLanguagesAndTheArchivedMarkerAreShownInTheInterfaceLanguage) {
  struct Case {
    std::string_view lang, id, name;
  };
  const Case cases[] = {
      {"en", "zh", "Chinese"}, {"en", "hi", "Hindi"},          {"tr", "zh", "Çince"},
      {"tr", "hi", "Hintçe"},  {"en", "all", "All languages"}, {"tr", "tr", "Türkçe"},
      {"en", "xx", "xx"},  // unknown: the id, as the label gives
  };
  for (const auto& c : cases) EXPECT_EQ(sales_language_name(c.lang, c.id), c.name) << c.id;

  struct Name {
    std::string_view lang, stored, shown;
  };
  const Name names[] = {
      {"en", "[Arşiv] Beta", "[Archived] Beta"},
      {"en", "[Arşiv] [Arşiv] Beta", "[Archived] [Archived] Beta"},  // archived twice
      {"tr", "[Arşiv] Beta", "[Arşiv] Beta"},
      {"en", "Beta [Arşiv] ", "Beta [Arşiv] "},      // only the leading marker is the program's
      {"en", "[Arşiv] ", "[Archived] New Project"},  // an unnamed project, archived
  };
  for (const auto& n : names) {
    EXPECT_EQ(view::shown_name("p1", n.stored, n.lang), n.shown) << n.stored;
  }
}

}  // namespace
}  // namespace korvessa::app
