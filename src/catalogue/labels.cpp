/*
 * Translates labels through a fixed table keyed by the English text. make_label() takes the
 * Turkish and English texts from its caller and asks find_label_translation() for the row with the
 * Chinese, Hindi, Spanish and Arabic ones. That lookup uses label_index(), a hash map made from
 * the table on first use. A missing row or an empty cell falls back to English, so those four
 * languages are blank only if the English text is.
 */
#include "catalogue/labels.hpp"

#include <string>
#include <unordered_map>

#include "catalogue/catalogue.hpp"

namespace korvessa::catalogue {

namespace {

// clang-format off
constexpr LabelTranslation k_label_table[] = {
  // en                         zh                  hi                           es                             ar
  {"Marketplace",             "电商平台",         "मार्केटप्लेस",                  "",                            "منصة بيع"},
  {"Social media",            "社交媒体",         "सोशल मीडिया",                 "Redes sociales",              "وسائل التواصل"},
  {"Software / App",          "软件 / 应用",      "सॉफ्टवेयर / ऐप",               "Software / App",              "برنامج / تطبيق"},
  {"Website",                 "网站",             "वेबसाइट",                     "Sitio web",                   "موقع ويب"},
  {"Digital Product",         "数字产品",         "डिजिटल उत्पाद",                "Producto digital",            "منتج رقمي"},
  {"Physical Product",        "实体产品",         "भौतिक उत्पाद",                 "Producto físico",             "منتج مادي"},
  {"Pet Product",             "宠物产品",         "पालतू उत्पाद",                 "Producto para mascotas",      "منتج للحيوانات"},
  {"Marketplace Categories",  "平台分类",         "मार्केटप्लेस श्रेणियाँ",           "Categorías de marketplace",   "فئات المنصات"},
  {"Home & Living",           "家居生活",         "घर और जीवन",                  "Hogar y vida",                "المنزل والمعيشة"},
  {"Fashion",                 "时尚",             "फैशन",                       "Moda",                        "الأزياء"},
  {"Electronics",             "电子产品",         "इलेक्ट्रॉनिक्स",                 "Electrónica",                 "الإلكترونيات"},
  {"Content Type",            "内容类型",         "सामग्री प्रकार",                 "Tipo de contenido",           "نوع المحتوى"},
  {"Web Content",             "网页内容",         "वेब सामग्री",                   "Contenido web",               "محتوى الويب"},
  {"Cover",                   "封面",             "कवर",                        "Portada",                     "الغلاف"},
  {"Gallery",                 "图库",             "गैलरी",                       "Galería",                     "المعرض"},
  {"Main image",              "主图",             "मुख्य चित्र",                   "Imagen principal",            "الصورة الرئيسية"},
  {"Product image",           "产品图",           "उत्पाद चित्र",                  "Imagen del producto",         "صورة المنتج"},
  {"Thumbnail",               "缩略图",           "थंबनेल",                      "Miniatura",                   "صورة مصغرة"},
  {"Story",                   "故事",             "स्टोरी",                       "Historia",                    "قصة"},
  {"Post",                    "帖子",             "पोस्ट",                        "Publicación",                 "منشور"},
  {"Banner",                  "横幅",             "बैनर",                        "Banner",                      "لافتة"},
  {"Video",                   "视频",             "वीडियो",                       "Video",                       "فيديو"},
  {"Screenshots",             "截图",             "स्क्रीनशॉट",                    "Capturas",                    "لقطات الشاشة"},
  {"Logo",                    "图标",             "लोगो",                        "Logo",                        "الشعار"},
  {"Capsule",                 "胶囊图",           "कैप्सूल",                      "Cápsula",                     "صورة كبسولة"},
  {"Featured Image",          "特色图片",         "मुख्य चित्र",                   "Imagen destacada",            "الصورة البارزة"},
  {"Category path",           "分类路径",         "श्रेणी पथ",                    "Ruta de categoría",           "مسار الفئة"},
  {"Product type",            "产品类型",         "उत्पाद प्रकार",                 "Tipo de producto",            "نوع المنتج"},
  {"Key attributes",          "关键属性",         "मुख्य विशेषताएँ",                "Atributos clave",             "الخصائص المهمة"},
  {"Material",                "材质",             "सामग्री",                      "Material",                    "المادة"},
  {"Size",                    "尺寸",             "आकार",                       "Tamaño",                      "المقاس"},
  {"Room / use area",         "使用场景",         "उपयोग क्षेत्र",                  "Área de uso",                 "مكان الاستخدام"},
  {"Size / color",            "尺码 / 颜色",      "आकार / रंग",                   "Talla / color",               "المقاس / اللون"},
  {"Style",                   "风格",             "शैली",                        "Estilo",                      "النمط"},
  {"Model / compatibility",   "型号 / 兼容性",    "मॉडल / अनुकूलता",               "Modelo / compatibilidad",     "الموديل / التوافق"},
  {"Technical spec",          "技术规格",         "तकनीकी विवरण",                 "Especificación técnica",      "المواصفات التقنية"},
  {"Warranty / box contents", "保修 / 包装内容",  "वारंटी / बॉक्स सामग्री",           "Garantía / contenido",        "الضمان / محتويات العلبة"},
  {"Hook",                    "开场句",           "आरंभिक पंक्ति",                 "Frase inicial",               "جملة البداية"},
  {"Call to action",          "行动号召",         "कॉल टू एक्शन",                  "Llamado a la acción",         "دعوة لاتخاذ إجراء"},
  {"Publishing note",         "发布备注",         "प्रकाशन नोट",                   "Nota de publicación",         "ملاحظة النشر"},
  {"Supported systems",       "支持系统",         "समर्थित सिस्टम",                 "Sistemas compatibles",        "الأنظمة المدعومة"},
  {"Main features",           "主要功能",         "मुख्य विशेषताएँ",                "Funciones principales",       "الميزات الرئيسية"},
  {"Requirements",            "要求",             "आवश्यकताएँ",                   "Requisitos",                  "المتطلبات"},
  {"SEO goal",                "SEO 目标",         "SEO लक्ष्य",                    "Objetivo SEO",                "هدف SEO"},
  {"Page goal",               "页面目标",         "पेज लक्ष्य",                    "Objetivo de página",          "هدف الصفحة"},
};
// clang-format on

const std::unordered_map<std::string_view, const LabelTranslation*>& label_index() {
  // Built at the first lookup and shared by later ones. C++ runs the initialization of a local
  // static once even if several threads arrive together. It also means that a label made during
  // the static initialization of another source file finds the map ready.
  static const auto index = [] {
    // Keys are views of the English literals and values point at rows of the constexpr array. Both
    // have static storage, so the map owns no text and its pointers stay valid until the program
    // ends.
    std::unordered_map<std::string_view, const LabelTranslation*> map;
    // emplace leaves an existing key alone, so if an English text were listed twice, the earlier
    // row would win.
    for (const LabelTranslation& row : k_label_table) map.emplace(row.en, &row);
    return map;
  }();
  return index;
}

// Turns one table cell into owned label text. In the "Marketplace" row the Spanish cell is empty,
// so the Spanish label becomes "Marketplace".
std::string entry_or_english(std::string_view entry, std::string_view en_text) {
  return std::string(entry.empty() ? en_text : entry);
}

}  // namespace

// The span refers to the static array, so a caller can keep it and walk the rows without copying
// them.
std::span<const LabelTranslation> label_translations() { return k_label_table; }

// Upper and lower case and plural forms count: "Screenshots" has a row, while "Screenshot" and
// "screenshots" have none. The pointer is borrowed from the static table and must not be deleted.
const LabelTranslation* find_label_translation(std::string_view en) {
  const auto& index = label_index();
  auto it = index.find(en);
  return it == index.end() ? nullptr : it->second;
}

// The lookup depends on the English text alone, so callers may pass different Turkish words for
// the same label without changing the other four languages.
LocalizedText make_label(std::string_view tr_text, std::string_view en_text) {
  LocalizedText label;
  // Turkish is taken as given, since the table has no column for it. There is no fallback here: an
  // empty Turkish text stays empty.
  label.tr = tr_text;
  label.en = en_text;
  const LabelTranslation* row = find_label_translation(en_text);
  // A label without a row is a normal case and not an error: make_label("Dosya türü", "File type")
  // sets the four remaining languages to "File type".
  if (row == nullptr) {
    label.zh = label.hi = label.es = label.ar = en_text;
    return label;
  }
  // Each cell is checked by itself, so a gap in one language does not cost the others their
  // translation: "Marketplace" still gets "电商平台" in Chinese.
  label.zh = entry_or_english(row->zh, en_text);
  label.hi = entry_or_english(row->hi, en_text);
  label.es = entry_or_english(row->es, en_text);
  label.ar = entry_or_english(row->ar, en_text);
  return label;
}

}  // namespace korvessa::catalogue
