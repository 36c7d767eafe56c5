#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/category_data.hpp"
#include "catalogue/labels.hpp"

namespace korvessa::catalogue {
namespace {

using Strings = std::vector<std::string>;

TEST(Categories, CatalogueOrderGroupsAndNames) {
  struct Case {
    const char* id;
    const char* group;
    const char* tr;
    const char* en;
    const char* zh;
    const char* es;
  };
  const Case cases[] = {
      {"digital", "marketplace", "Dijital Ürün", "Digital Product", "数字产品", "Producto digital"},
      {"physical", "marketplace", "Fiziksel Ürün", "Physical Product", "实体产品",
       "Producto físico"},
      {"pet", "marketplace", "Evcil Hayvan", "Pet Product", "宠物产品", "Producto para mascotas"},
      {"kids", "marketplace", "Çocuk", "Kids", "Kids", "Kids"},
      {"marketplaceTaxonomy", "marketplace", "Pazaryeri Kategorileri", "Marketplace Categories",
       "平台分类", "Categorías de marketplace"},
      {"homeLiving", "marketplace", "Ev ve Yaşam", "Home & Living", "家居生活", "Hogar y vida"},
      {"fashion", "marketplace", "Moda", "Fashion", "时尚", "Moda"},
      {"electronics", "marketplace", "Elektronik", "Electronics", "电子产品", "Electrónica"},
      {"socialContent", "social", "İçerik Tipi", "Content Type", "内容类型", "Tipo de contenido"},
      {"software", "software", "Yazılım / App", "Software / App", "软件 / 应用", "Software / App"},
      {"webContent", "website", "Web İçeriği", "Web Content", "网页内容", "Contenido web"},
  };
  const auto all = categories();
  ASSERT_EQ(all.size(), std::size(cases));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.id);
    EXPECT_EQ(all[i].id, c.id);
    EXPECT_EQ(all[i].group, c.group);
    EXPECT_EQ(all[i].name.tr, c.tr);
    EXPECT_EQ(all[i].name.en, c.en);
    EXPECT_EQ(all[i].name.zh, c.zh);
    EXPECT_EQ(all[i].name.es, c.es);
  }
  EXPECT_EQ(find_category("kids").name.ar, "Kids");
  EXPECT_EQ(find_category("kids").name.hi, "Kids");
}

TEST(Categories, EveryListEndsWithItsWordForOther) {
  for (const ProductCategory& category : categories()) {
    for (std::string_view lang : k_language_keys) {
      const Strings& list = *category.subcategories.find(lang);
      ASSERT_FALSE(list.empty()) << category.id << " " << lang;
      EXPECT_EQ(list.back(), other_word(lang)) << category.id << " " << lang;
      EXPECT_EQ(std::count(list.begin(), list.end(), list.back()), 1) << category.id << " " << lang;
    }
  }
}

TEST(Categories, DocumentedSubcategoryLists) {
  const ProductCategory& digital = find_category("digital");
  EXPECT_EQ(digital.subcategories.en,
            (Strings{"Planner", "PDF", "SVG/PNG", "Template", "E-book", "User guide", "Font",
                     "Mockup", "Clipart", "Digital art", "Other"}));
  EXPECT_EQ(digital.subcategories.zh, (Strings{"Planner", "PDF", "Template", "其他"}));
  EXPECT_EQ(digital.subcategories.es, (Strings{"Planner", "PDF", "Plantilla", "Otro"}));
  EXPECT_EQ(find_category("physical").subcategories.ar, (Strings{"General", "أخرى"}));
  EXPECT_EQ(find_category("pet").subcategories.ar, (Strings{"حيوان أليف", "أخرى"}));
  EXPECT_EQ(find_category("socialContent").subcategories.hi, (Strings{"Post", "Video", "अन्य"}));
  EXPECT_EQ(find_category("webContent").subcategories.tr.front(), "Blog yazısı");

  const ProductCategory& taxonomy = find_category("marketplaceTaxonomy");
  EXPECT_EQ(taxonomy.subcategories.tr.size(), 26u);
  EXPECT_EQ(taxonomy.subcategories.en[18], "Health, Care & Cleaning");
  EXPECT_EQ(taxonomy.subcategories.zh.size(), 26u);
  EXPECT_EQ(taxonomy.subcategories.hi[6], "Pets");
  EXPECT_EQ(taxonomy.subcategories.hi.back(), "अन्य");
  EXPECT_EQ(taxonomy.subcategories.es[22], "Videojuegos");
  EXPECT_EQ(taxonomy.subcategories.ar[24], "تخفيضات");
}

