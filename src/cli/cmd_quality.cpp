// korvessa quality: the language quality report of a project file's product texts.

#include <fmt/core.h>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.hpp"
#include "cli/project_input.hpp"
#include "drafting/quality.hpp"
#include "drafting/sales_languages.hpp"
#include "model/project_ops.hpp"
#include "support/json.hpp"

namespace korvessa::cli {
namespace {

// Checks the product texts of one project against a sales language and prints the resulting report
// as text or JSON. Two languages are at work: the interface language of the opened project, in
// which the report is asked for, and the language the texts are checked against. The second is
// worked out from the project unless the command line names it.
struct QualityOptions {
  std::string file;
  std::string lang;
  std::string app_lang;
  bool json = false;
};

void print_readable(const drafting::LanguageQualityReport& report) {
  fmt::print("{}: {}/100 ({})\n", report.title, report.score, report.status);
  fmt::print("{}\n", report.description);
  for (const drafting::QualityCheck& check : report.checks) {
    fmt::print("- [{}] {}: {}\n", check.state, check.label, check.detail);
  }
  // The blank line sets the issues apart from the checks, and is left out when there are none.
  if (!report.issues.empty()) fmt::print("\n");
  for (const drafting::QualityIssue& issue : report.issues) fmt::print("* {}\n", issue.message);
}

int run_quality(const QualityOptions& options) {
  auto project = open_command_project(options.file, options.app_lang);
  if (!project) return k_exit_failure;

  // The product step checks the texts in its field language: the interface language while
  // all sales languages are selected, else the project's output language.
  const std::string ui = project->app_language == "en" ? "en" : "tr";
  // --lang wins over the project. Without it, a project with app_language "en" and all sales
  // languages selected is checked in "en"; with a narrower selection its output_language is taken.
  // An app_language other than "en" counts as "tr".
  std::string language = options.lang;
  if (language.empty()) {
    language = model::effective_sales_selection(*project) == drafting::k_all
                   ? ui
                   : project->output_language;
  }

  const model::ProductInfo& product = project->product;
  // The values are matched by position, so their order has to follow the field order of
  // QualityFields; a swap of two texts would still compile.
  const drafting::QualityFields fields{product.name,   product.title,    product.summary,
                                       product.target, product.included, product.keywords,
                                       product.license};
  const drafting::LanguageQualityReport report =
      drafting::translation_quality_check(ui, language, fields);
  if (options.json) {
    fmt::print("{}\n", support::stringify(drafting::to_json(report)));
  } else {
    print_readable(report);
  }
  // Output is buffered, so a full disk or closed pipe may show only at this flush; without it the
  // command could report success for a lost report.
  return std::fflush(stdout) == 0 ? k_exit_ok : k_exit_failure;
}

}  // namespace

void register_quality(CLI::App& app, Action& action) {
  auto* cmd = app.add_subcommand(
      "quality", "Check a project file's product texts for the language quality report.");
  auto options = std::make_shared<QualityOptions>();
  cmd->add_option("FILE", options->file, "Project file or bare project JSON; - reads stdin")
      ->required();
  cmd->add_option("--lang", options->lang,
                  "Sales language to check against (default: the product step's field "
                  "language)");
  cmd->add_option("--app-lang", options->app_lang,
                  "Open the project in this interface language first (report language)")
      ->check(CLI::IsMember({"tr", "en"}));
  cmd->add_flag("--json", options->json, "Print the report as JSON");
  cmd->callback([&action, options] { action = [options] { return run_quality(*options); }; });
}

}  // namespace korvessa::cli
