// korvessa export: the upload-ready ZIP archive of a project file.

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "cli/commands.hpp"
#include "cli/project_input.hpp"
#include "cli/store_access.hpp"
#include "export/builder.hpp"
#include "export/names.hpp"
#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/output_file.hpp"

namespace korvessa::cli {
namespace {

namespace fs = std::filesystem;

struct ExportCommandOptions {
  std::string file;
  std::vector<std::string> platforms;
  std::string app_lang;
  std::string out;
  bool force = false;
  bool json = false;
  std::string project_id;  // export a project of the local store instead of FILE
  std::string data_dir;
};

// Where the archive goes: inside `out` when it is a folder (the current one when empty),
// under the archive's own name, which takes the next free number when it is taken, as a
// download does; else at `out`, a file the user named, which is never replaced unless
// `force`d.
std::pair<fs::path, support::Existing> destination(const std::string& out,
                                                   const std::string& archive_name, bool force) {
  std::error_code ec;
  if (out.empty()) return {fs::path(".") / archive_name, support::Existing::number};
  fs::path path(out);
  if (fs::is_directory(path, ec)) return {path / archive_name, support::Existing::number};
  return {path, force ? support::Existing::replace : support::Existing::refuse};
}

// A progress bar on standard error, drawn only on a terminal.
class ProgressBar {
 public:
  ProgressBar() : m_enabled(::isatty(STDERR_FILENO) == 1) {}
  ~ProgressBar() {
    if (m_drawn) std::fputs("\n", stderr);
  }
  void update(std::size_t done, std::size_t total) {
    if (!m_enabled || total == 0) return;
    constexpr std::size_t k_width = 30;
    std::size_t filled = done * k_width / total;
    fmt::print(stderr, "\rpictures [{}{}] {}/{}", std::string(filled, '#'),
               std::string(k_width - filled, '.'), done, total);
    std::fflush(stderr);
    m_drawn = true;
  }

