#pragma once
// The enlargement check of the review: a platform's main or gallery picture drawn from a
// source with less detail than the platform needs for zoom would be blown up to its slot, and
// the platform shows it blurred or not at all.

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "model/project.hpp"

namespace korvessa::review {

struct ReadinessIssue;

// The longer side, in pixels, of the picture an item is drawn from (its original when it has
// one, else its data URL); nothing when it is not known, and then the item is not checked.
using SourceLongerSide = std::function<std::optional<int>(const model::ProjectImage&)>;

// The pixels of real detail a platform needs on a picture's longer side for zoom.
struct DetailSize {
  std::string_view platform_id;
  int longer_side;
};
// clang-format off
inline constexpr DetailSize k_detail_sizes[] = {
    // platform   longer side
    {"amazon",    1000},
    {"walmart",   1500},
    {"etsy",      2000},
    {"shopify",   2048},
};
// clang-format on

// One `picture-enlarged` warning (images, step 2) per picture and platform of `profiles` with
// a detail size, for a picture (not a video or a drawing) in a main or gallery slot whose
// source is shorter than that size on its longer side. Messages in `lang` ("tr", else
// English), naming the platform (its name in `lang`) and the picture (its file name).
[[nodiscard]] std::vector<ReadinessIssue> enlargement_issues(
    const model::Project& project, std::span<const catalogue::PlatformProfile* const> profiles,
    std::string_view lang, const SourceLongerSide& longer_side);

}  // namespace korvessa::review
