#pragma once
// The readiness review: one project measured against the platforms of its scope. It lists
// what still keeps the project from being published, each finding pointing at the workflow
// step that fixes it, and condenses the findings into four section scores and one overall
// score out of 100. Pure, total and cheap: every input yields a report.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "model/project.hpp"
#include "review/enlargement.hpp"
#include "support/json.hpp"

namespace korvessa::review {

struct ReadinessIssue {
  std::string scope;     // platform, product, files or images: the section it counts against
  std::string severity;  // error, warning or info
  std::string code;      // stable check id ("title-too-short", "missing-role-cover", ...)
  std::string message;   // in the review language, placeholders filled
  int target_step = 0;   // 0 Platform, 1 Product Info, 2 Images
  std::optional<std::string> platform_id;  // only on missing-role and platform-rule issues
  std::optional<std::string> field;        // only on template issues: the product field's key
};

struct ReadinessSections {
  int platform = 100;
  int product = 100;
  int images = 100;
  int files = 100;
};

struct ReadinessReport {
  int score = 100;
  std::vector<std::string> warnings;  // the message of every issue, in issue order
  std::vector<ReadinessIssue> issues;
  ReadinessSections sections;
};

// Reviews `project` against `profiles` (its platform scope, in platform-list order). Messages
// are Turkish when the project's `appLanguage` is `tr`, English otherwise. With no profile
// in scope `platform-missing` is raised and the title-length and tag-count checks, which
// have nothing to measure against, are skipped. A product text that still equals the
// category draft's template counts as missing; after the eleven checks come the platform
// rules the project breaks (`rule-...`, one per platform and rule), then one
// `template-text` issue per template field. With `longer_side`, the `picture-enlarged`
// warnings of enlargement.hpp follow the missing-role issues; last come the offer's checks
// (review/offer_checks.hpp) for a project that has an offer or variants.
[[nodiscard]] ReadinessReport review_readiness(
    const model::Project& project, std::span<const catalogue::PlatformProfile* const> profiles,
    const SourceLongerSide& longer_side = {});

// Points each issue takes from its section (error 18, warning 9, info 4), summed per
// section and taken from 100, never below 0.
[[nodiscard]] ReadinessSections section_scores(std::span<const ReadinessIssue> issues);
// 0.22 platform + 0.34 product + 0.31 images + 0.13 files, rounded halves up, within 0..100.
[[nodiscard]] int overall_score(const ReadinessSections& sections);

// Whether any issue has error severity.
enum class ErrorStands { yes, no };
[[nodiscard]] ErrorStands error_stands(std::span<const ReadinessIssue> issues);

// The level of an overall score: "ready" (86 and above), "improve" (66 to 85) or "weak";
// never "ready" while an error stands ("improve" instead).
[[nodiscard]] std::string_view readiness_level_key(int score, ErrorStands errors);
// The level's text in interface language `lang` ("Hazır" / "Ready", ...); English unless
// `lang` is `tr`.
[[nodiscard]] std::string_view readiness_level_text(int score, ErrorStands errors,
                                                    std::string_view lang);

// What the workspace holds after each review: the report's fields under their display names.
struct ReadinessView {
  int overall = 100;
  int platform_score = 100;
  int product_score = 100;
  int image_score = 100;
  int file_score = 100;
  std::vector<std::string> warnings;
  std::vector<ReadinessIssue> issues;
};
[[nodiscard]] ReadinessView readiness_view(
    const model::Project& project, std::span<const catalogue::PlatformProfile* const> profiles,
    const SourceLongerSide& longer_side = {});

// JSON forms, keys in record order: an issue (`platformId` only when set), and a report
// (`score`, `warnings`, `issues`, `sections` with platform, product, images, files).
[[nodiscard]] support::Json to_json(const ReadinessIssue& issue);
[[nodiscard]] support::Json to_json(const ReadinessReport& report);

}  // namespace korvessa::review
