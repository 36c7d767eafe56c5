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

#include "app/app_core.hpp"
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
#include "store/originals.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/output_file.hpp"
#include "support/paths.hpp"

namespace korvessa::cli {
namespace {

namespace fs = std::filesystem;

struct ExportCommandOptions {
  std::vector<std::string> files;
  bool all = false;  // every stored project of the data folder
  bool include_archived = false;
  std::vector<std::string> platforms;
  std::string app_lang;
  std::string out;
  bool force = false;
  bool json = false;
  bool spelling_report = false;  // also on for a project whose export step switched it on
  bool with_originals = false;   // the archive's project file carries the originals
  std::string project_id;        // export a project of the local store instead of FILE
  std::string data_dir;
};

// Where the archive goes: inside `out` when it is a folder (the current one when empty),
// under the archive's own name, which takes the next free number when it is taken, as a
// download does; else at `out`, a file the user named, which is never replaced unless
// `force`d.
std::pair<fs::path, support::Existing> destination(const std::string& out,
                                                   const std::string& archive_name, bool force) {
  std::error_code ec;
  if (out.empty())
    return {fs::path(".") / support::path_from_utf8(archive_name), support::Existing::number};
  const fs::path path = support::path_from_utf8(out);
  if (fs::is_directory(path, ec))
    return {path / support::path_from_utf8(archive_name), support::Existing::number};
  return {path, force ? support::Existing::replace : support::Existing::refuse};
}

// One progress line per project on standard error, redrawn as its pictures are done and
// left standing when it ends; drawn only on a terminal.
class ProgressLine {
 public:
  explicit ProgressLine(std::string prefix)
      : m_enabled(::isatty(STDERR_FILENO) == 1), m_prefix(std::move(prefix)) {}
  ~ProgressLine() {
    if (m_drawn) std::fputs("\n", stderr);
  }
  void update(std::size_t done, std::size_t total) {
    if (!m_enabled || total == 0) return;
    constexpr std::size_t k_width = 30;
    std::size_t filled = done * k_width / total;
    fmt::print(stderr, "\r{}pictures [{}{}] {}/{}", m_prefix, std::string(filled, '#'),
               std::string(k_width - filled, '.'), done, total);
    std::fflush(stderr);
    m_drawn = true;
  }

