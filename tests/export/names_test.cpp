/*
 * Pins the names and fixed texts an export writes: slugs, archive and picture names, platform
 * folders, and the per-language tables. Each test feeds literal inputs to the naming functions and
 * compares the results with expectations written out here, so an intended change to a name has to
 * be made here as well. The slug cases carry the most weight, because archive names, picture stems
 * and language folders are expected to follow the same folding, cutting and fallback rules. The
 * tests share no state and can run in any order.
 */
#include "export/names.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace korvessa::export_ {
namespace {

// Covers the character rules of slug: letters are lowercased and lose their accents, dots and
// underscores stay, and each run of anything else becomes one "-", which is trimmed at both ends.
// "🐱 Cat!" thus goes through "-cat-" to "cat", and "a---b - c" becomes "a-b-c". Text that leaves
// nothing, such as "-" or Chinese characters, gives the fallback name, so a slug is not empty in
// these cases.
TEST(Slug, FoldsAccentsAndTurkishLettersAndCollapsesEverythingElse) {
  struct Case {
    std::string_view text, expected;
  };
  // The Turkish rows matter because dotless "ı" has no canonical decomposition and plain
  // lowercasing does not turn it into "i"; it needs a mapping of its own, as "Işıklı" to "isikli"
  // shows. "İ" has to end as a bare "i" with no combining dot left behind.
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
  // EXPECT does not stop at a failure, so one run reports every wrong row, each labelled with its
  // input.
  for (const Case& c : cases) EXPECT_EQ(slug(c.text), c.expected) << c.text;
  // The second argument replaces the default fallback "korvessa-publish". It is used both for
  // empty text and for text of which nothing survives.
  EXPECT_EQ(slug("", "korvessa"), "korvessa");
  EXPECT_EQ(slug("中文", "korvessa"), "korvessa");
}

// Covers what makes a slug usable as a file name on other systems: no leading dots, no Windows
// device name before a dot, and at most 64 characters. The rules interact, so their order counts:
// the "_" added to a device name has to be in place before the length is cut.
TEST(Slug, StaysExtractableEverywhere) {
  struct Case {
    // Owning strings, unlike the views in the test above, because some rows are built with + at
    // run time; a view of such a temporary would dangle once the array is initialised.
    std::string text, expected;
  };
  const std::string sixty_four(64, 'a');
  // Three rows traced. "../../x/.." becomes "..-..-x-..", and dropping the leading dots and dashes
  // leaves "x-..". The first fox title has its "-" right after character 64, so all 64 stay; with
  // "." there instead, the last usable "-" follows "on" and 56 characters remain. "Aux. " with 59
  // b would fill 64 exactly as "aux.-bbb…", but the added "_" makes 65, so one b is dropped and 58
  // remain.
  const Case cases[] = {
      // Leading dots would hide the file on Linux and macOS, ".." would climb a folder.
      {".hidden", "hidden"},
      {"../../x/..", "x-.."},
      {"...", "korvessa-publish"},
      {". .Cat", "cat"},
      // Windows devices before a dot, in any case; a bare name is safe inside "-..." names.
      {"Aux. Cable", "aux_.-cable"},
      {"NUL.txt", "nul_.txt"},
      {"com1.x", "com1_.x"},
      {"LPT9.", "lpt9_."},
      {"com0.x", "com0.x"},
      {"auxiliary.x", "auxiliary.x"},
      {"con", "con"},
      // 64 characters stay whole; longer ones are cut at the last "-" within 64.
      {sixty_four, sixty_four},
      {"the quick brown fox jumps over the lazy dog and keeps on running far away",
       "the-quick-brown-fox-jumps-over-the-lazy-dog-and-keeps-on-running"},
      {"the quick brown fox jumps over the lazy dog and keeps on running.far away",
       "the-quick-brown-fox-jumps-over-the-lazy-dog-and-keeps-on"},
      // A boundary that would keep less than half: cut in the word.
      {"ab " + std::string(80, 'z'), "ab-" + std::string(61, 'z')},
      {std::string(70, 'x') + ".", std::string(64, 'x')},
      // The device mark counts within the 64 (found by fuzzing).
      {"Aux. " + std::string(59, 'b') + " tail", "aux_.-" + std::string(58, 'b')},
  };
  for (const Case& c : cases) EXPECT_EQ(slug(c.text), c.expected) << c.text;

  // The same cut everywhere: the archive name and the picture names share it.
  const std::string title(480, 'w');
  // Builds "Word0 Word1 …" far beyond the limit. The first ten words with their dashes take 59
  // characters; "-word10" would bring that to 66, so the cut falls after "word9".
  std::string long_title;
  for (int i = 0; i < 60; ++i) long_title += "Word" + std::to_string(i) + " ";
  EXPECT_EQ(slug(long_title), "word0-word1-word2-word3-word4-word5-word6-word7-word8-word9");
  EXPECT_EQ(picture_stem(long_title, ""), slug(long_title));
  // The suffix is added after the cut, so the limit holds for the slug and not for the whole file
  // name: here 59 characters plus 21.
  EXPECT_EQ(archive_file_name(long_title), slug(long_title) + "-korvessa-publish.zip");
  // A title without a single "-" offers no boundary to cut at, so the stem fills the limit
  // exactly.
  EXPECT_EQ(picture_stem(title, "").size(), k_slug_max);
}

// Tests the predicate by itself, on raw names that have not been through slug.
TEST(Slug, WindowsReservedNames) {
  // Case does not matter, and only the part before the first dot counts, without the spaces that
  // end it: "Con.tar.gz", "aux .x" and "con " are all reserved.
  const std::string_view reserved[] = {"CON",    "prn",   "Aux",  "nul",     "COM1",
                                       "com9",   "LPT1",  "lpt9", "nul.txt", "Con.tar.gz",
                                       "aux .x", "com3.", "con "};
  for (std::string_view name : reserved) EXPECT_TRUE(is_windows_reserved(name)) << name;
  // Near misses that have to pass: only the digits 1 to 9 make a device of "com" or "lpt", so
  // "com0", "com10" and a bare "lpt" are ordinary names. "aux_.x" shows that the mark slug inserts
  // is enough to leave the reserved set, and ".con" has nothing before its dot.
  const std::string_view allowed[] = {"console", "com10",  "com0", "lpt", "xnul",
                                      "con-x",   "aux_.x", "",     ".con"};
  for (std::string_view name : allowed) EXPECT_FALSE(is_windows_reserved(name)) << name;
}

// Builds a profile with just an id and an English name. Everything else keeps its default, so the
// folder expectations below depend on these two values alone.
catalogue::PlatformProfile platform(std::string id, std::string english) {
  catalogue::PlatformProfile p;
  p.id = std::move(id);
  p.name.en = std::move(english);
  return p;
}

// The two folder functions treat the same profile differently. The root folder keeps the case of
// the English name and turns each run of whitespace into one "_"; the language folder uses the
// slug of that name.
TEST(FolderNames, RootFolderKeepsTheNameAndLanguageFolderSlugsIt) {
  struct Case {
    std::string id, english, root, language;
  };
  // The fallbacks differ for an empty English name: the root folder goes straight to "Platform",
  // while the language folder tries the id first ("someId" gives "someid") and only then
  // "platform". In the last row the language folder is "prn_", although slug leaves a bare device
  // name such as "con" alone: a folder name stands by itself, with no "-…" after it to make it
  // harmless.
  const Case cases[] = {
      {"googlePlay", "Google Play", "Google_Play", "google-play"},
      {"other-software", "Other Software / App", "Other_Software_/_App", "other-software-app"},
      {"etsy", "Etsy", "Etsy", "etsy"},
      {"x", "A \t\n B", "A_B", "a-b"},
      {"someId", "", "Platform", "someid"},
      {"", "", "Platform", "platform"},
      {"prn", "PRN", "PRN", "prn_"},
  };
  for (const Case& c : cases) {
    auto p = platform(c.id, c.english);
    EXPECT_EQ(root_platform_folder(p), c.root) << c.english;
    EXPECT_EQ(language_platform_folder(p), c.language) << c.english;
  }
}

// Checks how a slug is put together with its suffix, label and number.
TEST(FileNames, ArchiveAndPictureNames) {
  EXPECT_EQ(archive_file_name("Cat Care Planner"), "cat-care-planner-korvessa-publish.zip");
  // The fallback slug and the fixed suffix contain the same words, so the repetition in this name
  // is expected.
  EXPECT_EQ(archive_file_name(""), "korvessa-publish-korvessa-publish.zip");
  EXPECT_EQ(archive_file_name("只有中文"), "korvessa-publish-korvessa-publish.zip");

  EXPECT_EQ(picture_stem("Cat Care Planner | Printable", "Cat"), "cat-care-planner-printable");
  // The second argument is used when the title is empty, and "korvessa" when both are.
  EXPECT_EQ(picture_stem("", "Kedi Bakım"), "kedi-bakim");
  EXPECT_EQ(picture_stem("", ""), "korvessa");
  // A title that is present but slugs to nothing does not move on to the second argument; it takes
  // slug's own default. The choice depends on the title being empty, not on its slug.
  EXPECT_EQ(picture_stem("中文", "Name"), "korvessa-publish");

  // The number is padded to at least two digits, so names sort in picture order up to 99; from 100
  // on it simply grows wider.
  EXPECT_EQ(picture_base_name("cat", "Main image", 1), "cat-main-image-01");
  EXPECT_EQ(picture_base_name("cat", "Gallery", 99), "cat-gallery-99");
  EXPECT_EQ(picture_base_name("cat", "Gallery", 100), "cat-gallery-100");
  // The label is slugged too, which keeps the "/" out of the file name.
  EXPECT_EQ(picture_base_name("cat", "Pin / Story", 7), "cat-pin-story-07");
}

// The language field of the returned entry tells which column was chosen, so the lookup and its
// English fallback can be checked without comparing texts.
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
    // The extension is part of each translated name, so a translation that loses it would produce
    // a file without its type.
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

// The names inside language folders exist in two versions only: "tr" selects Turkish, and the
// other languages tried here get English.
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
    // The loop variable is unsigned on purpose. Where plain char is signed, the bytes of a UTF-8
    // letter such as "ş" are negative and would pass as smaller than 0x80.
    for (unsigned char c : name) EXPECT_LT(c, 0x80) << "Turkish column is plain ASCII: " << name;
  }
  // The order counts here, not just the set of names. The loop runs to files.size(), so the
  // expected list needs an entry for each file returned.
  auto files = language_folder_names("en").sales_draft_files();
  const std::string_view expected[] = {"Title.txt",           "Description.txt",
                                       "Keywords.txt",        "Target Audience.txt",
                                       "Package Content.txt", "License Note.txt"};
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i], expected[i]);
}

