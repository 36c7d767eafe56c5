#pragma once
// How profiles are made: a stored catalogue entry is normalised into a PlatformProfile, and a
// light profile is built from a handful of values with derived limits and fixed texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"

namespace korvessa::catalogue {

// The `limits` block of a stored entry. Every key may be absent; a present 0 counts as given.
// `description_max` and `description_safe` are alternative keys for the description limits.
struct StoredLimits {
  std::optional<int> title_max, title_safe;
  std::optional<int> short_max, short_safe;
  std::optional<int> long_max, long_safe;
  std::optional<int> description_max, description_safe;
  std::optional<int> tag_max, tag_safe;
  std::optional<int> hashtag_max, hashtag_safe;
  std::optional<int> file_name_max, file_name_safe;
  std::optional<int> file_max_count, file_max_mb, video_max_mb;
  std::optional<int> safety_margin_percent;
};

// A catalogue entry as stored, before normalisation.
struct StoredEntry {
  std::string id;
  std::string version;
  std::optional<std::string> profile_depth;
  std::string group;
  std::optional<LocalizedText> name;
  std::optional<LocalizedText> display_name;
  std::optional<std::string> default_output_language;
  std::optional<int> safety_margin_percent;
  StoredLimits limits;
  std::vector<ImageSlot> slots;
  std::string url;
  std::vector<std::string> export_files;
  std::optional<LocalizedList> readme_steps;
  LocalizedList critical_rules;
  std::optional<LocalizedList> seo_tips;
  std::optional<std::vector<std::string>> knowledge;
};

// Turns a stored entry into a profile. Stored values always win; a missing safe value is
// derived from its maximum (titles and descriptions with the entry's margin, file names with
// margin 10, tags as 85 %). A missing title, tag or file-name maximum counts as 0.
[[nodiscard]] PlatformProfile normalize_profile(const StoredEntry& entry);

// The limits a light profile is built with; the defaults stand for "no limits given".
struct LightLimits {
  int title_max = 120;
  int short_max = 1000;
  int tag_max = 10;
  int file_name_max = 80;
};

// A light profile: version "2026.0-light", margin 10, safe limits derived (tags as 80 %),
// the generic kit files and critical rule, and `name` as both texts of make_label.
[[nodiscard]] PlatformProfile make_light_profile(std::string_view id, std::string_view group,
                                                 std::string_view name,
                                                 std::string_view default_output_language,
                                                 std::string_view url, std::vector<ImageSlot> slots,
                                                 std::optional<LightLimits> limits = std::nullopt);

// A light-profile slot: role, counts, make_label(`label_tr`, `label_en`) and the preset only.
[[nodiscard]] ImageSlot make_slot(std::string_view role, int min, int max,
                                  std::string_view label_tr, std::string_view label_en,
                                  std::string_view preset);

// The knowledge id of an English critical rule: lower case, each space a hyphen, at most 60
// characters ("The first image drives..." -> "the-first-image-drives...").
[[nodiscard]] std::string knowledge_id(std::string_view english_rule);

}  // namespace korvessa::catalogue
