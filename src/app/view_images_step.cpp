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

Json images_step(const AppCore& core, const model::Project& project,
                 const std::vector<const catalogue::PlatformProfile*>& scope,
                 const StepScores& scores) {
  const std::string& lang = core.interface_language();
  const images::PlatformList platforms(scope.data(), scope.size());
  const auto slots = images::merged_slots(platforms);
  Json counters = Json::array();
  for (const auto& counter : images::role_counters(lang, project, platforms)) {
    counters.push_back({{"role", counter.role},
                        {"text", counter.text},
                        {"missing", counter.missing},
                        {"full", counter.full}});
  }
  Json items = Json::array();
  const std::size_t shown = std::min(project.images.size(), core.images_shown());
  for (const auto& image : std::span(project.images).first(shown)) {
    Json roles = Json::array();
    for (const auto& slot : slots) {
      roles.push_back(
          {{"role", slot.role},
           {"label", images::role_label(lang, slot.role)},
           {"active", contains(image.roles, slot.role)},
           {"toggle", Json{{"type", "toggleRole"}, {"imageId", image.id}, {"role", slot.role}}}});
    }
    Json item = {{"id", image.id},
                 {"name", image.name},
                 {"video", image.is_video()},
                 {"url", image_address(image.id)},
                 {"roles", std::move(roles)},
                 {"remove", action("removeImage", "imageId", image.id)}};
    if (image.data_missing()) {
      item["missing"] = true;
      item["missingText"] = text(lang, "pictureMissing");
    }
    items.push_back(std::move(item));
  }
  const std::string count_line = project.images.empty() ? str(text(lang, "noImages"))
                                                        : std::to_string(project.images.size()) +
                                                              " " + str(text(lang, "chosenFiles"));
  Json more = nullptr;
  if (shown < project.images.size()) {
    const std::size_t left = project.images.size() - shown;
    std::string label = str(text(lang, "showMoreImages"));
    label = support::replace_all(label, "{count}",
                                 std::to_string(std::min(left, AppCore::k_images_page)));
    label = support::replace_all(label, "{left}", std::to_string(left));
    more = Json{{"label", label}, {"action", Json{{"type", "showMoreImages"}}}};
  }
  return Json{{"title", text(lang, "images")},
              {"scoreLabel", score_label(lang, 2, scores)},
              {"note", text(lang, "videoNote")},
              {"rulesTitle", text(lang, "criticalRules")},
              {"requirements", images::requirement_messages(lang, project, platforms)},
              {"uploadLabel", text(lang, "uploadMedia")},
              {"chooseLabel", text(lang, "chooseFiles")},
              {"dropLabel", text(lang, "dropBox")},
              {"countLine", count_line},
              {"counters", std::move(counters)},
              {"items", std::move(items)},
              {"more", std::move(more)},
              {"removeLabel", text(lang, "remove")}};
}

}  // namespace korvessa::app::view
