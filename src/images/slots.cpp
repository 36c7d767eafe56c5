#include "images/slots.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "catalogue/catalogue.hpp"
#include "support/strings.hpp"

namespace korvessa::images {
namespace {

struct RoleLabel {
  std::string_view role, tr, en;
};

// clang-format off
constexpr RoleLabel k_role_labels[] = {
  {"cover",       "Kapak",        "Cover"},
  {"gallery",     "Galeri",       "Gallery"},
  {"productMain", "Ana ürün",     "Main product"},
  {"thumbnail",   "Küçük görsel", "Thumbnail"},
  {"banner",      "Banner",       "Banner"},
  {"post",        "Post",         "Post"},
  {"story",       "Hikâye",       "Story"},
  {"reelCover",   "Reel kapağı",  "Reel cover"},
  {"profile",     "Profil",       "Profile"},
  {"pin",         "Pin",          "Pin"},
  {"video",       "Video",        "Video"},
};
// clang-format on

// Position in the role order; roles outside it come before all listed roles.
int role_rank(std::string_view role) {
  const auto it = std::find(std::begin(k_role_order), std::end(k_role_order), role);
  return it == std::end(k_role_order) ? -1 : int(it - std::begin(k_role_order));
}

bool holds(const model::ProjectImage& image, std::string_view role) {
  return std::find(image.roles.begin(), image.roles.end(), role) != image.roles.end();
}

}  // namespace

std::vector<MergedSlot> merged_slots(PlatformList platforms) {
  std::vector<MergedSlot> merged;
  for (const catalogue::PlatformProfile* platform : platforms) {
    for (const catalogue::ImageSlot& slot : platform->slots) {
      auto it = std::find_if(merged.begin(), merged.end(),
                             [&](const MergedSlot& m) { return m.role == slot.role; });
      if (it == merged.end()) {
        merged.push_back({slot.role, slot.min, slot.max});
      } else {
        it->min = std::max(it->min, slot.min);
        it->max = std::max(it->max, slot.max);
      }
    }
  }
  std::stable_sort(merged.begin(), merged.end(), [](const MergedSlot& a, const MergedSlot& b) {
    return role_rank(a.role) < role_rank(b.role);
  });
  return merged;
}

std::string lead_role(const std::vector<MergedSlot>& slots) {
  for (const MergedSlot& slot : slots)
    if (slot.min > 0) return slot.role;
  if (!slots.empty()) return slots.front().role;
  return std::string(k_fallback_lead_role);
}

std::string role_label(std::string_view lang, std::string_view role) {
  for (const RoleLabel& label : k_role_labels)
    if (label.role == role) return std::string(lang == "tr" ? label.tr : label.en);
  return std::string(role);
}

int count_role(const model::Project& project, std::string_view role) {
  // An item whose data is missing fills no slot.
  return int(std::count_if(project.images.begin(), project.images.end(),
                           [&](const model::ProjectImage& image) {
                             return holds(image, role) && !image.data_missing();
                           }));
}

std::vector<RoleCounter> role_counters(std::string_view lang, const model::Project& project,
                                       PlatformList platforms) {
  const std::string_view required = lang == "tr" ? "zorunlu" : "required";
  std::vector<RoleCounter> counters;
  for (const MergedSlot& slot : merged_slots(platforms)) {
    RoleCounter c;
    c.role = slot.role;
    c.label = role_label(lang, slot.role);
    c.count = count_role(project, slot.role);
    c.min = slot.min;
    c.max = slot.max;
    c.missing = c.count < slot.min;
    c.full = c.count >= slot.max;
    c.text = c.label + " " + std::to_string(c.count) + "/" + std::to_string(slot.max);
    if (slot.min > 0) c.text += " • " + std::string(required);
    if (c.full) c.text += " • max";
    counters.push_back(std::move(c));
  }
  return counters;
}

std::vector<std::string> requirement_messages(std::string_view lang, const model::Project& project,
                                              PlatformList platforms) {
  const std::string_view pattern = lang == "tr" ? "{platform}: {role} gerekli ({min}/{max})."
                                                : "{platform}: {role} required ({min}/{max}).";
  std::vector<std::string> messages;
  for (const catalogue::PlatformProfile* platform : platforms) {
    for (const catalogue::ImageSlot& slot : platform->slots) {
      if (count_role(project, slot.role) >= slot.min) continue;
      std::string text(pattern);
      text = support::replace_all(std::move(text), "{platform}",
                                  catalogue::profile_name(*platform, lang));
      text = support::replace_all(std::move(text), "{role}", role_label(lang, slot.role));
      text = support::replace_all(std::move(text), "{min}", std::to_string(slot.min));
      text = support::replace_all(std::move(text), "{max}", std::to_string(slot.max));
      messages.push_back(std::move(text));
    }
  }
  return messages;
}

namespace {

// A project's first pictures: the first takes the lead role and every platform's main role,
// then each picture takes the gallery-like roles that still have room.
void fill_first_pictures(std::vector<model::ProjectImage>& pictures, PlatformList platforms) {
  const std::vector<MergedSlot> slots = merged_slots(platforms);
  const std::string lead = lead_role(slots);
  auto slot_of = [&](std::string_view role) {
    const auto it = std::find_if(slots.begin(), slots.end(),
                                 [&](const MergedSlot& s) { return s.role == role; });
    return it == slots.end() ? nullptr : &*it;
  };
  auto listed = [](std::span<const std::string_view> roles, std::string_view role) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
  };
  std::vector<std::pair<std::string, int>> taken;
  auto count = [&](std::string_view role) -> int& {
    for (auto& [r, n] : taken)
      if (r == role) return n;
    return taken.emplace_back(std::string(role), 0).second;
  };
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    std::vector<std::string> wanted;
    auto want = [&](std::string_view role) {
      if (std::find(wanted.begin(), wanted.end(), role) == wanted.end()) wanted.emplace_back(role);
    };
    if (i == 0) {
      want(lead);
      for (const catalogue::PlatformProfile* platform : platforms) {
        if (!platform->slots.empty() && listed(k_primary_roles, platform->slots.front().role)) {
          want(platform->slots.front().role);
        }
      }
    }
    for (std::string_view role : k_gallery_like_roles) {
      const MergedSlot* slot = slot_of(role);
      // Gallery is every new picture's role even where no platform in scope offers it.
      if (slot ? count(role) < slot->max : role == k_gallery_role) want(role);
    }
    // The lead role first, then the role order.
    std::stable_sort(
        wanted.begin() + (i == 0 ? 1 : 0), wanted.end(),
        [](const std::string& a, const std::string& b) { return role_rank(a) < role_rank(b); });
    for (const std::string& role : wanted) ++count(role);
    pictures[i].roles = std::move(wanted);
  }
}

}  // namespace

