#pragma once
// Records of the built-in catalogue: localised texts, platform profiles with their image
// slots, and product categories with their extra fields. Built once, read-only afterwards.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessa::catalogue {

// The six language keys, in the order every localised record lists them.
inline constexpr std::string_view k_language_keys[] = {"tr", "en", "zh", "hi", "es", "ar"};

// One text per language key.
struct LocalizedText {
  std::string tr, en, zh, hi, es, ar;

  // The entry for `lang`; nullptr for a key that is not one of the six.
  [[nodiscard]] const std::string* find(std::string_view lang) const;
  // The entry for `lang`, else English (for an unknown key).
  [[nodiscard]] const std::string& get(std::string_view lang) const;
};

// One ordered list of texts per language key.
struct LocalizedList {
  std::vector<std::string> tr, en, zh, hi, es, ar;

  [[nodiscard]] const std::vector<std::string>* find(std::string_view lang) const;
  [[nodiscard]] const std::vector<std::string>& get(std::string_view lang) const;
};

// Platform groups in listing order.
inline constexpr std::string_view k_groups[] = {"marketplace", "social", "software", "website"};

struct ImageSlot {
  std::string
      role;  // productMain, cover, gallery, thumbnail, banner, post, story, reelCover, pin, video
  int min = 0;
  int max = 0;
  LocalizedText label;
  std::string preset;  // "2000x2000 JPG", "MP4" or "video" for video slots
  std::optional<int> width, height;
  std::optional<std::string> format;  // jpg, png or mp4
  std::optional<std::string> fit;     // cover or contain
  std::optional<double> max_mb;
};

// A normalised platform profile; field order is the order of the JSON form.
struct PlatformProfile {
  std::string id;
  std::string version;
  std::string profile_depth;  // deep or light
  std::string group;
  LocalizedText name;
  std::string default_output_language;
  int safety_margin_percent = 8;
  int title_max = 0;
  int title_safe = 0;
  int short_max = 0;
  int short_safe = 0;
  std::optional<int> long_max, long_safe;
  int tag_max = 0;
  int tag_safe = 0;
  std::optional<int> hashtag_max, hashtag_safe;
  int file_name_max = 0;
  int file_name_safe = 0;
  std::optional<int> file_max_count, file_max_mb, video_max_mb;
  std::vector<ImageSlot> slots;
  std::vector<std::string> export_files;
  std::optional<LocalizedList> readme_steps;
  LocalizedList critical_rules;
  std::optional<LocalizedList> seo_tips;
  std::optional<std::vector<std::string>> knowledge;
  std::string url;
};

struct CategoryField {
  std::string key;
  LocalizedText label;
  LocalizedText placeholder;
  int max = 0;
};

struct ProductCategory {
  std::string id;
  std::string group;
  LocalizedText name;
  LocalizedList subcategories;  // each list ends with the word for "other"
  std::vector<CategoryField> required_fields;
  std::vector<CategoryField> optional_fields;
  LocalizedList keyword_seeds;
};

// The tightest limits of a set of profiles.
struct CombinedLimits {
  int title_max = 120;
  int title_safe = 108;
  int short_max = 300;
  int tag_max = 10;
};

}  // namespace korvessa::catalogue
