// korvessa review: the readiness review and score of a project file.

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "cli/commands.hpp"
#include "cli/project_input.hpp"
#include "export/builder.hpp"
#include "review/readiness.hpp"
#include "support/json.hpp"

namespace korvessa::cli {
namespace {

struct ReviewOptions {
  std::string file;
  std::vector<std::string> platforms;
  std::string app_lang;
  bool json = false;
};

struct ReportTexts {
  std::string_view publish_score, platform_score, product_score, image_score, file_score,
      items_to_fix, platforms, none;
  std::string_view steps[3];
};

// clang-format off
constexpr ReportTexts k_texts_tr = {"Yayın Hazırlık Skoru", "Platform", "Ürün bilgisi", "Görseller",
                                    "Dosyalar", "Düzeltilecekler", "Platformlar", "yok",
                                    {"Platform", "Ürün Bilgisi", "Görseller"}};
constexpr ReportTexts k_texts_en = {"Zidazir Score", "Platform", "Product info", "Images",
                                    "Files", "Items to fix", "Platforms", "none",
                                    {"Platform", "Product Info", "Images"}};
// clang-format on

std::string readable_report(const review::ReadinessReport& report,
                            const std::vector<const catalogue::PlatformProfile*>& scope,
                            std::string_view lang) {
  const ReportTexts& t = lang == "tr" ? k_texts_tr : k_texts_en;
  std::string names;
  for (const auto* profile : scope) {
    if (!names.empty()) names += ", ";
    names += catalogue::profile_name(*profile, lang);
  }
  std::string out = fmt::format("{}: {}\n", t.platforms, names.empty() ? t.none : names);
  out += fmt::format(
      "{}: {}/100 — {}\n", t.publish_score, report.score,
      review::readiness_level_text(report.score, review::error_stands(report.issues), lang));
  out += fmt::format("{} {}/100\n", t.platform_score, report.sections.platform);
  out += fmt::format("{} {}/100\n", t.product_score, report.sections.product);
  out += fmt::format("{} {}/100\n", t.image_score, report.sections.images);
  out += fmt::format("{} {}/100\n", t.file_score, report.sections.files);
  if (!report.issues.empty()) {
    out += fmt::format("\n{}\n", t.items_to_fix);
    for (const review::ReadinessIssue& issue : report.issues) {
      const int step = std::clamp(issue.target_step, 0, 2);
      out += fmt::format("- {:<7} {} [{}]\n", issue.severity, issue.message, t.steps[step]);
    }
  }
  return out;
}

int run_review(const ReviewOptions& options) {
  auto project = open_command_project(options.file, options.app_lang);
  if (!project) return k_exit_failure;

  if (const std::string unknown = unknown_platform_id(options.platforms); !unknown.empty()) {
    fmt::print(stderr, "korvessa: unknown platform id '{}'\n", unknown);
    return k_exit_usage;
  }
  const std::vector<const catalogue::PlatformProfile*> scope =
      command_scope(*project, options.platforms);

  const review::ReadinessReport report =
      review::review_readiness(*project, scope, export_::picture_sides(*project, {}));
  if (options.json) {
    fmt::print("{}\n", support::stringify(review::to_json(report)));
  } else {
    const std::string_view lang = project->app_language == "tr" ? "tr" : "en";
    fmt::print("{}", readable_report(report, scope, lang));
  }
  return std::fflush(stdout) == 0 ? k_exit_ok : k_exit_failure;
}

}  // namespace

void register_review(CLI::App& app, Action& action) {
  auto* cmd = app.add_subcommand(
      "review", "Review a project file's readiness for its platforms and print its score.");
  auto options = std::make_shared<ReviewOptions>();
  cmd->add_option("FILE", options->file, "Project file or bare project JSON; - reads stdin")
      ->required();
  cmd->add_option("--platforms", options->platforms,
                  "Review against these platform ids (comma-separated) instead of the "
                  "project's platform scope")
      ->delimiter(',');
  cmd->add_option("--app-lang", options->app_lang,
                  "Open the project in this interface language first (message language)")
      ->check(CLI::IsMember({"tr", "en"}));
  cmd->add_flag("--json", options->json, "Print the report as JSON");
  cmd->callback([&action, options] { action = [options] { return run_review(*options); }; });
}

}  // namespace korvessa::cli
