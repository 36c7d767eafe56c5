/*
 * Keeps platform data in flat constant tables and assembles it into richer objects on request.
 * stored_entries() turns the rows of k_stored into entries through entry_of(), which gathers
 * limits, image slots, rules and export files by platform id. light_profiles() joins k_light with
 * k_light_slots in the same way and passes the parts to make_light_profile(). An id that begins
 * with "other-" marks a generic entry, and that one test decides which texts and parts an entry
 * gets. The joins compare ids as text, so their spelling must agree between the tables.
 */
#include "catalogue/platform_data.hpp"

#include <string>
#include <string_view>

#include "catalogue/catalogue.hpp"
#include "catalogue/seller_pages.hpp"

namespace korvessa::catalogue {

namespace {

// Marks a limit or slot size that the entry does not hold.
constexpr int k_none = -1;

// Turns the table marker into an absent value. Zero counts as a real number: present(0) holds 0,
// while present(k_none) holds nothing.
std::optional<int> present(int value) {
  return value == k_none ? std::nullopt : std::optional<int>(value);
}

// For texts that are not translated, such as the platform name "Etsy". It is also what
// generic_text() falls back to.
LocalizedText same_in_all(std::string_view text) {
  const std::string s(text);
  return LocalizedText{s, s, s, s, s, s};
}

// Turkish text first, then the English text for the five other languages.
LocalizedText english_for_others(std::string_view tr, std::string_view en) {
  // LocalizedText is filled by position: Turkish, English, Chinese, Hindi, Spanish, Arabic. The
  // Turkish text takes the first place and the English copy the five after it.
  const std::string e(en);
  return LocalizedText{std::string(tr), e, e, e, e, e};
}

// Adds one text to each language, so the six lists grow together and index i is the same sentence
// in all of them. Pushing to one list by itself would break that pairing.
void append(LocalizedList& list, const LocalizedText& text) {
  list.tr.push_back(text.tr);
  list.en.push_back(text.en);
  list.zh.push_back(text.zh);
  list.hi.push_back(text.hi);
  list.es.push_back(text.es);
  list.ar.push_back(text.ar);
}

// ---- Stored entries ------------------------------------------------------------------------

struct StoredRow {
  // The id is the key for the slots, rules, export files and seller page, and its prefix decides
  // whether the entry is generic. The language becomes the default output language: "tr" for
  // instagram and trendyol, "en" for the other rows.
  std::string_view id, name_en, group, language;
  // A percentage. It is copied to the entry for both named and generic platforms.
  int margin;
  // Each pair is a limit followed by a safe value that is lower or equal. The safe values are
  // written out and not computed from the margin, so changing the margin does not move them: etsy
  // has margin 8 and stores 129 for a title of 140, but 13 for 13 tags.
  int title_max, title_safe;
  // Short and long text can share their numbers: etsy has 5000 and 4600 in both pairs. They are
  // still separate limits and have to be changed separately.
  int short_max, short_safe;
  // Both cells are k_none for instagram and pinterest, which leaves the two long limits absent.
  int long_max, long_safe;
  int tag_max, tag_safe;
  int file_name_max, file_name_safe;
  // The two file columns are filled for etsy, gumroad, creativeMarket and the four generic rows,
  // the video column for the generic rows alone. k_none in the others says that no value is
  // stored, not that the platform accepts nothing.
  int file_max_count, file_max_mb, video_max_mb;
  // Filled for instagram alone, with 30 and 24. Its tag columns hold the same two numbers, so a
  // change to one pair may concern the other.
  int hashtag_max, hashtag_safe;
};

// clang-format off
constexpr StoredRow k_stored[] = {
  // id                  name                    group          lang margin title     short         long          tags     file name  files mb   video   hashtags
  {"etsy",              "Etsy",                 "marketplace", "en", 8,  140, 129, 5000, 4600, 5000,   4600,   13, 13, 70,  63,  5,     20,    k_none, k_none, k_none},
  {"amazon",            "Amazon",               "marketplace", "en", 10, 200, 180, 2000, 1800, 2000,   1800,   10, 10, 80,  72,  k_none, k_none, k_none, k_none, k_none},
  {"shopify",           "Shopify",              "marketplace", "en", 10, 255, 230, 5000, 4500, 5000,   4500,   20, 16, 100, 90,  k_none, k_none, k_none, k_none, k_none},
  {"instagram",         "Instagram",            "social",      "tr", 10, 125, 112, 2200, 1980, k_none, k_none, 30, 24, 80,  72,  k_none, k_none, k_none, 30,     24},
  {"pinterest",         "Pinterest",            "social",      "en", 10, 100, 90,  500,  450,  k_none, k_none, 20, 16, 80,  72,  k_none, k_none, k_none, k_none, k_none},
  {"googlePlay",        "Google Play",          "software",    "en", 10, 30,  27,  80,   72,   4000,   3600,   8,  8,  80,  72,  k_none, k_none, k_none, k_none, k_none},
  {"appStore",          "App Store",            "software",    "en", 10, 30,  27,  170,  153,  4000,   3600,   10, 10, 80,  72,  k_none, k_none, k_none, k_none, k_none},
  {"trendyol",          "Trendyol",             "marketplace", "tr", 10, 100, 90,  3000, 2700, 3000,   2700,   10, 10, 80,  72,  k_none, k_none, k_none, k_none, k_none},
  {"gumroad",           "Gumroad",              "marketplace", "en", 8,  120, 110, 4000, 3680, 4000,   3680,   12, 12, 90,  81,  20,     250,   k_none, k_none, k_none},
  {"creativeMarket",    "Creative Market",      "marketplace", "en", 8,  100, 92,  3000, 2760, 3000,   2760,   15, 12, 80,  72,  10,     500,   k_none, k_none, k_none},
  {"other-marketplace", "Other Marketplace",    "marketplace", "en", 10, 80,  72,  500,  450,  1000,   900,    8,  7,  60,  54,  5,      20,    100,    k_none, k_none},
  {"other-social",      "Other Social Media",   "social",      "en", 10, 80,  72,  500,  450,  1000,   900,    8,  7,  60,  54,  5,      20,    100,    k_none, k_none},
  {"other-software",    "Other Software / App", "software",    "en", 10, 80,  72,  500,  450,  1000,   900,    8,  7,  60,  54,  5,      20,    100,    k_none, k_none},
  {"other-website",     "Other Website",        "website",     "en", 10, 80,  72,  500,  450,  1000,   900,    8,  7,  60,  54,  5,      20,    100,    k_none, k_none},
};
// clang-format on

struct StoredSlotRow {
  // The id repeats for each slot of a platform. Rows of one platform need not be adjacent, as the
  // whole table is scanned, but their order here is the slot order in the result.
  std::string_view id, role;
  // In no row is min above max; the gallery of googlePlay, for example, has 2 and 8. The values
  // are copied without a check, so a new row has to keep to this.
  int min, max;
  // The preset repeats size and format as one text, "2000x2000 JPG" beside 2000, 2000 and "jpg".
  // Nothing here derives one from the other, so a new size has to be written in both places. For
  // generic platforms label_tr is not read, as generic_text() takes the Turkish label from its own
  // table.
  std::string_view label_tr, label_en, preset;
  // k_none in one row, the video of other-social, which has no fixed size.
  int width, height;
  std::string_view format, fit;  // an empty fit means the slot has none
  double max_mb;
};

// clang-format off
constexpr StoredSlotRow k_stored_slots[] = {
  // id                  role           min max label tr            label en           preset            width   height  format fit        MB
  {"etsy",              "cover",       1, 1,  "Kapak",            "Cover",           "2000x2000 JPG", 2000,   2000,   "jpg", "cover",   2},
  {"etsy",              "gallery",     0, 9,  "Galeri",           "Gallery",         "2000x2000 JPG", 2000,   2000,   "jpg", "cover",   2},
  {"etsy",              "thumbnail",   0, 1,  "Küçük görsel",     "Thumbnail",       "1000x1000 JPG", 1000,   1000,   "jpg", "cover",   1},
  {"amazon",            "productMain", 1, 1,  "Ana ürün",         "Main image",      "2000x2000 JPG", 2000,   2000,   "jpg", "contain", 2},
  {"amazon",            "gallery",     0, 8,  "Galeri",           "Gallery",         "2000x2000 JPG", 2000,   2000,   "jpg", "contain", 2},
  {"amazon",            "banner",      0, 2,  "Bilgi görseli",    "Infographic",     "2000x2000 JPG", 2000,   2000,   "jpg", "contain", 2},
  {"shopify",           "cover",       1, 1,  "Kapak",            "Cover",           "2048x2048 JPG", 2048,   2048,   "jpg", "contain", 3},
  {"shopify",           "gallery",     0, 20, "Galeri",           "Gallery",         "2048x2048 JPG", 2048,   2048,   "jpg", "contain", 3},
  {"instagram",         "post",        1, 10, "Post",             "Post",            "1080x1080 JPG", 1080,   1080,   "jpg", "cover",   2},
  {"instagram",         "story",       0, 10, "Hikâye",           "Story",           "1080x1920 JPG", 1080,   1920,   "jpg", "cover",   2},
  {"instagram",         "reelCover",   0, 1,  "Reel kapağı",      "Reel cover",      "1080x1920 JPG", 1080,   1920,   "jpg", "cover",   2},
  {"instagram",         "video",       0, 1,  "Video",            "Video",           "1080x1920 MP4", 1080,   1920,   "mp4", "cover",   100},
  {"pinterest",         "pin",         1, 10, "Pin",              "Pin",             "1000x1500 JPG", 1000,   1500,   "jpg", "cover",   2},
  {"pinterest",         "cover",       0, 1,  "Kapak",            "Cover",           "1000x1500 JPG", 1000,   1500,   "jpg", "cover",   2},
  {"googlePlay",        "cover",       1, 1,  "Uygulama ikonu",   "App icon",        "512x512 PNG",   512,    512,    "png", "contain", 1},
  {"googlePlay",        "banner",      1, 1,  "Feature graphic",  "Feature graphic", "1024x500 PNG",  1024,   500,    "png", "cover",   2},
  {"googlePlay",        "gallery",     2, 8,  "Ekran görüntüsü",  "Screenshot",      "1080x1920 JPG", 1080,   1920,   "jpg", "contain", 8},
  {"appStore",          "cover",       1, 1,  "Uygulama ikonu",   "App icon",        "1024x1024 PNG", 1024,   1024,   "png", "contain", 2},
  {"appStore",          "gallery",     2, 10, "Ekran görüntüsü",  "Screenshot",      "1290x2796 JPG", 1290,   2796,   "jpg", "contain", 8},
  {"trendyol",          "productMain", 1, 1,  "Ana ürün",         "Main image",      "1200x1800 JPG", 1200,   1800,   "jpg", "contain", 2},
  {"trendyol",          "gallery",     0, 8,  "Galeri",           "Gallery",         "1200x1800 JPG", 1200,   1800,   "jpg", "contain", 2},
  {"gumroad",           "cover",       1, 1,  "Kapak",            "Cover",           "1280x720 JPG",  1280,   720,    "jpg", "cover",   2},
  {"gumroad",           "gallery",     0, 6,  "Galeri",           "Gallery",         "1280x720 JPG",  1280,   720,    "jpg", "cover",   2},
  {"creativeMarket",    "cover",       1, 1,  "Kapak",            "Cover",           "1820x1214 JPG", 1820,   1214,   "jpg", "cover",   3},
  {"creativeMarket",    "gallery",     0, 8,  "Galeri",           "Gallery",         "1820x1214 JPG", 1820,   1214,   "jpg", "cover",   3},
  {"other-marketplace", "cover",       0, 1,  "Kapak",            "Cover",           "1000x1000 JPG", 1000,   1000,   "jpg", "contain", 2},
  {"other-marketplace", "gallery",     0, 5,  "Galeri",           "Gallery",         "1000x1000 JPG", 1000,   1000,   "jpg", "contain", 2},
  {"other-marketplace", "thumbnail",   0, 1,  "Küçük görsel",     "Thumbnail",       "800x800 JPG",   800,    800,    "jpg", "contain", 1},
  {"other-social",      "post",        0, 10, "Post",             "Post",            "1080x1080 JPG", 1080,   1080,   "jpg", "cover",   2},
  {"other-social",      "story",       0, 10, "Hikâye",           "Story",           "1080x1920 JPG", 1080,   1920,   "jpg", "cover",   2},
  {"other-social",      "thumbnail",   0, 1,  "Küçük görsel",     "Thumbnail",       "1280x720 JPG",  1280,   720,    "jpg", "cover",   2},
  {"other-social",      "video",       0, 3,  "Video",            "Video",           "video",         k_none, k_none, "mp4", "",        100},
  {"other-software",    "cover",       0, 1,  "Kapak / ikon",     "Cover / icon",    "1024x1024 PNG", 1024,   1024,   "png", "contain", 2},
  {"other-software",    "gallery",     0, 8,  "Ekran görüntüsü",  "Screenshot",      "1080x1920 JPG", 1080,   1920,   "jpg", "contain", 2},
  {"other-software",    "banner",      0, 1,  "Banner",           "Banner",          "1024x500 JPG",  1024,   500,    "jpg", "cover",   2},
  {"other-website",     "cover",       0, 1,  "Kapak",            "Cover",           "1200x630 JPG",  1200,   630,    "jpg", "cover",   2},
  {"other-website",     "banner",      0, 3,  "Banner",           "Banner",          "1600x900 JPG",  1600,   900,    "jpg", "cover",   2},
  {"other-website",     "thumbnail",   0, 1,  "Küçük görsel",     "Thumbnail",       "800x450 JPG",   800,    450,    "jpg", "cover",   1},
};
// clang-format on

// Names and slot labels of the generic entries, which carry their own translations.
struct GenericText {
  // English stands first, as the lookup key, whereas LocalizedText starts with Turkish.
  // generic_text() and text_of() swap the two; filling a LocalizedText straight in this order
  // would exchange the Turkish and English texts.
  std::string_view en, tr, zh, hi, es, ar;
};

// clang-format off
constexpr GenericText k_generic_texts[] = {
  // en                      tr                      zh              hi                       es                     ar
  {"Other Marketplace",    "Diğer Pazaryeri",     "其他市场",     "अन्य मार्केटप्लेस",        "Otro marketplace",    "سوق آخر"},
  {"Other Social Media",   "Diğer Sosyal Medya",  "其他社交媒体", "अन्य सोशल मीडिया",        "Otra red social",     "منصة اجتماعية أخرى"},
  {"Other Software / App", "Diğer Yazılım / App", "其他软件/应用", "अन्य सॉफ़्टवेयर / ऐप",     "Otro software / app", "تطبيق / برنامج آخر"},
  {"Other Website",        "Diğer Web Sitesi",    "其他网站",     "अन्य वेबसाइट",             "Otro sitio web",      "موقع آخر"},
  {"Cover",                "Kapak",               "封面",         "कवर",                    "Portada",             "غلاف"},
  {"Gallery",              "Galeri",              "图库",         "गैलरी",                   "Galería",             "معرض"},
  {"Thumbnail",            "Küçük görsel",        "缩略图",       "थंबनेल",                  "Miniatura",           "صورة مصغرة"},
  {"Post",                 "Post",                "帖子",         "पोस्ट",                    "Post",                "منشور"},
  {"Story",                "Hikâye",              "故事",         "स्टोरी",                   "Historia",            "قصة"},
  {"Video",                "Video",               "视频",         "वीडियो",                   "Video",               "فيديو"},
  {"Cover / icon",         "Kapak / ikon",        "封面/图标",    "कवर / आइकन",              "Portada / icono",     "غلاف / أيقونة"},
  {"Screenshot",           "Ekran görüntüsü",     "截图",         "स्क्रीनशॉट",                "Captura",             "لقطة شاشة"},
  {"Banner",               "Banner",              "横幅",         "बैनर",                    "Banner",              "بانر"},
};
// clang-format on

LocalizedText generic_text(std::string_view en) {
  // A linear search over 13 rows. The whole text must match, so "Cover / icon" needs a row of its
  // own beside "Cover".
  for (const GenericText& row : k_generic_texts) {
    if (row.en == en) {
      return LocalizedText{std::string(row.tr), std::string(row.en), std::string(row.zh),
                           std::string(row.hi), std::string(row.es), std::string(row.ar)};
    }
  }
  // A text without a row appears in English in all six languages, Turkish included, even if the
  // slot row holds a Turkish label. A new label for a generic slot therefore needs a row in
  // k_generic_texts to be translated.
  return same_in_all(en);
}

// A sentence tied to a platform id, with Turkish before English, the reverse of GenericText. An id
// may repeat, and the rules of a platform keep their order from the table.
struct RuleRow {
  std::string_view id, tr, en;
};

// Critical rules of the named platforms; their other four languages repeat the English rule.
// clang-format off
constexpr RuleRow k_rules[] = {
  {"etsy",           "İlk görsel ürünün satış hissini belirler.",                                 "The first image drives the first impression."},
  {"etsy",           "Dijital ürün ise açıklamada fiziksel ürün gönderilmeyeceği net yazılmalı.", "Digital products should clearly say that no physical item is shipped."},
  {"etsy",           "13 etiketi doldurmak avantaj sağlar.",                                      "Using all 13 tags helps discovery."},
  {"amazon",         "Ana ürün görselinde ürün tam görünmeli.",                                   "The main image should show the full product clearly."},
  {"amazon",         "Başlık sade ve açıklayıcı olmalı.",                                         "The title should be clear and descriptive."},
  {"amazon",         "Galeri görselleri ürün detayını desteklemeli.",                             "Gallery images should support product details."},
  {"shopify",        "Ürün başlığı mağaza içinde arama ve SEO için önemlidir.",                   "The product title matters for store search and SEO."},
  {"shopify",        "Meta açıklama kısa ve net olmalı.",                                         "Meta description should be short and clear."},
  {"shopify",        "Görseller farklı kullanım açılarından ürünü göstermeli.",                   "Images should show different product angles."},
  {"instagram",      "İlk satır dikkat çekmelidir.",                                              "The first line should grab attention."},
  {"instagram",      "Hashtag sayısı yüksek olsa bile alakalı olmalıdır.",                        "Hashtags should be relevant even if many are allowed."},
  {"instagram",      "Story ve Reel dikey format ister.",                                         "Story and Reel assets need vertical format."},
  {"pinterest",      "Dikey görseller daha görünürdür.",                                          "Vertical images are more visible."},
  {"pinterest",      "Pin başlığı kısa ve net olmalı.",                                           "Pin titles should be short and clear."},
  {"pinterest",      "Görselde okunabilir başlık alanı bırakılmalı.",                             "Leave readable title space on the image."},
  {"googlePlay",     "Kısa açıklama çok sınırlıdır; en net faydayı yaz.",                         "Short description is limited; write the clearest benefit."},
  {"googlePlay",     "Feature graphic mağaza görünümünde kritiktir.",                             "Feature graphic is critical for the store listing."},
  {"googlePlay",     "İlk iki ekran görüntüsü en önemli alanları göstermelidir.",                 "The first two screenshots should show the most important areas."},
  {"appStore",       "Uygulama adı kısa ve hatırlanabilir olmalı.",                               "App name should be short and memorable."},
  {"appStore",       "Subtitle ürün faydasını net anlatmalı.",                                    "Subtitle should clearly state the benefit."},
  {"appStore",       "Ekran görüntüleri ana akışı sırayla göstermeli.",                           "Screenshots should show the main flow in order."},
  {"trendyol",       "Ürün adı sade ve anlaşılır olmalı.",                                        "Product name should be simple and clear."},
  {"trendyol",       "Ana ürün görseli net ve ürünü tam göstermeli.",                             "Main image should be clear and show the full product."},
  {"trendyol",       "Ürün özellikleri açıklamada kolay okunmalıdır.",                            "Product details should be easy to read."},
  {"gumroad",        "Kapak ürünün vaadini hemen göstermeli.",                                    "Cover should immediately show the product promise."},
  {"gumroad",        "Dosya içeriği ve lisans net yazılmalı.",                                    "File contents and license should be clear."},
  {"gumroad",        "Satın alma sonrası ne alınacağı açık olmalı.",                              "What the buyer receives should be explicit."},
  {"creativeMarket", "Kapak görseli premium görünmelidir.",                                       "Cover image should look premium."},
  {"creativeMarket", "Paket içeriği ve lisans net olmalıdır.",                                    "Package contents and license should be clear."},
  {"creativeMarket", "Mockup ve preview görselleri satış kararını destekler.",                    "Mockups and preview images support buying decisions."},
};

// These rules carry no id: each generic entry gets both, in this order.
constexpr GenericText k_generic_rules[] = {
  {"This is a generic profile. Choose the real platform for an accurate score.",
   "Bu genel profildir. Net skor için gerçek platform seçin.",
   "这是通用配置。要获得准确评分，请选择真实平台。",
   "यह सामान्य प्रोफ़ाइल है। सटीक स्कोर के लिए वास्तविक प्लेटफ़ॉर्म चुनें।",
   "Este es un perfil genérico. Elige la plataforma real para una puntuación exacta.",
   "هذا ملف عام. للحصول على نتيجة دقيقة اختر المنصة الحقيقية."},
  {"Limits are conservative; check your actual platform fields.",
   "Limitler güvenli ve düşük tutulur; kendi platform alanlarını kontrol edin.",
   "限制采用保守值；请检查实际平台字段。",
   "सीमाएँ सुरक्षित रखी गई हैं; अपने प्लेटफ़ॉर्म फ़ील्ड जाँचें।",
   "Los límites son conservadores; revisa los campos reales de tu plataforma.",
   "الحدود محافظة؛ تحقق من حقول منصتك الفعلية."},
};

// The single tip of the generic entries, in the column order of GenericText: English, Turkish,
// Chinese, Hindi, Spanish, Arabic.
constexpr GenericText k_generic_seo_tip = {
  "Keep the title short, clear and strong in the first words.",
  "Başlığı kısa, anlaşılır ve ilk kelimeleri güçlü tutun.",
  "标题要简短清晰，前几个词要有吸引力。",
  "शीर्षक छोटा, स्पष्ट और शुरुआत में मजबूत रखें।",
  "Mantén el título corto, claro y fuerte al inicio.",
  "اجعل العنوان قصيراً وواضحاً وقوياً في بدايته."};

// Stored as a RuleRow for the sake of its id, which entry_of() compares with the platform. The
// other named platforms get a list without tips.
constexpr RuleRow k_etsy_seo_tip = {
  "etsy",
  "Başlığın ilk 40 karakterinde ana ürün kelimesi geçsin.",
  "Put the main product keyword in the first 40 title characters."};

// The upload steps every named platform shares.
constexpr GenericText k_readme_steps[] = {
  {"Open the platform link.",
   "Platform bağlantısını aç.",
   "打开平台链接。",
   "प्लेटफ़ॉर्म लिंक खोलें।",
   "Abre el enlace de la plataforma.",
   "افتح رابط المنصة."},
  {"Copy the title text into the title field.",
   "Başlık dosyasındaki metni ilgili alana kopyala.",
   "将标题文本复制到标题字段。",
   "शीर्षक फ़ाइल का पाठ शीर्षक फ़ील्ड में कॉपी करें।",
   "Copia el texto del título en el campo de título.",
   "انسخ نص العنوان إلى حقل العنوان."},
  {"Paste the description text into the description field.",
   "Açıklama dosyasındaki metni ilgili alana yapıştır.",
   "将描述文本粘贴到描述字段。",
   "विवरण फ़ाइल का पाठ विवरण फ़ील्ड में पेस्ट करें।",
   "Pega la descripción en el campo correspondiente.",
   "الصق نص الوصف في حقل الوصف."},
  {"Add the tags or keywords from the keyword file.",
   "Etiket/anahtar kelime dosyasındaki kelimeleri ekle.",
   "添加关键词文件中的标签或关键词。",
   "कीवर्ड फ़ाइल से टैग या कीवर्ड जोड़ें।",
   "Añade las etiquetas o palabras clave del archivo.",
   "أضف الوسوم أو الكلمات المفتاحية من الملف."},
  {"Upload the files from the Images folder in order.",
   "Görseller klasöründeki dosyaları sırayla yükle.",
   "按顺序上传 Images 文件夹中的图片。",
   "Images फ़ोल्डर की फ़ाइलें क्रम से अपलोड करें।",
   "Sube los archivos de la carpeta Images en orden.",
   "ارفع ملفات مجلد Images بالترتيب."},
  {"Do the final check and publish.",
   "Son kontrolü yap ve yayınla.",
   "完成最终检查并发布。",
   "अंतिम जाँच करें और प्रकाशित करें।",
   "Haz la revisión final y publica.",
   "قم بالمراجعة النهائية ثم انشر."},
};

// The names of the files a platform exports, for platforms whose list differs from the common one.
struct ExportFilesRow {
  std::string_view id;
  // Seven is the longest list in use, and googlePlay and appStore fill it completely. In shorter
  // rows the remaining views are empty: instagram has five names and two empty places. An eighth
  // name does not compile until the size is raised.
  std::string_view files[7];  // ends at the first empty entry
};

// A platform without a row here, such as amazon, gets the common list at the end of
// export_files_of().
constexpr ExportFilesRow k_export_files[] = {
  {"etsy",           {"title", "description", "tags", "images", "readme", "project"}},
  {"creativeMarket", {"title", "description", "tags", "images", "readme", "project"}},
  {"instagram",      {"caption", "hashtags", "images", "readme", "project"}},
  {"googlePlay",     {"title", "shortDescription", "fullDescription", "keywords", "images", "readme", "project"}},
  {"appStore",       {"title", "subtitle", "description", "keywords", "images", "readme", "project"}},
};
// clang-format on

LocalizedText text_of(const GenericText& row) {
  // Changes the column order from that of GenericText to that of LocalizedText, with Turkish
  // before English. The strings are owned copies, so the result does not refer back to the table.
  return LocalizedText{std::string(row.tr), std::string(row.en), std::string(row.zh),
                       std::string(row.hi), std::string(row.es), std::string(row.ar)};
}

// Returns the platform's own list if there is one and a common list of six names otherwise. A
// misspelled id is not reported; it just gets the common list.
std::vector<std::string> export_files_of(std::string_view id) {
  for (const ExportFilesRow& row : k_export_files) {
    if (row.id != id) continue;
    std::vector<std::string> files;
    for (std::string_view file : row.files) {
      // Reading stops at the first empty name, so a gap in the middle of a row would hide the
      // names behind it. A row with seven names ends with the array instead.
      if (file.empty()) break;
      files.emplace_back(file);
    }
    return files;
  }
  // Used for gumroad or other-website, for example. It differs from the etsy list in one name:
  // "keywords" stands where etsy has "tags".
  return {"title", "description", "keywords", "images", "readme", "project"};
}

// The one test for generic entries, used for slot labels, for the margin inside the limits and for
// the branches of entry_of(). The prefix alone counts, so the id of a named platform must not
// begin with it. Plain "other" without the hyphen does not match.
bool is_generic(std::string_view id) { return id.starts_with("other-"); }

// Copies the limit columns by name and turns k_none into an absent value. For instagram the long
// limits come out absent and hashtag_max is 30; for etsy the long limits are 5000 and 4600 and the
// hashtag limits are absent. A new limit needs a column in StoredRow as well as a line here, since
// a member that is not assigned keeps its initial state without any warning.
StoredLimits limits_of(const StoredRow& row) {
  StoredLimits l;
  l.title_max = present(row.title_max);
  l.title_safe = present(row.title_safe);
  l.short_max = present(row.short_max);
  l.short_safe = present(row.short_safe);
  l.long_max = present(row.long_max);
  l.long_safe = present(row.long_safe);
  l.tag_max = present(row.tag_max);
  l.tag_safe = present(row.tag_safe);
  // These columns come last in StoredRow but are copied before the file limits. The order is free
  // here because the members are named; in k_stored, where values go by position, it is not.
  l.hashtag_max = present(row.hashtag_max);
  l.hashtag_safe = present(row.hashtag_safe);
  l.file_name_max = present(row.file_name_max);
  l.file_name_safe = present(row.file_name_safe);
  l.file_max_count = present(row.file_max_count);
  l.file_max_mb = present(row.file_max_mb);
  l.video_max_mb = present(row.video_max_mb);
  // Named platforms repeat their margin inside the limits; the generic ones keep it on top.
  if (!is_generic(row.id)) l.safety_margin_percent = row.margin;
  return l;
}

// Collects the slots of one platform in table order. An id without rows gives an empty vector and
// no error.
std::vector<ImageSlot> stored_slots_of(std::string_view id) {
  std::vector<ImageSlot> slots;
  for (const StoredSlotRow& row : k_stored_slots) {
    if (row.id != id) continue;
    ImageSlot slot;
    slot.role = row.role;
    slot.min = row.min;
    slot.max = row.max;
    // A generic slot gets six translations, a named platform Turkish and English with the English
    // text repeated. The Spanish label of a cover slot is thus "Portada" for other-website and
    // "Cover" for etsy.
    slot.label = is_generic(id) ? generic_text(row.label_en)
                                : english_for_others(row.label_tr, row.label_en);
    slot.preset = row.preset;
    // present() keeps the marker out of the result: the video slot of other-social has no width
    // and height at all, instead of -1 for both.
    slot.width = present(row.width);
    slot.height = present(row.height);
    slot.format = std::string(row.format);
    // An empty cell leaves fit as the new slot had it, so a reader can tell "no fit" from a fit
    // with an empty name.
    if (!row.fit.empty()) slot.fit = std::string(row.fit);
    slot.max_mb = row.max_mb;
    slots.push_back(std::move(slot));
  }
  return slots;
}

LocalizedList empty_list() { return LocalizedList{}; }

// Builds an entry in two stages: first the parts that all stored platforms share, then a generic
// or a named branch. The generic branch returns early and so sets neither readme_steps nor
// knowledge; both keep the state they have in a new StoredEntry.
StoredEntry entry_of(const StoredRow& row) {
  const bool generic = is_generic(row.id);
  StoredEntry e;
  e.id = row.id;
  // One value for all entries, written here because k_stored has no column for it.
  e.version = "2026.1";
  e.profile_depth = generic ? "light" : "deep";
  e.group = row.group;
  // A brand name reads the same in the six languages, while a generic name is looked up: "Other
  // Website" becomes "Otro sitio web" in Spanish.
  e.name = generic ? generic_text(row.name_en) : same_in_all(row.name_en);
  e.default_output_language = std::string(row.language);
  e.safety_margin_percent = row.margin;
  e.limits = limits_of(row);
  e.slots = stored_slots_of(row.id);
  // The page is found by id through seller_page(), which light_profiles() calls as well, so these
  // tables hold no page addresses.
  e.url = seller_page(row.id);
  e.export_files = export_files_of(row.id);

  if (generic) {
    for (const GenericText& rule : k_generic_rules) append(e.critical_rules, text_of(rule));
    LocalizedList tips;
    append(tips, text_of(k_generic_seo_tip));
    e.seo_tips = tips;
    return e;
  }

  // The ten named platforms share the same steps. Their order carries meaning, from opening the
  // page through filling in the texts and uploading images to publishing, and append() keeps it as
  // written in the table.
  LocalizedList steps;
  for (const GenericText& step : k_readme_steps) append(steps, text_of(step));
  e.readme_steps = steps;
  std::vector<std::string> knowledge;
  // One pass fills the critical rules and the knowledge ids together, so id i belongs to rule i.
  // Each named platform has three rows in k_rules and gets three of both. Adding to just one of
  // the two lists would shift the pairing.
  for (const RuleRow& rule : k_rules) {
    if (rule.id != row.id) continue;
    append(e.critical_rules, english_for_others(rule.tr, rule.en));
    // The id is made from the English text. Rewording the English rule therefore gives
    // knowledge_id() a different input, while a change to the Turkish text does not affect the id.
    knowledge.push_back(knowledge_id(rule.en));
  }
  e.knowledge = knowledge;
  LocalizedList tips = empty_list();
  if (row.id == k_etsy_seo_tip.id) {
    append(tips, english_for_others(k_etsy_seo_tip.tr, k_etsy_seo_tip.en));
  }
  // Assigned even when the list is empty, so a named platform such as amazon holds a list without
  // tips and not a member that was left alone.
  e.seo_tips = tips;
  return e;
}

// ---- Light profiles ------------------------------------------------------------------------

struct LightRow {
  // The id joins the row with k_light_slots and the seller page. None of these ids occurs in
  // k_stored, so a platform is described either there or here; a new row has to keep the two sets
  // apart.
  std::string_view id, name, group, language;
  // The four columns are filled together or not at all. light_profiles() tests title_max alone, so
  // a row with a title limit and k_none in another column would pass -1 on as if it were a limit.
  int title_max, short_max, tag_max, file_name_max;  // all k_none: built with the defaults
};

// clang-format off
constexpr LightRow k_light[] = {
  // id               name               group          lang  title   short   tags    file name
  {"woocommerce",    "WooCommerce",     "marketplace", "en", k_none, k_none, k_none, k_none},
  {"ebay",           "eBay",            "marketplace", "en", 80,     1000,   12,     80},
  {"walmart",        "Walmart",         "marketplace", "en", k_none, k_none, k_none, k_none},
  {"alibaba",        "Alibaba",         "marketplace", "en", k_none, k_none, k_none, k_none},
  {"aliexpress",     "AliExpress",      "marketplace", "en", k_none, k_none, k_none, k_none},
  {"hepsiburada",    "Hepsiburada",     "marketplace", "tr", 100,    500,    10,     80},
  {"n11",            "n11",             "marketplace", "tr", 100,    500,    10,     80},
  {"shopier",        "Shopier",         "marketplace", "tr", k_none, k_none, k_none, k_none},
  {"envato",         "Envato",          "marketplace", "en", k_none, k_none, k_none, k_none},
  {"tiktokShop",     "TikTok Shop",     "marketplace", "en", k_none, k_none, k_none, k_none},
  {"facebook",       "Facebook",        "social",      "tr", 125,    5000,   20,     80},
  {"tiktok",         "TikTok",          "social",      "tr", 150,    2200,   30,     80},
  {"youtube",        "YouTube",         "social",      "en", 100,    5000,   15,     100},
  {"linkedin",       "LinkedIn",        "social",      "en", k_none, k_none, k_none, k_none},
  {"x",              "X",               "social",      "en", 280,    280,    8,      80},
  {"threads",        "Threads",         "social",      "en", 500,    500,    15,     80},
  {"steam",          "Steam",           "software",    "en", 80,     800,    15,     80},
  {"microsoftStore", "Microsoft Store", "software",    "en", 50,     1000,   10,     80},
  {"wordpress",      "WordPress",       "website",     "tr", 70,     160,    10,     80},
  {"wix",            "Wix",             "website",     "en", 70,     160,    10,     80},
  {"squarespace",    "Squarespace",     "website",     "en", 70,     160,    10,     80},
  {"webflow",        "Webflow",         "website",     "en", 70,     160,    10,     80},
};

// A thinner row than StoredSlotRow, without width, height, format, fit or megabytes. The preset
// text, such as "1200x1200 JPG" or "MP4", is all that make_slot() is told about size and format.
struct LightSlotRow {
  std::string_view id, role;
  // The gallery of steam has the highest minimum in the table, 4 of at most 10.
  int min, max;
  std::string_view label_tr, label_en, preset;
};

// Each platform in k_light has at least one row here. A row with an id that k_light lacks would be
// skipped without notice, and a platform without rows would get an empty slot list.
constexpr LightSlotRow k_light_slots[] = {
  // id               role           min max label tr             label en          preset
  {"woocommerce",    "cover",       1, 1,  "Ürün görseli",     "Product image",  "1200x1200 JPG"},
  {"woocommerce",    "gallery",     0, 12, "Galeri",           "Gallery",        "1200x1200 JPG"},
  {"ebay",           "cover",       1, 1,  "Kapak",            "Cover",          "1600x1600 JPG"},
  {"ebay",           "gallery",     0, 12, "Galeri",           "Gallery",        "1600x1600 JPG"},
  {"walmart",        "productMain", 1, 1,  "Ana ürün",         "Main image",     "2000x2000 JPG"},
  {"walmart",        "gallery",     0, 8,  "Galeri",           "Gallery",        "2000x2000 JPG"},
  {"alibaba",        "cover",       1, 1,  "Kapak",            "Cover",          "1000x1000 JPG"},
  {"alibaba",        "gallery",     0, 8,  "Galeri",           "Gallery",        "1000x1000 JPG"},
  {"aliexpress",     "cover",       1, 1,  "Kapak",            "Cover",          "1000x1000 JPG"},
  {"aliexpress",     "gallery",     0, 8,  "Galeri",           "Gallery",        "1000x1000 JPG"},
  {"hepsiburada",    "productMain", 1, 1,  "Ana ürün",         "Main image",     "1200x1200 JPG"},
  {"hepsiburada",    "gallery",     0, 8,  "Galeri",           "Gallery",        "1200x1200 JPG"},
  {"n11",            "productMain", 1, 1,  "Ana ürün",         "Main image",     "1200x1200 JPG"},
  {"n11",            "gallery",     0, 8,  "Galeri",           "Gallery",        "1200x1200 JPG"},
  {"shopier",        "cover",       1, 1,  "Kapak",            "Cover",          "1200x1200 JPG"},
  {"shopier",        "gallery",     0, 8,  "Galeri",           "Gallery",        "1200x1200 JPG"},
  {"envato",         "cover",       1, 1,  "Kapak",            "Cover",          "1200x800 JPG"},
  {"envato",         "gallery",     0, 8,  "Galeri",           "Gallery",        "1200x800 JPG"},
  {"tiktokShop",     "cover",       1, 1,  "Kapak",            "Cover",          "1200x1200 JPG"},
  {"tiktokShop",     "gallery",     0, 9,  "Galeri",           "Gallery",        "1200x1200 JPG"},
  {"tiktokShop",     "video",       0, 1,  "Video",            "Video",          "MP4"},
  {"facebook",       "post",        1, 10, "Post",             "Post",           "1200x630 JPG"},
  {"facebook",       "story",       0, 10, "Hikâye",           "Story",          "1080x1920 JPG"},
  {"tiktok",         "video",       1, 1,  "Video",            "Video",          "MP4"},
  {"tiktok",         "reelCover",   0, 1,  "Kapak",            "Cover",          "1080x1920 JPG"},
  {"youtube",        "thumbnail",   1, 1,  "Thumbnail",        "Thumbnail",      "1280x720 JPG"},
  {"youtube",        "video",       0, 1,  "Video",            "Video",          "MP4"},
  {"linkedin",       "post",        1, 9,  "Post",             "Post",           "1200x627 JPG"},
  {"linkedin",       "banner",      0, 1,  "Banner",           "Banner",         "1584x396 JPG"},
  {"x",              "post",        1, 4,  "Post",             "Post",           "1600x900 JPG"},
  {"x",              "video",       0, 1,  "Video",            "Video",          "MP4"},
  {"threads",        "post",        1, 10, "Post",             "Post",           "1080x1080 JPG"},
  {"steam",          "cover",       1, 1,  "Kapsül görsel",    "Capsule",        "616x353 JPG"},
  {"steam",          "gallery",     4, 10, "Ekran görüntüsü",  "Screenshots",    "1920x1080 JPG"},
  {"steam",          "video",       0, 5,  "Video",            "Video",          "MP4"},
  {"microsoftStore", "cover",       1, 1,  "Logo",             "Logo",           "300x300 PNG"},
  {"microsoftStore", "gallery",     2, 10, "Ekran görüntüsü",  "Screenshots",    "1366x768 JPG"},
  {"wordpress",      "cover",       1, 1,  "Öne çıkan görsel", "Featured Image", "1200x630 JPG"},
  {"wordpress",      "gallery",     0, 12, "Galeri",           "Gallery",        "1200x800 JPG"},
  {"wix",            "cover",       1, 1,  "Kapak",            "Cover",          "1200x630 JPG"},
  {"wix",            "banner",      0, 3,  "Banner",           "Banner",         "1920x600 JPG"},
  {"squarespace",    "cover",       1, 1,  "Kapak",            "Cover",          "1200x630 JPG"},
  {"squarespace",    "banner",      0, 3,  "Banner",           "Banner",         "1920x600 JPG"},
  {"webflow",        "cover",       1, 1,  "Kapak",            "Cover",          "1200x630 JPG"},
  {"webflow",        "banner",      0, 3,  "Banner",           "Banner",         "1920x600 JPG"},
};

// The Turkish and English names of a platform group. The English one is also the key under which
// make_label() looks up the other four languages.
struct GroupLabelRow {
  std::string_view group, tr, en;
};

// The static_assert after this table compares the number of rows with k_groups and not their
// order. A new group thus needs a row here before the code compiles, but its position has to be
// checked by hand.
constexpr GroupLabelRow k_group_labels[] = {
  {"marketplace", "Pazaryeri",      "Marketplace"},
  {"social",      "Sosyal medya",   "Social media"},
  {"software",    "Yazılım / App",  "Software / App"},
  {"website",     "Web sitesi",     "Website"},
};
// clang-format on

static_assert(std::size(k_group_labels) == std::size(k_groups));

}  // namespace

// Builds the entries anew at each call, in table order: the ten named platforms first, then the
// four generic ones.
std::vector<StoredEntry> stored_entries() {
  std::vector<StoredEntry> entries;
  // The final size is known, so the vector does not reallocate and move finished entries while it
  // grows.
  entries.reserve(std::size(k_stored));
  for (const StoredRow& row : k_stored) entries.push_back(entry_of(row));
  return entries;
}

// Gathers the slots and limits of each light platform and leaves the rest of the profile to
// make_light_profile(). The profiles keep the order of k_light.
std::vector<PlatformProfile> light_profiles() {
  std::vector<PlatformProfile> profiles;
  profiles.reserve(std::size(k_light));
  for (const LightRow& row : k_light) {
    // Declared inside the loop because it is moved away at the end of each round; the next
    // platform starts with a new, empty vector.
    std::vector<ImageSlot> slots;
    // The whole slot table is scanned for each platform, which keeps the slots in written order:
    // ebay gets its cover first and then its gallery.
    for (const LightSlotRow& s : k_light_slots) {
      if (s.id == row.id) {
        slots.push_back(make_slot(s.role, s.min, s.max, s.label_tr, s.label_en, s.preset));
      }
    }
    // Stays empty for rows such as walmart. An empty optional says plainly that no limits are
    // stored, where four times -1 could be taken for numbers.
    std::optional<LightLimits> limits;
    if (row.title_max != k_none) {
      // Filled by position: title, short text, tags, file name. For ebay that is 80, 1000, 12 and
      // 80.
      limits = LightLimits{row.title_max, row.short_max, row.tag_max, row.file_name_max};
    }
    // The call takes the group before the name, while LightRow has the name before the group. All
    // four text arguments have the same type, so the compiler would not notice a swap.
    profiles.push_back(make_light_profile(row.id, row.group, row.name, row.language,
                                          seller_page(row.id), std::move(slots), limits));
  }
  return profiles;
}

// Returns the labels without their group ids, so the position in the vector is what ties a label
// to its group. "Website" becomes "Sitio web" in Spanish, while "Marketplace" stays as it is,
// because its Spanish cell in the label table is empty.
std::vector<LocalizedText> build_group_labels() {
  std::vector<LocalizedText> labels;
  for (const GroupLabelRow& row : k_group_labels) labels.push_back(make_label(row.tr, row.en));
  return labels;
}

}  // namespace korvessa::catalogue