// Compares the table cell by cell with a second, written-out copy. A field added to ExportTexts is
// checked only once it has a row here.
TEST(NameTables, EveryCellOfTheExportTextTable) {
  struct Row {
    // A pointer to member names the field to read, so one loop can check every row instead of one
    // expectation per field and language.
    std::string_view ExportTexts::*field;
    std::array<std::string_view, 6> cells;  // tr, en, es, ar, zh, hi
  };
  // clang-format off
  const Row rows[] = {
    {&ExportTexts::title_file, {"Başlık.txt", "Title.txt", "Título.txt", "العنوان.txt", "标题.txt", "शीर्षक.txt"}},
    {&ExportTexts::description_file, {"Açıklama.txt", "Description.txt", "Descripción.txt", "الوصف.txt", "描述.txt", "विवरण.txt"}},
    {&ExportTexts::keywords_file, {"Anahtar Kelimeler.txt", "Keywords.txt", "Palabras Clave.txt", "الكلمات المفتاحية.txt", "关键词.txt", "कीवर्ड.txt"}},
    {&ExportTexts::bullet_points_file, {"Madde Madde Özellikler.txt", "Bullet Points.txt", "Puntos Clave.txt", "النقاط.txt", "要点.txt", "बुलेट पॉइंट्स.txt"}},
    {&ExportTexts::package_content_file, {"Paket İçeriği.txt", "Package Content.txt", "Contenido del Paquete.txt", "محتوى الحزمة.txt", "包内容.txt", "पैक सामग्री.txt"}},
    {&ExportTexts::images_folder, {"Görseller", "Images", "Imágenes", "الصور", "图片", "चित्र"}},
    {&ExportTexts::readme_file, {"Beni Oku.txt", "README.txt", "Léeme.txt", "ابدأ من هنا.txt", "请先阅读.txt", "पहले पढ़ें.txt"}},
    {&ExportTexts::all_in_one_file, {"Tüm Adımlar.txt", "All Steps.txt", "Todos los pasos.txt", "كل الخطوات.txt", "所有步骤.txt", "सभी चरण.txt"}},
    {&ExportTexts::edit_project_file, {"Projeyi Düzenle.kpublish", "Edit Project.kpublish", "Editar Proyecto.kpublish", "تحرير المشروع.kpublish", "编辑项目.kpublish", "प्रोजेक्ट संपादित करें.kpublish"}},
    {&ExportTexts::image_report_file, {"Görsel Raporu.txt", "Image Report.txt", "Informe de Imágenes.txt", "تقرير الصور.txt", "图片报告.txt", "चित्र रिपोर्ट.txt"}},
    {&ExportTexts::package_preview_file, {"Paket Önizleme.txt", "Package Preview.txt", "Vista previa del paquete.txt", "معاينة الحزمة.txt", "包预览.txt", "पैकेज पूर्वावलोकन.txt"}},
    {&ExportTexts::image_quality_report_file, {"Görsel Kalite Kontrol.json", "Image Quality Report.json", "Informe de Calidad de Imágenes.json", "تقرير جودة الصور.json", "图片质量报告.json", "चित्र गुणवत्ता रिपोर्ट.json"}},
    {&ExportTexts::readme_title, {"Yayına Hazırlık Rehberi", "Upload Preparation Guide", "Guía de Preparación", "دليل التحضير للنشر", "发布准备指南", "प्रकाशन तैयारी गाइड"}},
    {&ExportTexts::score_label, {"Yayın Hazırlık Skoru", "Zidazir Score", "Puntuación de Publicación", "درجة جاهزية النشر", "发布准备评分", "प्रकाशन स्कोर"}},
    {&ExportTexts::platform_link, {"Platform bağlantısını aç", "Open the platform link", "Abre el enlace de la plataforma", "افتح رابط المنصة", "打开平台链接", "प्लेटफ़ॉर्म लिंक खोलें"}},
    {&ExportTexts::copy_title, {"Başlık alanına bunu kopyala", "Copy this into the title field", "Copia esto en el campo de título", "انسخ هذا في حقل العنوان", "将以下内容复制到标题字段", "इसे शीर्षक फ़ील्ड में कॉपी करें"}},
    {&ExportTexts::copy_description, {"Açıklama alanına bunu yapıştır", "Paste this into the description field", "Pega esto en el campo de descripción", "الصق هذا في حقل الوصف", "将以下内容粘贴到描述字段", "इसे विवरण फ़ील्ड में पेस्ट करें"}},
    {&ExportTexts::copy_tags, {"Etiket / anahtar kelime alanına bunları ekle", "Add these tags / keywords", "Añade estas etiquetas / palabras clave", "أضف هذه الوسوم / الكلمات المفتاحية", "添加以下标签 / 关键词", "ये टैग / कीवर्ड जोड़ें"}},
    {&ExportTexts::upload_images, {"Görseller klasöründeki dosyaları sırayla yükle", "Upload the files in the Images folder in order", "Sube los archivos de la carpeta Imágenes en orden", "ارفع الملفات من مجلد الصور بالترتيب", "按顺序上传图片文件夹中的文件", "चित्र फ़ोल्डर की फ़ाइलें क्रम से अपलोड करें"}},
    {&ExportTexts::final_check, {"Son kontrol", "Final check", "Revisión final", "الفحص النهائي", "最终检查", "अंतिम जाँच"}},
    {&ExportTexts::prepared_with, {"Korvessa Zidazir ile hazırlandı", "Prepared with Korvessa Zidazir", "Preparado con Korvessa Zidazir", "تم التحضير بواسطة Korvessa Zidazir", "由 Korvessa Zidazir 准备", "Korvessa Zidazir से तैयार"}},
    {&ExportTexts::open_project_instruction, {"Projeyi daha sonra düzenlemek için .kpublish dosyasını Korvessa Zidazir ile açın", "To edit this project later, open the .kpublish file with Korvessa Zidazir", "Para editar este proyecto después, abre el archivo .kpublish con Korvessa Zidazir", "لتعديل هذا المشروع لاحقاً، افتح ملف .kpublish بواسطة Korvessa Zidazir", "稍后编辑项目时，请用 Korvessa Zidazir 打开 .kpublish 文件", "बाद में प्रोजेक्ट संपादित करने के लिए .kpublish फ़ाइल को Korvessa Zidazir से खोलें"}},
  };
  // clang-format on
  const std::string_view languages[] = {"tr", "en", "es", "ar", "zh", "hi"};
  for (const Row& row : rows) {
    // The index links a language to its cell, so languages and the cells of each row have to keep
    // the same order. A failure prints the language and the row's English text, which identifies
    // the field.
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_EQ(export_texts(languages[i]).*row.field, row.cells[i])
          << languages[i] << " " << row.cells[1];
  }
}

