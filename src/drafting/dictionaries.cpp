#include "drafting/dictionaries.hpp"

#include <array>

#include "drafting/sales_languages.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::drafting {
namespace {

// One rendering per target language; an empty cell means the language has no entry.
struct Renderings {
  std::string_view en, es, ar, zh, hi;
};

struct WordRow {
  std::array<std::string_view, 3> keys;  // one to three spellings; unused slots empty
  Renderings to;
};

struct PhraseRow {
  std::string_view key;
  Renderings to;
};

// clang-format off
const WordRow k_word_rows[] = {
    {{"dijital"},                      {"digital",     "digital",            "رقمي",            "数字",     "डिजिटल"}},
    {{"urun", "ürün"},                 {"product",     "producto",           "منتج",            "产品",     "उत्पाद"}},
    {{"paket"},                        {"pack",        "paquete",            "حزمة",            "套装",     "पैक"}},
    {{"hazir", "hazır"},               {"ready",       "listo",              "جاهز",            "即用",     "तैयार"}},
    {{"satis", "satış"},               {"sales",       "venta",              "بيع",             "销售",     "बिक्री"}},
    {{"baslik", "başlık"},             {"title",       "",                   "",                "",         ""}},
    {{"aciklama", "açıklama"},         {"description", "",                   "",                "",         ""}},
    {{"anahtar"},                      {"keyword",     "",                   "",                "",         ""}},
    {{"kelime"},                       {"word",        "",                   "",                "",         ""}},
    {{"tasarim", "tasarım"},           {"design",      "diseño",             "تصميم",           "设计",     "डिज़ाइन"}},
    {{"sablon", "şablon"},             {"template",    "plantilla",          "قالب",            "模板",     "टेम्पलेट"}},
    {{"planlayici", "planlayıcı"},     {"planner",     "planificador",       "مخطط",            "计划表",   "प्लानर"}},
    {{"davetiye"},                     {"invitation",  "invitación",         "دعوة",            "邀请函",   "निमंत्रण"}},
    {{"poster"},                       {"poster",      "póster",             "ملصق",            "海报",     "पोस्टर"}},
    {{"tablo"},                        {"wall art",    "arte de pared",      "لوحة جدارية",     "墙面艺术", "वॉल आर्ट"}},
    {{"duvar"},                        {"wall",        "pared",              "جدار",            "墙面",     "दीवार"}},
    {{"kupa"},                         {"mug",         "taza",               "كوب",             "马克杯",   "मग"}},
    {{"bardak"},                       {"cup",         "vaso",               "كوب",             "杯子",     "कप"}},
    {{"magnet"},                       {"magnet",      "imán",               "مغناطيس",         "磁贴",     "मैगनेट"}},
    {{"anahtarlik", "anahtarlık"},     {"keychain",    "llavero",            "ميدالية مفاتيح",  "钥匙扣",   "कीचेन"}},
    {{"tasma"},                        {"pet tag",     "placa para mascota", "بطاقة حيوان أليف", "宠物牌",   "पेट टैग"}},
    {{"etiket"},                       {"tag",         "etiqueta",           "بطاقة",           "标签",     "टैग"}},
    {{"sticker", "cikartma", "çıkartma"}, {"sticker",  "sticker",            "ملصق",            "贴纸",     "स्टिकर"}},
    {{"cocuk", "çocuk"},               {"kids",        "niños",              "أطفال",           "儿童",     "बच्चों"}},
    {{"bebek"},                        {"baby",        "bebé",               "رضيع",            "婴儿",     "बेबी"}},
    {{"aile"},                         {"family",      "familia",            "عائلة",           "家庭",     "परिवार"}},
    {{"hediye"},                       {"gift",        "regalo",             "هدية",            "礼物",     "उपहार"}},
    {{"kedi"},                         {"cat",         "gato",               "قطة",             "猫",       "बिल्ली"}},
    {{"kopek", "köpek"},               {"dog",         "perro",              "كلب",             "狗",       "कुत्ता"}},
    {{"egitim", "eğitim"},             {"education",   "educación",          "تعليمي",          "教育",     "शिक्षा"}},
    {{"oyun"},                         {"game",        "juego",              "لعبة",            "游戏",     "गेम"}},
    {{"kart"},                         {"card",        "tarjeta",            "بطاقة",           "卡片",     "कार्ड"}},
    {{"calisma", "çalışma"},           {"worksheet",   "hoja de trabajo",    "ورقة عمل",        "练习表",   "वर्कशीट"}},
    {{"sayfasi", "sayfası"},           {"page",        "página",             "صفحة",            "页面",     "पेज"}},
    {{"kitap"},                        {"book",        "libro",              "كتاب",            "书籍",     "किताब"}},
    {{"baski", "baskı"},               {"print",       "impresión",          "طباعة",           "打印",     "प्रिंट"}},
    {{"png"},                          {"PNG",         "PNG",                "PNG",             "PNG",      "PNG"}},
    {{"pdf"},                          {"PDF",         "PDF",                "PDF",             "PDF",      "PDF"}},
    {{"svg"},                          {"SVG",         "SVG",                "SVG",             "SVG",      "SVG"}},
    {{"nfc"},                          {"NFC",         "NFC",                "NFC",             "NFC",      "NFC"}},
    {{"qr"},                           {"QR",          "QR",                 "QR",              "QR",       "QR"}},
    {{"korvessa"},                     {"Korvessa",    "Korvessa",           "Korvessa",        "Korvessa", "Korvessa"}},
};

const PhraseRow k_phrase_rows[] = {
    {"cocuk duvar posteri", {"kids wall poster",   "póster de pared para niños", "ملصق حائط للأطفال", "儿童墙面海报", "बच्चों का दीवार पोस्टर"}},
    {"cocuk duvar poster",  {"kids wall poster",   "póster de pared para niños", "ملصق حائط للأطفال", "儿童墙面海报", "बच्चों का दीवार पोस्टर"}},
    {"cocuk posteri",       {"kids poster",        "póster para niños",          "ملصق للأطفال",      "儿童海报",     "बच्चों का पोस्टर"}},
    {"cocuk poster",        {"kids poster",        "póster para niños",          "ملصق للأطفال",      "儿童海报",     "बच्चों का पोस्टर"}},
    {"duvar posteri",       {"wall poster",        "póster de pared",            "ملصق حائط",         "墙面海报",     "दीवार पोस्टर"}},
    {"duvar poster",        {"wall poster",        "póster de pared",            "ملصق حائط",         "墙面海报",     "दीवार पोस्टर"}},
    {"kedi magnet",         {"cat magnet",         "imán de gato",               "مغناطيس قطة",       "猫咪磁贴",     "बिल्ली मैगनेट"}},
    {"kopek magnet",        {"dog magnet",         "imán de perro",              "مغناطيس كلب",       "狗狗磁贴",     "कुत्ता मैगनेट"}},
    {"dijital davetiye",    {"digital invitation", "invitación digital",         "دعوة رقمية",        "数字邀请函",   "डिजिटल निमंत्रण"}},
    {"kupa tasarim",        {"mug design",         "diseño para taza",           "تصميم كوب",         "马克杯设计",   "मग डिज़ाइन"}},
    {"kupa tasarimi",       {"mug design",         "diseño para taza",           "تصميم كوب",         "马克杯设计",   "मग डिज़ाइन"}},
    {"bebek duvar posteri", {"baby wall poster",   "póster de pared para bebé",  "ملصق حائط للرضع",   "婴儿墙面海报", "बेबी दीवार पोस्टर"}},
    {"aile magnet",         {"family magnet",      "imán familiar",              "مغناطيس عائلي",     "家庭磁贴",     "फैमिली मैगनेट"}},
    {"sticker seti",        {"sticker set",        "set de stickers",            "مجموعة ملصقات",     "贴纸套装",     "स्टिकर सेट"}},
    {"planner",             {"planner",            "planificador",               "مخطط",              "计划表",       "प्लानर"}},
};

// Turkish letters folded to their plain Latin partners in phrase keys.
struct Fold {
  std::string_view from, to;
};
constexpr Fold k_phrase_folds[] = {
    {"ğ", "g"}, {"ü", "u"}, {"ş", "s"}, {"ı", "i"}, {"ö", "o"}, {"ç", "c"},
};

// Endings removed from a word key, one list after the other, the longest match of each.
constexpr std::string_view k_plural_endings[] = {"leri", "lari", "lar", "ler"};
constexpr std::string_view k_genitive_endings[] = {"sinin", "sunun", "nin", "nun"};
constexpr std::string_view k_possessive_endings[] = {"si", "su", "yi", "yu", "i", "u"};
// clang-format on

std::string_view rendering(const Renderings& to, std::string_view code) {
  if (code == "en") return to.en;
  if (code == "es") return to.es;
  if (code == "ar") return to.ar;
  if (code == "zh") return to.zh;
  if (code == "hi") return to.hi;
  return {};
}

constexpr std::string_view k_target_codes[] = {"en", "es", "ar", "zh", "hi"};

const TranslationTable& empty_dictionary() {
  static const TranslationTable empty;
  return empty;
}

std::size_t target_index(std::string_view code) {
  for (std::size_t i = 0; i < std::size(k_target_codes); ++i) {
    if (k_target_codes[i] == code) return i;
  }
  return std::size(k_target_codes);
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Removes the longest of `endings` that `word` ends with; the word unchanged when none does.
template <std::size_t N>
std::string strip_longest(std::string word, const std::string_view (&endings)[N]) {
  std::size_t longest = 0;
  for (std::string_view ending : endings) {
    if (ending.size() > longest && ends_with(word, ending)) longest = ending.size();
  }
  return word.substr(0, word.size() - longest);
}

bool is_separator_char(char32_t c) { return c == U'-' || c == U'_' || c == U'/'; }

// Splits `text` into words and separator runs (white space runs, runs of "-", "_" and "/"),
// keeping every piece; `separator` tells which is which.
struct Piece {
  std::string text;
  bool separator = false;
};

std::vector<Piece> split_pieces(std::string_view text) {
  enum class Kind { word, space, mark };
  std::vector<Piece> pieces;
  const std::u32string chars = support::to_utf32(text);
  Kind current = Kind::word;
  std::u32string run;
  const auto flush = [&] {
    if (run.empty()) return;
    pieces.push_back({support::to_utf8(run), current != Kind::word});
    run.clear();
  };
  for (char32_t c : chars) {
    const Kind kind = support::is_js_space(c) ? Kind::space
                      : is_separator_char(c)  ? Kind::mark
                                              : Kind::word;
    if (kind != current) flush();
    current = kind;
    run += c;
  }
  flush();
  return pieces;
}

std::string_view lookup(const TranslationTable& dictionary, std::string_view key) {
  const auto it = dictionary.find(key);
  return it == dictionary.end() ? std::string_view{} : std::string_view(it->second);
}

}  // namespace

const TranslationTable& word_dictionary(std::string_view code) {
  static const std::array<TranslationTable, std::size(k_target_codes)> maps = [] {
    std::array<TranslationTable, std::size(k_target_codes)> built;
    for (std::size_t i = 0; i < built.size(); ++i) {
      for (const WordRow& row : k_word_rows) {
        const std::string_view value = rendering(row.to, k_target_codes[i]);
        if (value.empty()) continue;
        for (std::string_view key : row.keys) {
          if (!key.empty()) built[i].emplace(key, value);
        }
      }
    }
    return built;
  }();
  const std::size_t index = target_index(code);
  return index < maps.size() ? maps[index] : empty_dictionary();
}

const TranslationTable& phrase_dictionary(std::string_view code) {
  static const std::array<TranslationTable, std::size(k_target_codes)> maps = [] {
    std::array<TranslationTable, std::size(k_target_codes)> built;
    for (std::size_t i = 0; i < built.size(); ++i) {
      for (const PhraseRow& row : k_phrase_rows) {
        built[i].emplace(row.key, rendering(row.to, k_target_codes[i]));
      }
    }
    return built;
  }();
  const std::size_t index = target_index(code);
  return index < maps.size() ? maps[index] : empty_dictionary();
}

std::string phrase_key(std::string_view text) {
  std::string folded = support::to_lower_tr(support::collapse_spaces(text));
  for (const Fold& fold : k_phrase_folds)
    folded = support::replace_all(std::move(folded), fold.from, fold.to);
  folded = support::strip_combining_marks(support::nfkd(folded));
  std::string key;
  bool gap = false;
  for (char c : folded) {
    if (is_ascii_alnum(c)) {
      if (gap && !key.empty()) key += ' ';
      gap = false;
      key += c;
    } else {
      gap = true;
    }
  }
  return key;
}

std::string word_key(std::string_view word) {
  std::string folded = support::to_lower_tr(support::collapse_spaces(word));
  folded = support::replace_all(support::strip_combining_marks(support::nfkd(folded)), "ı", "i");
  std::string key;
  for (char c : folded) {
    if (is_ascii_alnum(c) || c == '-') key += c;
  }
  return key;
}

std::vector<std::string> strip_turkish_suffixes(std::string_view word) {
  std::string first = word_key(word);
  std::string stem = strip_longest(first, k_plural_endings);
  stem = strip_longest(std::move(stem), k_genitive_endings);
  stem = strip_longest(std::move(stem), k_possessive_endings);
  std::vector<std::string> candidates{first};
  if (!stem.empty() && stem != first) candidates.push_back(std::move(stem));
  return candidates;
}

std::string translate_for_sales_language(std::string_view text, std::string_view language) {
  const std::string code = resolve_sales_language(language);
  std::string collapsed = support::collapse_spaces(text);
  if (collapsed.empty() || code == "tr") return collapsed;

  const std::string_view phrase = lookup(phrase_dictionary(code), phrase_key(collapsed));
  if (!phrase.empty() && phrase != collapsed) return std::string(phrase);

  const TranslationTable& words = word_dictionary(code);
  std::string joined;
  for (const Piece& piece : split_pieces(collapsed)) {
    if (piece.separator) {
      joined += piece.text;
      continue;
    }
    std::string_view found = lookup(words, support::to_lower_tr(piece.text));
    if (found.empty()) {
      for (const std::string& candidate : strip_turkish_suffixes(piece.text)) {
        found = lookup(words, candidate);
        if (!found.empty()) break;
      }
    }
    joined += found.empty() ? std::string_view(piece.text) : found;
  }
  return support::collapse_spaces(joined);
}

}  // namespace korvessa::drafting
