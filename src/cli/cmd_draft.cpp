// korvessa draft: the offline drafts of a project file, per sales language or by category.

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "cli/commands.hpp"
#include "cli/project_input.hpp"
#include "drafting/drafts.hpp"
#include "drafting/sales_languages.hpp"
#include "support/json.hpp"
#include "support/text.hpp"

namespace korvessa::cli {
namespace {

// An empty lang means that --lang was not given; run_draft relies on this to tell the two kinds of
// draft apart.
struct DraftOptions {
  std::string file;
  std::string lang;
  bool category = false;
  std::vector<std::string> platforms;
  bool json = false;
};

// True when `text` names a sales language (a code or one of its aliases); "all" does not.
bool is_sales_language_word(std::string_view text) {
  const std::string code = drafting::resolve_sales_language(text);
  // A result of "tr" does not settle the matter, so the word itself must then be "tr" or
  // "turkish". Lower-casing comes first, which lets "TURKISH" pass.
  if (code != "tr") return true;
  const std::string word = support::to_lower_en(support::collapse_spaces(text));
  return word == "tr" || word == "turkish";
}

// Name and language appear only when the draft has them, and reviewRequired is tied to the
// language line.
void print_readable(const drafting::ListingDraft& draft) {
  if (draft.name) fmt::print("name: {}\n", *draft.name);
  if (draft.language) fmt::print("language: {}\n", *draft.language);
  fmt::print("title: {}\n", draft.title);
  fmt::print("summary: {}\n", draft.summary);
  fmt::print("target: {}\n", draft.target);
  fmt::print("included: {}\n", draft.included);
  fmt::print("keywords: {}\n", draft.keywords);
  fmt::print("license: {}\n", draft.license);
  if (draft.language) fmt::print("reviewRequired: {}\n", draft.review_required);
}

// Checks the options before opening the project, so a wrong command line returns 2 without the
// input being read, while a project that cannot be opened returns 1.
int run_draft(const DraftOptions& options) {
  // The two sides are equal when both options are given or neither is. With --lang es alone it is
  // false == true, so the draft goes ahead.
  if (options.category == !options.lang.empty()) {
    fmt::print(stderr, "korvessa: draft needs exactly one of --lang CODE or --category\n");
    return k_exit_usage;
  }
  if (!options.lang.empty() && !is_sales_language_word(options.lang)) {
    fmt::print(stderr, "korvessa: unknown sales language '{}'\n", options.lang);
    return k_exit_usage;
  }
  if (const std::string unknown = unknown_platform_id(options.platforms); !unknown.empty()) {
    fmt::print(stderr, "korvessa: unknown platform id '{}'\n", unknown);
    return k_exit_usage;
  }

  auto project = open_command_project(options.file, "");
  if (!project) return k_exit_failure;

  drafting::ListingDraft draft;
  // The platform scope matters to the category draft only; a sales draft depends on the project
  // and the resolved language code.
  if (options.category) {
    const auto scope = command_scope(*project, options.platforms);
    draft = drafting::category_draft(
        drafting::draft_request_from_project(*project, catalogue::categories(), scope));
  } else {
    draft = drafting::sales_draft_for_language(*project,
                                               drafting::resolve_sales_language(options.lang));
  }

  if (options.json) {
    fmt::print("{}\n", support::stringify(drafting::to_json(draft)));
  } else {
    print_readable(draft);
  }
  // Output is buffered, so a write error such as a full disk may show only at the flush.
  return std::fflush(stdout) == 0 ? k_exit_ok : k_exit_failure;
}

}  // namespace

void register_draft(CLI::App& app, Action& action) {
  auto* cmd = app.add_subcommand(
      "draft",
      "Print the offline listing draft of a project file for one sales language, or "
      "its category draft.");
  auto options = std::make_shared<DraftOptions>();
  cmd->add_option("FILE", options->file, "Project file or bare project JSON; - reads stdin")
      ->required();
  auto* lang = cmd->add_option("--lang", options->lang,
                               "Sales language of the draft: tr, en, es, ar, zh (cn) or hi (in)");
  auto* category = cmd->add_flag("--category", options->category,
                                 "Print the category draft (pack name, texts within the "
                                 "platforms' title and tag limits)");
  // The delimiter splits "etsy,ebay" into two ids, and needs makes the parser reject --platforms
  // without --category.
  cmd->add_option("--platforms", options->platforms,
                  "Category draft for these platform ids (comma-separated) instead of the "
                  "project's platform scope")
      ->delimiter(',')
      ->needs(category);
  // Giving both options already fails in the parser; run_draft still has to catch the case where
  // neither is given.
  lang->excludes(category);
  cmd->add_flag("--json", options->json, "Print the draft as JSON");
  cmd->callback([&action, options] { action = [options] { return run_draft(*options); }; });
}

}  // namespace korvessa::cli