 private:
  bool m_enabled;
  std::string m_prefix;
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
Status log_export(const fs::path& dir, const model::ExportRecord& record) {
  auto writer = open_for_writing(dir);
  if (!writer) return writer.error();
  if (writer->running) {
    auto answer =
        ask(dir, support::Json{{"op", "exportRecord"}, {"record", model::to_json(record)}});
    if (!answer) return answer.error();
    return Ok{};
  }
  return store::add_export_record(*writer->store, record);
}

// One project of a run: where it came from, and the project or why it could not be read.
struct Job {
  std::string source;  // the file as given, or the stored project's id
  Result<model::Project> project = make_error(ErrorCategory::not_found, "no project");
  bool stored = false;  // its record goes into the export log
};

// What became of one job.
struct Finished {
  std::string source;
  std::string name;  // the project's name, when it was read
  std::optional<export_::ExportOutcome> outcome;
  std::string error;
};

// The projects a run exports, in order: the files as given, the one stored project, or every
// stored project (without the archived ones unless asked). An Error only when the store
// itself cannot be read; a project that cannot be read is a failed job.
Result<std::vector<Job>> gather_jobs(const ExportCommandOptions& options, const fs::path& dir,
                                     support::IdGenerator& ids, const support::Clock& clock) {
  std::vector<Job> jobs;
  const std::string interface_lang = options.app_lang.empty() ? "tr" : options.app_lang;
  for (const std::string& file : options.files) {
    // A file is exported as it stands: the import rule's new id is for adding to a store.
    jobs.push_back(
        {file, read_project_input(file, interface_lang, ids, clock, model::Identity::keep)});
  }
  if (!options.project_id.empty()) {
    jobs.push_back({options.project_id, stored_project(dir, options.project_id), true});
  }
  if (options.all) {
    auto read = read_stored_projects(dir);
    if (!read) return read.error();
    for (model::Project& project : read->projects) {
      if (!options.include_archived && app::is_archived(project)) continue;
      std::string id = project.id;
      jobs.push_back({std::move(id), std::move(project), true});
    }
    if (!read->damaged.empty()) {
      jobs.push_back(
          {support::path_text(dir), make_error(ErrorCategory::decode, unreadable_message(*read))});
    }
  }
  return jobs;
}

// Builds the archive of one read project into `out` (a folder, or for a single project also
// the archive's file name); its progress line begins with `prefix`.
Result<export_::ExportOutcome> export_one(model::Project project,
                                          const ExportCommandOptions& options, const fs::path& out,
                                          const support::Clock& clock, support::IdGenerator& ids,
                                          const std::string& prefix, export_::RenderCache& cache) {
  if (!options.app_lang.empty()) {
    project = model::normalize_for_open(std::move(project), options.app_lang);
  }
  const std::vector<const catalogue::PlatformProfile*> scope =
      command_scope(project, options.platforms);

  export_::ExportOptions export_options;
  std::tie(export_options.destination, export_options.existing) =
      destination(support::path_text(out), export_::archive_file_name(project.name), options.force);
  export_options.clock = &clock;
  export_options.ids = &ids;
  export_options.render_cache = &cache;
  if (options.spelling_report || project.spelling_report.value_or(false)) {
    export_options.spelling_report = export_::SpellingReportFile::yes;
  }
  // A stored project's originals are in the store file; a project file's travel in it.
  const fs::path store_file = command_data_dir(options.data_dir) / store::k_store_file_name;
  std::error_code missing;
  if (fs::exists(store_file, missing))
    export_options.originals = store::sqlite_originals(store_file)->reader();
  if (options.with_originals)
    export_options.project_file_originals = export_::ProjectFileOriginals::yes;
  const auto refused = [&]() -> Error {
    return make_error(ErrorCategory::io, support::path_text(export_options.destination) +
                                             " exists already; use --force to replace it");
  };
  // Said before the work; the link at the end still refuses a file that appears meanwhile.
  if (export_options.existing == support::Existing::refuse &&
      support::name_taken(export_options.destination)) {
    return refused();
  }
  ProgressLine line(prefix);
  export_options.progress = [&line](std::size_t done, std::size_t total) {
    line.update(done, total);
  };
  auto outcome = export_::build_export(project, scope, export_options);
  if (!outcome && export_options.existing == support::Existing::refuse &&
      support::name_taken(export_options.destination)) {
    return refused();
  }
  return outcome;
}

std::string summary_line(const Finished& done) {
  if (!done.outcome) return "failed    " + failure_text(done.source, done.error);
  const model::ExportRecord& record = done.outcome->record;
  std::string score = record.score ? fmt::format("{}", *record.score) : std::string("-");
  return fmt::format("exported  {}  ({} platform{}, score {})",
                     support::path_text(done.outcome->path), record.platforms.size(),
                     record.platforms.size() == 1 ? "" : "s", score);
}

int run_export(const ExportCommandOptions& options) {
  const auto clock = make_command_clock();
  const auto ids = make_command_ids(*clock);
  const int sources =
      int(!options.files.empty()) + int(!options.project_id.empty()) + int(options.all);
  if (sources != 1) {
    fmt::print(stderr, "korvessa: export needs FILE..., --all or --project ID (one of them)\n");
    return k_exit_usage;
  }
  if (options.include_archived && !options.all) {
    fmt::print(stderr, "korvessa: --include-archived goes with --all\n");
    return k_exit_usage;
  }
  if (const std::string unknown = unknown_platform_id(options.platforms); !unknown.empty()) {
    fmt::print(stderr, "korvessa: unknown platform id '{}'\n", unknown);
    return k_exit_usage;
  }
  // A batch reports per project; one file or one stored project answers as it always has.
  const bool batch = options.all || options.files.size() > 1;
  fs::path out = support::path_from_utf8(options.out);
  if (batch && !out.empty()) {
    std::error_code ec;
    if (fs::exists(out, ec) && !fs::is_directory(out, ec)) {
      fmt::print(stderr, "korvessa: --out must be a folder when several projects are exported\n");
      return k_exit_usage;
    }
    fs::create_directories(out, ec);
  }

  // The data folder is held only to read a stored project and to log its export, not while
  // the archive is built.
  const fs::path dir = command_data_dir(options.data_dir);
  auto jobs = gather_jobs(options, dir, *ids, *clock);
  if (!jobs) {
    fmt::print(stderr, "korvessa: {}\n", jobs.error().message);
    return k_exit_failure;
  }
  if (jobs->empty()) {
    fmt::print(stderr, "korvessa: the data folder {} holds no project to export\n",
               support::path_text(dir));
    return k_exit_ok;
  }

  // Pictures rendered by earlier exports, the window's included, are used again.
  export_::RenderCache cache(store::cache_dir(dir) / store::k_render_cache_folder_name);
  std::vector<Finished> finished;
  const std::size_t count = jobs->size();
  for (std::size_t i = 0; i < count; ++i) {
    Job& job = (*jobs)[i];
    Finished done{job.source};
    if (!job.project) {
      done.error = job.project.error().message;
    } else {
      done.name = job.project->name;
      const std::string prefix = batch ? fmt::format("[{}/{}] {}: ", i + 1, count, done.name) : "";
      auto outcome = export_one(std::move(*job.project), options, out, *clock, *ids, prefix, cache);
      if (outcome) {
        done.outcome = std::move(*outcome);
      } else {
        done.error = outcome.error().message;
      }
    }
    if (!done.outcome) {
      // Each failure is told once, as it happens; the others still go on.
      if (batch) {
        fmt::print(stderr, "korvessa: {}\n", failure_text(done.source, done.error));
      } else {
        fmt::print(stderr, "korvessa: {}\n", done.error);
      }
    } else if (job.stored && !log_export(dir, done.outcome->record).ok()) {
      // The archive is written: the export counts as done, only its log entry is missing.
      fmt::print(stderr, "korvessa: the export log could not be written\n");
    }
    finished.push_back(std::move(done));
  }

  std::size_t failed = 0;
  for (const Finished& done : finished) {
    if (!done.outcome) ++failed;
    if (options.json) {
      support::Json json;
      if (done.outcome) {
        json = model::to_json(done.outcome->record);
        json["path"] = support::path_text(done.outcome->path);
        if (batch) json["source"] = done.source;
      } else if (batch) {
        json = support::Json{{"source", done.source}, {"error", done.error}};
      } else {
        continue;
      }
      fmt::print("{}\n", support::stringify(json, batch ? 0 : 2));
    } else if (batch) {
      fmt::print("{}\n", summary_line(done));
    } else if (done.outcome) {
      fmt::print("{}\n", support::path_text(done.outcome->path));
    }
  }
  if (batch && !options.json) {
    fmt::print("{} of {} project{} exported{}\n", count - failed, count, count == 1 ? "" : "s",
               failed ? fmt::format(", {} failed", failed) : std::string());
  }
  if (std::fflush(stdout) != 0) return k_exit_failure;
  return failed ? k_exit_failure : k_exit_ok;
}

}  // namespace

void register_export(CLI::App& app, Action& action) {
  auto* cmd = app.add_subcommand(
      "export",
      "Export projects as upload-ready ZIP archives, one per project, for their platforms.");
  auto options = std::make_shared<ExportCommandOptions>();
  cmd->add_option("FILE", options->files,
                  "Project files or bare project JSON, exported as they hold the project (its "
                  "id and times); - reads stdin");
  cmd->add_flag("--all", options->all,
                "Export every stored project of the data folder (archived ones only with "
                "--include-archived); the records go into the export log");
  cmd->add_flag("--include-archived", options->include_archived,
                "With --all, export archived projects too");
  cmd->add_option("--project", options->project_id,
                  "Export the stored project with this id instead of FILE; the record goes "
                  "into the export log");
  cmd->add_option("--data-dir", options->data_dir,
                  "Folder of the local store (with --project or --all)");
  cmd->add_option("--platforms", options->platforms,
                  "Export for these platform ids (comma-separated, taken in platform-list "
                  "order) instead of each project's platform scope")
      ->delimiter(',');
  cmd->add_option("--app-lang", options->app_lang,
                  "Open the projects in this interface language first (names inside the "
                  "archive)")
      ->check(CLI::IsMember({"tr", "en"}));
  cmd->add_option("--out", options->out,
                  "Archive file, or folder to put the archives in (default: the current "
                  "folder); a file named here is never replaced without --force, an archive's "
                  "own name is numbered when taken");
  cmd->add_flag("--force", options->force, "Replace the archive file named by --out");
  cmd->add_flag("--spelling-report", options->spelling_report,
                "Add spelling.txt (words to check, with their file and suggestions) to every "
                "language folder; on anyway for a project whose export step asks for it");
  cmd->add_flag("--with-originals", options->with_originals,
                "Put each picture as it was picked into the archive's project file, so that "
                "importing it renders from the originals (the kit holds every rendered picture "
                "without it)");
  cmd->add_flag("--json", options->json,
                "Print the export record and the path as JSON; for several projects one "
                "record (or {\"source\", \"error\"}) per line");
  cmd->callback([&action, options] { action = [options] { return run_export(*options); }; });
}

}  // namespace korvessa::cli
