#pragma once
// Image slot roles of a project: the slots of all platforms in scope merged into one list of
// roles, the role an image gets first, toggling and removing, the role counters and the
// requirement messages of the Images step. Pure functions: each edit returns a changed copy.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "model/project.hpp"

namespace korvessa::images {

// The platform scope of a project, in platform-list order.
using PlatformList = std::span<const catalogue::PlatformProfile* const>;

// Roles in the order merged slots are listed.
inline constexpr std::string_view k_role_order[] = {
    "productMain", "cover",     "gallery", "thumbnail", "banner", "post",
    "story",       "reelCover", "pin",     "profile",   "video",
};

// The role every new image gets.
inline constexpr std::string_view k_gallery_role = "gallery";
// Roles that stand for a platform's main picture when they are its first slot: the first
// picture of a project takes them all.
inline constexpr std::string_view k_primary_roles[] = {"productMain", "cover", "thumbnail",
                                                       "profile"};
// Roles that take any number of the product's pictures, each up to its slot's maximum.
inline constexpr std::string_view k_gallery_like_roles[] = {"gallery", "post", "pin"};
// The lead role when no platform in scope has any slot.
inline constexpr std::string_view k_fallback_lead_role = "cover";

// One role offered by the platforms in scope: the largest `min` and `max` of its slots.
struct MergedSlot {
  std::string role;
  int min = 0;
  int max = 0;
  friend bool operator==(const MergedSlot&, const MergedSlot&) = default;
};

// The slots of `platforms` merged by role and sorted by role order; a role outside the
// order comes first, in order of appearance. Amazon with Etsy gives productMain 1-1,
// cover 1-1, gallery 0-9, thumbnail 0-1, banner 0-2.
[[nodiscard]] std::vector<MergedSlot> merged_slots(PlatformList platforms);

// The role of the first merged slot with `min` above 0, else of the first merged slot, else
// "cover".
[[nodiscard]] std::string lead_role(const std::vector<MergedSlot>& slots);

// The program's label of `role` in the interface language `lang` ("tr" or "en"; other
// languages read English); a role without a label reads as its identifier.
[[nodiscard]] std::string role_label(std::string_view lang, std::string_view role);

// Number of the project's items (images and videos) whose roles hold `role`; an item whose
// data is missing (model::ProjectImage::data_missing) fills no slot and is not counted.
[[nodiscard]] int count_role(const model::Project& project, std::string_view role);

// The counter of one merged slot on the Images step: "Cover 0/1 • required", and " • max"
// once the count reaches the maximum. `missing` marks a count below the minimum.
struct RoleCounter {
  std::string role;
  std::string label;
  std::string text;
  int count = 0;
  int min = 0;
  int max = 0;
  bool missing = false;
  bool full = false;
};
[[nodiscard]] std::vector<RoleCounter> role_counters(std::string_view lang,
                                                     const model::Project& project,
                                                     PlatformList platforms);

// One message per slot of every platform (unmerged, in catalogue and slot order) that fewer
// items fill than its `min`: "Etsy: Cover required (1/1)." in English.
[[nodiscard]] std::vector<std::string> requirement_messages(std::string_view lang,
                                                            const model::Project& project,
                                                            PlatformList platforms);

// Appends `new_images` to `project.images`. To a project without pictures, the first new item
// gets the lead role and the main role of every platform whose first slot is one of
// `k_primary_roles`, and every new item the gallery-like roles that have room left under
// their merged maximum (gallery also where no platform offers it); the lead role comes first,
// the others in role order. Etsy with Amazon gives productMain+cover+gallery, then gallery.
// To a project with pictures: when no item already holds the lead role, the first new item
// gets the roles lead role and gallery, in that order; items already there never change.
[[nodiscard]] model::Project append_images(const model::Project& project,
                                           std::vector<model::ProjectImage> new_images,
                                           PlatformList platforms);

// Switches `role` on or off for the image `image_id`. Empty (nothing to save) when the image
// does not exist, or when switching on would exceed the merged slot's maximum.
[[nodiscard]] std::optional<model::Project> toggle_role(const model::Project& project,
                                                        std::string_view image_id,
                                                        std::string_view role,
                                                        PlatformList platforms);

// The project without the image `image_id`.
[[nodiscard]] model::Project remove_image(const model::Project& project, std::string_view image_id);

}  // namespace korvessa::images
