#pragma once
// The two files that carry projects outside the local store: the project file written into
// every export archive (and read back by import), and the backup of the whole project list.

#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/time.hpp"

namespace korvessa::model {

// The alert shown, in both interface languages, when an imported file is not JSON.
inline constexpr std::string_view k_import_unreadable_message = "Proje dosyası okunamadı.";

// The data URL of an item's original, for a file that carries originals: the one it holds,
// else the one read under its hash; nothing when it has none or it cannot be read. An item's
// original travels under the image's key `originalDataUrl`, which older versions keep as a
// key they do not know.
using OriginalDataUrl = std::function<std::optional<std::string>(const ProjectImage& image)>;

// The data URL of `image`'s original: the one it holds, else the one `read` finds under its
// hash (typed as the picked file was); nothing when it has none or it cannot be read.
[[nodiscard]] std::optional<std::string> original_data_url(const ProjectImage& image,
                                                           const OriginalReader& read);

// The project file object: `app`, `fileType`, `version`, `exportedAt`, then `project` whole
// with `salesLanguageSelection` set to `sales_selection`; with `originals`, each item's
// original as its `originalDataUrl`.
[[nodiscard]] support::Json project_file_json(const Project& project,
                                              std::string_view sales_selection,
                                              support::EpochMs exported_at,
                                              const OriginalDataUrl& originals = {});
// The same, pretty-printed as the file holds it.
[[nodiscard]] std::string project_file_content(const Project& project,
                                               std::string_view sales_selection,
                                               support::EpochMs exported_at,
                                               const OriginalDataUrl& originals = {});

// The backup object: `app`, `version`, `exportedAt`, `fileType`, `release`, then `projects`
// in list order.
[[nodiscard]] support::Json backup_json(std::span<const Project> projects,
                                        support::EpochMs exported_at);
[[nodiscard]] std::string backup_content(std::span<const Project> projects,
                                         support::EpochMs exported_at);

// Writes the backup, with each item's original as its `originalDataUrl`, piece by piece to
// `write`: the same text backup_content gives when no item has an original, and at most one
// original in memory at a time however large the backup. Fails with the first failed write.
using WriteText = std::function<Status(std::string_view text)>;
[[nodiscard]] Status write_backup(std::span<const Project> projects, support::EpochMs exported_at,
                                  const OriginalDataUrl& originals, const WriteText& write);

// What importing a file leads to.
enum class ImportStatus {
  imported,    // `project` holds the new project
  unreadable,  // the text is not JSON (or too large or too deep to read): show the alert
  ignored,     // parsable, but no non-empty project id: nothing happens, nothing is shown
};

struct ImportOutcome {
  ImportStatus status = ImportStatus::ignored;
  std::optional<Project> project;
  // For `unreadable`: the alert text. `detail` names what went wrong for logs and the CLI.
  std::string message;
  std::string detail;
};

// Whether a read project becomes a new one (import into a store) or stays the one the file
// holds (export of the file as it stands).
enum class Identity { renew, keep };

// Reads a project file or a bare project object as a new project: a fresh id from `ids`,
// `updatedAt` = now, every other field as stored, named fields that are missing completed
// with the values of a new project for `interface_lang`. With `Identity::keep` the id and
// `updatedAt` stay as the file holds them. Saving (with its normalisation) and the
// interface-language sync are the caller's. Never throws.
[[nodiscard]] ImportOutcome import_project(std::string_view text, std::string_view interface_lang,
                                           support::IdGenerator& ids, const support::Clock& clock,
                                           Identity identity = Identity::renew);

// What reading a backup file found: its projects, each made a new project as import makes
// one (a fresh id, `updatedAt` = now, missing fields completed), in the backup's order.
struct BackupRead {
  ImportStatus status = ImportStatus::ignored;  // `ignored`: not a backup, or none with an id
  std::vector<Project> projects;
  std::string detail;  // for `unreadable` and `ignored`: what was wrong
};

// Reads a backup file from `in` as read_backup does, piece by piece: at most one project and
// one original in memory at a time, however large the file. Each `originalDataUrl` is handed
// to `keep`, which keeps the original and gives the hash it is kept under (the project then
// names it so), or nothing (the item keeps its reduced copy alone).
using KeepOriginal = std::function<std::optional<std::string>(std::string_view data_url)>;
[[nodiscard]] BackupRead read_backup_stream(std::istream& in, std::string_view interface_lang,
                                            support::IdGenerator& ids, const support::Clock& clock,
                                            const KeepOriginal& keep);

// True when `text` is a backup file: a JSON object whose `fileType` is "kpublish-backup".
[[nodiscard]] bool is_backup_text(std::string_view text);

// Reads the projects of a backup file for restoring them beside the stored ones; entries
// without a non-empty id are passed over. Never throws.
[[nodiscard]] BackupRead read_backup(std::string_view text, std::string_view interface_lang,
                                     support::IdGenerator& ids, const support::Clock& clock);

}  // namespace korvessa::model
