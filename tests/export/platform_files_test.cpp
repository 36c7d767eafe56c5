#include "export/platform_files.hpp"

#include <gtest/gtest.h>

#include "catalogue/catalogue.hpp"
#include "export/manifests.hpp"
#include "support/json.hpp"

namespace korvessa::export_ {
namespace {

using support::Json;

catalogue::LocalizedText text(std::string tr, std::string en, std::string es = "") {
  catalogue::LocalizedText t;
  t.tr = std::move(tr);
  t.en = std::move(en);
  t.es = es.empty() ? t.en : std::move(es);
  t.zh = t.ar = t.hi = t.en;
  return t;
}

catalogue::ImageSlot slot(std::string role, int min, int max, catalogue::LocalizedText label,
                          std::string preset) {
  catalogue::ImageSlot s;
  s.role = std::move(role);
  s.min = min;
  s.max = max;
  s.label = std::move(label);
  s.preset = std::move(preset);
  return s;
}

// A shop with one cover slot (2000x2000 JPEG, cover, 2 MB) and one PNG icon slot without
// size fields or limit.
catalogue::PlatformProfile shop() {
  catalogue::PlatformProfile p;
  p.id = "shop";
  p.version = "2026.1";
  p.name = text("Dükkan", "Shop", "Tienda");
  p.url = "https://shop.example/sell";
  auto cover = slot("cover", 1, 1, text("Kapak", "Cover", "Portada"), "2000x2000 JPG");
  cover.width = 2000;
  cover.height = 2000;
  cover.format = "jpg";
  cover.fit = "cover";
  cover.max_mb = 2;
  p.slots.push_back(cover);
  auto icon = slot("thumbnail", 0, 1, text("Simge", "Icon"), "512x512 PNG");
  icon.format = "png";
  p.slots.push_back(icon);
  return p;
}

model::Project project(std::string lang) {
  model::Project p;
  p.id = "p1";
  p.name = "Planner";
  p.app_language = std::move(lang);
  p.output_language = "en";
  p.sales_language_selection = "en";
  return p;
}

TEST(PlatformGuide, EmptyFieldsNoImagesNoWarnings) {
  model::Project p = project("en");
  p.product.keywords = "#planner, printable;  cat care";
  const std::string expected =
      "Shop Upload Preparation Guide\n"
      "\n"
      "Zidazir Score: 72/100\n"
      "\n"
      "1. Open the platform link\n"
      "https://shop.example/sell\n"
      "\n"
      "2. Copy this into the title field\n"
      "--------------------\n"
      "-\n"
      "--------------------\n"
      "\n"
      "3. Paste this into the description field\n"
      "--------------------\n"
      "-\n"
      "--------------------\n"
      "\n"
      "4. Add these tags / keywords\n"
      "--------------------\n"
      "planner\n"
      "printable\n"
      "cat care\n"
      "--------------------\n"
      "\n"
      "5. Upload the files in the Images folder in order\n"
      "Images/\n"
      "\n"
      "\n"
      "\n"
      "6. Final check\n"
      "- OK\n"
      "\n"
      "7. To edit this project later, open the .kpublish file with Korvessa Zidazir\n"
      "Edit Project.kpublish\n"
      "\n"
      "Prepared with Korvessa Zidazir\n"
      "Prepare once. Zidazir everywhere.";
  EXPECT_EQ(platform_guide(p, shop(), Readiness{72, {}}, {}), expected);
}

TEST(PlatformGuide, SpanishTextsWithEnglishSloganAndEveryWarning) {
  model::Project p = project("es");
  p.product.name = "Planificador";
  p.product.summary = "Línea uno\nLínea dos";
  const std::vector<std::string> names = {"a-01.jpg", "a-02.png"};
  const std::string expected =
      "Tienda Guía de Preparación\n"
      "\n"
      "Puntuación de Publicación: 40/100\n"
      "\n"
      "1. Abre el enlace de la plataforma\n"
      "\n"  // no url
      "\n"
      "2. Copia esto en el campo de título\n"
      "--------------------\n"
      "Planificador\n"
      "--------------------\n"
      "\n"
      "3. Pega esto en el campo de descripción\n"
      "--------------------\n"
      "Línea uno\nLínea dos\n"
      "--------------------\n"
      "\n"
      "4. Añade estas etiquetas / palabras clave\n"
      "--------------------\n"
      "-\n"
      "--------------------\n"
      "\n"
      "5. Sube los archivos de la carpeta Imágenes en orden\n"
      "Imágenes/\n"
      "- a-01.jpg\n"
      "- a-02.png\n"
      "\n"
      "\n"
      "6. Revisión final\n"
      "- Other: warning\n"
      "- No images\n"
      "\n"
      "7. Para editar este proyecto después, abre el archivo .kpublish con Korvessa Zidazir\n"
      "Editar Proyecto.kpublish\n"
      "\n"
      "Preparado con Korvessa Zidazir\n"
      "Prepare once. Zidazir everywhere.";
  catalogue::PlatformProfile platform = shop();
  platform.url.clear();
  EXPECT_EQ(platform_guide(p, platform, Readiness{40, {"Other: warning", "No images"}}, names),
            expected);
  // The Turkish guide ends with the Turkish slogan.
  std::string tr = platform_guide(project("tr"), platform, Readiness{40, {}}, names);
  EXPECT_TRUE(tr.starts_with("Dükkan Yayına Hazırlık Rehberi\n")) << tr;
  EXPECT_TRUE(
      tr.ends_with("\nKorvessa Zidazir ile hazırlandı\nBir kez hazırla. Her yerde yayınla."));
}

TEST(RootSummary, SixFormsAndEnglishForOthers) {
  EXPECT_EQ(root_summary("en", 88),
            "Korvessa® Zidazir\nPrepare once. Zidazir everywhere.\nZidazir Score: 88/100\n\n"
            "This root file is a simple summary. Follow the README inside each platform folder.\n");
  EXPECT_EQ(
      root_summary("tr", 5),
      "Korvessa® Zidazir\nBir kez hazırla. Her yerde yayınla.\nYayın Hazırlık Skoru: 5/100\n\n"
      "Bu ana dosya genel özettir. Her platform klasöründeki Beni Oku dosyasını takip "
      "edin.\n");
  EXPECT_EQ(root_summary("es", 0),
            "Korvessa® Zidazir\nPrepara una vez. Publica en todas partes.\n"
            "Puntuación de Publicación: 0/100\n\n"
            "Este archivo es el resumen general. Sigue la guía dentro de cada carpeta de "
            "plataforma.\n");
  EXPECT_EQ(root_summary("de", 100), root_summary("en", 100));
  EXPECT_TRUE(root_summary("zh", 1).starts_with("Korvessa® Zidazir\n准备一次，发布到任何地方。\n"));

  struct Case {
    std::string_view language, expected;
  };
  const Case others[] = {
      {"ar",
       "Korvessa® Zidazir\nحضّر مرة واحدة. انشر في كل مكان.\nدرجة جاهزية النشر: 7/100\n\n"
       "هذا الملف ملخص عام. اتبع ملف الإرشادات داخل كل مجلد منصة.\n"},
      {"zh",
       "Korvessa® Zidazir\n准备一次，发布到任何地方。\n发布准备评分: 7/100\n\n"
       "这是总览文件。请按照每个平台文件夹中的说明操作。\n"},
      {"hi",
       "Korvessa® Zidazir\nएक बार तैयार करें। हर जगह प्रकाशित करें।\nप्रकाशन स्कोर: 7/100\n\n"
       "यह मुख्य सारांश फ़ाइल है। हर प्लेटफ़ॉर्म फ़ोल्डर के गाइड का पालन करें।\n"},
  };
  for (const Case& c : others) EXPECT_EQ(root_summary(c.language, 7), c.expected) << c.language;
}

TEST(PackagePreview, ListsPlannedFilesAndSlotsWithUncutCounts) {
  model::Project p = project("en");
  p.product.title = "";  // the title file is listed although it will not be written
  for (int i = 0; i < 3; ++i) {
    model::ProjectImage image;
    image.name = "i" + std::to_string(i);
    image.roles = {"cover"};
    image.media_type = i == 2 ? "video/mp4" : "image/jpeg";
    p.images.push_back(image);
  }
  catalogue::PlatformProfile platform = shop();
  const catalogue::PlatformProfile* list[] = {&platform};
  std::vector<PlatformFolderPlan> plans = {platform_folder_plan(p, platform)};
  const std::string expected =
      "Korvessa Zidazir\n"
      "Simple output plan before the package is created.\n"
      "\n"
      "Zidazir Score: 61/100\n"
      "\n"
      "Shop/\n"
      "  - Title.txt\n"
      "  - Description.txt\n"
      "  - Keywords.txt\n"
      "  - Package Content.txt\n"
      "  - Images/\n"
      "      Cover: 3/1 • 2000x2000 • fills area / may crop • JPG • 2 MB\n"
      "      Icon: 0/1 • 512x512 • full image visible / no overflow • PNG • 2 MB\n"
      "  - README.txt\n"
      "  - All Steps.txt\n"
      "  - Image Report.txt\n";
  EXPECT_EQ(package_preview(p, list, plans, 61), expected);
  EXPECT_EQ(package_preview(project("tr"), {}, {}, 61),
            "Korvessa Zidazir\nPaket oluşturulmadan önceki sade çıktı planı.\n\n"
            "Yayın Hazırlık Skoru: 61/100\n");
}

TEST(FolderPlan, AmazonGetsBulletPointsAndTitleFallsBackToName) {
  model::Project p = project("en");
  p.product.name = "Name";
  p.product.summary = "S";
  p.product.keywords = "K";
  p.product.included = "I";
  catalogue::PlatformProfile amazon = shop();
  amazon.id = "amazon";
  amazon.name = text("Amazon", "Amazon");
  PlatformFolderPlan plan = platform_folder_plan(p, amazon);
  EXPECT_EQ(plan.platform_id, "amazon");
  EXPECT_EQ(plan.folder_name, "Amazon");
  EXPECT_EQ(plan.image_folder_name, "Images");
  const std::pair<std::string_view, std::string> files[] = {{"Title.txt", "Name"},
                                                            {"Description.txt", "S"},
                                                            {"Keywords.txt", "K"},
                                                            {"Bullet Points.txt", "I"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(plan.files[i].name, files[i].first);
    EXPECT_EQ(plan.files[i].content, files[i].second);
  }
  p.app_language = "tr";
  EXPECT_EQ(platform_folder_plan(p, shop()).files[3].name, "Paket İçeriği.txt");
}

const catalogue::PlatformProfile& platform(std::string_view id) {
  const catalogue::PlatformProfile* p = catalogue::find_platform(id);
  EXPECT_NE(p, nullptr) << id;
  return p != nullptr ? *p : catalogue::platform_list().front();
}

TEST(FittedKeywords, EachPlatformFileFollowsThatPlatformsRules) {
  const std::string long_tag = "handmade ceramic mug gift";  // 25 characters
  const std::string seven = "mug, cup, tea, coffee, gift, kitchen, " + long_tag;
  struct Case {
    std::string_view platform;
    std::string keywords, brand;
    std::string text;
    std::vector<std::string> left_out;
  };
  const Case cases[] = {
      // Etsy: each tag at most 20 characters.
      {"etsy", seven, "", "mug, cup, tea, coffee, gift, kitchen", {long_tag}},
      // Instagram: at most 5 hashtags; Threads: one topic tag.
      {"instagram", seven, "", "mug, cup, tea, coffee, gift", {"kitchen", long_tag}},
      {"threads", "mug, cup", "", "mug", {"cup"}},
      // Amazon: separated by spaces, no brand name, under 250 bytes.
      {"amazon",
       "Clayworks mug, cup, clayworks tea",
       "ClayWorks",
       "cup",
       {"Clayworks mug", "clayworks tea"}},
      {"amazon",
       std::string(240, 'a') + ", bbbbbbbbb, c",
       "",
       std::string(240, 'a') + " c",
       {"bbbbbbbbb"}},
      // App Store: separated by commas, at most 100 UTF-8 bytes: "müüüüü" would make 97
      // characters but 102 bytes.
      {"appStore",
       std::string(90, 'x') + ", müüüüü, ab",
       "",
       std::string(90, 'x') + ",ab",
       {"müüüüü"}},
      // A platform no rule touches gets the field exactly as typed.
      {"ebay", "a;b,  c", "", "a;b,  c", {}},
  };
  for (const Case& c : cases) {
    model::ProductInfo product;
    product.keywords = c.keywords;
    product.brand_name = c.brand;
    const FittedKeywords fitted = fit_keywords(product, platform(c.platform));
    EXPECT_EQ(fitted.text, c.text) << c.platform;
    EXPECT_EQ(fitted.left_out, c.left_out) << c.platform;
  }
}

TEST(FolderPlan, RulesAddAndShapeFiles) {
  model::Project p = project("en");
  p.product.title = "Clay Mug";
  p.product.summary =
      "A hand-thrown stoneware mug for tea and coffee, glazed in deep blue and safe for the "
      "dishwasher.";
  p.product.included = "One mug";
  p.product.target = "Tea lovers";
  p.product.brand_name = "ClayWorks";
  p.product.keywords = "mug, handmade ceramic mug gift";

  // The App Store's subtitle (30) and promotional text (170) are files of their own.
  const PlatformFolderPlan app = platform_folder_plan(p, platform("appStore"));
  ASSERT_EQ(app.files.size(), 6u);
  EXPECT_EQ(app.files[4].name, "Subtitle.txt");
  EXPECT_EQ(app.files[4].content, "A hand-thrown stoneware mug");
  EXPECT_EQ(app.files[5].name, "Promotional Text.txt");
  EXPECT_EQ(app.files[5].content, p.product.summary);
  p.app_language = "tr";
  EXPECT_EQ(platform_folder_plan(p, platform("appStore")).files[4].name, "Alt Başlık.txt");
  p.app_language = "en";

  // Amazon's bullet points come from the product's facts.
  const PlatformFolderPlan amazon = platform_folder_plan(p, platform("amazon"));
  EXPECT_EQ(amazon.files[3].content, "One mug\nTea lovers\nBrand: ClayWorks");
  // They are part of the English listing under a Turkish interface too.
  p.app_language = "tr";
  EXPECT_EQ(platform_folder_plan(p, platform("amazon")).files[3].content,
            "One mug\nTea lovers\nBrand: ClayWorks");
  p.app_language = "en";

  // Etsy's guide lists the tag it leaves out and ends with its dated rules.
  const PlatformFolderPlan etsy = platform_folder_plan(p, platform("etsy"));
  EXPECT_EQ(etsy.left_out_keywords, (std::vector<std::string>{"handmade ceramic mug gift"}));
  const std::string guide = platform_guide(p, platform("etsy"), {}, {});
  EXPECT_NE(guide.find("Left out by the platform's rules:\n- handmade ceramic mug gift\n"),
            std::string::npos)
      << guide;
  EXPECT_NE(guide.find("\n\nRules checked 2027-01:\n- at most 10 pictures"), std::string::npos)
      << guide;
  // A platform whose rules were not checked says so in one line.
  EXPECT_TRUE(platform_guide(p, platform("wix"), {}, {})
                  .ends_with("Zidazir everywhere.\n\nRules not checked against the platform's "
                             "pages: the kit follows the built-in values."));
}

// The brand and the filled category fields reach the long descriptions of shops and web pages
// in the language of the listing's texts, as far as each platform's limit allows, and the
// guide's final check names them, in the archive's language, on every platform.
TEST(FolderPlan, TheSellersFactsReachTheLongDescriptions) {
  struct Case {
    std::string lang;
    std::string sales;
    std::string_view platform;
    std::string summary;
    std::string description;
  };
  const std::string summary = "A hand-thrown stoneware mug.";
  const std::string long_summary(4980, 'x');  // Etsy takes 5000 characters
  const Case cases[] = {
      {"en", "en", "etsy", summary,
       summary + "\n\nBrand: ClayWorks\nMaterial: Stoneware\nCare / usage: Hand wash"},
      {"tr", "tr", "shopify", summary,
       summary + "\n\nMarka: ClayWorks\nMalzeme: Stoneware\nBakım / kullanım: Hand wash"},
      // A Turkish interface selling in English: an English listing, a Turkish guide.
      {"tr", "en", "shopify", summary,
       summary + "\n\nBrand: ClayWorks\nMaterial: Stoneware\nCare / usage: Hand wash"},
      {"en", "en", "wix", "", "Brand: ClayWorks\nMaterial: Stoneware\nCare / usage: Hand wash"},
      {"en", "en", "etsy", long_summary, long_summary + "\n\nBrand: ClayWorks"},
      // A marketplace with a short description field keeps the summary alone.
      {"en", "en", "ebay", summary, summary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang + " " + c.sales + " " + std::string(c.platform));
    model::Project p = project(c.lang);
    p.output_language = c.sales;
    p.sales_language_selection = c.sales;
    p.category_id = "physical";
    p.product.title = "Clay Mug";
    p.product.summary = c.summary;
    p.product.brand_name = " ClayWorks ";
    p.product.extra = {{"material", "Stoneware"}, {"dimension", "  "}, {"care", "Hand wash"}};
    const PlatformFolderPlan plan = platform_folder_plan(p, platform(c.platform));
    EXPECT_EQ(plan.files[1].content, c.description);
    const std::string guide = platform_guide(p, platform(c.platform), {}, {});
    const std::string checklist =
        c.lang == "tr"
            ? "Satıcının bilgileri; ilanda doğru yazıldıklarını kontrol edin:\n- "
              "Marka: ClayWorks\n- Malzeme: Stoneware\n- Bakım / kullanım: Hand wash\n\n7. "
            : "The seller's facts; check that the listing states them:\n- Brand: "
              "ClayWorks\n- Material: Stoneware\n- Care / usage: Hand wash\n\n7. ";
    EXPECT_NE(guide.find("- OK\n" + checklist), std::string::npos) << guide;
  }
  // A project that fills no fact keeps its description and its guide.
  model::Project plain = project("en");
  plain.product.summary = summary;
  EXPECT_EQ(platform_folder_plan(plain, platform("etsy")).files[1].content, summary);
  EXPECT_EQ(platform_guide(plain, platform("etsy"), {}, {}).find("seller's facts"),
            std::string::npos);
}

TEST(FolderPlan, TitlesAndDescriptionsWithinThePlatformsLimits) {
  model::Project p = project("en");
  p.product.title = "Korvessa Zidazir Demo Pack | Upload Ready Product Kit";
  std::string long_summary;
  while (long_summary.size() < 6000) long_summary += "çok güzel ";  // 2-byte letters
  p.product.summary = long_summary;
  // The App Store's and Google Play's names are 30 characters; YouTube counts its
  // description in bytes.
  for (std::string_view id : {"appStore", "googlePlay"})
    EXPECT_EQ(platform_folder_plan(p, platform(id)).files[0].content, "Korvessa Zidazir Demo Pack")
        << id;
  const std::string youtube = platform_folder_plan(p, platform("youtube")).files[1].content;
  EXPECT_LE(youtube.size(), 5000u);
  EXPECT_GT(youtube.size(), 4980u);
  EXPECT_TRUE(youtube.ends_with("güzel") || youtube.ends_with("çok")) << youtube.substr(4900);
  // Texts within their limits stay as typed, spaces and all.
  EXPECT_EQ(platform_folder_plan(p, platform("ebay")).files[0].content, p.product.title);
  EXPECT_EQ(platform_folder_plan(p, platform("ebay")).files[1].content, long_summary);
  p.product.title = " Clay Mug ";
  EXPECT_EQ(platform_folder_plan(p, platform("googlePlay")).files[0].content, " Clay Mug ");
}

TEST(FolderPlan, WalmartIsWrittenFromTheEnglishDraft) {
  model::Project p = project("tr");
  p.output_language = "tr";
  p.sales_language_selection = "tr";
  p.product.name = "Kupa";
  p.product.title = "El yapımı kupa";
  p.product.summary = "Çay ve kahve için el yapımı taş kupa.";
  const PlatformFolderPlan walmart = platform_folder_plan(p, platform("walmart"));
  EXPECT_NE(walmart.files[0].content, p.product.title);
  EXPECT_NE(walmart.files[1].content, p.product.summary);
  EXPECT_FALSE(walmart.files[1].content.empty());
  // Every other platform keeps the seller's own texts.
  EXPECT_EQ(platform_folder_plan(p, platform("ebay")).files[0].content, p.product.title);
  const std::string guide = platform_guide(p, platform("walmart"), {}, {});
  EXPECT_NE(guide.find("yalnızca İngilizce: kit İngilizce taslaktan yazılır"), std::string::npos);
}

TEST(PlatformManifest, WarningsNamingThePlatformOrWithoutColon) {
  catalogue::PlatformProfile x = shop();
  x.id = "x";
  x.name = text("X", "X");
  catalogue::PlatformProfile etsy = shop();
  etsy.name = text("Etsy", "Etsy");
  Readiness readiness{70,
                      {"Etsy: Cover required (0/1).", "No images were added",
                       "Amazon: Main image required (0/1).", "Dükkan: something"}};
  model::Project p = project("en");
  auto warnings = [&](const catalogue::PlatformProfile& platform) {
    return platform_manifest(platform, platform_folder_plan(p, platform), readiness,
                             "2026-12-15T04:03:29.123Z")["warnings"];
  };
  EXPECT_EQ(warnings(etsy), Json::array({"Etsy: Cover required (0/1).", "No images were added"}));
  // No warning holds "X": only the one without a colon goes in.
  EXPECT_EQ(warnings(x), Json::array({"No images were added"}));
  // A one-letter name collects every warning that merely contains that letter.
  x.name = text("a", "a");
  EXPECT_EQ(warnings(x), Json::array({"No images were added", "Amazon: Main image required (0/1).",
                                      "Dükkan: something"}));
  EXPECT_EQ(warnings(shop()), Json::array({"No images were added", "Dükkan: something"}));
}

TEST(PlatformManifest, SlotsShowSizeOnlyWhenDefinedAndDefaultsOtherwise) {
  catalogue::PlatformProfile platform = shop();
  platform.version.clear();
  auto video = slot("video", 0, 1, text("Video", "Video"), "MP4");
  video.format = "mp4";
  platform.slots.push_back(video);
  model::Project p = project("en");
  Json m = platform_manifest(platform, platform_folder_plan(p, platform), Readiness{9, {}},
                             "2026-12-15T04:03:29.123Z");
  std::string expected = R"({
  "platformId": "shop",
  "platformName": "Shop",
  "profileVersion": "v2026",
  "exportedAt": "2026-12-15T04:03:29.123Z",
  "files": [
    "Title.txt",
    "Description.txt",
    "Keywords.txt",
    "Package Content.txt"
  ],
  "imageFolder": "Images",
  "requiredImageSlots": [
    {
      "role": "cover",
      "label": "Cover",
      "min": 1,
      "max": 1,
      "preset": "2000x2000 JPG",
      "width": 2000,
      "height": 2000,
      "format": "jpg",
      "fit": "cover"
    },
    {
      "role": "thumbnail",
      "label": "Icon",
      "min": 0,
      "max": 1,
      "preset": "512x512 PNG",
      "format": "png",
      "fit": "contain"
    },
    {
      "role": "video",
      "label": "Video",
      "min": 0,
      "max": 1,
      "preset": "MP4",
      "format": "mp4",
      "fit": "contain"
    }
  ],
  "score": 9,
  "warnings": []
})";
  EXPECT_EQ(support::stringify(m), expected);
}

TEST(ExportTreePreview, PlatformFoldersOrLanguageFolders) {
  catalogue::PlatformProfile a = shop();
  a.name = text("Google Play", "Google Play");
  const catalogue::PlatformProfile* list[] = {&a};
  EXPECT_EQ(
      export_tree_preview(list, "tr", "en", {}),
      (std::vector<std::string>{
          "Korvessa_Publish_Export/", "+-- Google_Play/", "|   +-- Başlık.txt",
          "|   +-- Açıklama.txt", "|   +-- Anahtar Kelimeler.txt", "|   +-- Görseller/",
          "|   +-- Tüm Adımlar.txt", "|   +-- Beni Oku.txt", "+-- Projeyi Düzenle.kpublish"}));
  // One selected language: its folder, where the sales content goes, follows.
  const std::vector<std::string> spanish = {"es"};
  EXPECT_EQ(
      export_tree_preview(list, "en", "es", spanish),
      (std::vector<std::string>{"Korvessa_Publish_Export/", "+-- Google_Play/", "|   +-- Title.txt",
                                "|   +-- Description.txt", "|   +-- Keywords.txt",
                                "|   +-- Images/", "|   +-- All Steps.txt", "|   +-- README.txt",
                                "+-- ES/", "|   +-- google-play/", "+-- Edit Project.kpublish"}));
  const std::vector<std::string> two = {"zh", "hi"};
  EXPECT_EQ(
      export_tree_preview(list, "en", "all", two),
      (std::vector<std::string>{
          "Korvessa_Publish_Export/", "+-- CN/", "|   +-- Google_Play/", "|   |   +-- Beni Oku.txt",
          "|   |   +-- _Korvessa_System/", "|   |   +-- language-manifest.json",
          "|   +-- Ceviri Kontrol Rehberi.txt", "+-- IN/", "|   +-- Google_Play/",
          "|   |   +-- Beni Oku.txt", "|   |   +-- _Korvessa_System/",
          "|   |   +-- language-manifest.json", "|   +-- Ceviri Kontrol Rehberi.txt",
          "+-- _Korvessa_System/", "|   +-- manifest.json", "+-- Edit Project.kpublish"}));
  // An empty language list stands for all six; no platform leaves only the folders.
  auto all = export_tree_preview({}, "en", "all", {});
  EXPECT_EQ(all.size(), 1u + 6 * 2 + 3);
  EXPECT_EQ(all[1], "+-- TR/");
  EXPECT_EQ(all[11], "+-- IN/");
}

TEST(PackageSummary, SelectionFoldersAndSlugs) {
  catalogue::PlatformProfile a = shop();
  a.name = text("Google Play", "Google Play");
  const catalogue::PlatformProfile* list[] = {&a};
  const std::vector<std::string> languages = {"tr", "en", "es", "ar", "zh", "hi"};
  EXPECT_EQ(package_summary("all", languages, list),
            (std::vector<std::string>{"sales=all", "folders=TR/EN/ES/AR/CN/IN",
                                      "Google Play/google-play"}));
}

}  // namespace
}  // namespace korvessa::export_
