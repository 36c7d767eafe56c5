#include "drafting/drafts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "drafting/sales_languages.hpp"
#include "support/text.hpp"

namespace korvessa::drafting {
namespace {

using Platforms = std::vector<const catalogue::PlatformProfile*>;

Platforms platforms_of(std::initializer_list<std::string_view> ids) {
  Platforms out;
  for (std::string_view id : ids) {
    const catalogue::PlatformProfile* profile = catalogue::find_platform(id);
    EXPECT_NE(profile, nullptr) << id;
    if (profile) out.push_back(profile);
  }
  return out;
}

model::Project project_with(std::string language, std::string category_id, std::string subcategory,
                            std::string product_name = "") {
  model::Project project;
  project.id = "p1";
  project.name = "Test";
  project.app_language = language == "tr" ? "tr" : "en";
  project.output_language = std::move(language);
  project.category_id = std::move(category_id);
  project.subcategory = std::move(subcategory);
  project.product.name = std::move(product_name);
  return project;
}

ListingDraft draft_of(const model::Project& project, Platforms platforms = {}) {
  return category_draft(
      draft_request_from_project(project, catalogue::categories(), std::move(platforms)));
}

TEST(CategoryDraft, BudgetPlannerWorkedExample) {
  model::Project project = project_with("en", "digital", "Planner", "Budget Planner");
  project.product.keywords = "budget, planner";
  const ListingDraft draft = draft_of(project, platforms_of({"etsy"}));
  EXPECT_EQ(draft.name, "Budget Planner");
  EXPECT_EQ(draft.title, "Budget Planner | Printable Planner Sales Pack");
  EXPECT_EQ(draft.keywords,
            "Budget Planner, Planner, Digital Product, digital download, printable, template, "
            "pdf, printable planner, daily planner, weekly planner, organization, productivity, "
            "etsy");
  EXPECT_EQ(draft.summary,
            "Budget Planner prepares editable sales copy for planner and digital download "
            "listings.");
  EXPECT_EQ(draft.license,
            "State personal/commercial use, resale, file sharing and refund terms before "
            "publishing.");

  // The workspace's explicit request carries no category list, so no keyword seeds.
  const ListingDraft explicit_draft =
      category_draft(explicit_draft_request(project, platforms_of({"etsy"})));
  EXPECT_EQ(explicit_draft.keywords,
            "Budget Planner, Planner, Digital Product, printable planner, digital download, pdf, "
            "template, daily planner, weekly planner, organization, productivity, printable, "
            "etsy");
}

TEST(CategoryDraft, IndustryAndTemplates) {
  struct Case {
    std::string language, category, subcategory, name;
    std::string industry_title;  // the expected title tells the industry and template set
    std::string pack_name;
  };
  const Case cases[] = {
      {"tr", "pet", "Kedi", "", "Kedi Ürün Paketi | Kedi Kategorisi İçin Yayına Hazır Paket",
       "Kedi Ürün Paketi"},
      {"en", "digital", "Font", "", "Font Pack | Digital Product Sales Pack", "Font Pack"},
      {"en", "marketplaceTaxonomy", "Shoes", "", "Shoes Pack | Marketplace Listing Prep Pack",
       "Shoes Pack"},
      {"tr", "marketplaceTaxonomy", "Ayakkabı", "",
       "Ayakkabı Paketi | Pazaryeri Listeleme Hazırlık Paketi", "Ayakkabı Paketi"},
      {"en", "kids", "Educational", "", "Kids Learning Pack | Kids Learning Listing Pack",
       "Kids Learning Pack"},
      {"en", "pet", "Dog", "", "Dog Product Pack | Zidazir-Ready Dog Product Pack",
       "Dog Product Pack"},
      {"en", "pet", "Collar", "", "Pet Tag Pack | Pet Tag Listing Pack", "Pet Tag Pack"},
      {"en", "pet", "Bowl", "", "Pet Product Pack | Pet Product Listing Pack", "Pet Product Pack"},
      {"en", "software", "Mobile app", "", "App Launch Pack | App Launch Listing Pack",
       "App Launch Pack"},
      {"en", "webContent", "Blog post", "",
       "Website Content Pack | Website Content Publishing Pack", "Website Content Pack"},
      {"en", "physical", "Gift", "", "Product Listing Pack | Product Listing Pack",
       "Product Listing Pack"},
      {"en", "fashion", "Bags", "", "Product Listing Pack | Product Listing Pack",
       "Product Listing Pack"},
      {"tr", "electronics", "Kamera", "", "Ürün Yayın Paketi | Fiziksel Ürün Listeleme Paketi",
       "Ürün Yayın Paketi"},
      // The product name alone can decide the industry.
      {"en", "socialContent", "Story", "My Cat Mug", "My Cat Mug | Zidazir-Ready Cat Product Pack",
       "My Cat Mug"},
      // Sales languages other than tr write with the English templates.
      {"es", "digital", "Font", "", "Font Pack | Digital Product Sales Pack", "Font Pack"},
      {"zh", "pet", "Kedi", "", "Cat Product Pack | Zidazir-Ready Cat Product Pack",
       "Cat Product Pack"},
  };
  for (const Case& c : cases) {
    const ListingDraft draft =
        draft_of(project_with(c.language, c.category, c.subcategory, c.name));
    EXPECT_EQ(draft.title, c.industry_title) << c.category << "/" << c.subcategory;
    EXPECT_EQ(draft.name, c.pack_name) << c.category << "/" << c.subcategory;
    EXPECT_FALSE(draft.language.has_value());
  }
}

TEST(CategoryDraft, IndustryRulesInOrder) {
  struct Case {
    std::string text, industry;
  };
  const Case cases[] = {
      {"pet pet evcil hayvan kedi", "cat"},
      {"my cat", "cat"},
      {"cats and dogs", "cat"},
      {"cat-tag", "cat"},
      {"categories educational application", "kids"},  // "cat" inside words does not count
      {"marketplacetaxonomy marketplace categories shoes", "marketplace"},
      {"scatter cushion", "generic"},
      {"dogs", "dog"},
      {"pet-tag", "pet-tag"},
      {"petshop", "pet"},
      {"oyuncak", "pet"},  // the pet rule's word wins over the kids rule's "oyun"
      {"oyun", "kids"},
      {"apps", "software"},
      {"landing", "website"},
      {"handmade", "physical"},
      {"trendyol", "marketplace"},
      {"", "generic"},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_industry(c.text), c.industry) << c.text;
}

TEST(CategoryDraft, CapsFromThePlatformsInScope) {
  struct Case {
    std::vector<std::string_view> platforms;
    std::size_t tag_cap;
  };
  const Case cases[] = {
      {{}, 10},
      {{"etsy"}, 13},
      {{"googlePlay"}, 8},
      {{"instagram"}, 5},  // at most 5 hashtags
      {{"other-marketplace"}, 7},
      {{"etsy", "other-marketplace"}, 7},
  };
  model::Project project = project_with("en", "digital", "Planner", "Budget Planner");
  std::string many;
  for (int i = 0; i < 30; ++i) many.append("extra").append(std::to_string(i)).append(",");
  project.product.keywords = many;
  for (const Case& c : cases) {
    Platforms platforms;
    for (std::string_view id : c.platforms) platforms.push_back(catalogue::find_platform(id));
    const ListingDraft draft = draft_of(project, platforms);
    const std::size_t items = std::count(draft.keywords.begin(), draft.keywords.end(), ',') + 1;
    EXPECT_EQ(items, c.tag_cap) << c.platforms.size();
  }
}

TEST(CategoryDraft, TitleCut) {
  struct Case {
    std::string name;
    std::vector<std::string_view> platforms;
    std::string title;
  };
  const std::string forty_one(41, 'n');
  const std::string forty_three(43, 'a');
  const Case cases[] = {
      // Google Play's safe title limit 27 is raised to 45: a 60-unit title keeps 44 units.
      {"Habit Tracker Pro for Daily Focus!",
       {"googlePlay"},
       "Habit Tracker Pro for Daily Focus! | Zidazir"},
      // Trailing white space of the cut is trimmed.
      {forty_one, {"googlePlay"}, forty_one + " |"},
      // An emoji across the cut is left out whole: one unit shorter, never half a pair.
      {forty_three + "😀 tail", {"googlePlay"}, forty_three},
      // Without platforms the cap is 90.
      {std::string(87, 'x'), {}, std::string(87, 'x') + " |"},
      {"Short", {"googlePlay"}, "Short | Zidazir-Ready Sales Pack"},
  };
  for (const Case& c : cases) {
    model::Project project = project_with("en", "socialContent", "Post", c.name);
    Platforms platforms;
    for (std::string_view id : c.platforms) platforms.push_back(catalogue::find_platform(id));
    const ListingDraft draft = draft_of(project, platforms);
    EXPECT_EQ(draft.title, c.title) << c.name;
  }
}

TEST(CategoryDraft, KeywordItemsDedupeByCase) {
  model::Project project = project_with("en", "digital", "Font", "Etsy Font");
  project.product.brand_name = "etsy font";
  // The platform's name "Instagram" repeats its id "instagram" although Turkish rules lower it
  // to "ınstagram"; "İzmir" and "izmir" are one item by Turkish rules.
  project.product.keywords = "Etsy; ETSY#etsy\nnew item,  new   item ,İzmir, izmir";
  // The built-in Instagram profile leaves room for 18 items (the effective one for 5).
  const ListingDraft draft =
      draft_of(project, Platforms{catalogue::find_builtin_platform("instagram")});
  EXPECT_EQ(draft.keywords,
            "Etsy Font, Font, Digital Product, digital download, printable, planner, template, "
            "pdf, svg, png, mockup, design asset, online seller, instagram, social media, Etsy, "
            "new item, İzmir");
  project.product.name = "";
  project.subcategory = "";
  project.category_id = "no-such-category";
  project.product.keywords = "";
  project.product.brand_name = "";
  const ListingDraft unknown = draft_of(project);
  EXPECT_EQ(unknown.name, "no-such-category Pack");
  EXPECT_EQ(unknown.title, "no-such-category Pack | Zidazir-Ready Sales Pack");

  project.category_id = "";
  project.output_language = "tr";
  EXPECT_EQ(draft_of(project).name, "Ürün Paketi");
}

TEST(FillFromDraft, FillsOnlyEmptyOrBrokenUnlockedFields) {
  ListingDraft draft;
  draft.name = "Pack";
  draft.title = "Drafted title";
  draft.summary = "Drafted summary";
  draft.target = "  ";
  draft.included = "Drafted included";
  draft.keywords = "a, b";
  draft.license = "Drafted license";

  model::ProductInfo product;
  product.name = "";
  product.title = "My title";
  product.summary = "ÃœrÃ¼n aÃ§Ä±klamasÄ±";
  product.target = "";
  product.included = "   ";
  product.keywords = "";
  product.license = "";
  product.brand_name = "Brand";
  const std::vector<std::string> locked = {"license", "brandName"};

  const model::ProductInfo filled = fill_from_draft(product, draft, locked);
  EXPECT_EQ(filled.name, "Pack");
  EXPECT_EQ(filled.title, "My title");
  EXPECT_EQ(filled.summary, "Drafted summary");
  EXPECT_EQ(filled.target, "");  // the draft's value is blank
  EXPECT_EQ(filled.included, "Drafted included");
  EXPECT_EQ(filled.keywords, "a, b");
  EXPECT_EQ(filled.license, "");  // locked
  EXPECT_EQ(filled.brand_name, "Brand");

  // A sales-language draft has no name: the product name stays as it is.
  ListingDraft sales = draft;
  sales.name.reset();
  EXPECT_EQ(fill_from_draft(product, sales, {}).name, "");
}

TEST(FillProject, FillsFromTheProjectRequestAndStampsTheTime) {
  model::Project project = project_with("tr", "pet", "Kedi");
  project.product.title = "Kendi başlığım";
  project.locked_fields = {"summary"};
  const support::FixedClock clock(1765771200123);  // 2025-12-15T04:00:00.123Z
  const model::Project filled =
      fill_project_from_category_draft(project, catalogue::categories(), {}, clock);
  EXPECT_EQ(filled.product.name, "Kedi Ürün Paketi");
  EXPECT_EQ(filled.product.title, "Kendi başlığım");
  EXPECT_EQ(filled.product.summary, "");
  EXPECT_EQ(filled.product.target,
            "Kedi sahipleri, pet shop satıcıları, evcil hayvan ürünü satan küçük işletmeler");
  EXPECT_EQ(filled.updated_at, "2025-12-15T04:00:00.123Z");
  EXPECT_EQ(filled.id, project.id);
}

TEST(SalesLanguageDraft, FallbacksAndDictionaries) {
  const ListingDraft empty = sales_language_draft("", "", "", {}, "", "en");
  EXPECT_EQ(empty.language, "en");
  EXPECT_TRUE(empty.review_required);
  EXPECT_FALSE(empty.name.has_value());
  EXPECT_EQ(empty.title, "Korvessa Zidazir Pack | Zidazir-Ready Product Pack");
  EXPECT_EQ(empty.keywords, "Korvessa Zidazir Pack, digital product");
  EXPECT_EQ(empty.summary,
            "A clean, platform-ready sales pack prepared for Korvessa Zidazir Pack.");
  EXPECT_EQ(empty.included,
            "Titles, descriptions, keywords, image guidance and publishing check notes for "
            "digital product");

  const ListingDraft spanish = sales_language_draft("Çocuk Duvar Posteri", "", "", {}, "", "es");
  EXPECT_EQ(spanish.title, "póster de pared para niños | Paquete listo para publicar");
  EXPECT_EQ(spanish.summary,
            "Paquete de venta claro y listo para plataformas preparado para póster de pared para "
            "niños.");

  const std::vector<std::string> seeds = {"kedi", "Magnet", "hediye"};
  const ListingDraft chinese =
      sales_language_draft("Kedi Magneti", "Evcil Hayvan", "Kedi", seeds, " Duva  Brand ", "CN");
  EXPECT_EQ(chinese.language, "zh");
  EXPECT_EQ(chinese.title, "猫 磁贴 | 可发布产品包");
  EXPECT_EQ(chinese.included, "Evcil Hayvan 的标题、描述、关键词、图片指引和发布检查说明");
  EXPECT_EQ(chinese.keywords, "猫 磁贴, Evcil Hayvan, Duva Brand, 猫, 磁贴, 礼物");
  EXPECT_EQ(chinese.target, "电商卖家、内容创作者、小型企业");
  EXPECT_EQ(chinese.license, "发布前请清楚说明个人和商业使用条款。");

  // The subcategory stands in for a missing name, and for a missing category text.
  const ListingDraft arabic = sales_language_draft("", "", "Kupa", {}, "", "ar");
  EXPECT_EQ(arabic.title, "كوب | حزمة جاهزة للنشر");
  EXPECT_EQ(arabic.included,
            "عناوين، أوصاف، كلمات مفتاحية، إرشادات للصور وملاحظات مراجعة من أجل كوب");

  const ListingDraft hindi = sales_language_draft("", "", "", {}, "", "hi");
  EXPECT_EQ(hindi.title, "Korvessa Zidazir Pack | प्रकाशित करने के लिए तैयार उत्पाद पैक");
  const ListingDraft turkish =
      sales_language_draft("Kedi  Magnet", "Evcil Hayvan", "", {}, "", "xx");
  EXPECT_EQ(turkish.language, "tr");
  EXPECT_EQ(turkish.title, "Kedi Magnet | Yayına Hazır Ürün Paketi");
  EXPECT_EQ(turkish.summary,
            "Kedi Magnet için hazırlanmış, platformlara uygun sade ve kullanıma hazır satış "
            "paketi.");
}

TEST(SalesDraftForLanguage, OwnLanguageKeepsUserTextsOthersGetDrafts) {
  model::Project project = project_with("en", "pet", "Cat");
  project.app_language = "en";
  project.product.name = "Kedi Magnet";
  project.product.title = "";
  project.product.summary = "First line  \t with tabs\r\nSecond line";
  project.product.target = "   ";
  project.product.keywords = "kedi, magnet";
  project.product.license = "Personal use";
  project.product.brand_name = "Duva";

  const ListingDraft own = sales_draft_for_language(project, "en");
  EXPECT_EQ(own.language, "en");
  EXPECT_TRUE(own.review_required);
  EXPECT_EQ(own.title, "Kedi Magnet");  // the name stands in for an empty title
  EXPECT_EQ(own.summary, "First line with tabs\nSecond line");
  EXPECT_EQ(own.target, "marketplace sellers, creators, small businesses");  // blank: the draft
  EXPECT_EQ(own.keywords, "kedi, magnet");
  EXPECT_EQ(own.license, "Personal use");

  const ListingDraft spanish = sales_draft_for_language(project, "es");
  EXPECT_EQ(spanish.language, "es");
  EXPECT_EQ(spanish.title, "imán de gato | Paquete listo para publicar");
  // The category text is the short label in the project's interface language.
  EXPECT_EQ(spanish.included,
            "Títulos, descripciones, palabras clave, guía visual y notas de control para Pet");
  EXPECT_EQ(spanish.keywords, "imán de gato, Pet, Duva, gato, imán");
  EXPECT_EQ(spanish.license,
            "Indica claramente las condiciones de uso personal y comercial antes de publicar.");

  project.app_language = "tr";
  EXPECT_EQ(sales_draft_for_language(project, "es").included,
            "Títulos, descripciones, palabras clave, guía visual y notas de control para Evcil "
            "Hayvan");

  // An empty output language makes tr the project's own.
  project.output_language = "";
  EXPECT_EQ(sales_draft_for_language(project, "tr").license, "Personal use");
}

TEST(SalesDraftForLanguage, SeedsAndItemsAreBounded) {
  model::Project project = project_with("tr", "digital", "Planner", "Ajanda");
  std::string keywords;
  for (int i = 1; i <= 25; ++i) keywords.append("kw").append(std::to_string(i)).append(";");
  project.product.keywords = keywords;
  EXPECT_EQ(split_keyword_seeds(keywords).size(), 18u);
  const ListingDraft draft = sales_draft_for_language(project, "en");
  EXPECT_EQ(draft.keywords, "Ajanda, digital, kw1, kw2, kw3, kw4, kw5, kw6, kw7, kw8, kw9, kw10");
}

TEST(SalesLanguageDraft, WorkspaceInputs) {
  model::Project project = project_with("en", "pet", "Cat");
  project.product.brand_name = "Duva";
  ListingDraft draft = workspace_sales_language_draft(project, "Cat", "es", "en");
  EXPECT_EQ(draft.title, "Cat | Paquete listo para publicar");
  EXPECT_EQ(draft.keywords, "Cat, Pet, Duva, dog, collar, tag");

  // Turkish interface: the Turkish short label and seeds, carried through the dictionaries.
  project.product.brand_name = "";
  draft = workspace_sales_language_draft(project, "Kedi", "es", "tr");
  EXPECT_EQ(draft.title, "gato | Paquete listo para publicar");
  EXPECT_EQ(draft.included,
            "Títulos, descripciones, palabras clave, guía visual y notas de control para Evcil "
            "Hayvan");
  EXPECT_EQ(draft.keywords, "gato, Evcil Hayvan, perro, placa para mascota, etiqueta");

  // The product's own name wins; an unknown category is the first one (digital).
  project.product.name = "Kupa Tasarımı";
  project.category_id = "nope";
  draft = workspace_sales_language_draft(project, "", "en", "en");
  EXPECT_EQ(draft.title, "mug design | Zidazir-Ready Product Pack");
  EXPECT_EQ(draft.keywords,
            "mug design, Digital, digital download, printable, planner, template, PDF");
}

TEST(Drafts, HintAndJson) {
  EXPECT_EQ(draft_hint("en"),
            "Creates an offline draft based on category, industry and platform limits. It is not "
            "AI translation.");
  EXPECT_EQ(draft_hint("tr"),
            "Kategori, sektör ve platform limitlerine göre offline taslak önerir. AI çeviri "
            "değildir.");
  EXPECT_EQ(draft_hint("es"), draft_hint("tr"));

  const auto keys = [](const support::Json& json) {
    std::vector<std::string> out;
    for (const auto& item : json.items()) out.push_back(item.key());
    return out;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys(to_json(draft_of(project_with("en", "digital", "Font")))),
            (Keys{"name", "title", "summary", "target", "included", "keywords", "license"}));
  EXPECT_EQ(keys(to_json(sales_language_draft("", "", "", {}, "", "en"))),
            (Keys{"language", "title", "summary", "target", "included", "keywords", "license",
                  "reviewRequired"}));
}

}  // namespace
}  // namespace korvessa::drafting
