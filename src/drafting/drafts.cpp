#include "drafting/drafts.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "catalogue/catalogue.hpp"
#include "drafting/dictionaries.hpp"
#include "drafting/quality.hpp"
#include "drafting/sales_languages.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::drafting {
namespace {

struct Text2 {
  std::string_view tr, en;
  [[nodiscard]] std::string_view in(bool english) const { return english ? en : tr; }
};

// clang-format off

// Industry rules in the order they are tried. The cat rule's English word is matched as a
// whole word (see classify_industry); every word here is a plain substring test.
struct IndustryRule {
  std::string_view industry;
  std::array<std::string_view, 13> words;  // unused slots empty
};

constexpr IndustryRule k_industry_rules[] = {
    {"cat",         {"kedi"}},
    {"dog",         {"köpek", "kopek", "dog"}},
    {"pet-tag",     {"tasma", "etiket", "tag", "collar"}},
    {"pet",         {"evcil", "pet", "mama", "oyuncak", "bakım", "bakim", "carrier", "bowl"}},
    {"planner",     {"planner", "planlayıcı", "planlayici", "ajanda", "calendar", "takvim"}},
    {"digital",     {"digital", "dijital", "pdf", "template", "şablon", "sablon", "ebook", "e-book", "svg", "png", "font", "mockup", "clipart"}},
    {"kids",        {"çocuk", "cocuk", "kids", "education", "eğitim", "egitim", "preschool", "okul", "oyun", "toy"}},
    {"software",    {"software", "app", "uygulama", "yazılım", "yazilim", "saas", "game", "plugin"}},
    {"website",     {"web", "website", "blog", "seo", "landing"}},
    {"physical",    {"physical", "fiziksel", "hediye", "gift", "handmade", "home", "decor", "fashion", "electronics"}},
    {"marketplace", {"marketplace", "pazaryeri", "amazon", "etsy", "trendyol", "shopify", "gumroad"}},
};

// Every per-industry text of the category draft, in Turkish and English. In pack names
// "{subcategory}" stands for the subcategory text; in summaries "{packName}" for the pack name.
struct IndustryTexts {
  std::string_view industry;
  Text2 pack_name;
  Text2 title_suffix;
  Text2 summary;
  Text2 target;
  Text2 included;
  Text2 license;
};

const IndustryTexts k_industry_texts[] = {
    {"cat",
     {"Kedi Ürün Paketi", "Cat Product Pack"},
     {"Kedi Kategorisi İçin Yayına Hazır Paket", "Zidazir-Ready Cat Product Pack"},
     {"{packName}, kedi ürünleri kategorisi için hazırlanmış düzenlenebilir satış taslağıdır. Başlık, açıklama, hedef kitle ve anahtar kelime alanlarını hızlıca başlatır.",
      "{packName} is an editable sales draft prepared for cat product listings. It helps start title, description, audience and keyword fields quickly."},
     {"Kedi sahipleri, pet shop satıcıları, evcil hayvan ürünü satan küçük işletmeler",
      "Cat owners, pet shop sellers, small businesses selling cat products"},
     {"Kedi ürününe uygun başlık, kısa açıklama, hedef kitle, paket içeriği, anahtar kelimeler ve yayın kontrol notları",
      "Cat-focused title, short description, target audience, package content, keywords and publishing review notes"},
     {"Yayınlamadan önce kişisel/ticari kullanım, iade, güvenlik ve ürün sorumluluğu koşullarını net belirtin.",
      "Before publishing, clearly state personal/commercial use, returns, safety notes and product responsibility terms."}},
    {"dog",
     {"Köpek Ürün Paketi", "Dog Product Pack"},
     {"Köpek Kategorisi İçin Yayına Hazır Paket", "Zidazir-Ready Dog Product Pack"},
     {"{packName}, köpek ürünleri kategorisi için hazırlanmış düzenlenebilir satış taslağıdır. Ürün bilgilerini pazaryerine hazır hale getirmeye yardımcı olur.",
      "{packName} is an editable sales draft for dog product listings and marketplace preparation."},
     {"Köpek sahipleri, pet shop satıcıları, evcil hayvan aksesuarı satan işletmeler",
      "Dog owners, pet shop sellers, small businesses selling dog accessories"},
     {"Köpek ürününe uygun başlık, açıklama, hedef kitle, paket içeriği, anahtar kelimeler ve yayın öncesi kontrol notları",
      "Dog-focused title, description, target audience, package content, keywords and publishing review notes"},
     {"Yayınlamadan önce kullanım uyarılarını, güvenlik notlarını ve ticari satış koşullarını açıkça yazın.",
      "Before publishing, clearly state usage warnings, safety notes and commercial sales terms."}},
    {"pet-tag",
     {"Evcil Hayvan Etiketi", "Pet Tag Pack"},
     {"Tasma ve Etiket Satış Paketi", "Pet Tag Listing Pack"},
     {"{packName}, evcil hayvan tasma/etiket ürünleri için düzenlenebilir satış metni taslağı üretir.",
      "{packName} helps prepare editable sales copy for pet tag, collar tag or personalized pet accessory listings."},
     {"Evcil hayvan sahipleri, kişiselleştirilmiş pet aksesuarı arayan müşteriler, pet shop satıcıları",
      "Pet owners, custom pet accessory buyers and pet shop sellers"},
     {"Tasma/etiket başlığı, açıklama, hedef kitle, kullanım notu, anahtar kelimeler ve yayın kontrol notları",
      "Pet tag title, description, audience, usage note, keywords and publishing review notes"},
     {"Kişiselleştirme, ölçü, malzeme, iade ve güvenli kullanım koşullarını yayın öncesi netleştirin.",
      "Clarify personalization, size, material, returns and safe-use terms before publishing."}},
    {"pet",
     {"Evcil Hayvan Ürün Paketi", "Pet Product Pack"},
     {"Evcil Hayvan Ürünleri İçin Yayın Paketi", "Pet Product Listing Pack"},
     {"{packName}, evcil hayvan kategorisi için düzenlenebilir satış alanları ve kontrol notları hazırlar.",
      "{packName} prepares editable marketplace draft fields for pet product listings."},
     {"Evcil hayvan sahipleri, pet ürün satıcıları, küçük işletmeler ve pazaryeri satıcıları",
      "Pet owners, pet product sellers, small businesses and marketplace sellers"},
     {"Evcil hayvan ürününe uygun başlık, açıklama, hedef kitle, paket içeriği, anahtar kelimeler ve kontrol notları",
      "Pet product title, description, audience, package content, keywords and publishing review notes"},
     {"Güvenli kullanım, yaş/ölçü uygunluğu, iade ve ticari kullanım koşullarını açıkça belirtin.",
      "Clearly state safe use, size/age fit, returns and commercial use terms."}},
    {"planner",
     {"Planlayıcı Paketi", "Printable Planner Pack"},
     {"Yazdırılabilir Planner Satış Paketi", "Printable Planner Sales Pack"},
     {"{packName}, planner ve dijital indirme kategorisi için düzenlenebilir satış metinleri hazırlar.",
      "{packName} prepares editable sales copy for planner and digital download listings."},
     {"Dijital ürün satıcıları, planlama şablonu arayan kullanıcılar, Etsy/Gumroad satıcıları",
      "Digital product sellers, planner buyers, Etsy sellers and Gumroad creators"},
     {"Planner başlığı, kısa açıklama, hedef kitle, dosya içeriği, anahtar kelimeler ve lisans notu",
      "Planner title, short description, audience, file contents, keywords and license note"},
     {"Kişisel ve ticari kullanım, yeniden satış, dosya paylaşımı ve iade koşullarını yayın öncesi belirtin.",
      "State personal/commercial use, resale, file sharing and refund terms before publishing."}},
    {"digital",
     {"{subcategory} Paketi", "{subcategory} Pack"},
     {"Dijital Ürün Yayın Paketi", "Digital Product Sales Pack"},
     {"{packName}, dijital ürününüzü pazaryerleri için düzenli satış alanlarına dönüştürmeye yardımcı olur.",
      "{packName} helps turn a digital product into organized marketplace-ready sales fields."},
     {"Dijital ürün satıcıları, içerik üreticileri, küçük işletmeler ve online mağaza sahipleri",
      "Digital product sellers, creators, small businesses and online shop owners"},
     {"Başlık, açıklama, hedef kitle, dosya içeriği, anahtar kelimeler ve dijital ürün lisans notu",
      "Title, description, audience, file contents, keywords and digital product license note"},
     {"Dosya formatı, indirme teslimatı, kullanım lisansı, yeniden satış ve iade koşullarını net yazın.",
      "Clarify file format, download delivery, usage license, resale rights and refund terms."}},
    {"kids",
     {"Eğitici Çocuk Paketi", "Kids Learning Pack"},
     {"Eğitici Çocuk Ürünü Yayın Paketi", "Kids Learning Listing Pack"},
     {"{packName}, çocuk/eğitim kategorisi için düzenlenebilir ve kontrol edilebilir satış taslağı oluşturur.",
      "{packName} creates an editable and reviewable sales draft for kids and education categories."},
     {"Ebeveynler, öğretmenler, okul öncesi eğitim içerikleri arayan kullanıcılar",
      "Parents, teachers and users looking for preschool or kids learning resources"},
     {"Yaş grubu notu, eğitici açıklama, hedef kitle, paket içeriği, anahtar kelimeler ve yayın kontrol notları",
      "Age note, educational description, audience, package content, keywords and publishing review notes"},
     {"Yaş uygunluğu, yetişkin gözetimi, sınıf kullanımı ve ticari kullanım koşullarını açıkça belirtin.",
      "State age suitability, adult supervision, classroom use and commercial use terms clearly."}},
    {"physical",
     {"Ürün Yayın Paketi", "Product Listing Pack"},
     {"Fiziksel Ürün Listeleme Paketi", "Product Listing Pack"},
     {"{packName}, fiziksel ürününüz için pazaryerine uygun düzenlenebilir satış taslağı hazırlar.",
      "{packName} prepares editable marketplace copy for a physical product listing."},
     {"Pazaryeri satıcıları, küçük işletmeler, el yapımı veya hediyelik ürün satıcıları",
      "Marketplace sellers, small businesses, handmade sellers and gift product sellers"},
     {"Ürün başlığı, kısa açıklama, hedef kitle, paket içeriği, anahtar kelimeler ve kullanım notu",
      "Product title, short description, audience, package content, keywords and usage note"},
     {"Malzeme, ölçü, bakım, kargo, iade ve garanti koşullarını yayın öncesi netleştirin.",
      "Clarify material, size, care, shipping, returns and warranty terms before publishing."}},
    {"software",
     {"Uygulama Yayın Paketi", "App Launch Pack"},
     {"Uygulama Yayın Hazırlık Paketi", "App Launch Listing Pack"},
     {"{packName}, yazılım veya uygulama yayını için temel satış ve açıklama alanlarını hazırlar.",
      "{packName} prepares core sales and description fields for software or app publishing."},
     {"Uygulama geliştiricileri, SaaS ekipleri, oyun geliştiricileri ve yazılım satıcıları",
      "App developers, SaaS teams, game developers and software sellers"},
     {"Uygulama başlığı, kısa açıklama, ana özellikler, desteklenen sistemler, anahtar kelimeler ve yayın notları",
      "App title, short description, key features, supported systems, keywords and publishing notes"},
     {"Minimum sistem gereksinimleri, izinler, abonelik/lisans ve destek koşullarını açıkça belirtin.",
      "State minimum requirements, permissions, subscription/license and support terms clearly."}},
    {"website",
     {"Web İçerik Paketi", "Website Content Pack"},
     {"Web İçeriği Yayın Paketi", "Website Content Publishing Pack"},
     {"{packName}, web sayfası veya blog içeriği için SEO odaklı yayın taslağı hazırlar.",
      "{packName} prepares an SEO-focused publishing draft for web pages, blog posts or landing pages."},
     {"Web sitesi sahipleri, içerik üreticileri, SEO uzmanları ve küçük işletmeler",
      "Website owners, content creators, SEO teams and small businesses"},
     {"SEO başlığı, kısa açıklama, hedef kitle, sayfa amacı, anahtar kelimeler ve yayın kontrol notları",
      "SEO title, short description, audience, page goal, keywords and publishing review notes"},
     {"Yayın hakları, kaynak kullanımı, görsel lisansları ve ticari kullanım koşullarını kontrol edin.",
      "Review publishing rights, source use, image licenses and commercial use terms."}},
    {"marketplace",
     {"{subcategory} Paketi", "{subcategory} Pack"},
     {"Pazaryeri Listeleme Hazırlık Paketi", "Marketplace Listing Prep Pack"},
     {"{packName}, pazaryeri kategorisi için başlık, açıklama ve anahtar kelime alanlarını düzenli başlatır.",
      "{packName} helps start category, title, description and keyword fields for marketplace listings."},
     {"Pazaryeri satıcıları, e-ticaret ekipleri ve ürün listeleme hazırlayan küçük işletmeler",
      "Marketplace sellers, e-commerce teams and small businesses preparing product listings"},
     {"Kategori yolu, ürün türü, başlık, açıklama, anahtar kelimeler ve platform kontrol notları",
      "Category path, product type, title, description, keywords and platform review notes"},
     {"Platform kuralları, iade, kargo ve ürün sorumluluğu koşullarını yayın öncesi kontrol edin.",
      "Check platform rules, returns, shipping and product responsibility terms before publishing."}},
    {"generic",
     {"{subcategory} Paketi", "{subcategory} Pack"},
     {"Yayına Hazır Satış Paketi", "Zidazir-Ready Sales Pack"},
     {"{packName}, seçili kategoriye göre düzenlenebilir satış taslağı alanları hazırlar.",
      "{packName} prepares editable draft fields based on the selected category."},
     {"Pazaryeri satıcıları, içerik üreticileri, küçük işletmeler ve ürün hazırlayan ekipler",
      "Marketplace sellers, creators, small businesses and teams preparing products for publishing"},
     {"Başlık, kısa açıklama, hedef kitle, paket içeriği, anahtar kelimeler ve yayın kontrol notları",
      "Title, short description, audience, package content, keywords and publishing review notes"},
     {"Kişisel/ticari kullanım, iade, garanti ve yayın koşullarını net belirtin.",
      "Clearly state personal/commercial use, returns, warranty and publishing terms."}},
};

// Ten keywords per industry and template language, in order.
struct IndustryKeywords {
  std::string_view industry;
  std::array<std::string_view, 10> tr, en;
};

const IndustryKeywords k_industry_keywords[] = {
    {"cat",
     {"kedi", "kedi ürünü", "evcil hayvan", "kedi aksesuarı", "kedi bakımı", "tasma", "etiket", "güvenli kullanım", "pet shop", "hediye"},
     {"cat", "cat product", "pet product", "cat accessory", "cat care", "collar", "tag", "safe use", "pet shop", "gift"}},
    {"dog",
     {"köpek", "köpek ürünü", "evcil hayvan", "köpek aksesuarı", "tasma", "etiket", "gezdirme", "güvenli kullanım", "pet shop", "hediye"},
     {"dog", "dog product", "pet product", "dog accessory", "collar", "tag", "walking", "safe use", "pet shop", "gift"}},
    {"pet-tag",
     {"evcil hayvan etiketi", "kedi etiketi", "köpek etiketi", "tasma etiketi", "pet tag", "isimlik", "güvenli kullanım", "aksesuar", "hediye", "pet shop"},
     {"pet tag", "cat tag", "dog tag", "collar tag", "name tag", "pet accessory", "safe use", "custom tag", "gift", "pet shop"}},
    {"pet",
     {"evcil hayvan", "pet ürün", "kedi", "köpek", "tasma", "oyuncak", "bakım", "aksesuar", "güvenli kullanım", "hediye"},
     {"pet product", "pet accessory", "cat", "dog", "collar", "toy", "care", "safe use", "pet shop", "gift"}},
    {"planner",
     {"planner", "planlayıcı", "indirilebilir", "yazdırılabilir", "pdf", "şablon", "ajanda", "günlük plan", "haftalık plan", "dijital ürün"},
     {"planner", "printable planner", "digital download", "pdf", "template", "daily planner", "weekly planner", "organization", "productivity", "printable"}},
    {"digital",
     {"dijital ürün", "indirilebilir", "şablon", "pdf", "svg", "png", "mockup", "printable", "tasarım", "online satış"},
     {"digital product", "digital download", "template", "pdf", "svg", "png", "mockup", "printable", "design asset", "online seller"}},
    {"kids",
     {"çocuk", "eğitici", "okul öncesi", "oyun", "etkinlik", "öğrenme", "sınıf", "öğretmen", "ebeveyn", "çocuk odası"},
     {"kids", "educational", "preschool", "learning activity", "game", "classroom", "teacher resource", "parent resource", "activity sheet", "printable"}},
    {"physical",
     {"ürün", "hediye", "el yapımı", "dekorasyon", "kaliteli", "kullanışlı", "ev yaşam", "aksesuar", "özel tasarım", "pazaryeri"},
     {"product", "gift", "handmade", "home decor", "quality", "useful", "accessory", "marketplace", "daily use", "special design"}},
    {"software",
     {"uygulama", "yazılım", "araç", "verimlilik", "mobil uygulama", "masaüstü", "özellikler", "kurulum", "teknoloji", "dijital çözüm"},
     {"app", "software", "tool", "productivity", "mobile app", "desktop app", "features", "setup", "technology", "digital solution"}},
    {"website",
     {"web sitesi", "blog", "seo", "landing page", "içerik", "sayfa", "dönüşüm", "arama motoru", "web içerik", "yayın"},
     {"website", "blog", "seo", "landing page", "content", "web page", "conversion", "search", "publishing", "web content"}},
    {"marketplace",
     {"pazaryeri", "kategori", "ürün listeleme", "başlık", "açıklama", "anahtar kelime", "satış", "yayın hazırlığı", "ürün bilgisi", "görsel"},
     {"marketplace", "category", "product listing", "title", "description", "keywords", "sales", "publishing prep", "product info", "images"}},
    {"generic",
     {"ürün", "satış", "listeleme", "başlık", "açıklama", "anahtar kelime", "yayın", "pazaryeri", "hazırlık", "kontrol"},
     {"product", "sales", "listing", "title", "description", "keywords", "publishing", "marketplace", "preparation", "review"}},
};

// The word each platform group adds to the keyword line.
struct GroupWord {
  std::string_view group, word;
};
constexpr GroupWord k_group_words[] = {
    {"marketplace", "marketplace"},
    {"social",      "social media"},
    {"software",    "app store"},
    {"website",     "website"},
};

// Per-language sentences of the sales-language draft; "{name}" and "{category}" stand for the
// carried product name and category text.
struct SalesTexts {
  std::string_view language;
  std::string_view title_suffix;
  std::string_view target;
  std::string_view license;
  std::string_view summary;
  std::string_view included;
  std::string_view default_keywords;
};

const SalesTexts k_sales_texts[] = {
    {"tr",
     "Yayına Hazır Ürün Paketi",
     "pazaryeri satıcıları, içerik üreticileri, küçük işletmeler",
     "Kişisel ve ticari kullanım koşullarını yayın öncesi ürün açıklamasında net belirtin.",
     "{name} için hazırlanmış, platformlara uygun sade ve kullanıma hazır satış paketi.",
     "{category} için başlık, açıklama, anahtar kelimeler, görsel yönlendirmeleri ve yayın kontrol notları",
     "dijital ürün, hazır paket, yayın hazırlık, satış paketi"},
    {"en",
     "Zidazir-Ready Product Pack",
     "marketplace sellers, creators, small businesses",
     "State personal and commercial usage terms clearly before publishing.",
     "A clean, platform-ready sales pack prepared for {name}.",
     "Titles, descriptions, keywords, image guidance and publishing check notes for {category}",
     "digital product, ready to publish, product pack, marketplace listing"},
    {"es",
     "Paquete listo para publicar",
     "vendedores de marketplace, creadores, pequeños negocios",
     "Indica claramente las condiciones de uso personal y comercial antes de publicar.",
     "Paquete de venta claro y listo para plataformas preparado para {name}.",
     "Títulos, descripciones, palabras clave, guía visual y notas de control para {category}",
     "producto digital, listo para publicar, paquete de producto, marketplace"},
    {"ar",
     "حزمة جاهزة للنشر",
     "بائعو المتاجر الإلكترونية، صناع المحتوى، الشركات الصغيرة",
     "وضّح شروط الاستخدام الشخصي والتجاري قبل النشر.",
     "حزمة مبيعات واضحة وجاهزة للمنصات تم إعدادها من أجل {name}.",
     "عناوين، أوصاف، كلمات مفتاحية، إرشادات للصور وملاحظات مراجعة من أجل {category}",
     "منتج رقمي, جاهز للنشر, حزمة منتج, متجر إلكتروني"},
    {"zh",
     "可发布产品包",
     "电商卖家、内容创作者、小型企业",
     "发布前请清楚说明个人和商业使用条款。",
     "为 {name} 准备的简洁平台销售包。",
     "{category} 的标题、描述、关键词、图片指引和发布检查说明",
     "数字产品, 发布准备, 产品包, 电商平台"},
    {"hi",
     "प्रकाशित करने के लिए तैयार उत्पाद पैक",
     "मार्केटप्लेस विक्रेता, क्रिएटर, छोटे व्यवसाय",
     "प्रकाशन से पहले व्यक्तिगत और व्यावसायिक उपयोग की शर्तें स्पष्ट लिखें।",
     "{name} के लिए तैयार किया गया साफ और प्लेटफ़ॉर्म-रेडी बिक्री पैक।",
     "{category} के लिए शीर्षक, विवरण, कीवर्ड, इमेज गाइड और प्रकाशन जांच नोट्स",
     "डिजिटल उत्पाद, प्रकाशित करने के लिए तैयार, उत्पाद पैक, मार्केटप्लेस"},
};

constexpr Text2 k_draft_hint = {
    "Kategori, sektör ve platform limitlerine göre offline taslak önerir. AI çeviri değildir.",
    "Creates an offline draft based on category, industry and platform limits. It is not AI translation."};

constexpr Text2 k_fallback_category_name = {"Ürün", "Product"};
constexpr std::string_view k_fallback_sales_name = "Korvessa Zidazir Pack";
constexpr std::string_view k_fallback_sales_category = "digital product";

// Limits of the category draft.
constexpr int k_default_tag_cap = 10;
constexpr int k_min_tag_cap = 3;
constexpr int k_max_tag_cap = 18;
constexpr int k_default_title_limit = 80;  // a platform without title limits
constexpr int k_min_title_cap = 45;
constexpr int k_max_title_cap = 90;
// clang-format on

// Removes trailing white space (as JavaScript's trimEnd does).
std::string trim_end(std::string_view text) {
  std::u32string chars = support::to_utf32(text);
  while (!chars.empty() && support::is_js_space(chars.back())) chars.pop_back();
  return support::to_utf8(chars);
}

template <typename Row, std::size_t N>
const Row& row_for(const Row (&rows)[N], std::string_view key, std::string_view Row::*field) {
  for (const Row& row : rows) {
    if (row.*field == key) return row;
  }
  return rows[N - 1];
}

const IndustryTexts& industry_texts(std::string_view industry) {
  return row_for(k_industry_texts, industry, &IndustryTexts::industry);
}

const IndustryKeywords& industry_keywords(std::string_view industry) {
  return row_for(k_industry_keywords, industry, &IndustryKeywords::industry);
}

const SalesTexts& sales_texts(std::string_view language) {
  for (const SalesTexts& texts : k_sales_texts) {
    if (texts.language == language) return texts;
  }
  return k_sales_texts[0];
}

bool is_ascii_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "cat" or "cats" standing as a word of its own.
bool has_cat_word(std::string_view text) {
  for (std::size_t at = text.find("cat"); at != std::string_view::npos;
       at = text.find("cat", at + 1)) {
    if (at > 0 && is_ascii_word_char(text[at - 1])) continue;
    std::size_t end = at + 3;
    if (end < text.size() && text[end] == 's') {
      if (end + 1 >= text.size() || !is_ascii_word_char(text[end + 1])) return true;
    }
    if (end >= text.size() || !is_ascii_word_char(text[end])) return true;
  }
  return false;
}

// The first of `values` that is not empty.
std::string_view first_non_empty(std::initializer_list<std::string_view> values) {
  for (std::string_view value : values) {
    if (!value.empty()) return value;
  }
  return {};
}

// A localised name in `lang`, else English, else Turkish; empty when all are.
std::string localized_name(const catalogue::LocalizedText& name, std::string_view lang) {
  const std::string* own = name.find(lang);
  return std::string(
      first_non_empty({own ? std::string_view(*own) : std::string_view{}, name.en, name.tr}));
}

const std::vector<std::string>* seeds_for(const catalogue::ProductCategory& category,
                                          std::string_view lang) {
  for (std::string_view key : {lang, std::string_view("en"), std::string_view("tr")}) {
    const std::vector<std::string>* seeds = category.keyword_seeds.find(key);
    if (seeds && !seeds->empty()) return seeds;
  }
  return nullptr;
}

// Keeps the first spelling of every item, white space collapsed and empty items dropped. An
// item repeats an earlier one when their lower case by Turkish rules is the same ("İzmir" and
// "izmir"), and also when it is the same by English rules: Turkish rules alone lower
// "Instagram" to "ınstagram" and would keep it beside the platform id "instagram".
class KeywordList {
 public:
  void add(std::string_view item) {
    std::string collapsed = support::collapse_spaces(item);
    if (collapsed.empty()) return;
    std::string turkish = support::to_lower_tr(collapsed);
    std::string english = support::to_lower_en(collapsed);
    if (m_seen.contains(turkish) || m_seen.contains(english)) return;
    m_seen.insert(std::move(turkish));
    m_seen.insert(std::move(english));
    m_items.push_back(std::move(collapsed));
  }