model::Project append_images(const model::Project& project,
                             std::vector<model::ProjectImage> new_images, PlatformList platforms) {
  model::Project changed = project;
  if (new_images.empty()) return changed;
  if (project.images.empty()) {
    fill_first_pictures(new_images, platforms);
  } else if (const std::string lead = lead_role(merged_slots(platforms));
             count_role(project, lead) == 0) {
    // The lead role first; gallery stays unless the lead role is gallery itself.
    std::vector<std::string> roles{lead};
    if (lead != k_gallery_role) roles.emplace_back(k_gallery_role);
    new_images.front().roles = std::move(roles);
  }
  for (auto& image : new_images) changed.images.push_back(std::move(image));
  return changed;
}

std::optional<model::Project> toggle_role(const model::Project& project, std::string_view image_id,
                                          std::string_view role, PlatformList platforms) {
  const auto it = std::find_if(project.images.begin(), project.images.end(),
                               [&](const model::ProjectImage& i) { return i.id == image_id; });
  if (it == project.images.end()) return std::nullopt;
  const bool on = holds(*it, role);
  if (!on) {
    const auto slots = merged_slots(platforms);
    const auto slot = std::find_if(slots.begin(), slots.end(),
                                   [&](const MergedSlot& s) { return s.role == role; });
    if (slot != slots.end() && count_role(project, role) >= slot->max) return std::nullopt;
  }
  model::Project changed = project;
  auto& roles = changed.images[std::size_t(it - project.images.begin())].roles;
  if (on) {
    roles.erase(std::remove(roles.begin(), roles.end(), role), roles.end());
  } else {
    roles.emplace_back(role);
  }
  return changed;
}

model::Project remove_image(const model::Project& project, std::string_view image_id) {
  model::Project changed = project;
  std::erase_if(changed.images,
                [&](const model::ProjectImage& image) { return image.id == image_id; });
  return changed;
}

}  // namespace korvessa::images
