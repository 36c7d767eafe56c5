#pragma once
// JSON forms of the catalogue records, for the command line, the export and the interface.
// Keys keep their documented spelling and order; absent optional fields are left out.

#include <string_view>

#include "catalogue/types.hpp"
#include "support/json.hpp"

namespace korvessa::catalogue {

// {"tr": ..., "en": ..., "zh": ..., "hi": ..., "es": ..., "ar": ...}
[[nodiscard]] support::Json to_json(const LocalizedText& text);
[[nodiscard]] support::Json to_json(const LocalizedList& list);

// role, min, max, label, preset, width, height, format, fit, maxMb.
[[nodiscard]] support::Json slot_to_json(const ImageSlot& slot);

// Every PlatformProfile field from id to url, in record order ("titleMax", "slots", ...).
[[nodiscard]] support::Json profile_to_json(const PlatformProfile& profile);

// The rules of platform `id`, each {platform, governs, role (slot rules only), value,
// source {title, url}, read}, in table order.
[[nodiscard]] support::Json rules_to_json(std::string_view id);

// key, label, placeholder, max.
[[nodiscard]] support::Json field_to_json(const CategoryField& field);

// id, group, name, subcategories, requiredFields, optionalFields, keywordSeeds.
[[nodiscard]] support::Json category_to_json(const ProductCategory& category);

}  // namespace korvessa::catalogue
