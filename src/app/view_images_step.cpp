// Step 3, Images: the picked items, their roles and the slot counters.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>

#include "app/texts.hpp"
#include "app/view_parts.hpp"
#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "drafting/providers.hpp"
#include "drafting/quality.hpp"
#include "export/manifests.hpp"
#include "images/slots.hpp"
#include "model/project_ops.hpp"
#include "review/readiness.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::app::view {

ImagesStepView images_step(const AppCore& core, const model::Project& project,
                           const std::vector<const catalogue::PlatformProfile*>& scope,
                           const StepScores& scores) {
  const std::string& lang = core.interface_language();
  const images::PlatformList platforms(scope.data(), scope.size());
  const auto slots = images::merged_slots(platforms);
  std::vector<RoleCounterView> counters;
  for (const auto& counter : images::role_counters(lang, project, platforms)) {
    counters.push_back(RoleCounterView{.role = counter.role,
                                       .text = counter.text,
                                       .missing = counter.missing,
                                       .full = counter.full});
  }
  std::vector<MediaItemView> items;
  const std::size_t shown = std::min(project.images.size(), core.images_shown());
  for (const auto& image : std::span(project.images).first(shown)) {
    std::vector<RoleToggle> roles;
    for (const auto& slot : slots) {
      roles.push_back(
          RoleToggle{.role = slot.role,
                     .label = images::role_label(lang, slot.role),
                     .active = contains(image.roles, slot.role),
                     .toggle = action<"toggleRole", "imageId", "role">(image.id, slot.role)});
    }
    MediaItemView item{.id = image.id,
                       .name = image.name,
                       .video = image.is_video(),
                       .url = image_address(image.id),
                       .roles = std::move(roles),
                       .remove = action<"removeImage", "imageId">(image.id)};
    if (image.data_missing()) {
      item.missing.value = true;
      item.missing_text.value = str(text(lang, "pictureMissing"));
    }
    items.push_back(std::move(item));
  }
  const std::string count_line = project.images.empty() ? str(text(lang, "noImages"))
                                                        : std::to_string(project.images.size()) +
                                                              " " + str(text(lang, "chosenFiles"));
  std::optional<ShowMoreView> more;
  if (shown < project.images.size()) {
    const std::size_t left = project.images.size() - shown;
    std::string label = str(text(lang, "showMoreImages"));
    label = support::replace_all(label, "{count}",
                                 std::to_string(std::min(left, AppCore::k_images_page)));
    label = support::replace_all(label, "{left}", std::to_string(left));
    more = ShowMoreView{.label = label, .action = action<"showMoreImages">()};
  }
  return ImagesStepView{.title = str(text(lang, "images")),
                        .score_label = score_label(lang, 2, scores),
                        .note = str(text(lang, "videoNote")),
                        .rules_title = str(text(lang, "criticalRules")),
                        .requirements = images::requirement_messages(lang, project, platforms),
                        .upload_label = str(text(lang, "uploadMedia")),
                        .choose_label = str(text(lang, "chooseFiles")),
                        .drop_label = str(text(lang, "dropBox")),
                        .count_line = count_line,
                        .counters = std::move(counters),
                        .items = std::move(items),
                        .more = std::move(more),
                        .remove_label = str(text(lang, "remove"))};
}

}  // namespace korvessa::app::view