TEST(AppendOtherWord, AddsTheWordOnceAndFillsMissingLanguagesFromEnglish) {
  PartialList lists;
  lists.tr = Strings{"Bir", "Diğer"};  // already has the word: unchanged
  lists.en = Strings{"One"};
  lists.es = Strings{};         // present but empty: stays its own list
  lists.ar = Strings{"Other"};  // the English word is not the Arabic one
  const LocalizedList out = append_other_word(lists);
  EXPECT_EQ(out.tr, (Strings{"Bir", "Diğer"}));
  EXPECT_EQ(out.en, (Strings{"One", "Other"}));
  EXPECT_EQ(out.zh, (Strings{"One", "其他"})) << "a missing language takes the English list";
  EXPECT_EQ(out.hi, (Strings{"One", "अन्य"}));
  EXPECT_EQ(out.es, (Strings{"Otro"}));
  EXPECT_EQ(out.ar, (Strings{"Other", "أخرى"}));

  const LocalizedList none = append_other_word(PartialList{});
  EXPECT_EQ(none.en, (Strings{"Other"}));
  EXPECT_EQ(none.zh, (Strings{"其他"}));

  const LocalizedList twice = append_other_word(PartialList{
      .tr = none.tr, .en = none.en, .zh = none.zh, .hi = none.hi, .es = none.es, .ar = none.ar});
  EXPECT_EQ(twice.en, none.en) << "running the step again adds nothing";
}

TEST(FindCategory, FallsBackToDigital) {
  EXPECT_EQ(find_category("digital-product").id, "digital");
  EXPECT_EQ(find_category("").id, "digital");
  EXPECT_EQ(find_category("Pet").id, "digital");
  EXPECT_EQ(find_category("webContent").id, "webContent");
}

TEST(CategoriesOfGroup, CatalogueOrderPerGroup) {
  struct Case {
    const char* group;
    Strings ids;
  };
  const Case cases[] = {
      {"marketplace",
       {"digital", "physical", "pet", "kids", "marketplaceTaxonomy", "homeLiving", "fashion",
        "electronics"}},
      {"social", {"socialContent"}},
      {"software", {"software"}},
      {"website", {"webContent"}},
      {"all", {}},
  };
  for (const Case& c : cases) {
    Strings ids;
    for (const ProductCategory* category : categories_of_group(c.group))
      ids.push_back(category->id);
    EXPECT_EQ(ids, c.ids) << c.group;
  }
}

TEST(Subcategories, ForLanguageAndPick) {
  const ProductCategory& digital = find_category("digital");
  EXPECT_EQ(subcategories_for(digital, "de"), digital.subcategories.en);
  EXPECT_EQ(subcategories_for(digital, "hi"), digital.subcategories.hi);

  struct Case {
    const char* category;
    const char* lang;
    const char* current;
    const char* picked;
  };
  const Case cases[] = {
      {"digital", "zh", "Planner", "Planner"},
      {"digital", "zh", "User guide", "Planner"},
      {"digital", "zh", "其他", "其他"},
      {"digital", "en", "User guide", "User guide"},
      {"digital", "en", "user guide", "Planner"},     // exact match only
      {"digital", "de", "User guide", "User guide"},  // unknown language reads English
      {"pet", "es", "Perro", "Mascota"},
      {"pet", "tr", "", "Kedi"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pick_subcategory(find_category(c.category), c.lang, c.current), c.picked)
        << c.category << " " << c.lang << " " << c.current;
  }

  ProductCategory empty;
  EXPECT_EQ(pick_subcategory(empty, "en", "Kept"), "Kept") << "no list: keep the current text";
}

