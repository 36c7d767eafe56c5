// `korvessa backup [--out PATH] [--force] [--data-dir DIR]`: writes the backup file of every
// stored project.

#include <fmt/core.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "cli/commands.hpp"
#include "cli/store_access.hpp"
#include "model/build_settings.hpp"
#include "model/project_file.hpp"
#include "model/project_json.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "support/json.hpp"
#include "support/output_file.hpp"
#include "support/paths.hpp"
#include "support/time.hpp"

namespace korvessa::cli {

namespace {

struct BackupOptions {
  std::string out;
  bool force = false;
  std::string data_dir;
};

int write_backup(const BackupOptions& options) {
  const std::filesystem::path out = options.out.empty()
                                        ? support::path_from_utf8(model::k_backup_file_name)
                                        : support::path_from_utf8(options.out);
  if (!options.force && support::name_taken(out)) {
    return fail(support::path_text(out) + " exists already; use --force to replace it");
  }
  // One read transaction sees one committed moment of the store, whoever writes it.
  auto read = read_stored_projects(command_data_dir(options.data_dir));
  if (!read.ok()) return fail(read.error().message);
  const std::vector<model::Project>& projects = read->projects;
  const support::EpochMs now =
      support::source_date_epoch_ms().value_or(support::SystemClock().now_ms());
  const std::string content = model::backup_content(projects, now);

  auto written = support::write_output_file(
      out, content, options.force ? support::Existing::replace : support::Existing::refuse);
  if (!written.ok()) {
    if (!options.force && support::name_taken(out))
      return fail(support::path_text(out) + " exists already; use --force to replace it");
    return fail(written.error().message);
  }
  fmt::print("{} ({} projects)\n", support::path_text(out), projects.size());
  if (!read->damaged.empty()) return fail(unreadable_message(*read));
  return k_exit_ok;
}

}  // namespace

void register_backup(CLI::App& app, Action& action) {
  CLI::App* command = app.add_subcommand("backup", "Write the backup file of every stored project");
  auto options = std::make_shared<BackupOptions>();
  command->add_option("--out", options->out,
                      "Backup file to write (default: korvessa-publish-backup.ppb here)");
  command->add_flag("--force", options->force, "Replace an existing file");
  command->add_option("--data-dir", options->data_dir, "Folder of the local store");
  command->callback([&action, options] { action = [options] { return write_backup(*options); }; });
}

}  // namespace korvessa::cli
