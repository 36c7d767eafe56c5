#pragma once
// The upload kit of a root platform folder and the two summary files at the archive root:
// the folder plan (which field files a platform gets), the numbered platform guide, the root
// summary and the package preview. Pure functions of the project snapshot.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "model/project.hpp"

namespace korvessa::export_ {

// The readiness result an export is built with: the score and every warning message.
struct Readiness {
  int score = 0;
  std::vector<std::string> warnings;
};

struct PlannedFile {
  std::string_view name;
  std::string content;
};

// The files of one root platform folder.
struct PlatformFolderPlan {
  std::string platform_id;
  std::string folder_name;
  std::string_view image_folder_name;
  // Title (else name), summary, keywords, and bullet points for Amazon or package content
  // for every other platform, then the files the platform's rules add (the App Store's
  // subtitle and promotional text); a blank content is planned but not written.
  std::vector<PlannedFile> files;
  // Keyword items the platform's rules leave out of its keyword file, in project order.
  std::vector<std::string> left_out_keywords;
};

// The keyword file of `platform`: the project's keyword items as the platform's rules allow
// them (count, characters per tag, characters in all, UTF-8 bytes, no brand name), joined
// with the platform's separator. A platform without such rules gets `keywords` unchanged.
struct FittedKeywords {
  std::string text;
  std::vector<std::string> left_out;
};
[[nodiscard]] FittedKeywords fit_keywords(const model::ProductInfo& product,
                                          const catalogue::PlatformProfile& platform);

// `text` cut at the last space that keeps it within `max` UTF-16 units (mid-word only for a
// first word longer than `max`), trailing spaces and punctuation left off.
[[nodiscard]] std::string cut_at_word(std::string_view text, std::size_t max);
// `text` within `max_bytes` UTF-8 bytes, cut at the last space before the limit and never
// inside a character; a text that fits is returned as it is.
[[nodiscard]] std::string cut_to_bytes(std::string_view text, std::size_t max_bytes);

[[nodiscard]] PlatformFolderPlan platform_folder_plan(const model::Project& project,
                                                      const catalogue::PlatformProfile& platform);

// The platform's name in `lang`, else its English name.
[[nodiscard]] const std::string& platform_display_name(const catalogue::PlatformProfile& platform,
                                                       std::string_view lang);

// The slot's label in `lang`, else its English label.
[[nodiscard]] const std::string& slot_label(const catalogue::ImageSlot& slot,
                                            std::string_view lang);

// The guide written as README and All Steps into every root platform folder: open the
// seller page, copy title, description and keywords, upload the `image_names` in order,
// check every readiness warning of the export, keep the project file.
[[nodiscard]] std::string platform_guide(const model::Project& project,
                                         const catalogue::PlatformProfile& platform,
                                         const Readiness& readiness,
                                         std::span<const std::string> image_names);

// The README at the archive root: name, slogan and score in `language` (English for a
// language without its own form), ending with a line feed.
[[nodiscard]] std::string root_summary(std::string_view language, int score);

// The plain output plan at the archive root: per platform its field files, images folder
// with one line per slot (count/max, size, fit, format, limit) and guide files.
[[nodiscard]] std::string package_preview(
    const model::Project& project, std::span<const catalogue::PlatformProfile* const> platforms,
    std::span<const PlatformFolderPlan> plans, int score);

}  // namespace korvessa::export_
