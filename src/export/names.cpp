/*
 * Makes the names used inside the export archive. User text goes through slug, which decomposes,
 * folds and filters it, then trims it, marks device names and cuts the length; the archive,
 * picture and language-folder names are all built on its result. root_platform_folder stays apart
 * from that path and changes nothing but white space. The rest is two constant tables of localised
 * names, whose lookups return references that stay valid for the whole run and use the English
 * column for a language they do not hold.
 */
#include "export/names.hpp"

#include <cstdio>

#include "support/text.hpp"

namespace korvessa::export_ {

namespace {

// Spelled out as ASCII ranges so the answer does not depend on the locale. Whatever passes fits in
// one char, which is what makes the narrowing cast in slug lossless.
bool is_slug_char(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// Turkish letters that survive decomposition (the dotless i) or whose decomposed form would
// be dropped whole; decomposition has already split ğ, ş, ç, ö, ü and İ into a base letter
// and a mark, but the text may hold them in any normal form.
char32_t fold_turkish(char32_t c) {
  switch (c) {
    case U'ı':
      return U'i';
    case U'ğ':
      return U'g';
    case U'Ğ':
      return U'G';
    case U'ş':
      return U's';
    case U'Ş':
      return U'S';
    case U'ç':
      return U'c';
    case U'Ç':
      return U'C';
    case U'ö':
      return U'o';
    case U'Ö':
      return U'O';
    case U'ü':
      return U'u';
    case U'Ü':
      return U'U';
    case U'İ':
      return U'I';
    default:
      return c;
  }
}

}  // namespace

// `in_run` is true while inside a run of rejected characters, and a "-" is added only when the
// output does not already end in one. "A - B" goes: "a", then the space adds "-", the dash and the
// second space add nothing, then "b", giving "a-b".
std::string slug(std::string_view text, std::string_view fallback) {
  // An empty text is replaced before cleaning, so here the fallback is cleaned like any other
  // text. The return near the end gives it back untouched, so a caller's fallback should already
  // be a usable name.
  if (text.empty()) text = fallback;
  // Decomposition has to come first: it splits an accented letter into base and mark, and only
  // then can the mark be stripped. In the other order the mark of a composed "é" would survive and
  // turn into a "-".
  std::u32string letters = support::to_utf32(support::strip_combining_marks(support::nfd(text)));
  std::string out;
  bool in_run = false;
  for (char32_t c : letters) {
    // Folding comes before the test because the dotless i has no decomposition; unfolded it would
    // be rejected and become a "-".
    c = fold_turkish(c);
    if (is_slug_char(c)) {
      char ascii = char(c);
      if (ascii == '-') {
        if (!in_run && (out.empty() || out.back() != '-')) out.push_back('-');
        in_run = false;
        continue;
      }
      out.push_back(ascii >= 'A' && ascii <= 'Z' ? char(ascii - 'A' + 'a') : ascii);
      in_run = false;
    } else if (!in_run) {
      if (out.empty() || out.back() != '-') out.push_back('-');
      in_run = true;
    }
  }
  // Dashes never stand side by side in `out`, so removing one at each end is enough.
  if (!out.empty() && out.front() == '-') out.erase(out.begin());
  if (!out.empty() && out.back() == '-') out.pop_back();
  // A name that starts with a dot is hidden on Linux and macOS, and ".." climbs a folder.
  if (!out.empty() && out.front() == '.') {
    // Skips dashes as well as dots, so "..-a" becomes "a" and not "-a". A name of dots alone is
    // emptied and ends up as the fallback.
    std::size_t start = out.find_first_not_of(".-");
    out.erase(0, start == std::string::npos ? out.size() : start);
  }
  // "aux.-cable" is a device on Windows whatever follows the dot: "aux_.-cable" is not. Marked
  // before the cut, which keeps the start, so the mark never makes a slug too long.
  if (std::size_t dot = out.find('.'); dot != std::string::npos && is_windows_reserved(out))
    out.insert(dot, 1, '_');
  // A bare device name such as "aux" has no dot and arrives here unmarked. Callers either add a
  // suffix that makes it harmless or, like language_platform_folder, add the mark themselves.
  out = shorten_name(std::move(out));
  // Tested last because the trimming above can use up everything: a text made only of Chinese
  // characters becomes a single "-", which is then trimmed away.
  if (out.empty()) return std::string(fallback);
  return out;
}

// The length is counted in bytes and the cut may fall anywhere, so the name must be ASCII; a UTF-8
// name could be split inside a character.
std::string shorten_name(std::string name) {
  if (name.size() <= k_slug_max) return name;
  // Cut at the last word boundary when it keeps at least half, else in the word; a dot or
  // "-" left at the end would end a name badly on Windows.
  std::size_t boundary = name.rfind('-', k_slug_max);
  // With a limit of 64 the boundary must be at 32 or later. A last "-" at index 50 leaves the 50
  // characters before it; one at index 20 is ignored and the name is cut to 64. A "-" at index 64
  // itself counts, as the 64 characters before it fit.
  name.resize(boundary != std::string::npos && boundary >= k_slug_max / 2 ? boundary : k_slug_max);
  while (!name.empty() && (name.back() == '-' || name.back() == '.')) name.pop_back();
  return name;
}

// Only the part before the first dot decides, with spaces at its end ignored, so "con .txt" is
// reserved too.
bool is_windows_reserved(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string lower;
  for (char c : stem) lower.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  // The length test rules out "com10" and also guarantees that index 3 exists. The digit runs from
  // 1 to 9, so "com0" is an ordinary name.
  return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) &&
         lower[3] >= '1' && lower[3] <= '9';
}

// Works on code points, so a white-space character of several UTF-8 bytes still becomes one "_".
// Runs at the ends are replaced, not trimmed: " A  B" gives "_A_B". There is no length cut or
// device-name check here.
std::string root_platform_folder(const catalogue::PlatformProfile& platform) {
  std::u32string name = support::to_utf32(platform.name.en.empty() ? "Platform" : platform.name.en);
  std::u32string out;
  bool in_space = false;
  for (char32_t c : name) {
    if (support::is_js_space(c)) {
      if (!in_space) out.push_back(U'_');
      in_space = true;
    } else {
      out.push_back(c);
      in_space = false;
    }
  }
  return support::to_utf8(out);
}

std::string language_platform_folder(const catalogue::PlatformProfile& platform) {
  // The choice depends on which source text is empty, not on what its slug leaves. An English name
  // without any usable character therefore gives slug's default, not the id.
  std::string folder = !platform.name.en.empty() ? slug(platform.name.en)
                       : !platform.id.empty()    ? slug(platform.id)
                                                 : slug("Platform");
  // The slug is the whole folder name here, so a bare device name needs the mark too.
  if (is_windows_reserved(folder)) folder += '_';
  return folder;
}

// The suffix adds 21 characters, so the result is at most 85 long. It also turns a device name
// into an ordinary one: "aux" becomes "aux-korvessa-publish.zip".
std::string archive_file_name(std::string_view project_name) {
  return slug(project_name) + "-korvessa-publish.zip";
}

std::string picture_stem(std::string_view title, std::string_view name) {
  if (!title.empty()) return slug(title);
  if (!name.empty()) return slug(name);
  return slug("korvessa");
}

// `stem` is inserted as it is and should already come from picture_stem; only the label is cleaned
// here.
std::string picture_base_name(std::string_view stem, std::string_view label_en, int number) {
  char digits[16];
  // Pads to two digits without limiting them: 7 gives "07" and 100 gives "100". The buffer has
  // room for any 32-bit int with its sign.
  std::snprintf(digits, sizeof digits, "%02d", number);
  std::string out(stem);
  out += '-';
  out += slug(label_en);
  out += '-';
  out += digits;
  return out;
}

namespace {

// clang-format off
const ExportTexts k_export_texts[] = {
  {"tr", "Başlık.txt", "Açıklama.txt", "Anahtar Kelimeler.txt", "Madde Madde Özellikler.txt", "Paket İçeriği.txt",
   "Görseller", "Beni Oku.txt", "Tüm Adımlar.txt", "Projeyi Düzenle.kpublish", "Görsel Raporu.txt",
   "Paket Önizleme.txt", "Görsel Kalite Kontrol.json",
   "Yayına Hazırlık Rehberi", "Yayın Hazırlık Skoru", "Platform bağlantısını aç", "Başlık alanına bunu kopyala",
   "Açıklama alanına bunu yapıştır", "Etiket / anahtar kelime alanına bunları ekle",
   "Görseller klasöründeki dosyaları sırayla yükle", "Son kontrol", "Korvessa Zidazir ile hazırlandı",
   "Projeyi daha sonra düzenlemek için .kpublish dosyasını Korvessa Zidazir ile açın"},
  {"en", "Title.txt", "Description.txt", "Keywords.txt", "Bullet Points.txt", "Package Content.txt",
   "Images", "README.txt", "All Steps.txt", "Edit Project.kpublish", "Image Report.txt",
   "Package Preview.txt", "Image Quality Report.json",
   "Upload Preparation Guide", "Zidazir Score", "Open the platform link", "Copy this into the title field",
   "Paste this into the description field", "Add these tags / keywords",
   "Upload the files in the Images folder in order", "Final check", "Prepared with Korvessa Zidazir",
   "To edit this project later, open the .kpublish file with Korvessa Zidazir"},
  {"es", "Título.txt", "Descripción.txt", "Palabras Clave.txt", "Puntos Clave.txt", "Contenido del Paquete.txt",
   "Imágenes", "Léeme.txt", "Todos los pasos.txt", "Editar Proyecto.kpublish", "Informe de Imágenes.txt",
   "Vista previa del paquete.txt", "Informe de Calidad de Imágenes.json",
   "Guía de Preparación", "Puntuación de Publicación", "Abre el enlace de la plataforma",
   "Copia esto en el campo de título", "Pega esto en el campo de descripción",
   "Añade estas etiquetas / palabras clave", "Sube los archivos de la carpeta Imágenes en orden",
   "Revisión final", "Preparado con Korvessa Zidazir",
   "Para editar este proyecto después, abre el archivo .kpublish con Korvessa Zidazir"},
  {"ar", "العنوان.txt", "الوصف.txt", "الكلمات المفتاحية.txt", "النقاط.txt", "محتوى الحزمة.txt",
   "الصور", "ابدأ من هنا.txt", "كل الخطوات.txt", "تحرير المشروع.kpublish", "تقرير الصور.txt",
   "معاينة الحزمة.txt", "تقرير جودة الصور.json",
   "دليل التحضير للنشر", "درجة جاهزية النشر", "افتح رابط المنصة", "انسخ هذا في حقل العنوان",
   "الصق هذا في حقل الوصف", "أضف هذه الوسوم / الكلمات المفتاحية", "ارفع الملفات من مجلد الصور بالترتيب",
   "الفحص النهائي", "تم التحضير بواسطة Korvessa Zidazir",
   "لتعديل هذا المشروع لاحقاً، افتح ملف .kpublish بواسطة Korvessa Zidazir"},
  {"zh", "标题.txt", "描述.txt", "关键词.txt", "要点.txt", "包内容.txt",
   "图片", "请先阅读.txt", "所有步骤.txt", "编辑项目.kpublish", "图片报告.txt",
   "包预览.txt", "图片质量报告.json",
   "发布准备指南", "发布准备评分", "打开平台链接", "将以下内容复制到标题字段", "将以下内容粘贴到描述字段",
   "添加以下标签 / 关键词", "按顺序上传图片文件夹中的文件", "最终检查", "由 Korvessa Zidazir 准备",
   "稍后编辑项目时，请用 Korvessa Zidazir 打开 .kpublish 文件"},
  {"hi", "शीर्षक.txt", "विवरण.txt", "कीवर्ड.txt", "बुलेट पॉइंट्स.txt", "पैक सामग्री.txt",
   "चित्र", "पहले पढ़ें.txt", "सभी चरण.txt", "प्रोजेक्ट संपादित करें.kpublish", "चित्र रिपोर्ट.txt",
   "पैकेज पूर्वावलोकन.txt", "चित्र गुणवत्ता रिपोर्ट.json",
   "प्रकाशन तैयारी गाइड", "प्रकाशन स्कोर", "प्लेटफ़ॉर्म लिंक खोलें", "इसे शीर्षक फ़ील्ड में कॉपी करें",
   "इसे विवरण फ़ील्ड में पेस्ट करें", "ये टैग / कीवर्ड जोड़ें", "चित्र फ़ोल्डर की फ़ाइलें क्रम से अपलोड करें",
   "अंतिम जाँच", "Korvessa Zidazir से तैयार",
   "बाद में प्रोजेक्ट संपादित करने के लिए .kpublish फ़ाइल को Korvessa Zidazir से खोलें"},
};

// Entries are matched to the struct's fields by position, and all fields have the same type, so a
// swapped pair still compiles. language_folder_names picks the rows by index, so Turkish must stay
// first and English second.
const LanguageFolderNames k_language_folder_names[] = {
  {"tr", "Beni Oku.txt", "Baslik.txt", "Aciklama.txt", "Anahtar Kelimeler.txt", "Hedef Kitle.txt",
   "Paket Icerigi.txt", "Lisans Notu.txt", "Satis Taslagi Ozeti.txt", "Satis Taslagi Manifest.json",
   "Coklu Dil Satis Ozeti.txt", "Ceviri Kontrol Rehberi.txt", "Coklu Dil Kontrol Indeksi.txt",
   "Coklu Dil Kontrol Indeksi.html", "Kontrol Indeksi.txt", "AI Ceviri Kontrol Promptu.txt",
   "AI Ceviri Kontrol Checklist.txt", "AI Ceviri Kontrol Manifest.json"},
  {"en", "Read Me.txt", "Title.txt", "Description.txt", "Keywords.txt", "Target Audience.txt",
   "Package Content.txt", "License Note.txt", "Sales Draft Summary.txt", "Sales Draft Manifest.json",
   "Multi-Language Sales Summary.txt", "Translation Review Guide.txt",
   "Multi-Language Review Index.txt", "Multi-Language Review Index.html", "Review Index.txt",
   "AI Translation Review Prompt.txt", "AI Translation Review Checklist.txt",
   "AI Translation Review Manifest.json"},
};
// clang-format on

}  // namespace

// The match is exact and case-sensitive, so "TR" or "tr-TR" gets the English column.
const ExportTexts& export_texts(std::string_view language) {
  for (const ExportTexts& column : k_export_texts)
    if (column.language == language) return column;
  // English is found by its position, so a new language must be added after it in the table.
  return k_export_texts[1];
}

// Makes the same "tr" test as language_folder_names; change both together, or the reported
// language and the file names would disagree.
std::string_view archive_language(std::string_view app_language) {
  return app_language == "tr" ? "tr" : "en";
}

const LanguageFolderNames& language_folder_names(std::string_view app_language) {
  return app_language == "tr" ? k_language_folder_names[0] : k_language_folder_names[1];
}

}  // namespace korvessa::export_
