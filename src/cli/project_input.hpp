#pragma once
// Shared by the subcommands that take a project FILE argument.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "model/project.hpp"
#include "model/project_file.hpp"
#include "support/ids.hpp"
#include "support/result.hpp"
#include "support/time.hpp"

namespace korvessa::cli {

// Reads `path` ("-" for standard input) as a project file or a bare project object with the
// import rules: a fresh id, `updatedAt` now (unless `identity` keeps them as the file holds
// them), missing fields completed with the values of a new project for `interface_lang`. Errors
// carry one line naming the file and the fault
// ("cannot read 'a.json': No such file or directory", "'a.json': Proje dosyası okunamadı.
// (invalid JSON: ...)", "'a.json' holds no project with an id").
[[nodiscard]] Result<model::Project> read_project_input(
    std::string_view path, std::string_view interface_lang, support::IdGenerator& ids,
    const support::Clock& clock, model::Identity identity = model::Identity::renew);

// The line that tells the failure `message` of the project from `source` (a FILE argument,
// "-", or a stored project's id): "source: message", or the message alone when it names the
// file already (as read_project_input's errors do), so that a name is not told twice.
[[nodiscard]] std::string failure_text(std::string_view source, std::string_view message);

// The FILE argument of a command that reports on a project: read as above with a fresh id, then
// opened in `app_lang` when one is given (the language of the report's texts; Turkish fills
// the missing fields otherwise). An unreadable file prints its one-line error to standard error
// and gives nothing.
[[nodiscard]] std::optional<model::Project> open_command_project(std::string_view path,
                                                                 std::string_view app_lang);

// The first of `ids` that names no platform; empty when all are known.
[[nodiscard]] std::string unknown_platform_id(const std::vector<std::string>& ids);

// The platforms of a command: those named by `ids` (all known) in platform-list order, or the
// project's own platform scope when `ids` is empty.
[[nodiscard]] std::vector<const catalogue::PlatformProfile*> command_scope(
    const model::Project& project, const std::vector<std::string>& ids);

// The clock of a command: fixed at SOURCE_DATE_EPOCH when that is set, else the system clock.
[[nodiscard]] std::unique_ptr<support::Clock> make_command_clock();

// The identifiers of a command: under SOURCE_DATE_EPOCH the program's fallback form with a
// fixed sequence in place of the random part, so that a run gives the same bytes each time;
// random ones otherwise. `clock` must outlive the generator.
[[nodiscard]] std::unique_ptr<support::IdGenerator> make_command_ids(const support::Clock& clock);

}  // namespace korvessa::cli