  [[nodiscard]] std::string joined(std::size_t cap) const {
    std::string line;
    for (std::size_t i = 0; i < m_items.size() && i < cap; ++i) {
      if (i > 0) line += ", ";
      line += m_items[i];
    }
    return line;
  }

 private:
  std::vector<std::string> m_items;
  std::unordered_set<std::string> m_seen;
};

int tag_cap_of(std::span<const catalogue::PlatformProfile* const> platforms) {
  std::optional<int> smallest;
  for (const catalogue::PlatformProfile* platform : platforms) {
    const int cap = platform->tag_safe  ? platform->tag_safe
                    : platform->tag_max ? platform->tag_max
                                        : k_default_tag_cap;
    if (cap > 0) smallest = std::min(smallest.value_or(cap), cap);
  }
  if (!smallest) return k_default_tag_cap;
  return std::clamp(*smallest, k_min_tag_cap, k_max_tag_cap);
}

int title_cap_of(std::span<const catalogue::PlatformProfile* const> platforms) {
  if (platforms.empty()) return k_max_title_cap;
  int smallest = 0;
  bool first = true;
  for (const catalogue::PlatformProfile* platform : platforms) {
    const int cap = platform->title_safe  ? platform->title_safe
                    : platform->title_max ? platform->title_max
                                          : k_default_title_limit;
    smallest = first ? cap : std::min(smallest, cap);
    first = false;
  }
  return std::clamp(smallest, k_min_title_cap, k_max_title_cap);
}

std::string* product_field(model::ProductInfo& product, std::string_view key) {
  if (key == "name") return &product.name;
  if (key == "title") return &product.title;
  if (key == "summary") return &product.summary;
  if (key == "target") return &product.target;
  if (key == "included") return &product.included;
  if (key == "keywords") return &product.keywords;
  if (key == "license") return &product.license;
  return nullptr;
}

const std::string* draft_field(const ListingDraft& draft, std::string_view key) {
  if (key == "name") return draft.name ? &*draft.name : nullptr;
  if (key == "title") return &draft.title;
  if (key == "summary") return &draft.summary;
  if (key == "target") return &draft.target;
  if (key == "included") return &draft.included;
  if (key == "keywords") return &draft.keywords;
  if (key == "license") return &draft.license;
  return nullptr;
}

}  // namespace

