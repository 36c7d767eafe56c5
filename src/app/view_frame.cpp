// The workspace frame: top bar, menu, step bar and message, around the open step.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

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

namespace {

// clang-format off
constexpr std::string_view k_frame_hub_link = "← Rodirez Iri";
// clang-format on

}  // namespace

Json work_view(const AppCore& core, const model::Project& project) {
  const std::string& lang = core.interface_language();
  const auto scope = core.scope();
  const auto review = core.readiness();
  const StepScores scores{review.platform_score, review.product_score, review.image_score,
                          review.overall};

  std::string_view status_key = "saved";
  std::string_view status = "saved";
  std::string_view colour = "#7df5ad";
  switch (core.save_status()) {
    case SaveStatus::saving:
      status_key = "saving";
      status = "saving";
      colour = "#fde68a";
      break;
    case SaveStatus::error:
      status_key = "saveError";
      status = "error";
      colour = "#fca5a5";
      break;
    case SaveStatus::saved:
      break;
  }
  Json save{{"status", status}, {"text", text(lang, status_key)}, {"colour", colour}};
  save["lastSavedLabel"] = text(lang, "lastSaved");
  save["lastSaved"] = core.last_saved() ? Json(*core.last_saved()) : Json(nullptr);

  Json steps = Json::array();
  Json step_actions = Json::array();
  constexpr std::array<std::string_view, 4> k_step_keys = {"platform", "product", "images",
                                                           "preview"};
  constexpr int k_last_step = int(k_step_keys.size()) - 1;
  for (std::size_t i = 0; i < k_step_keys.size(); ++i) {
    steps.push_back(std::to_string(i + 1) + ". " + str(text(lang, k_step_keys[i])));
    step_actions.push_back(action("setStep", "step", i));
  }
  const int step = project.step;

  Json work{
      {"projectId", project.id},
      {"projectName", model::display_name(project, lang)},
      {"stepsLabel", text(lang, "steps")},
      {"hubLink", k_frame_hub_link},
      {"recentLink", "← " + str(text(lang, "recent"))},
      {"save", std::move(save)},
      // The score button opens the last step, where the score is explained.
      {"scoreButton",
       {{"label", text(lang, "publishScore")},
        {"value", std::to_string(review.overall) + "/100"},
        {"action", action("setStep", "step", k_last_step)}}},
      {"newProjectLabel", "+ " + str(text(lang, "newProject"))},
      {"saveLabel", text(lang, "saveButton")},
      {"menuLabel", text(lang, "menu")},
      {"menuOpen", core.menu_open()},
      {"menu",
       // Import sends its action with the text of the file the user picks.
       Json::array({entry("import", text(lang, "import"), action("importProject")),
                    entry("backup", text(lang, "backup"), action("backup")),
                    entry("hub", text(lang, "publishHubButton"), action("openMenuHub")),
                    entry("feedback", text(lang, "feedbackButton"), action("openSupport"))})},
      {"steps", std::move(steps)},
      {"stepActions", std::move(step_actions)},
      {"step", step},
      {"backLabel", text(lang, "back")},
      {"nextLabel", text(lang, "next")},
      // Back and Next are off (null) at the first and the last step.
      {"back", step > 0 ? action("setStep", "step", step - 1) : Json(nullptr)},
      {"next", step < k_last_step ? action("setStep", "step", step + 1) : Json(nullptr)},
      {"message", core.message()},
  };
  switch (project.step) {
    case 0:
      work["platform"] = platform_step(core, project, scope, scores);
      break;
    case 1:
      work["product"] = product_step(core, project, scope, scores);
      break;
    case 2:
      work["images"] = images_step(core, project, scope, scores);
      break;
    default:
      work["preview"] = preview_step(core, project, scope, review, scores);
      break;
  }
  return work;
}

}  // namespace korvessa::app::view