TEST(ShortCategoryLabel, CatalogueCategories) {
  struct Case {
    const char* id;
    const char* lang;
    const char* label;
  };
  const Case cases[] = {
      {"digital", "en", "Digital"},
      {"digital", "tr", "Dijital"},
      {"physical", "en", "Physical"},
      {"physical", "tr", "Fiziksel"},
      {"pet", "en", "Pet"},
      {"pet", "tr", "Evcil Hayvan"},
      {"pet", "zh", "Evcil Hayvan"},  // any other language counts as Turkish
      {"kids", "en", "Kids"},
      {"kids", "tr", "Çocuk"},
      {"marketplaceTaxonomy", "en", "Marketplace Categories"},
      {"homeLiving", "en", "Home & Living"},
      {"socialContent", "tr", "İçerik Tipi"},
      {"software", "en", "Software / App"},
      {"webContent", "tr", "Web İçeriği"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(short_category_label(find_category(c.id), c.lang), c.label) << c.id << " " << c.lang;
  }
}

TEST(ShortCategoryLabel, DropsOnlyATrailingProductWord) {
  struct Case {
    const char* name;
    const char* label;
  };
  const Case cases[] = {
      {"Bahçe Ürün", "Bahçe"},
      {"Bahçe ÜRÜN", "Bahçe"},
      {"Garden products", "Garden"},
      {"Garden PRODUCT", "Garden"},
      {"Garden \t Product", "Garden"},
      {"  Garden Product", "Garden"},
      {"Garden\u00a0Product", "Garden"},  // no-break space is white space too
      {"GardenProduct", "GardenProduct"},
      {"Product", "Product"},  // no space before it
      {" Product", ""},
      {"Product Garden", "Product Garden"},
      {"Garden Product ", "Garden Product"},  // the word must end the name
      {"Garden Productions", "Garden Productions"},
      {"Ürünler Bahçe", "Ürünler Bahçe"},
  };
  for (const Case& c : cases) {
    ProductCategory category;
    category.id = "sample";
    category.name = make_label(c.name, c.name);
    EXPECT_EQ(short_category_label(category, "en"), c.label) << c.name;
  }
  ProductCategory english_only;
  english_only.id = "sample";
  english_only.name.en = "Toy Product";
  EXPECT_EQ(short_category_label(english_only, "tr"), "Toy") << "empty Turkish name reads English";
}

TEST(CategoryFields, DocumentedFields) {
  struct Case {
    const char* category;
    Strings required, optional;
  };
  const Case cases[] = {
      {"digital", {"fileType", "size"}, {"compatibility"}},
      {"physical", {"material", "dimension"}, {"care"}},
      {"pet", {"animalType", "safety"}, {}},
      {"kids", {"age", "adultNote"}, {}},
      {"marketplaceTaxonomy", {"categoryPath", "productType"}, {"attributes"}},
      {"homeLiving", {"material", "dimension"}, {"room"}},
      {"fashion", {"sizeColor", "material"}, {"style"}},
      {"electronics", {"modelCompatibility", "technicalSpec"}, {"warranty"}},
      {"socialContent", {"hook", "cta"}, {"schedule"}},
      {"software", {"systems", "features"}, {"requirements"}},
      {"webContent", {"seoGoal", "pageType"}, {}},
  };
  auto keys = [](const std::vector<CategoryField>& fields) {
    Strings out;
    for (const CategoryField& f : fields) out.push_back(f.key);
    return out;
  };
  for (const Case& c : cases) {
    const ProductCategory& category = find_category(c.category);
    EXPECT_EQ(keys(category.required_fields), c.required) << c.category;
    EXPECT_EQ(keys(category.optional_fields), c.optional) << c.category;
    for (const auto* fields : {&category.required_fields, &category.optional_fields}) {
      for (const CategoryField& f : *fields) {
        for (const std::string* text :
             {&f.placeholder.zh, &f.placeholder.hi, &f.placeholder.es, &f.placeholder.ar}) {
          EXPECT_EQ(*text, f.placeholder.en) << c.category << "." << f.key;
        }
        EXPECT_GT(f.max, 0);
      }
    }
  }

  // The same key differs between categories.
  const CategoryField& physical_dimension = find_category("physical").required_fields[1];
  const CategoryField& home_dimension = find_category("homeLiving").required_fields[1];
  EXPECT_EQ(physical_dimension.label.en, "Size / weight");
  EXPECT_EQ(physical_dimension.label.zh, "Size / weight");
  EXPECT_EQ(physical_dimension.max, 160);
  EXPECT_EQ(home_dimension.label.en, "Size");
  EXPECT_EQ(home_dimension.label.zh, "尺寸");
  EXPECT_EQ(home_dimension.max, 140);

  const CategoryField& path = find_category("marketplaceTaxonomy").required_fields[0];
  EXPECT_EQ(path.placeholder.tr, "Örn: Ev ve Yaşam > Mutfak > Saklama");
  EXPECT_EQ(path.placeholder.ar, "Example: Home & Living > Kitchen > Storage");
  EXPECT_EQ(path.label.ar, "مسار الفئة");
  const CategoryField& cta = find_category("socialContent").required_fields[1];
  EXPECT_EQ(cta.label.tr, "Çağrı");
  EXPECT_EQ(cta.label.es, "Llamado a la acción");
  EXPECT_EQ(find_category("software").required_fields[1].max, 300);
  EXPECT_EQ(find_category("digital").required_fields[0].label.hi, "File type");
}

TEST(KeywordSeeds, DocumentedSeeds) {
  const ProductCategory& digital = find_category("digital");
  EXPECT_EQ(digital.keyword_seeds.en,
            (Strings{"digital download", "printable", "planner", "template", "pdf"}));
  EXPECT_EQ(digital.keyword_seeds.tr.front(), "dijital ürün");
  EXPECT_EQ(digital.keyword_seeds.ar, Strings{"تحميل رقمي"});
  EXPECT_EQ(find_category("pet").keyword_seeds.ar, Strings{"pet"});
  EXPECT_EQ(find_category("software").keyword_seeds.es, Strings{"software"});
  EXPECT_EQ(find_category("webContent").keyword_seeds.tr,
            (Strings{"seo", "blog", "web sayfası", "landing"}));
  for (const ProductCategory& category : categories()) {
    for (std::string_view lang : k_language_keys) {
      EXPECT_FALSE(category.keyword_seeds.find(lang)->empty()) << category.id << " " << lang;
    }
  }
}

TEST(LabelTable, FortyFiveUniqueEntries) {
  std::set<std::string_view> english;
  for (const LabelTranslation& row : label_translations()) {
    EXPECT_TRUE(english.insert(row.en).second) << row.en;
    EXPECT_FALSE(row.zh.empty() || row.hi.empty() || row.ar.empty()) << row.en;
  }
  EXPECT_EQ(english.size(), 45u);
  EXPECT_EQ(find_label_translation("Marketplace")->es, "") << "no Spanish entry";
  EXPECT_EQ(find_label_translation("Page goal")->zh, "页面目标");
  EXPECT_EQ(find_label_translation("Kids"), nullptr);
}

}  // namespace
}  // namespace korvessa::catalogue
