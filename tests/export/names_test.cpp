#include "export/names.hpp"

#include <gtest/gtest.h>

namespace korvessa::export_ {
namespace {

TEST(Slug, FoldsAccentsAndTurkishLettersAndCollapsesEverythingElse) {
  struct Case {
    std::string_view text, expected;
  };
  const Case cases[] = {
      {"Cat Care Planner | Printable", "cat-care-planner-printable"},
      {"Işıklı Çanta Ağacı", "isikli-canta-agaci"},
      {"İSTANBUL Şehri ÇÖĞÜ", "istanbul-sehri-cogu"},
      {"Other Software / App", "other-software-app"},
      {"model.A_final", "model.a_final"},
      {"--Crème brûlée--", "creme-brulee"},
      {"a---b - c", "a-b-c"},
      {"_x_", "_x_"},
      {"🐱 Cat!", "cat"},
      // Only canonical decomposition: full-width letters are not ASCII and vanish.
      {"Ｆｕｌｌ", "korvessa-publish"},
      {"猫咪计划", "korvessa-publish"},
      {"  ", "korvessa-publish"},
      {"", "korvessa-publish"},
      {"-", "korvessa-publish"},
  };
  for (const Case& c : cases) EXPECT_EQ(slug(c.text), c.expected) << c.text;
  EXPECT_EQ(slug("", "korvessa"), "korvessa");
  EXPECT_EQ(slug("中文", "korvessa"), "korvessa");
}

catalogue::PlatformProfile platform(std::string id, std::string english) {
  catalogue::PlatformProfile p;
  p.id = std::move(id);
  p.name.en = std::move(english);
  return p;
}

TEST(FolderNames, RootFolderKeepsTheNameAndLanguageFolderSlugsIt) {
  struct Case {
    std::string id, english, root, language;
  };
  const Case cases[] = {
      {"googlePlay", "Google Play", "Google_Play", "google-play"},
      {"other-software", "Other Software / App", "Other_Software_/_App", "other-software-app"},
      {"etsy", "Etsy", "Etsy", "etsy"},
      {"x", "A \t\n B", "A_B", "a-b"},
      {"someId", "", "Platform", "someid"},
      {"", "", "Platform", "platform"},
  };
  for (const Case& c : cases) {
    auto p = platform(c.id, c.english);
    EXPECT_EQ(root_platform_folder(p), c.root) << c.english;
    EXPECT_EQ(language_platform_folder(p), c.language) << c.english;
  }
}

TEST(FileNames, ArchiveAndPictureNames) {
  EXPECT_EQ(archive_file_name("Cat Care Planner"), "cat-care-planner-korvessa-publish.zip");
  EXPECT_EQ(archive_file_name(""), "korvessa-publish-korvessa-publish.zip");
  EXPECT_EQ(archive_file_name("只有中文"), "korvessa-publish-korvessa-publish.zip");

  EXPECT_EQ(picture_stem("Cat Care Planner | Printable", "Cat"), "cat-care-planner-printable");
  EXPECT_EQ(picture_stem("", "Kedi Bakım"), "kedi-bakim");
  EXPECT_EQ(picture_stem("", ""), "korvessa");
  EXPECT_EQ(picture_stem("中文", "Name"), "korvessa-publish");

  EXPECT_EQ(picture_base_name("cat", "Main image", 1), "cat-main-image-01");
  EXPECT_EQ(picture_base_name("cat", "Gallery", 99), "cat-gallery-99");
  EXPECT_EQ(picture_base_name("cat", "Gallery", 100), "cat-gallery-100");
  EXPECT_EQ(picture_base_name("cat", "Pin / Story", 7), "cat-pin-story-07");
}

TEST(NameTables, ColumnsInOrderWithEnglishForUnknownLanguages) {
  const std::string_view order[] = {"tr", "en", "es", "ar", "zh", "hi"};
  for (std::string_view lang : order) EXPECT_EQ(export_texts(lang).language, lang);
  EXPECT_EQ(export_texts("de").language, "en");
  EXPECT_EQ(export_texts("").language, "en");

  EXPECT_EQ(export_texts("tr").edit_project_file, "Projeyi Düzenle.kpublish");
  EXPECT_EQ(export_texts("tr").images_folder, "Görseller");
  EXPECT_EQ(export_texts("zh").package_preview_file, "包预览.txt");
  EXPECT_EQ(export_texts("hi").image_quality_report_file, "चित्र गुणवत्ता रिपोर्ट.json");
  EXPECT_EQ(export_texts("es").score_label, "Puntuación de Publicación");
  EXPECT_EQ(export_texts("ar").readme_file, "ابدأ من هنا.txt");

  for (std::string_view lang : order) {
    const ExportTexts& t = export_texts(lang);
    const std::string_view files[] = {
        t.title_file,         t.description_file,     t.keywords_file,
        t.bullet_points_file, t.package_content_file, t.readme_file,
        t.all_in_one_file,    t.image_report_file,    t.package_preview_file};
    for (std::string_view f : files) EXPECT_TRUE(f.ends_with(".txt")) << lang << " " << f;
    EXPECT_TRUE(t.edit_project_file.ends_with(".kpublish")) << lang;
    EXPECT_TRUE(t.image_quality_report_file.ends_with(".json")) << lang;
    const std::string_view texts[] = {t.images_folder,
                                      t.readme_title,
                                      t.score_label,
                                      t.platform_link,
                                      t.copy_title,
                                      t.copy_description,
                                      t.copy_tags,
                                      t.upload_images,
                                      t.final_check,
                                      t.prepared_with,
                                      t.open_project_instruction};
    for (std::string_view x : texts) EXPECT_FALSE(x.empty()) << lang;
  }
}

TEST(NameTables, LanguageFolderNamesAreTurkishOnlyForTurkish) {
  EXPECT_EQ(archive_language("tr"), "tr");
  EXPECT_EQ(archive_language("en"), "en");
  EXPECT_EQ(archive_language("es"), "en");
  EXPECT_EQ(language_folder_names("tr").title, "Baslik.txt");
  EXPECT_EQ(language_folder_names("zh").title, "Title.txt");
  EXPECT_EQ(language_folder_names("en").review_index_html, "Multi-Language Review Index.html");

  const auto& tr = language_folder_names("tr");
  const std::string_view all[] = {tr.readme,
                                  tr.title,
                                  tr.description,
                                  tr.keywords,
                                  tr.target,
                                  tr.included,
                                  tr.license,
                                  tr.sales_draft_summary,
                                  tr.sales_draft_manifest,
                                  tr.multi_sales_summary,
                                  tr.folder_guide,
                                  tr.review_index,
                                  tr.review_index_html,
                                  tr.language_review_index,
                                  tr.ai_prompt,
                                  tr.ai_checklist,
                                  tr.ai_manifest};
  for (std::string_view name : all) {
    for (unsigned char c : name) EXPECT_LT(c, 0x80) << "Turkish column is plain ASCII: " << name;
  }
  auto files = language_folder_names("en").sales_draft_files();
  const std::string_view expected[] = {"Title.txt",           "Description.txt",
                                       "Keywords.txt",        "Target Audience.txt",
                                       "Package Content.txt", "License Note.txt"};
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i], expected[i]);
}

}  // namespace
}  // namespace korvessa::export_
