#include "catalogue/catalogue.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "catalogue/category_data.hpp"
#include "catalogue/platform_data.hpp"
#include "catalogue/platform_rules.hpp"
#include "support/text.hpp"

namespace korvessa::catalogue {

namespace {

constexpr std::size_t k_group_count = std::size(k_groups);

std::size_t group_index(std::string_view group) {
  for (std::size_t i = 0; i < k_group_count; ++i) {
    if (k_groups[i] == group) return i;
  }
  return k_group_count;
}

// The whole catalogue. Built once on first use and never changed afterwards; the indexes
// point into the vectors, which are not resized after building.
struct Catalogue {
  std::vector<PlatformProfile> builtin;
  std::vector<PlatformProfile> platforms;
  std::unordered_map<std::string_view, const PlatformProfile*> platform_by_id;
  std::vector<LocalizedText> group_labels;
  std::vector<ProductCategory> categories;
  std::unordered_map<std::string_view, const ProductCategory*> category_by_id;
  std::array<std::vector<const ProductCategory*>, k_group_count> categories_by_group;
};

Catalogue build() {
  Catalogue c;
  for (const StoredEntry& entry : stored_entries()) c.builtin.push_back(normalize_profile(entry));
  for (PlatformProfile& profile : light_profiles()) c.builtin.push_back(std::move(profile));
  std::stable_sort(c.builtin.begin(), c.builtin.end(),
                   [](const PlatformProfile& a, const PlatformProfile& b) {
                     return support::compare_case_insensitive(a.name.en, b.name.en, "en") < 0;
                   });
  // Every module reads the effective profiles: the built-in ones with their platform rules.
  for (const PlatformProfile& profile : c.builtin) c.platforms.push_back(apply_rules(profile));
  for (const PlatformProfile& profile : c.platforms) c.platform_by_id.emplace(profile.id, &profile);

  c.group_labels = build_group_labels();

  c.categories = build_categories();
  for (const ProductCategory& category : c.categories) {
    c.category_by_id.emplace(category.id, &category);
    const std::size_t group = group_index(category.group);
    if (group < k_group_count) c.categories_by_group[group].push_back(&category);
  }
  return c;
}

const Catalogue& catalogue() {
  static const Catalogue instance = build();
  return instance;
}

const std::string& first_non_empty(const std::string* a, const std::string& b,
                                   const std::string& c) {
  if (a != nullptr && !a->empty()) return *a;
  return b.empty() ? c : b;
}

// Case-insensitive equality with the words a short category label drops.
bool is_product_word(std::string_view word) {
  const std::string lower = support::to_lower_en(word);
  return lower == "ürün" || lower == "product" || lower == "products";
}

}  // namespace

std::span<const PlatformProfile> platform_list() { return catalogue().platforms; }

std::span<const PlatformProfile> builtin_platform_list() { return catalogue().builtin; }

const PlatformProfile* find_builtin_platform(std::string_view id) {
  for (const PlatformProfile& profile : catalogue().builtin)
    if (profile.id == id) return &profile;
  return nullptr;
}

const PlatformProfile* find_platform(std::string_view id) {
  const auto& index = catalogue().platform_by_id;
  auto it = index.find(id);
  return it == index.end() ? nullptr : it->second;
}

const PlatformProfile& platform_or_first(std::string_view id) {
  const PlatformProfile* profile = find_platform(id);
  return profile != nullptr ? *profile : catalogue().platforms.front();
}

const std::string& profile_name(const PlatformProfile& profile, std::string_view lang) {
  return first_non_empty(profile.name.find(lang), profile.name.en, profile.name.tr);
}

const LocalizedText& group_label(std::string_view group) {
  static const LocalizedText k_unknown_group;
  const std::size_t index = group_index(group);
  return index < k_group_count ? catalogue().group_labels[index] : k_unknown_group;
}

CombinedLimits combined_limits(std::span<const PlatformProfile* const> profiles) {
  if (profiles.empty()) return CombinedLimits{};
  CombinedLimits limits{profiles.front()->title_max, profiles.front()->title_safe,
                        profiles.front()->short_max, profiles.front()->tag_max};
  for (const PlatformProfile* p : profiles.subspan(1)) {
    limits.title_max = std::min(limits.title_max, p->title_max);
    limits.title_safe = std::min(limits.title_safe, p->title_safe);
    limits.short_max = std::min(limits.short_max, p->short_max);
    limits.tag_max = std::min(limits.tag_max, p->tag_max);
  }
  return limits;
}

std::span<const ProductCategory> categories() { return catalogue().categories; }

const ProductCategory& find_category(std::string_view id) {
  const auto& index = catalogue().category_by_id;
  auto it = index.find(id);
  return it == index.end() ? catalogue().categories.front() : *it->second;
}

std::vector<const ProductCategory*> categories_of_group(std::string_view group) {
  const std::size_t index = group_index(group);
  if (index >= k_group_count) return {};
  return catalogue().categories_by_group[index];
}

const std::vector<std::string>& subcategories_for(const ProductCategory& category,
                                                  std::string_view lang) {
  return category.subcategories.get(lang);
}

std::string pick_subcategory(const ProductCategory& category, std::string_view lang,
                             std::string_view current) {
  const std::vector<std::string>& list = subcategories_for(category, lang);
  if (list.empty()) return std::string(current);
  if (std::find(list.begin(), list.end(), current) != list.end()) return std::string(current);
  return list.front();
}

std::string short_category_label(const ProductCategory& category, std::string_view interface_lang) {
  const bool english = interface_lang == "en";
  if (category.id == "digital") return english ? "Digital" : "Dijital";
  if (category.id == "physical") return english ? "Physical" : "Fiziksel";

  const std::string& name = first_non_empty(category.name.find(english ? "en" : "tr"),
                                            category.name.en, category.name.tr);
  // Drop a last word "Ürün", "Product" or "Products" that follows at least one space.
  const std::u32string text = support::to_utf32(name);
  std::size_t word_start = text.size();
  while (word_start > 0 && !support::is_js_space(text[word_start - 1])) --word_start;
  std::size_t space_start = word_start;
  while (space_start > 0 && support::is_js_space(text[space_start - 1])) --space_start;
  const bool has_space = space_start < word_start;
  if (has_space && word_start < text.size() &&
      is_product_word(support::to_utf8(text.substr(word_start)))) {
    return support::trim(support::to_utf8(text.substr(0, space_start)));
  }
  return support::trim(name);
}

}  // namespace korvessa::catalogue
