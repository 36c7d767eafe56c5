// `korvessa import FILE [--data-dir DIR]`: adds the project of a project file (or a bare project
// JSON) to the local store as a new project, as the interface's import does.

#include <fmt/core.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "app/app_core.hpp"
#include "cli/commands.hpp"
#include "cli/project_input.hpp"
#include "cli/store_access.hpp"
#include "model/build_settings.hpp"
#include "store/data_dir.hpp"
#include "store/originals.hpp"
#include "support/ids.hpp"
#include "support/paths.hpp"
#include "support/time.hpp"

namespace korvessa::cli {

namespace {

struct ImportOptions {
  std::string file;
  std::string data_dir;
};

int import_file(const ImportOptions& options) {
  std::error_code error;
  const std::filesystem::path file = support::path_from_utf8(options.file);
  const auto size = std::filesystem::file_size(file, error);
  if (error) return fail("cannot read " + options.file + ": " + error.message());
  if (size > model::k_max_project_file_bytes) return fail(options.file + " is too large to import");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) return fail("cannot read " + options.file);

  const auto dir = command_data_dir(options.data_dir);
  auto writer = open_for_writing(dir);
  if (!writer) return fail(writer.error().message);
  if (writer->running) {
    // The running program holds the list: the project is added there, or it would be lost
    // at that program's next save.
    auto answer = ask(dir, support::Json{{"op", "import"}, {"text", content.str()}});
    if (!answer) return fail(options.file + ": " + answer.error().message);
    fmt::print("{}  {}\n", support::get_string(*answer, "id"),
               support::get_string(*answer, "name"));
    return k_exit_ok;
  }
  // Under SOURCE_DATE_EPOCH the stored project gets fixed times and ids, as every command.
  const auto clock = make_command_clock();
  const auto ids = make_command_ids(*clock);
  // The originals a file carries are kept beside the store's projects, as the program keeps
  // those it is given.
  app::AppCore core({.store = *writer->store,
                     .clock = *clock,
                     .ids = *ids,
                     .work_dir = dir / store::k_work_folder_name,
                     .originals = store::sqlite_originals(dir / store::k_store_file_name)});
  core.start();
  auto imported = core.add_project_file(content.str());
  if (!imported) return fail(options.file + ": " + imported.error().message);
  fmt::print("{}  {}\n", (*imported)->id, (*imported)->name);
  return k_exit_ok;
}

}  // namespace

void register_import(CLI::App& app, Action& action) {
  CLI::App* command = app.add_subcommand(
      "import", "Add the project of a .kpublish project file (or a project JSON) to the store");
  auto options = std::make_shared<ImportOptions>();
  command->add_option("file", options->file, "Project file to import")->required();
  command->add_option("--data-dir", options->data_dir, "Folder of the local store");
  command->callback([&action, options] { action = [options] { return import_file(*options); }; });
}

}  // namespace korvessa::cli
