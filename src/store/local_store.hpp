#pragma once
// The program's data in the local store: the project list, the version history, the export
// log, the session and the interface language, under their fixed keys and JSON forms, and
// the save operation that every edit goes through.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/export_record.hpp"
#include "model/project.hpp"
#include "store/key_value_store.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

namespace korvessa::store {

// clang-format off
inline constexpr std::string_view k_projects_key = "korvessa.publish.s14.state";
inline constexpr std::string_view k_history_key  = "korvessa.publish.s14.history";
inline constexpr std::string_view k_exports_key  = "korvessa.publish.s14.exports";
inline constexpr std::string_view k_session_key  = "korvessa.publish.s14.session";
inline constexpr std::string_view k_language_key = "korvessa.publish.appLanguage";

inline constexpr std::size_t k_max_history_entries   = 120;
inline constexpr std::size_t k_max_export_records    = 100;
// The reduced list written when the full one does not fit.
inline constexpr std::size_t k_reduced_project_count = 40;
inline constexpr std::size_t k_reduced_image_chars   = 220000;
// History snapshots leave out images longer than this.
inline constexpr std::size_t k_snapshot_image_chars  = 120000;
// A save adds a snapshot when this long has passed since the last one of the run.
inline constexpr support::EpochMs k_history_interval_ms = 90000;
// The save status turns from "saving" to "saved" this long after a successful save.
inline constexpr support::EpochMs k_saved_status_delay_ms = 120;

// History labels.
inline constexpr std::string_view k_label_demo_created = "Demo project created";
inline constexpr std::string_view k_label_manual_save  = "manual save";
inline constexpr std::string_view k_label_autosave     = "autosave";
inline constexpr std::string_view k_label_open_sync    = "language sync open";
inline constexpr std::string_view k_label_global_sync  = "global language sync";
// Taken before an action replaces what the user had, so that it can be brought back.
inline constexpr std::string_view k_label_before_sales       = "before sales language change";
inline constexpr std::string_view k_label_before_industry    = "before industry change";
inline constexpr std::string_view k_label_before_subcategory = "before subcategory change";
inline constexpr std::string_view k_label_before_restore     = "before restore";
inline constexpr std::string_view k_label_before_undo        = "before undo";
// clang-format on

// The in-memory project list, most recently saved first.
using ProjectList = std::vector<ProjectPtr>;

// The open project and screen as last written.
struct SessionRecord {
  std::optional<std::string> project_id;
  std::string screen = "home";  // "work" or "home"
  std::string at;
};

// The project list as stored, read without changing anything.
struct ProjectsRead {
  std::vector<model::Project> projects;  // the readable ones, in stored order
  std::vector<DamagedElement> damaged;   // the ones that could not be read
  // Pictures of the readable projects that could not be read: each such item is in its
  // project with an empty data URL.
  std::vector<DamagedPicture> damaged_pictures;
  std::vector<model::Project> strays;  // projects outside the list, when collected
};
[[nodiscard]] ProjectsRead read_projects(KeyValueStore& store, Strays strays = Strays::ignore);

// What loading found besides the readable projects.
struct LoadReport {
  std::size_t read = 0;        // projects read from the store (the demo project is not one)
  std::size_t unreadable = 0;  // projects that could not be read and were set aside
  std::size_t recovered = 0;   // projects found outside the list and taken back into it
  std::string kept_at;         // where the unreadable ones were kept
  // Pictures that could not be read: their items stay in their projects, marked missing.
  std::size_t unreadable_pictures = 0;
  std::string pictures_kept_at;  // where what was found of them was kept
};

struct LoadedProjects {
  ProjectList list;
  LoadReport report;
};

// The project list as the home list shows it, read without reading the projects, so that
// start-up does not grow with what they hold. Nothing when the list is not plainly readable
// so (missing or empty, a project damaged, rows outside it, a store that keeps it as one
// value): load_projects finds out what is wrong and mends it.
[[nodiscard]] std::optional<std::vector<ProjectSummary>> read_project_summaries(
    KeyValueStore& store);

// Reads the project list for a run that writes it. Unreadable entries never take the
// readable ones with them: they are set aside (kept, never deleted) and counted, and the
// list is written again without them. A picture that cannot be read costs only itself: its
// item stays in its project with an empty data URL (model::ProjectImage::data_missing), what
// was found of it is kept, and it is counted. Only a store holding no project at all (the list
// missing or empty, nothing damaged) gets the demo project: it is written, gets a "Demo
// project created" history entry, and is the list returned.
[[nodiscard]] LoadedProjects load_projects(KeyValueStore& store, const support::Clock& clock,
                                           support::IdGenerator& ids);

// Writes the project list; when the store refuses it, writes the reduced form (the first 40
// projects, images over 220,000 characters emptied). Fails only when both are refused.
[[nodiscard]] Status write_projects(KeyValueStore& store, std::span<const ProjectPtr> projects);

// The list written when the full one does not fit; unchanged projects are shared.
[[nodiscard]] ProjectList reduced_projects(std::span<const ProjectPtr> projects);

// The project as a history snapshot keeps it: images over 120,000 characters emptied.
[[nodiscard]] model::Project snapshot_of(const model::Project& project);

// Adds a snapshot of `project` labelled `label` to the history (newest first, at most 120,
// an older entry of the same project and millisecond replaced). Failures are ignored.
void add_history_entry(KeyValueStore& store, const model::Project& project, std::string_view label,
                       const support::Clock& clock, support::IdGenerator& ids);

// History entries without their snapshots, newest first; only `project_id`'s when given.
[[nodiscard]] std::vector<HistorySummary> read_history(
    KeyValueStore& store, std::optional<std::string_view> project_id = std::nullopt);

// The snapshot of the history entry `entry_id` of project `project_id`; nullopt when there is
// no such entry or it cannot be read. Its large images have empty data URLs.
[[nodiscard]] std::optional<model::Project> read_history_snapshot(KeyValueStore& store,
                                                                  std::string_view project_id,
                                                                  std::string_view entry_id);

// Puts `record` first in the export log, keeping at most 100.
[[nodiscard]] Status add_export_record(KeyValueStore& store, const model::ExportRecord& record);
// The export log, newest first; an unreadable log reads empty.
[[nodiscard]] std::vector<model::ExportRecord> read_export_records(KeyValueStore& store);

// Writes the session record; failures are ignored.
void write_session(KeyValueStore& store, const std::optional<std::string>& project_id,
                   std::string_view screen, const support::Clock& clock);
// The session record; missing or unreadable gives no project and "home"; any screen other
// than "work" reads as "home".
[[nodiscard]] SessionRecord read_session(KeyValueStore& store);

// `en` stays `en`; everything else becomes `tr`.
[[nodiscard]] std::string normalize_interface_language(std::string_view code);
// The stored interface language: `tr` or `en` (`tr` when missing or unknown).
[[nodiscard]] std::string read_interface_language(KeyValueStore& store);
// The same from the value stored under k_language_key, if any.
[[nodiscard]] std::string interface_language_of(const std::optional<std::string>& stored);
// Stores `code` as the interface language; failures are ignored.
void write_interface_language(KeyValueStore& store, std::string_view code);

enum class Manual { no, yes };
// Whether a save records its project as the open one in the session.
enum class Session { write, keep };

// The save operation every edit goes through, with the one piece of run state it needs: when
// this run last added a history entry through a save.
class Autosave {
 public:
  Autosave(KeyValueStore& store, const support::Clock& clock, support::IdGenerator& ids)
      : m_store(store), m_clock(clock), m_ids(ids) {}

  struct Outcome {
    // The normalised project, which is now the open project and first in `list`.
    ProjectPtr project;
    // False when the project list could not be written even in reduced form.
    bool saved = false;
    // Only the reduced form could be written: the store now lacks the projects past the
    // first 40 and the largest pictures, which the run still holds. The user must be told.
    bool reduced = false;
    std::string error;
  };

  // Normalises `project` for saving, puts it first in `list` (dropping its older entry; the
  // list has no cap, so a save never drops another project), writes the list (reduced when full)
  // and the session, and adds a history entry when one is due (always for `manual`), labelled
  // `label`, else "manual save" or "autosave". One transaction: the store holds the whole save or
  // none of it.
  Outcome save_project(ProjectList& list, model::Project project, Manual manual,
                       std::string_view label = {}, Session session = Session::write);

  // Forgets the last snapshot time, as a new run would.
  void reset_history_throttle() { m_last_history_ms.reset(); }

 private:
  KeyValueStore& m_store;
  const support::Clock& m_clock;
  support::IdGenerator& m_ids;
  std::optional<support::EpochMs> m_last_history_ms;
};

}  // namespace korvessa::store