DraftRequest draft_request_from_project(const model::Project& project,
                                        std::span<const catalogue::ProductCategory> categories,
                                        std::vector<const catalogue::PlatformProfile*> platforms) {
  DraftRequest request;
  request.project = &project;
  request.product = &project.product;
  request.category_id = project.category_id;
  request.subcategory = project.subcategory;
  request.categories = categories;
  request.platforms = std::move(platforms);
  request.language = std::string(
      first_non_empty({project.output_language, project.app_language, std::string_view("tr")}));
  return request;
}

DraftRequest explicit_draft_request(const model::Project& project,
                                    std::vector<const catalogue::PlatformProfile*> platforms) {
  DraftRequest request;
  request.project = &project;
  request.category = &catalogue::find_category(project.category_id);
  request.platforms = std::move(platforms);
  request.language = project.output_language;
  return request;
}

std::string_view classify_industry(std::string_view lowered_text) {
  for (const IndustryRule& rule : k_industry_rules) {
    const bool found = std::any_of(rule.words.begin(), rule.words.end(), [&](std::string_view w) {
      return !w.empty() && lowered_text.find(w) != std::string_view::npos;
    });
    if (found || (rule.industry == "cat" && has_cat_word(lowered_text))) return rule.industry;
  }
  return "generic";
}