// The same scheme for the names in language folders, with two columns instead of six.
TEST(NameTables, EveryCellOfTheLanguageFolderTable) {
  struct Row {
    std::string_view LanguageFolderNames::*field;
    std::string_view tr, en;
  };
  // clang-format off
  const Row rows[] = {
    {&LanguageFolderNames::readme, "Beni Oku.txt", "Read Me.txt"},
    {&LanguageFolderNames::title, "Baslik.txt", "Title.txt"},
    {&LanguageFolderNames::description, "Aciklama.txt", "Description.txt"},
    {&LanguageFolderNames::keywords, "Anahtar Kelimeler.txt", "Keywords.txt"},
    {&LanguageFolderNames::target, "Hedef Kitle.txt", "Target Audience.txt"},
    {&LanguageFolderNames::included, "Paket Icerigi.txt", "Package Content.txt"},
    {&LanguageFolderNames::license, "Lisans Notu.txt", "License Note.txt"},
    {&LanguageFolderNames::sales_draft_summary, "Satis Taslagi Ozeti.txt", "Sales Draft Summary.txt"},
    {&LanguageFolderNames::sales_draft_manifest, "Satis Taslagi Manifest.json", "Sales Draft Manifest.json"},
    {&LanguageFolderNames::multi_sales_summary, "Coklu Dil Satis Ozeti.txt", "Multi-Language Sales Summary.txt"},
    {&LanguageFolderNames::folder_guide, "Ceviri Kontrol Rehberi.txt", "Translation Review Guide.txt"},
    {&LanguageFolderNames::review_index, "Coklu Dil Kontrol Indeksi.txt", "Multi-Language Review Index.txt"},
    {&LanguageFolderNames::review_index_html, "Coklu Dil Kontrol Indeksi.html", "Multi-Language Review Index.html"},
    {&LanguageFolderNames::language_review_index, "Kontrol Indeksi.txt", "Review Index.txt"},
    {&LanguageFolderNames::ai_prompt, "AI Ceviri Kontrol Promptu.txt", "AI Translation Review Prompt.txt"},
    {&LanguageFolderNames::ai_checklist, "AI Ceviri Kontrol Checklist.txt", "AI Translation Review Checklist.txt"},
    {&LanguageFolderNames::ai_manifest, "AI Ceviri Kontrol Manifest.json", "AI Translation Review Manifest.json"},
  };
  // clang-format on
  for (const Row& row : rows) {
    EXPECT_EQ(language_folder_names("tr").*row.field, row.tr);
    EXPECT_EQ(language_folder_names("en").*row.field, row.en);
    // "hi" stands for a language that has its own column in the export texts but not here, so each
    // field has to fall back to English.
    EXPECT_EQ(language_folder_names("hi").*row.field, row.en);
  }
}

}  // namespace
}  // namespace korvessa::export_
