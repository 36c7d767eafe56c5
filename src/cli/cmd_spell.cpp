// korvessa spell: the spelling report of a project file's listing texts.

#include <fmt/core.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/spelling.hpp"
#include "cli/commands.hpp"
#include "cli/project_input.hpp"
#include "drafting/sales_languages.hpp"
#include "drafting/spelling.hpp"
#include "support/json.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::cli {
namespace {

struct SpellOptions {
  std::string file;
  std::string lang;
  std::string app_lang;
  bool json = false;
};

// The codes --lang takes: the six sales languages and the folder codes of two of them.
bool known_language(const std::string& text) {
  const std::string lower = support::to_lower_en(support::trim(text));
  return drafting::find_sales_language(lower) != nullptr || lower == "cn" || lower == "in";
}

void print_readable(const drafting::SpellingReport& report, std::string_view ui) {
  fmt::print("{}: {}\n", drafting::language_folder_code(report.language),
             app::spelling_summary(ui, report));
  if (report.state == drafting::SpellingState::no_dictionary) {
    fmt::print("  {}\n", report.error);
  }
  for (const auto& word : report.words) {
    fmt::print("- {}: {}", app::spelling_field_label(ui, word.field), word.word);
    for (std::size_t i = 0; i < word.suggestions.size(); ++i) {
      fmt::print("{}{}", i == 0 ? " → " : ", ", word.suggestions[i]);
    }
    fmt::print("\n");
  }
}

int run_spell(const SpellOptions& options) {
  if (!options.lang.empty() && !known_language(options.lang)) {
    fmt::print(stderr, "korvessa: unknown sales language '{}' (tr, en, es, ar, zh, hi)\n",
               options.lang);
    return k_exit_usage;
  }
  auto project = open_command_project(options.file, options.app_lang);
  if (!project) return k_exit_failure;
  const std::string ui = project->app_language == "en" ? "en" : "tr";

  // The texts each language folder of an export holds: the seller's own in the project's
  // language, the drafts in the others.
  const std::vector<std::string> languages =
      options.lang.empty()
          ? drafting::project_sales_languages(*project)
          : std::vector<std::string>{drafting::resolve_sales_language(options.lang)};
  const drafting::SpellingAccepted accepted = drafting::accepted_words(*project);
  support::Json reports = support::Json::array();
  for (std::size_t i = 0; i < languages.size(); ++i) {
    const auto fields = drafting::draft_spelling_fields(*project, languages[i]);
    const drafting::SpellingReport report =
        drafting::check_spelling(languages[i], fields, accepted);
    if (options.json) {
      reports.push_back(drafting::to_json(report));
    } else {
      if (i > 0) fmt::print("\n");
      print_readable(report, ui);
    }
  }
  if (options.json) fmt::print("{}\n", support::stringify(reports));
  return std::fflush(stdout) == 0 ? k_exit_ok : k_exit_failure;
}

}  // namespace

void register_spell(CLI::App& app, Action& action) {
  auto* cmd = app.add_subcommand(
      "spell",
      "Check the spelling of a project file's listing texts in its sales languages (offline, "
      "Hunspell dictionaries).");
  auto options = std::make_shared<SpellOptions>();
  cmd->add_option("FILE", options->file, "Project file or bare project JSON; - reads stdin")
      ->required();
  cmd->add_option("--lang", options->lang,
                  "Check this sales language only (default: every language of the project's "
                  "sales selection)");
  cmd->add_option("--app-lang", options->app_lang,
                  "Open the project in this interface language first (report language)")
      ->check(CLI::IsMember({"tr", "en"}));
  cmd->add_flag("--json", options->json, "Print the reports as a JSON array");
  cmd->callback([&action, options] { action = [options] { return run_spell(*options); }; });
}

}  // namespace korvessa::cli
