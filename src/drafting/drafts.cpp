#include "drafting/drafts.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "catalogue/catalogue.hpp"
#include "drafting/dictionaries.hpp"
#include "drafting/draft_tables.hpp"
#include "drafting/quality.hpp"
#include "drafting/sales_languages.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::drafting {
namespace {

// Removes trailing white space (as JavaScript's trimEnd does).
std::string trim_end(std::string_view text) {
  std::u32string chars = support::to_utf32(text);
  while (!chars.empty() && support::is_js_space(chars.back())) chars.pop_back();
  return support::to_utf8(chars);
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
  for (const IndustryRule& rule : industry_rules()) {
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
    for (const GroupWord& group : group_words()) {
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