ListingDraft category_draft(const DraftRequest& request) {
  const model::Project* project = request.project;
  const model::ProductInfo* product = request.product ? request.product
                                      : project       ? &project->product
                                                      : nullptr;

  // 1. Draft language: one of the six codes, anything else English; only tr is Turkish.
  const std::string requested_language = support::to_lower_en(support::collapse_spaces(
      first_non_empty({request.language.value_or(""), project ? project->output_language : "",
                       project ? project->app_language : "", "tr"})));
  const std::string language = find_sales_language(requested_language) ? requested_language : "en";
  const bool english = language != "tr";

  // 2-3. Category id and name.
  const std::string category_id = request.category_id ? *request.category_id
                                  : project           ? project->category_id
                                                      : "";
  const catalogue::ProductCategory* listed = nullptr;
  for (const catalogue::ProductCategory& entry : request.categories) {
    if (entry.id == category_id) {
      listed = &entry;
      break;
    }
  }
  std::string category_name;
  if (request.category) {
    category_name = localized_name(request.category->name, language);
    if (category_name.empty()) category_name = request.category->id;
  } else if (listed) {
    category_name = localized_name(listed->name, language);
    if (category_name.empty()) category_name = category_id;
  } else {
    category_name =
        category_id.empty() ? std::string(k_fallback_category_name.in(english)) : category_id;
  }

  // 4. Subcategory text.
  std::string subcategory = support::collapse_spaces(request.subcategory ? *request.subcategory
                                                     : project           ? project->subcategory
                                                                         : "");
  if (subcategory.empty()) subcategory = category_name;

  // 5. Industry from every text that names the product.
  const std::string parts[] = {
      request.category_id.value_or(""),
      project ? project->category_id : "",
      category_name,
      subcategory,
      request.product ? request.product->name : "",
      project ? project->product.name : "",
  };
  std::string industry_text;
  for (const std::string& part : parts) {
    if (&part != &parts[0]) industry_text += ' ';
    industry_text += support::to_lower_en(support::collapse_spaces(part));
  }
  const std::string_view industry = classify_industry(industry_text);
  const IndustryTexts& texts = industry_texts(industry);

  // 6. Pack name.
  std::string pack_name = support::collapse_spaces(product ? product->name : "");
  if (pack_name.empty()) {
    pack_name = support::replace_all(std::string(texts.pack_name.in(english)), "{subcategory}",
                                     subcategory);
  }

  // 7-8. Keyword line.
  KeywordList keywords;
  keywords.add(pack_name);
  keywords.add(product ? product->brand_name : "");
  keywords.add(subcategory);
  keywords.add(category_name);
  if (listed) {
    if (const std::vector<std::string>* seeds = seeds_for(*listed, language)) {
      for (const std::string& seed : *seeds) keywords.add(seed);
    }
  }
  const IndustryKeywords& industry_words = industry_keywords(industry);
  for (std::string_view word : english ? industry_words.en : industry_words.tr) keywords.add(word);
  for (const catalogue::PlatformProfile* platform : request.platforms) {
    keywords.add(platform->id);
    keywords.add(platform->name.en);
    for (const GroupWord& group : k_group_words) {
      if (group.group == platform->group) keywords.add(group.word);
    }
  }
  if (product) {
    const std::string_view own = product->keywords;
    std::size_t start = 0;
    while (start <= own.size()) {
      std::size_t end = own.find_first_of("#;\n,", start);
      if (end == std::string_view::npos) end = own.size();
      keywords.add(own.substr(start, end - start));
      start = end + 1;
    }
  }

  // 9-12. Caps, texts and the title cut.
  const std::size_t tag_cap = static_cast<std::size_t>(tag_cap_of(request.platforms));
  const std::size_t title_cap = static_cast<std::size_t>(title_cap_of(request.platforms));
  std::string title = pack_name + " | " + std::string(texts.title_suffix.in(english));
  if (support::utf16_length(title) > title_cap) {
    // A character that would straddle the cut is left out whole, so the cut may fall one
    // unit earlier rather than split a surrogate pair.
    title = trim_end(support::cut_utf16(title, std::max<std::size_t>(title_cap - 1, 1)));
  }

  ListingDraft draft;
  draft.name = pack_name;
  draft.title = std::move(title);
  draft.summary =
      support::replace_all(std::string(texts.summary.in(english)), "{packName}", pack_name);
  draft.target = std::string(texts.target.in(english));
  draft.included = std::string(texts.included.in(english));
  draft.keywords = keywords.joined(tag_cap);
  draft.license = std::string(texts.license.in(english));
  return draft;
}

