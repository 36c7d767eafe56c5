/*
 * Holds the product categories as literals and turns them into finished objects in one pass.
 * build_categories() takes the rows of stored_categories() in order, completes their subcategory
 * lists with append_other_word(), builds the labels with make_label() and joins the input fields
 * from k_fields by comparing category ids. Six languages run through all of it in the order tr,
 * en, zh, hi, es, ar; other_word() and append_other_word() rely on k_language_keys having that
 * order too. Nothing is cached here, so a call builds the whole set anew.
 */
#include "catalogue/category_data.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "catalogue/catalogue.hpp"

namespace korvessa::catalogue {

namespace {

using Strings = std::vector<std::string>;

// The raw form of a category, before the build adds translated labels and input fields. The rows
// below fill it by position: id, group, Turkish name, English name, subcategories, keywords. Four
// members share one type, so swapping two of them would still compile and put texts in the wrong
// place.
struct StoredCategory {
  // The rows set these views to string literals, which live as long as the program, so a row can
  // be moved or destroyed without losing its text. The id is also the join key for k_fields, and
  // both spellings must match exactly.
  std::string_view id, group, name_tr, name_en;
  PartialList subcategories;  // without the word for "other"; the build appends it
  // These lists are plain vectors and not optionals, so a language left out would end up with an
  // empty list and not with the English one. They go into the result as written, with no word for
  // "other".
  LocalizedList keyword_seeds;
};

// The same list for zh, hi, es and ar is written out per language: the lists differ in their
// word for "other" only after the build.
std::vector<StoredCategory> stored_categories() {
  // The order of the push_back calls is the order of the finished categories. The designated
  // initializers must follow the declaration order tr, en, zh, hi, es, ar, because C++ rejects any
  // other. Strings is spelled out for the subcategories since their members are optionals, and a
  // bare braced list of texts does not convert to an optional vector.
  std::vector<StoredCategory> c;
  // After the build the Turkish and English lists have 11 entries each, ten stored ones plus
  // "Diğer" or "Other". The Chinese list has four: "Planner", "PDF", "Template", "其他". A short
  // list counts as complete: it is not topped up from the English one.
  c.push_back({"digital",
               "marketplace",
               "Dijital Ürün",
               "Digital Product",
               {.tr = Strings{"Planner", "PDF", "SVG/PNG", "Şablon", "E-kitap", "Kullanım kılavuzu",
                              "Font", "Mockup", "Clipart", "Dijital sanat"},
                .en = Strings{"Planner", "PDF", "SVG/PNG", "Template", "E-book", "User guide",
                              "Font", "Mockup", "Clipart", "Digital art"},
                .zh = Strings{"Planner", "PDF", "Template"},
                .hi = Strings{"Planner", "PDF", "Template"},
                .es = Strings{"Planner", "PDF", "Plantilla"},
                .ar = Strings{"Planner", "PDF", "Template"}},
               {.tr = {"dijital ürün", "indirilebilir", "planner", "şablon", "pdf"},
                .en = {"digital download", "printable", "planner", "template", "pdf"},
                .zh = {"digital download"},
                .hi = {"digital download"},
                .es = {"descarga digital"},
                .ar = {"تحميل رقمي"}}});
  // One word is enough for a list: Spanish {"General"} becomes {"General", "Otro"}. The id
  // "physical" draws three rows from k_fields, of which material and dimension are required and
  // care is optional.
  c.push_back({"physical",
               "marketplace",
               "Fiziksel Ürün",
               "Physical Product",
               {.tr = Strings{"Genel ürün", "Hediyelik", "Ev dekorasyonu", "Moda", "Aksesuar",
                              "Kozmetik", "Elektronik", "El yapımı"},
                .en = Strings{"General product", "Gift", "Home decor", "Fashion", "Accessory",
                              "Cosmetics", "Electronics", "Handmade"},
                .zh = Strings{"General"},
                .hi = Strings{"General"},
                .es = Strings{"General"},
                .ar = Strings{"General"}},
               {.tr = {"ürün", "hediye", "el yapımı", "dekorasyon"},
                .en = {"product", "gift", "handmade", "decor"},
                .zh = {"product"},
                .hi = {"product"},
                .es = {"producto"},
                .ar = {"منتج"}}});
  // Both field rows for "pet" are required, so this category ends with an empty list of optional
  // fields. The Turkish and English subcategories run in parallel, eight each: "Mama kabı" and
  // "Bowl" both stand seventh. The keywords do not keep that pairing, since "kedi" is second in
  // Turkish and "cat" third in English.
  c.push_back({"pet",
               "marketplace",
               "Evcil Hayvan",
               "Pet Product",
               {.tr = Strings{"Kedi", "Köpek", "Tasma", "Etiket", "Oyuncak", "Bakım", "Mama kabı",
                              "Taşıma"},
                .en = Strings{"Cat", "Dog", "Collar", "Tag", "Toy", "Care", "Bowl", "Carrier"},
                .zh = Strings{"Pet"},
                .hi = Strings{"Pet"},
                .es = Strings{"Mascota"},
                .ar = Strings{"حيوان أليف"}},
               {.tr = {"evcil hayvan", "kedi", "köpek", "tasma", "etiket"},
                .en = {"pet", "dog", "cat", "collar", "tag"},
                .zh = {"pet"},
                .hi = {"pet"},
                .es = {"mascota"},
                .ar = {"pet"}}});
  // "Kids" has no row in the label table, so make_label() repeats the English name for Chinese,
  // Hindi, Spanish and Arabic. Subcategories do not go through that table, which is why the
  // Spanish list can hold "Niños".
  c.push_back({"kids",
               "marketplace",
               "Çocuk",
               "Kids",
               {.tr = Strings{"Eğitici", "Oyun", "Poster", "Oda dekoru", "Etkinlik", "Okul öncesi",
                              "Oyuncak"},
                .en = Strings{"Educational", "Game", "Poster", "Room decor", "Activity",
                              "Preschool", "Toy"},
                .zh = Strings{"Kids"},
                .hi = Strings{"Kids"},
                .es = Strings{"Niños"},
                .ar = Strings{"أطفال"}},
               {.tr = {"çocuk", "eğitici", "oyun", "okul öncesi"},
                .en = {"kids", "educational", "preschool", "activity"},
                .zh = {"kids"},
                .hi = {"kids"},
                .es = {"niños"},
                .ar = {"kids"}}});
  // Copied into both the Chinese and the Hindi list below, so each copy can get its own word for
  // "other" without touching the other one. The 25 entries follow the order of the longer English
  // list: the sixth is "Home" here and "Home & Living" there.
  const Strings taxonomy_short = {
      "Shoes",   "Garden", "Baby",       "Computers",     "Electronics", "Home",         "Pets",
      "Grocery", "Beauty", "Books",      "Women Fashion", "Men Fashion", "Kids Fashion", "Kitchen",
      "Music",   "Office", "Automotive", "Toys",          "Health",      "Sports",       "Phones",
      "TV",      "Games",  "Tools",      "Outlet"};
  // The six lists hold 25 entries each in the same order, so a position means the same department
  // in each language: the sixth is "Ev ve Yaşam", "Home & Living", "Home", "Hogar" or "المنزل".
  // The build does not check this, so an entry added to or removed from one language has to be
  // matched in the others. With the word for "other" each list ends at 26.
  c.push_back(
      {"marketplaceTaxonomy",
       "marketplace",
       "Pazaryeri Kategorileri",
       "Marketplace Categories",
       {.tr = Strings{"Ayakkabı",
                      "Bahçe",
                      "Bebek",
                      "Bilgisayar",
                      "Elektronik",
                      "Ev ve Yaşam",
                      "Evcil Hayvan",
                      "Gıda Ürünleri",
                      "Kişisel Bakım ve Kozmetik",
                      "Kitap",
                      "Kadın Moda",
                      "Erkek Moda",
                      "Çocuk ve Bebek Moda",
                      "Mutfak",
                      "Müzik Ekipmanları ve Enstrümanları",
                      "Ofis ve Kırtasiye",
                      "Otomotiv",
                      "Oyuncak",
                      "Sağlık, Bakım, Temizlik",
                      "Spor ve Outdoor",
                      "Telefon",
                      "Televizyonlar ve Ev Sinema Sistemleri",
                      "Video Oyunu ve Konsol",
                      "Yapı Market",
                      "Outlet Reyonu"},
        .en = Strings{"Shoes",
                      "Garden",
                      "Baby",
                      "Computers",
                      "Electronics",
                      "Home & Living",
                      "Pet Supplies",
                      "Grocery",
                      "Personal Care & Beauty",
                      "Books",
                      "Women Fashion",
                      "Men Fashion",
                      "Kids & Baby Fashion",
                      "Kitchen",
                      "Musical Instruments",
                      "Office & Stationery",
                      "Automotive",
                      "Toys",
                      "Health, Care & Cleaning",
                      "Sports & Outdoor",
                      "Phones",
                      "TV & Home Theater",
                      "Video Games & Consoles",
                      "Tools & Home Improvement",
                      "Outlet"},
        .zh = taxonomy_short,
        .hi = taxonomy_short,
        .es = Strings{"Zapatos",    "Jardín",      "Bebé",          "Computadoras", "Electrónica",
                      "Hogar",      "Mascotas",    "Alimentos",     "Belleza",      "Libros",
                      "Moda Mujer", "Moda Hombre", "Moda Infantil", "Cocina",       "Instrumentos",
                      "Oficina",    "Automotriz",  "Juguetes",      "Salud",        "Deportes",
                      "Teléfonos",  "TV",          "Videojuegos",   "Herramientas", "Outlet"},
        .ar = Strings{"أحذية",        "حديقة",         "أطفال",       "كمبيوتر",    "إلكترونيات",
                      "المنزل",       "حيوانات أليفة", "أغذية",       "جمال",       "كتب",
                      "أزياء نسائية", "أزياء رجالية",  "أزياء أطفال", "مطبخ",       "آلات موسيقية",
                      "مكتب",         "سيارات",        "ألعاب",       "صحة وتنظيف", "رياضة",
                      "هواتف",        "تلفزيون",       "ألعاب فيديو", "أدوات",      "تخفيضات"}},
       {.tr = {"ürün", "kampanya", "hediye", "kaliteli", "kullanışlı"},
        .en = {"product", "gift", "quality", "useful", "marketplace"},
        .zh = {"product"},
        .hi = {"product"},
        .es = {"producto"},
        .ar = {"منتج"}}});
  // The field keys material and dimension also occur under "physical". The join compares the
  // category and not the key, so this category gets its own rows, with "Wood, metal, fabric..." as
  // the material placeholder where "physical" has "Wood, metal, cotton...".
  c.push_back({"homeLiving",
               "marketplace",
               "Ev ve Yaşam",
               "Home & Living",
               {.tr = Strings{"Ev Dekorasyonu", "Mobilya", "Mutfak", "Banyo", "Bahçe", "Aydınlatma",
                              "Tekstil", "Saklama", "Yapı Market"},
                .en = Strings{"Home Decor", "Furniture", "Kitchen", "Bathroom", "Garden",
                              "Lighting", "Textile", "Storage", "Tools"},
                .zh = Strings{"Home Decor", "Furniture", "Kitchen"},
                .hi = Strings{"Home Decor", "Furniture", "Kitchen"},
                .es = Strings{"Decoración", "Muebles", "Cocina"},
                .ar = Strings{"ديكور", "أثاث", "مطبخ"}},
               {.tr = {"ev", "dekorasyon", "mutfak", "bahçe", "düzenleyici"},
                .en = {"home", "decor", "kitchen", "garden", "storage"},
                .zh = {"home"},
                .hi = {"home"},
                .es = {"hogar"},
                .ar = {"منزل"}}});
  // Texts such as "Kadın Moda" and "Erkek Moda" also stand in marketplaceTaxonomy. That repetition
  // has no effect on the build, which completes the lists of one category at a time and does not
  // compare categories.
  c.push_back({"fashion",
               "marketplace",
               "Moda",
               "Fashion",
               {.tr = Strings{"Kadın Moda", "Erkek Moda", "Çocuk ve Bebek Moda", "Ayakkabı",
                              "Çanta", "Takı", "Saat", "Aksesuar", "Spor Giyim"},
                .en = Strings{"Women Fashion", "Men Fashion", "Kids & Baby Fashion", "Shoes",
                              "Bags", "Jewelry", "Watches", "Accessories", "Sportswear"},
                .zh = Strings{"Fashion"},
                .hi = Strings{"Fashion"},
                .es = Strings{"Moda"},
                .ar = Strings{"أزياء"}},
               {.tr = {"moda", "giyim", "aksesuar", "hediye", "stil"},
                .en = {"fashion", "clothing", "accessory", "gift", "style"},
                .zh = {"fashion"},
                .hi = {"fashion"},
                .es = {"moda"},
                .ar = {"أزياء"}}});
  // The id is "electronics" in lower case, while "Electronics" is the English label. The field
  // join uses the id and the label table uses the label, both with an exact match, so one cannot
  // stand in for the other.
  c.push_back({"electronics",
               "marketplace",
               "Elektronik",
               "Electronics",
               {.tr = Strings{"Bilgisayar", "Telefon", "TV ve Ev Sinema", "Video Oyunu ve Konsol",
                              "Aksesuar", "Akıllı ev", "Kamera", "Ses sistemi"},
                .en = Strings{"Computers", "Phones", "TV & Home Theater", "Video Games & Consoles",
                              "Accessories", "Smart Home", "Camera", "Audio"},
                .zh = Strings{"Electronics"},
                .hi = Strings{"Electronics"},
                .es = Strings{"Electrónica"},
                .ar = Strings{"إلكترونيات"}},
               {.tr = {"elektronik", "aksesuar", "uyumlu", "teknoloji"},
                .en = {"electronics", "accessory", "compatible", "tech"},
                .zh = {"electronics"},
                .hi = {"electronics"},
                .es = {"electrónica"},
                .ar = {"إلكترونيات"}}});
  // The first category outside the group "marketplace". Its id and group are different texts, and
  // k_fields is matched against the id: a field row filed under "social" would attach to no
  // category.
  c.push_back({"socialContent",
               "social",
               "İçerik Tipi",
               "Content Type",
               {.tr = Strings{"Post", "Story", "Reels", "Shorts", "Video", "Canlı yayın kapağı",
                              "Thumbnail", "Carousel", "Pin", "Profil", "Banner"},
                .en = Strings{"Post", "Story", "Reels", "Shorts", "Video", "Live cover",
                              "Thumbnail", "Carousel", "Pin", "Profile", "Banner"},
                .zh = Strings{"Post", "Video"},
                .hi = Strings{"Post", "Video"},
                .es = Strings{"Post", "Video"},
                .ar = Strings{"Post", "Video"}},
               {.tr = {"post", "reels", "story", "hashtag", "içerik"},
                .en = {"post", "reels", "story", "hashtag", "content"},
                .zh = {"content"},
                .hi = {"content"},
                .es = {"contenido"},
                .ar = {"content"}}});
  // Id and group are the same text here but keep separate jobs: the id selects rows of k_fields,
  // while the group is just copied into the result. The Spanish name "Software / App" is a real
  // table entry that equals the English text, not a fallback.
  c.push_back({"software",
               "software",
               "Yazılım / App",
               "Software / App",
               {.tr = Strings{"Mobil uygulama", "Masaüstü", "Oyun", "Eklenti", "SaaS", "Utility",
                              "Eğitim uygulaması"},
                .en = Strings{"Mobile app", "Desktop", "Game", "Plugin", "SaaS", "Utility",
                              "Education app"},
                .zh = Strings{"App"},
                .hi = Strings{"App"},
                .es = Strings{"App"},
                .ar = Strings{"App"}},
               {.tr = {"uygulama", "yazılım", "araç", "verimlilik"},
                .en = {"app", "software", "tool", "productivity"},
                .zh = {"app"},
                .hi = {"app"},
                .es = {"software"},
                .ar = {"app"}}});
  // Has two required fields and no optional ones. "Landing page" is written in both the Turkish
  // and the English list, because no translation step fills these lists in.
  c.push_back({"webContent",
               "website",
               "Web İçeriği",
               "Web Content",
               {.tr = Strings{"Blog yazısı", "Ürün sayfası", "Landing page", "Portföy", "Duyuru",
                              "SEO sayfası"},
                .en = Strings{"Blog post", "Product page", "Landing page", "Portfolio",
                              "Announcement", "SEO page"},
                .zh = Strings{"Blog"},
                .hi = Strings{"Blog"},
                .es = Strings{"Blog"},
                .ar = Strings{"Blog"}},
               {.tr = {"seo", "blog", "web sayfası", "landing"},
                .en = {"seo", "blog", "web page", "landing"},
                .zh = {"seo"},
                .hi = {"seo"},
                .es = {"seo"},
                .ar = {"seo"}}});
  return c;
}

// Decides which of the two field lists of a category a row goes to. build_categories() tests for
// required and sends anything else to the optional list, so a third kind would land there as well.
enum class FieldKind { required, optional };

// One input field of one category, filled by position. The label and placeholder columns share a
// type, so texts in the wrong column would compile and show up as wrong labels.
struct FieldRow {
  // A row whose category equals no stored id is passed over without an error, so a misspelled id
  // makes the field vanish from the result. A key may recur in several categories: "material"
  // occurs under physical, homeLiving and fashion.
  std::string_view category, key;
  FieldKind kind;
  // The English label is also the lookup key into the label table. "Material" is found there and
  // gets four translations; "File type" is not, so its Chinese, Hindi, Spanish and Arabic labels
  // read "File type". Placeholders take the same path and have no rows, so those four languages
  // show the English placeholder.
  std::string_view label_tr, label_en, placeholder_tr, placeholder_en;
  // Copied unchanged into the finished field. The table uses values from 80 to 300, and nothing
  // here measures a text against them.
  int max;
};

// Short names that keep the third column of the table narrow.
constexpr FieldKind k_req = FieldKind::required;
constexpr FieldKind k_opt = FieldKind::optional;

// clang-format off
constexpr FieldRow k_fields[] = {
  {"digital",             "fileType",           k_req, "Dosya türü",             "File type",               "PDF, ZIP, PNG, SVG...",                   "PDF, ZIP, PNG, SVG...",                      120},
  {"digital",             "size",               k_req, "Ölçü / format",          "Size / format",           "A4, US Letter, 300 DPI...",               "A4, US Letter, 300 DPI...",                  120},
  {"digital",             "compatibility",      k_opt, "Uyumluluk",              "Compatibility",           "Canva, GoodNotes, Procreate...",          "Canva, GoodNotes, Procreate...",             180},
  {"physical",            "material",           k_req, "Malzeme",                "Material",                "Ahşap, metal, pamuk...",                  "Wood, metal, cotton...",                     120},
  {"physical",            "dimension",          k_req, "Ölçü / ağırlık",         "Size / weight",           "10x20 cm, 250 gr...",                     "10x20 cm, 250g...",                          160},
  {"physical",            "care",               k_opt, "Bakım / kullanım",       "Care / usage",            "Temizlik, saklama, uyarı...",             "Cleaning, storage, warning...",              240},
  {"pet",                 "animalType",         k_req, "Hayvan türü",            "Animal type",             "Kedi, köpek...",                          "Cat, dog...",                                80},
  {"pet",                 "safety",             k_req, "Güvenlik notu",          "Safety note",             "Kullanım uyarısı",                        "Usage warning",                              180},
  {"kids",                "age",                k_req, "Yaş grubu",              "Age group",               "3-6 yaş",                                 "Ages 3-6",                                   80},
  {"kids",                "adultNote",          k_req, "Ebeveyn/öğretmen notu",  "Parent/teacher note",     "Yetişkin gözetimi, sınıf kullanımı...",   "Adult supervision, classroom use...",        240},
  {"marketplaceTaxonomy", "categoryPath",       k_req, "Kategori yolu",          "Category path",           "Örn: Ev ve Yaşam > Mutfak > Saklama",     "Example: Home & Living > Kitchen > Storage", 180},
  {"marketplaceTaxonomy", "productType",        k_req, "Ürün türü",              "Product type",            "Platformdaki ürün tipi",                  "Platform product type",                      140},
  {"marketplaceTaxonomy", "attributes",         k_opt, "Önemli özellikler",      "Key attributes",          "Renk, beden, materyal, kullanım alanı...", "Color, size, material, use case...",        280},
  {"homeLiving",          "material",           k_req, "Malzeme",                "Material",                "Ahşap, metal, kumaş...",                  "Wood, metal, fabric...",                     120},
  {"homeLiving",          "dimension",          k_req, "Ölçü",                   "Size",                    "Genişlik, yükseklik, derinlik",           "Width, height, depth",                       140},
  {"homeLiving",          "room",               k_opt, "Kullanım alanı",         "Room / use area",         "Salon, mutfak, bahçe...",                 "Living room, kitchen, garden...",            160},
  {"fashion",             "sizeColor",          k_req, "Beden / renk",           "Size / color",            "S, M, L / siyah, beyaz...",               "S, M, L / black, white...",                  140},
  {"fashion",             "material",           k_req, "Malzeme",                "Material",                "Pamuk, deri, çelik...",                   "Cotton, leather, steel...",                  120},
  {"fashion",             "style",              k_opt, "Stil",                   "Style",                   "Günlük, klasik, spor...",                 "Casual, classic, sport...",                  140},
  {"electronics",         "modelCompatibility", k_req, "Model / uyumluluk",      "Model / compatibility",   "Hangi cihazlarla uyumlu?",                "Compatible devices",                         180},
  {"electronics",         "technicalSpec",      k_req, "Teknik özellik",         "Technical spec",          "Güç, kapasite, bağlantı...",              "Power, capacity, connection...",             240},
  {"electronics",         "warranty",           k_opt, "Garanti / kutu içeriği", "Warranty / box contents", "Garanti, kablo, adaptör...",              "Warranty, cable, adapter...",                180},
  {"socialContent",       "hook",               k_req, "Açılış cümlesi",         "Hook",                    "İlk 3 saniyede dikkat çeken cümle",       "First line that grabs attention",            160},
  {"socialContent",       "cta",                k_req, "Çağrı",                  "Call to action",          "Kaydet, paylaş, linke tıkla...",          "Save, share, click link...",                 140},
  {"socialContent",       "schedule",           k_opt, "Yayın notu",             "Publishing note",         "Saat, hedef ülke, kampanya...",           "Time, target country, campaign...",          200},
  {"software",            "systems",            k_req, "Desteklenen sistemler",  "Supported systems",       "Windows, Mac, Android, iOS",              "Windows, Mac, Android, iOS",                 160},
  {"software",            "features",           k_req, "Ana özellikler",         "Main features",           "3-5 temel özellik",                       "3-5 key features",                           300},
  {"software",            "requirements",       k_opt, "Gereksinimler",          "Requirements",            "Minimum sürüm, izinler...",               "Minimum version, permissions...",            240},
  {"webContent",          "seoGoal",            k_req, "SEO hedefi",             "SEO goal",                "Hangi aramada bulunacak?",                "Which search should find it?",               180},
  {"webContent",          "pageType",           k_req, "Sayfa amacı",            "Page goal",               "Satış, bilgi, kayıt...",                  "Sales, info, signup...",                     160},
};
// clang-format on

constexpr std::array<std::string_view, 6> k_other_words = {"Diğer", "Other", "其他",
                                                           "अन्य",   "Otro",  "أخرى"};

}  // namespace

// Finds the index of the key and reads the word at the same index, so the two arrays are tied by
// position: "es" is index 4 and gives "Otro". k_language_keys must not grow past the six words, or
// the index would run beyond the array. The result views a literal and stays valid until the
// program ends.
std::string_view other_word(std::string_view lang) {
  for (std::size_t i = 0; i < std::size(k_language_keys); ++i) {
    if (k_language_keys[i] == lang) return k_other_words[i];
  }
  // Index 1 is the English word. A key such as "es-MX" ends here too, since the loop compares
  // whole keys and not prefixes.
  return k_other_words[1];
}

// Runs the six languages through two parallel pointer arrays, so one loop body applies the same
// rule to each of them. The input stays unchanged, and a language is worked out from the input
// alone, not from the result of a language before it.
LocalizedList append_other_word(const PartialList& lists) {
  // Index i picks the source list here, the target list in complete and the key in
  // k_language_keys. The three must therefore keep one order, or a list would get another
  // language's word.
  const std::optional<Strings>* partial[] = {&lists.tr, &lists.en, &lists.zh,
                                             &lists.hi, &lists.es, &lists.ar};
  LocalizedList out;
  std::vector<std::string>* complete[] = {&out.tr, &out.en, &out.zh, &out.hi, &out.es, &out.ar};
  for (std::size_t i = 0; i < std::size(k_language_keys); ++i) {
    const std::optional<Strings>& own = *partial[i];
    // An absent list and an empty one differ. With English {"Cat", "Dog"} an absent Spanish list
    // ends as {"Cat", "Dog", "Otro"}, while a present but empty one ends as {"Otro"}. The English
    // list is read from the input, before this function adds "Other" to it, so a borrowed copy
    // does not gain the English word as well. If English is absent too, the language starts from
    // an empty list.
    Strings list = own ? *own : lists.en.value_or(Strings{});
    // An owned copy is needed because the list stores std::string, and push_back does not accept a
    // string_view.
    const std::string word(other_word(k_language_keys[i]));
    // The whole list is searched, so a word already placed in the middle stays there and is not
    // moved to the end. The match is exact: {"other"} would still become {"other", "Other"}.
    if (std::find(list.begin(), list.end(), word) == list.end()) list.push_back(word);
    *complete[i] = std::move(list);
  }
  return out;
}

// Scans the 30 rows of k_fields once for each of the eleven categories, about 330 short
// comparisons per call. Within a category the fields keep their order from that table.
std::vector<ProductCategory> build_categories() {
  std::vector<ProductCategory> categories;
  // The range-for keeps the returned temporary vector alive for the whole loop. The reference is
  // not const so that the keyword lists can be moved out of it.
  for (StoredCategory& stored : stored_categories()) {
    ProductCategory category;
    category.id = stored.id;
    category.group = stored.group;
    // The stored names cover Turkish and English, and the English one is the key for the rest:
    // "Digital Product" gives "Producto digital" in Spanish.
    category.name = make_label(stored.name_tr, stored.name_en);
    category.subcategories = append_other_word(stored.subcategories);
    for (const FieldRow& row : k_fields) {
      // A category without any row keeps both field lists empty.
      if (row.category != stored.id) continue;
      // Filled by position: key, label, placeholder, maximum. The conditional expression after it
      // selects one of the two vectors by reference, so the field moves straight into the
      // category. For "digital" that makes fileType and size required and compatibility optional.
      CategoryField field{std::string(row.key), make_label(row.label_tr, row.label_en),
                          make_label(row.placeholder_tr, row.placeholder_en), row.max};
      (row.kind == FieldKind::required ? category.required_fields : category.optional_fields)
          .push_back(std::move(field));
    }
    // Moving is fine because nothing reads the stored keywords afterwards; the row goes away with
    // the temporary vector when the loop ends.
    category.keyword_seeds = std::move(stored.keyword_seeds);
    categories.push_back(std::move(category));
  }
  return categories;
}

}  // namespace korvessa::catalogue
