// korvessa demo: the demo project as a project file on standard output.

#include <fmt/core.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.hpp"
#include "cli/project_input.hpp"
#include "model/project_file.hpp"
#include "model/project_ops.hpp"

namespace korvessa::cli {

void register_demo(CLI::App& app, Action& action) {
  auto* cmd = app.add_subcommand(
      "demo",
      "Write the demo project as a project file (.kpublish) to standard output. Its times are "
      "now, or SOURCE_DATE_EPOCH when set.");
  auto lang = std::make_shared<std::string>();
  cmd->add_option("--app-lang", *lang,
                  "Open the demo in this interface language first (sets appLanguage and the "
                  "save defaults)")
      ->check(CLI::IsMember({"tr", "en"}));
  cmd->callback([&action, lang] {
    action = [lang] {
      const auto clock = make_command_clock();
      model::Project demo = model::make_demo_project(*clock);
      if (!lang->empty()) demo = model::normalize_for_open(std::move(demo), *lang);
      const std::string content = model::project_file_content(
          demo, model::effective_sales_selection(demo), clock->now_ms());
      std::fwrite(content.data(), 1, content.size(), stdout);
      // The file itself ends without a line break; a terminal still gets one.
      if (isatty(fileno(stdout))) std::fputc('\n', stdout);
      return std::fflush(stdout) == 0 ? k_exit_ok : k_exit_failure;
    };
  });
}

}  // namespace korvessa::cli