model::ProductInfo fill_from_draft(const model::ProductInfo& product, const ListingDraft& draft,
                                   std::span<const std::string> locked_fields) {
  model::ProductInfo filled = product;
  for (std::string_view key : k_drafted_fields) {
    const std::string* value = draft_field(draft, key);
    if (!value || support::collapse_spaces(*value).empty()) continue;
    if (std::find(locked_fields.begin(), locked_fields.end(), key) != locked_fields.end()) {
      continue;
    }
    std::string* current = product_field(filled, key);
    if (!support::collapse_spaces(*current).empty() && !has_broken_encoding(*current)) continue;
    *current = *value;
  }
  return filled;
}

model::Project fill_project_from_category_draft(
    const model::Project& project, std::span<const catalogue::ProductCategory> categories,
    std::vector<const catalogue::PlatformProfile*> platforms, const support::Clock& clock) {
  const ListingDraft draft =
      category_draft(draft_request_from_project(project, categories, std::move(platforms)));
  model::Project filled = project;
  filled.product = fill_from_draft(project.product, draft, project.locked_fields);
  filled.updated_at = support::iso_utc_ms(clock.now_ms());
  return filled;
}

ListingDraft sales_language_draft(std::string_view product_name, std::string_view category_text,
                                  std::string_view subcategory,
                                  std::span<const std::string> keyword_seeds,
                                  std::string_view brand_name, std::string_view language) {
  const std::string code = resolve_sales_language(language);
  const SalesTexts& texts = sales_texts(code);

  const std::string product = support::collapse_spaces(product_name);
  const std::string sub = support::collapse_spaces(subcategory);
  const std::string category = support::collapse_spaces(category_text);
  const std::string name_text(first_non_empty({product, sub, category, k_fallback_sales_name}));
  const std::string category_source(first_non_empty({category, sub, k_fallback_sales_category}));

  std::string name = translate_for_sales_language(name_text, code);
  if (name.empty()) name = name_text;
  std::string carried_category = translate_for_sales_language(category_source, code);
  if (carried_category.empty()) carried_category = category_source;

  std::vector<std::string> values{name, carried_category, support::collapse_spaces(brand_name)};
  for (const std::string& seed : keyword_seeds) {
    values.push_back(translate_for_sales_language(seed, code));
  }

  ListingDraft draft;
  draft.language = code;
  draft.title = name + " | " + std::string(texts.title_suffix);
  draft.summary = support::replace_all(std::string(texts.summary), "{name}", name);
  draft.target = std::string(texts.target);
  draft.included =
      support::replace_all(std::string(texts.included), "{category}", carried_category);
  draft.keywords = merge_keywords(values, texts.default_keywords);
  draft.license = std::string(texts.license);
  draft.review_required = true;
  return draft;
}

