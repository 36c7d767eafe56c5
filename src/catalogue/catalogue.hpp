#pragma once
// The built-in catalogue: 36 platform profiles in platform-list order (by English name),
// the eleven product categories and the label translation table. Built once on first use.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"

namespace korvessa::catalogue {

// All effective profiles (the built-in ones with their platform rules applied, see
// platform_rules.hpp), sorted by English name with a locale-aware case-insensitive comparison.
// Every module reads these.
[[nodiscard]] std::span<const PlatformProfile> platform_list();
// The built-in profiles before any rule, in the same order: the catalogue as it was written.
[[nodiscard]] std::span<const PlatformProfile> builtin_platform_list();
// The built-in profile with `id`, or nullptr.
[[nodiscard]] const PlatformProfile* find_builtin_platform(std::string_view id);

// The profile with `id`, or nullptr.
[[nodiscard]] const PlatformProfile* find_platform(std::string_view id);
// The profile with `id`, else the first profile of the platform list.
[[nodiscard]] const PlatformProfile& platform_or_first(std::string_view id);

// `name` for `lang`, else English, else Turkish.
[[nodiscard]] const std::string& profile_name(const PlatformProfile& profile,
                                              std::string_view lang);

// Display label of a platform group.
[[nodiscard]] const LocalizedText& group_label(std::string_view group);

// Tightest title, short-description and tag limits; defaults for an empty set.
[[nodiscard]] CombinedLimits combined_limits(std::span<const PlatformProfile* const> profiles);

// max(1, round_half_up(max * (100 - margin) / 100)).
[[nodiscard]] int safe_limit(int max, int margin);

// tr = `tr_text`, en = `en_text`, the others from the label translation table or `en_text`.
[[nodiscard]] LocalizedText make_label(std::string_view tr_text, std::string_view en_text);

// Categories in catalogue order.
[[nodiscard]] std::span<const ProductCategory> categories();
// The category with `id`, else the first category (`digital`).
[[nodiscard]] const ProductCategory& find_category(std::string_view id);
[[nodiscard]] std::vector<const ProductCategory*> categories_of_group(std::string_view group);
[[nodiscard]] const std::vector<std::string>& subcategories_for(const ProductCategory& category,
                                                                std::string_view lang);
[[nodiscard]] std::string pick_subcategory(const ProductCategory& category, std::string_view lang,
                                           std::string_view current);
[[nodiscard]] std::string short_category_label(const ProductCategory& category,
                                               std::string_view interface_lang);

}  // namespace korvessa::catalogue