 private:
  bool m_enabled;
  bool m_drawn = false;
};

// The project `id` of the local store's list: from the program that holds the data folder
// when one runs (its list is the master copy), else from the store under the folder's lock.
Result<model::Project> stored_project(const fs::path& dir, const std::string& id) {
  StoreWriter writer = KORVESSA_TRY_VALUE(open_for_writing(dir));
  if (writer.running) {
    const support::Json answer = KORVESSA_TRY_VALUE(ask(dir, {{"op", "project"}, {"id", id}}));
    return model::project_from_json(answer.at("project"));
  }
  store::ProjectsRead read = store::read_projects(*writer.store);
  for (auto& project : read.projects) {
    if (project.id == id) return std::move(project);
  }
  return make_error(ErrorCategory::not_found, "no stored project with id '" + id + "'");
}

// Adds `record` to the export log of the data folder `dir`.
Status log_export(const fs::path& dir, const store::ExportRecord& record) {
  auto writer = open_for_writing(dir);
  if (!writer) return writer.error();
  if (writer->running) {
    auto answer =
        ask(dir, support::Json{{"op", "exportRecord"}, {"record", store::to_json(record)}});
    if (!answer) return answer.error();
    return Ok{};
  }
  return store::add_export_record(*writer->store, record);
}

int run_export(const ExportCommandOptions& options) {
  const auto clock = make_command_clock();
  const auto ids = make_command_ids(*clock);
  if (options.file.empty() == options.project_id.empty()) {
    fmt::print(stderr, "korvessa: export needs either FILE or --project ID\n");
    return k_exit_usage;
  }
  // A stored project is exported as the interface does it: its record goes into the log.
  // The data folder is held only to read the project and to log the export, not while the
  // archive is built.
  const bool from_store = !options.project_id.empty();
  const fs::path dir = command_data_dir(options.data_dir);
  Result<model::Project> project = make_error(ErrorCategory::not_found, "no project");
  if (from_store) {
    auto stored = stored_project(dir, options.project_id);
    if (!stored) {
      fmt::print(stderr, "korvessa: {}\n", stored.error().message);
      return k_exit_failure;
    }
    project = std::move(*stored);
  } else {
    const std::string interface_lang = options.app_lang.empty() ? "tr" : options.app_lang;
    project = read_project_input(options.file, interface_lang, *ids, *clock);
  }
  if (!project) {
    fmt::print(stderr, "korvessa: {}\n", project.error().message);
    return k_exit_failure;
  }
  if (!options.app_lang.empty()) {
    *project = model::normalize_for_open(std::move(*project), options.app_lang);
  }

  if (const std::string unknown = unknown_platform_id(options.platforms); !unknown.empty()) {
    fmt::print(stderr, "korvessa: unknown platform id '{}'\n", unknown);
    return k_exit_usage;
  }
  const std::vector<const catalogue::PlatformProfile*> scope =
      command_scope(*project, options.platforms);
  project->sales_language_selection = model::effective_sales_selection(*project);

  export_::ExportOptions export_options;
  std::tie(export_options.destination, export_options.existing) =
      destination(options.out, export_::archive_file_name(project->name), options.force);
  export_options.clock = clock.get();
  export_options.ids = ids.get();
  auto bar = std::make_shared<ProgressBar>();
  export_options.progress = [bar](std::size_t done, std::size_t total) {
    bar->update(done, total);
  };

  const auto refused = [&] {
    fmt::print(stderr, "korvessa: {} exists already; use --force to replace it\n",
               export_options.destination.string());
    return k_exit_failure;
  };
  // Said before the work; the link at the end still refuses a file that appears meanwhile.
  if (export_options.existing == support::Existing::refuse &&
      support::name_taken(export_options.destination))
    return refused();
  auto outcome = export_::build_export(*project, scope, export_options);
  bar.reset();
  export_options.progress = nullptr;
  if (!outcome) {
    if (export_options.existing == support::Existing::refuse &&
        support::name_taken(export_options.destination))
      return refused();
    fmt::print(stderr, "korvessa: {}\n", outcome.error().message);
    return k_exit_failure;
  }
  const std::string path = outcome->path.string();
  if (from_store && !log_export(dir, outcome->record).ok()) {
    // The archive is written: the export counts as done, only its log entry is missing.
    fmt::print(stderr, "korvessa: the export log could not be written\n");
  }
  if (options.json) {
    support::Json json = store::to_json(outcome->record);
    json["path"] = path;
    fmt::print("{}\n", support::stringify(json));
  } else {
    fmt::print("{}\n", path);
  }
  return std::fflush(stdout) == 0 ? k_exit_ok : k_exit_failure;
}

}  // namespace

void register_export(CLI::App& app, Action& action) {
  auto* cmd = app.add_subcommand(
      "export", "Export a project file as an upload-ready ZIP archive for its platforms.");
  auto options = std::make_shared<ExportCommandOptions>();
  cmd->add_option("FILE", options->file, "Project file or bare project JSON; - reads stdin");
  cmd->add_option("--project", options->project_id,
                  "Export the stored project with this id instead of FILE; the record goes "
                  "into the export log");
  cmd->add_option("--data-dir", options->data_dir, "Folder of the local store (with --project)");
  cmd->add_option("--platforms", options->platforms,
                  "Export for these platform ids (comma-separated, taken in platform-list "
                  "order) instead of the project's platform scope")
      ->delimiter(',');
  cmd->add_option("--app-lang", options->app_lang,
                  "Open the project in this interface language first (names inside the archive)")
      ->check(CLI::IsMember({"tr", "en"}));
  cmd->add_option("--out", options->out,
                  "Archive file, or folder to put it in (default: the current folder); a file "
                  "named here is never replaced without --force, the archive's own name is "
                  "numbered when taken");
  cmd->add_flag("--force", options->force, "Replace the archive file named by --out");
  cmd->add_flag("--json", options->json, "Print the export record and the path as JSON");
  cmd->callback([&action, options] { action = [options] { return run_export(*options); }; });
}

}  // namespace korvessa::cli