ListingDraft sales_draft_for_language(const model::Project& project, std::string_view language) {
  const model::ProductInfo& product = project.product;
  const std::string_view own_language = first_non_empty({project.output_language, "tr"});
  const catalogue::ProductCategory& category = catalogue::find_category(project.category_id);
  const std::string_view interface_language = project.app_language == "en" ? "en" : "tr";

  const std::vector<std::string> seeds = split_keyword_seeds(product.keywords);
  ListingDraft draft = sales_language_draft(
      first_non_empty({product.name, product.title, project.subcategory, project.name}),
      catalogue::short_category_label(category, interface_language), project.subcategory, seeds,
      product.brand_name, language);
  draft.language = std::string(language);
  if (language != own_language) return draft;

  draft.title = clean_text(first_non_empty({product.title, product.name}), draft.title);
  draft.summary = clean_text(product.summary, draft.summary);
  draft.target = clean_text(product.target, draft.target);
  draft.included = clean_text(product.included, draft.included);
  draft.keywords = clean_text(product.keywords, draft.keywords);
  draft.license = clean_text(product.license, draft.license);
  return draft;
}

ListingDraft workspace_sales_language_draft(const model::Project& project,
                                            std::string_view subcategory, std::string_view language,
                                            std::string_view interface_language) {
  const catalogue::ProductCategory& category = catalogue::find_category(project.category_id);
  const std::string_view ui = interface_language == "en" ? "en" : "tr";
  const std::string label = catalogue::short_category_label(category, ui);
  const std::vector<std::string>* seeds = category.keyword_seeds.find(ui);
  if (!seeds || seeds->empty()) seeds = &category.keyword_seeds.en;
  return sales_language_draft(first_non_empty({project.product.name, subcategory, label}), label,
                              subcategory, *seeds, project.product.brand_name, language);
}

std::string draft_hint(std::string_view interface_language) {
  return std::string(k_draft_hint.in(interface_language == "en"));
}

support::Json to_json(const ListingDraft& draft) {
  support::Json json = support::Json::object();
  if (draft.name) json["name"] = *draft.name;
  if (draft.language) json["language"] = *draft.language;
  json["title"] = draft.title;
  json["summary"] = draft.summary;
  json["target"] = draft.target;
  json["included"] = draft.included;
  json["keywords"] = draft.keywords;
  json["license"] = draft.license;
  if (draft.language) json["reviewRequired"] = draft.review_required;
  return json;
}

}  // namespace korvessa::drafting
