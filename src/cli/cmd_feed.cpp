// korvessa feed: one import file (Shopify, WooCommerce or Google Merchant Center) for many
// projects, a seller's whole catalogue in one upload.

#include <fmt/core.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_core.hpp"
#include "cli/commands.hpp"
#include "cli/project_input.hpp"
#include "cli/store_access.hpp"
#include "export/feeds.hpp"
#include "store/local_store.hpp"
#include "support/output_file.hpp"
#include "support/paths.hpp"

namespace korvessa::cli {
namespace {

namespace fs = std::filesystem;

struct FeedCommandOptions {
  std::string format;
  std::vector<std::string> files;
  bool all = false;
  bool include_archived = false;
  std::string data_dir;
  std::string out;
  bool force = false;
};

// One project of the file, or why it is not in it.
struct Entry {
  std::string source;  // the file as given, or the stored project's id
  Result<model::Project> project = make_error(ErrorCategory::not_found, "no project");
};

int run_feed(const FeedCommandOptions& options) {
  const model::FeedKind* kind = export_::find_feed_kind(options.format);
  if (!kind) {
    fmt::print(stderr, "korvessa: unknown feed format '{}' (shopify, woocommerce, merchant)\n",
               options.format);
    return k_exit_usage;
  }
  if (int(!options.files.empty()) + int(options.all) != 1) {
    fmt::print(stderr, "korvessa: feed needs FILE... or --all (one of them)\n");
    return k_exit_usage;
  }
  if (options.include_archived && !options.all) {
    fmt::print(stderr, "korvessa: --include-archived goes with --all\n");
    return k_exit_usage;
  }
  const fs::path out = support::path_from_utf8(options.out);
  const support::Existing existing =
      options.force ? support::Existing::replace : support::Existing::refuse;
  if (existing == support::Existing::refuse && support::name_taken(out)) {
    fmt::print(stderr, "korvessa: {} exists already; use --force to replace it\n",
               support::path_text(out));
    return k_exit_failure;
  }

  const auto clock = make_command_clock();
  const auto ids = make_command_ids(*clock);
  std::vector<Entry> entries;
  for (const std::string& file : options.files)
    entries.push_back({file, read_project_input(file, "tr", *ids, *clock, model::Identity::keep)});
  const fs::path dir = command_data_dir(options.data_dir);
  if (options.all) {
    auto read = read_stored_projects(dir);
    if (!read) {
      fmt::print(stderr, "korvessa: {}\n", read.error().message);
      return k_exit_failure;
    }
    for (model::Project& project : read->projects) {
      if (!options.include_archived && app::is_archived(project)) continue;
      std::string id = project.id;
      entries.push_back({std::move(id), std::move(project)});
    }
    if (!read->damaged.empty()) {
      entries.push_back(
          {support::path_text(dir), make_error(ErrorCategory::decode, unreadable_message(*read))});
    }
  }
  if (entries.empty()) {
    fmt::print(stderr, "korvessa: the data folder {} holds no project\n", support::path_text(dir));
    return k_exit_ok;
  }

  // Each project's scope stays alive while the file is made: the items point into it.
  std::vector<std::vector<const catalogue::PlatformProfile*>> scopes;
  scopes.reserve(entries.size());
  std::vector<export_::FeedProject> items;
  std::vector<std::string> lines;
  std::size_t failed = 0;
  for (Entry& entry : entries) {
    if (!entry.project) {
      ++failed;
      const std::string failure = failure_text(entry.source, entry.project.error().message);
      fmt::print(stderr, "korvessa: {}\n", failure);
      lines.push_back("failed    " + failure);
      continue;
    }
    if (!entry.project->offer) {
      // Not a failure: a project that sells nothing yet has nothing to import.
      lines.push_back(fmt::format("skipped   {}: no offer (price, stock) yet", entry.source));
      continue;
    }
    scopes.push_back(command_scope(*entry.project, {}));
    export_::FeedProject item{&*entry.project, scopes.back()};
    const std::size_t rows = export_::feed_rows(kind->format, item, "-").size();
    lines.push_back(
        fmt::format("added     {}  ({} row{})", entry.source, rows, rows == 1 ? "" : "s"));
    items.push_back(item);
  }
  auto written = support::write_output_file(out, export_::feed_file(kind->format, items), existing);
  if (!written) {
    fmt::print(stderr, "korvessa: {}\n", written.error().message);
    return k_exit_failure;
  }
  for (const std::string& line : lines) fmt::print("{}\n", line);
  const std::size_t count = entries.size();
  fmt::print("{} of {} project{} in {}{}\n", items.size(), count, count == 1 ? "" : "s",
             written->string(), failed ? fmt::format(", {} failed", failed) : std::string());
  if (std::fflush(stdout) != 0) return k_exit_failure;
  return failed ? k_exit_failure : k_exit_ok;
}

}  // namespace

void register_feed(CLI::App& app, Action& action) {
  auto* cmd = app.add_subcommand(
      "feed",
      "Write one import file (Shopify, WooCommerce or Google Merchant Center) for many "
      "projects: every project with an offer, one row per variant.");
  auto options = std::make_shared<FeedCommandOptions>();
  cmd->add_option("--format", options->format, "shopify, woocommerce or merchant")->required();
  cmd->add_option("FILE", options->files, "Project files or bare project JSON; - reads stdin");
  cmd->add_flag("--all", options->all,
                "Every stored project of the data folder (archived ones only with "
                "--include-archived)");
  cmd->add_flag("--include-archived", options->include_archived,
                "With --all, take archived projects too");
  cmd->add_option("--data-dir", options->data_dir, "Folder of the local store (with --all)");
  cmd->add_option("--out", options->out, "The file to write; never replaced without --force")
      ->required();
  cmd->add_flag("--force", options->force, "Replace the file named by --out");
  cmd->callback([&action, options] { action = [options] { return run_feed(*options); }; });
}

}  // namespace korvessa::cli
