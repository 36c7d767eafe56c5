/*
 * Builds PlatformProfile records in two ways: normalize_profile fills the gaps of a stored entry,
 * and make_light_profile derives a whole profile from a few arguments. Both obtain derived safe
 * limits from safe_limit and tag_safe_from, which return at least 1. make_slot prepares the slots
 * a light profile takes, and knowledge_id turns a rule's text into an id.
 */
#include "catalogue/profile_builder.hpp"

#include <algorithm>
#include <utility>

#include "catalogue/catalogue.hpp"
#include "support/rounding.hpp"
#include "support/text.hpp"

namespace korvessa::catalogue {

namespace {

// Applies when neither the entry nor its limits block names a margin.
constexpr int k_default_margin = 8;
// Last resort for short_max, when the short, description and long maxima are all absent.
constexpr int k_default_short_max = 500;
// File names keep a margin of 10 whatever the profile's own margin is.
constexpr int k_file_name_margin = 10;
constexpr int k_light_margin = 10;
constexpr std::size_t k_knowledge_id_length = 60;

// The share of the tag maximum that a profile aims for. The product is taken in double
// precision before rounding, so a value such as 10 x 0.85 rounds as the halfway case it is.
constexpr double k_stored_tag_share = 0.85;
constexpr double k_light_tag_share = 0.8;

// A maximum of 10 gives 9 with the 0.85 share (8.5 rounded up) and 8 with the 0.8 share.
int tag_safe_from(int tag_max, double share) {
  return std::max(1, static_cast<int>(support::round_half_up_int(tag_max * share)));
}

// Unlike value_or, the result may still be empty, so a limit absent under both keys stays absent
// in the profile.
template <typename T>
std::optional<T> first_of(std::optional<T> a, std::optional<T> b) {
  return a ? a : b;
}

}  // namespace

// The margin is the percentage held back: 120 with margin 10 gives 108, and 75 with margin 10
// gives 67.5, rounded to 68. A maximum of 0 gives 1 because of the floor.
int safe_limit(int max, int margin) {
  // An integer over 100 is exact in double precision, so halves are recognised exactly.
  const double scaled = static_cast<double>(max) * (100 - margin) / 100.0;
  return std::max(1, static_cast<int>(support::round_half_up_int(scaled)));
}

PlatformProfile normalize_profile(const StoredEntry& entry) {
  const StoredLimits& limits = entry.limits;
  const int margin =
      entry.safety_margin_percent.value_or(limits.safety_margin_percent.value_or(k_default_margin));
  // The first key present wins, so a block with only description_max 800 gets short_max 800. A
  // stored 0 ends the search too, since value_or tests presence, not value.
  const int short_max = limits.short_max.value_or(
      limits.description_max.value_or(limits.long_max.value_or(k_default_short_max)));

  PlatformProfile p;
  p.id = entry.id;
  p.version = entry.version;
  p.profile_depth = entry.profile_depth.value_or("deep");
  p.group = entry.group;
  if (entry.name) {
    p.name = *entry.name;
  } else if (entry.display_name) {
    p.name = *entry.display_name;
  } else {
    p.name = make_label(entry.id, entry.id);
  }
  p.default_output_language = entry.default_output_language.value_or("en");
  p.safety_margin_percent = margin;

  p.title_max = limits.title_max.value_or(0);
  p.title_safe = limits.title_safe.value_or(safe_limit(p.title_max, margin));
  p.short_max = short_max;
  // A stored safe value under any of the three keys comes before a derived one. With only
  // short_max 500 and margin 8 the result is 460.
  p.short_safe = limits.short_safe.value_or(
      limits.description_safe.value_or(limits.long_safe.value_or(safe_limit(short_max, margin))));
  // The long key leads here and the description key is the fallback. No safe value is derived, so
  // long_safe can be empty while long_max is set.
  p.long_max = first_of(limits.long_max, limits.description_max);
  p.long_safe = first_of(limits.long_safe, limits.description_safe);
  p.tag_max = limits.tag_max.value_or(0);
  p.tag_safe = limits.tag_safe.value_or(tag_safe_from(p.tag_max, k_stored_tag_share));
  p.hashtag_max = limits.hashtag_max;
  p.hashtag_safe = limits.hashtag_safe;
  p.file_name_max = limits.file_name_max.value_or(0);
  p.file_name_safe =
      limits.file_name_safe.value_or(safe_limit(p.file_name_max, k_file_name_margin));
  p.file_max_count = limits.file_max_count;
  p.file_max_mb = limits.file_max_mb;
  p.video_max_mb = limits.video_max_mb;

  p.slots = entry.slots;
  p.export_files = entry.export_files;
  p.readme_steps = entry.readme_steps;
  p.critical_rules = entry.critical_rules;
  p.seo_tips = entry.seo_tips;
  p.knowledge = entry.knowledge;
  p.url = entry.url;
  return p;
}

PlatformProfile make_light_profile(std::string_view id, std::string_view group,
                                   std::string_view name, std::string_view default_output_language,
                                   std::string_view url, std::vector<ImageSlot> slots,
                                   std::optional<LightLimits> limits) {
  // Without limits the defaults 120, 1000, 10 and 80 lead to safe values of 108, 900, 8 and 72.
  const LightLimits l = limits.value_or(LightLimits{});
  // Optional fields not assigned below, such as the long and hashtag limits, stay empty.
  PlatformProfile p;
  p.id = id;
  p.version = "2026.0-light";
  p.profile_depth = "light";
  p.group = group;
  p.name = make_label(name, name);
  p.default_output_language = default_output_language;
  p.safety_margin_percent = k_light_margin;
  p.title_max = l.title_max;
  p.title_safe = safe_limit(l.title_max, k_light_margin);
  p.short_max = l.short_max;
  p.short_safe = safe_limit(l.short_max, k_light_margin);
  p.tag_max = l.tag_max;
  p.tag_safe = tag_safe_from(l.tag_max, k_light_tag_share);
  p.file_name_max = l.file_name_max;
  p.file_name_safe = safe_limit(l.file_name_max, k_light_margin);
  p.slots = std::move(slots);
  p.export_files = {"title", "description", "keywords", "images", "readme", "project"};
  const std::string other = "Check title, description and main image.";
  p.critical_rules.tr = {"Başlık, açıklama ve ana görsel kontrol edilmelidir."};
  p.critical_rules.en = {"Title, description and main image should be checked."};
  p.critical_rules.zh = {other};
  p.critical_rules.hi = {other};
  p.critical_rules.es = {other};
  p.critical_rules.ar = {other};
  p.url = url;
  return p;
}

ImageSlot make_slot(std::string_view role, int min, int max, std::string_view label_tr,
                    std::string_view label_en, std::string_view preset) {
  ImageSlot slot;
  slot.role = role;
  slot.min = min;
  slot.max = max;
  slot.label = make_label(label_tr, label_en);
  slot.preset = preset;
  return slot;
}

// Only spaces are replaced, so punctuation stays and two spaces in a row give two hyphens. The cut
// comes last and counts UTF-16 units, so rules that agree in their first 60 share an id.
std::string knowledge_id(std::string_view english_rule) {
  std::string id = support::to_lower_en(english_rule);
  std::replace(id.begin(), id.end(), ' ', '-');
  return support::cut_utf16(id, k_knowledge_id_length);
}

}  // namespace korvessa::catalogue
