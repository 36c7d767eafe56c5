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

WorkView work_view(const AppCore& core, const model::Project& project) {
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

  std::vector<std::string> steps;
  std::vector<ActionValue> step_actions;
  constexpr std::array<std::string_view, 4> k_step_keys = {"platform", "product", "images",
                                                           "preview"};
  constexpr int k_last_step = int(k_step_keys.size()) - 1;
  for (std::size_t i = 0; i < k_step_keys.size(); ++i) {
    steps.push_back(std::to_string(i + 1) + ". " + str(text(lang, k_step_keys[i])));
    step_actions.push_back(action<"setStep", "step">(i));
  }
  const int step = project.step;

  WorkView work{
      .project_id = project.id,
      .project_name = shown_name(project.id, project.name, lang),
      .steps_label = str(text(lang, "steps")),
      .hub_link = str(k_frame_hub_link),
      .recent_link = "← " + str(text(lang, "recent")),
      .save = {.status = str(status),
               .text = str(text(lang, status_key)),
               .colour = str(colour),
               .last_saved_label = str(text(lang, "lastSaved")),
               .last_saved = core.last_saved()},
      // The score button opens the last step, where the score is explained.
      .score_button = {.label = str(text(lang, "publishScore")),
                       .value = std::to_string(review.overall) + "/100",
                       .action = action<"setStep", "step">(k_last_step)},
      .new_project_label = "+ " + str(text(lang, "newProject")),
      .save_label = str(text(lang, "saveButton")),
      .menu_label = str(text(lang, "menu")),
      .menu_open = core.menu_open(),
      // Import sends its action with the text of the file the user picks.
      .menu = {{str("import"), str(text(lang, "import")), action_awaiting_text<"importProject">()},
               {str("backup"), str(text(lang, "backup")), action<"backup">()},
               {str("hub"), str(text(lang, "publishHubButton")), action<"openMenuHub">()},
               {str("feedback"), str(text(lang, "feedbackButton")), action<"openSupport">()}},
      .steps = std::move(steps),
      .step_actions = std::move(step_actions),
      .step = step,
      .back_label = str(text(lang, "back")),
      .next_label = str(text(lang, "next")),
      // Back and Next are off (null) at the first and the last step.
      .back = step > 0 ? std::optional(action<"setStep", "step">(step - 1)) : std::nullopt,
      .next =
          step < k_last_step ? std::optional(action<"setStep", "step">(step + 1)) : std::nullopt,
      .message = core.message(),
  };
  switch (project.step) {
    case 0:
      work.platform.value = platform_step(core, project, scope, scores);
      break;
    case 1:
      work.product.value = product_step(core, project, scope, scores);
      break;
    case 2:
      work.images.value = images_step(core, project, scope, scores);
      break;
    default:
      work.preview.value = preview_step(core, project, scope, review, scores);
      break;
  }
  return work;
}

}  // namespace korvessa::app::view
