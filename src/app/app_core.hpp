#pragma once
// The application core: the one place that holds the run's state (interface language, project
// list, open project, screen state) and performs every operation of the interface. Each
// operation changes the state and returns the effects the host has to carry out; nothing here
// needs a window. Clock, identifiers and store are injected.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/effects.hpp"
#include "app/home_list.hpp"
#include "app/long_work.hpp"
#include "catalogue/types.hpp"
#include "drafting/providers.hpp"
#include "drafting/spelling.hpp"
#include "export/render_cache.hpp"
#include "images/intake.hpp"
#include "model/project.hpp"
#include "review/readiness.hpp"
#include "store/local_store.hpp"
#include "store/originals.hpp"
#include "store/sqlite_store.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

namespace korvessa::app {

inline constexpr std::string_view k_window_title = "Korvessa® Zidazir";
// Added in front of a project's name by every archiving, in both interface languages.
inline constexpr std::string_view k_archive_prefix = "[Arşiv] ";

// True when `project` was archived (its name carries the archive prefix).
[[nodiscard]] bool is_archived(const model::Project& project);

// The maker's hub page and support page for interface language `lang`.
[[nodiscard]] std::string hub_page_address(std::string_view lang);
[[nodiscard]] std::string support_page_address(std::string_view lang);

// True when `address`, trimmed, begins with http:// or https:// (letters in any case).
[[nodiscard]] bool is_web_address(std::string_view address);

enum class SaveStatus { saved, saving, error };

// History labels of the snapshots taken before a suggestion or another group replaced what
// the user had.
inline constexpr std::string_view k_label_before_suggestion = "before suggestion";
inline constexpr std::string_view k_label_before_group = "before group change";

// What the screen shows in view after an action: a file handed to the user (with the way to
// its folder), or texts the user typed that an action replaced (with the way back).
struct Notice {
  std::string text;
  // The project as it was before the action: Undo brings it back.
  std::optional<model::Project> undo;
  // A file went to the Downloads folder: the desktop window offers to show it.
  bool file_saved = false;
};

// Where a file handed to the user ends up: saved by the program itself into the Downloads
// folder (the desktop window), or downloaded by the browser the page runs in.
enum class FileDelivery { downloads_folder, browser };

// A finished pack that waits on the host for a page to download it, at `url`.
struct WaitingPack {
  std::string file_name;
  std::string url;
};

// A history entry whose texts the user asked to see before restoring it.
struct VersionPreview {
  std::string entry_id;
  model::Project snapshot;
};

class AppCore {
 public:
  struct Dependencies {
    store::KeyValueStore& store;
    const support::Clock& clock;
    support::IdGenerator& ids;
    // Where finished archives wait to be handed to the user.
    std::filesystem::path work_dir;
    // Set when the store file was found damaged and rebuilt on opening: start tells the user.
    std::optional<store::StoreRecovery> recovery = std::nullopt;
    // Where exports, intakes and dry runs run; empty runs them at once, before the
    // operation that started them returns.
    RunLongWork run_long_work = {};
    // Pictures rendered by earlier exports (none: every export renders all its pictures).
    std::shared_ptr<export_::RenderCache> render_cache = nullptr;
    FileDelivery delivery = FileDelivery::downloads_folder;
    // Where the picked pictures are kept as they were (none: only their reduced copies are
    // kept, and every slot is rendered from those).
    std::shared_ptr<store::Originals> originals = nullptr;
  };

  explicit AppCore(Dependencies dependencies);

  // --- Start-up and interface language ---

  // Runs once: decides the interface language (`lang_query` when exactly "tr" or "en", else
  // the stored one), loads the projects (the demo when none), reopens the session's project
  // and brings its language in line.
  Effects start(std::optional<std::string_view> lang_query = std::nullopt);
  Effects set_interface_language(std::string_view code);

  // --- Home screen and frame ---

  Effects new_project();
  Effects open_project(std::string_view id);
  Effects close_project();
  Effects archive_project(std::string_view id);
  // Delete asks first: request_delete shows the question, delete_project does it. A deleted
  // project stays in the run's "recently deleted" list, from which restore_deleted brings it
  // back as it was.
  Effects request_delete(std::string_view id);
  Effects cancel_delete();
  Effects delete_project(std::string_view id);
  Effects restore_deleted(std::string_view id);
  // Applies `edit` to a copy of the open project and saves it. With DraftFill::yes (what a
  // change of industry, subcategory, group, platform, scope or sales language needs) the
  // empty, unlocked product texts are first filled from the category draft.
  enum class DraftFill { no, yes };
  Effects change_project(const std::function<void(model::Project&)>& edit,
                         DraftFill fill = DraftFill::no);
  // Opens workflow step `step` (clamped to 0..3) and clears the notice.
  Effects set_step(int step);
  Effects save();
  // `text` is the chosen file's content.
  Effects import_project(std::string_view text);
  // Adds the project of a project file to the list and the store, first, as import does,
  // without opening it: the screen stays as it is. For another start of the program (the
  // command line) that hands its import to the running one. Returns the stored project.
  [[nodiscard]] Result<store::ProjectPtr> add_project_file(std::string_view text);
  Effects make_backup();
  // A file the user opened with the program (a double-click on it, `korvessa FILE`), named
  // `name`: a backup (a JSON object typed "kpublish-backup", whatever its name) becomes an
  // offer to restore its projects, which the screen asks about; any other file is imported
  // and opened as import_project does.
  Effects open_file(std::string_view name, std::string_view text);
  // Adds the offered backup's projects to the list, each under a new id, beside the stored
  // ones (never replacing one; the list has no cap); the screen stays
  // as it is. Nothing without an offer.
  Effects restore_backup();
  Effects dismiss_restore();
  // How many projects the pending restore offer would add; 0 when there is none.
  [[nodiscard]] std::size_t restore_offer() const { return m_restore_offer.size(); }
  Effects open_external_link(std::string_view address);
  // Brings back the project the notice's action replaced (saved as a change) and clears the
  // notice; nothing without an undo or when another project is open.
  Effects undo();
  Effects dismiss_notice();
  // Shows or hides the texts of the open project's history entry `entry_id`.
  Effects toggle_version_preview(std::string_view entry_id);
  // Makes the history entry `entry_id` the open project again (its large pictures, which
  // snapshots leave out, taken from the project as it is). The project as it was goes into
  // the history first, and the notice offers to undo the restore.
  Effects restore_version(std::string_view entry_id);
  // The home screen's and the top bar's hub link (interface language), and the menu's hub
  // and support links (the open project's language).
  Effects open_hub_page();
  Effects open_menu_hub_page();
  Effects open_menu_support_page();
  void set_message(std::string text);
  void set_list_order(ListOrder order) { m_list_order = order; }
  void set_list_expanded(bool expanded) { m_list_expanded = expanded; }
  // The home list's search: the projects whose name, product name or brand hold every word of
  // `query` (see list_home). Nothing is saved.
  Effects search_projects(std::string_view query);
  void set_show_archived(bool shown) { m_show_archived = shown; }
  void set_menu_open(bool open) { m_menu_open = open; }
  // The text of the close-or-reload confirmation, when one is needed: unsaved changes, or
  // long work still running.
  [[nodiscard]] std::optional<std::string> leave_guard() const;

  // --- Long work ---

  // Applies the outcome of every finished piece of long work: an export's record, message
  // and archive (a SaveFile effect), the pictures of an intake appended to the current state
  // of the project it was started for, a dry run's result. Intakes land in the order they
  // were started. The operations that start long work collect before they return.
  Effects collect_long_work();
  // The long work started and not collected yet, in the order it was started.
  [[nodiscard]] const std::vector<LongWorkPtr>& long_work() const { return m_long_work; }
  // True when some long work has finished and waits to be collected.
  [[nodiscard]] bool long_work_finished() const;

  // The host could not carry out `effect`: the fallback steps.
  Effects effect_failed(const Effect& effect);

  // --- Platform and product steps ---

  Effects choose_group(std::string_view group);
  Effects choose_platform(std::string_view platform_id);
  Effects choose_scope(std::string_view scope);
  Effects tick_platform(std::string_view platform_id);
  Effects star_platform(std::string_view platform_id);
  Effects choose_sales_language(std::string_view value);
  Effects choose_industry(std::string_view category_id);
  Effects choose_subcategory(std::string_view subcategory);
  Effects choose_provider(std::string_view provider_id);
  Effects dry_run();
  Effects set_product_field(std::string_view field, std::string_view text);
  Effects suggest(std::string_view field);
  Effects suggest_keywords();
  Effects toggle_lock(std::string_view field);
  Effects set_project_name(std::string_view name);
  Effects suggest_name();
  Effects set_category_field(std::string_view key, std::string_view text);

  // --- The offer and its variants (app_core_offer.cpp) ---

  // Sets offer field `field` (an `offer` key) from what the user typed: a price or weight in
  // the interface language's decimal form is stored with a dot, a stock count only when it is
  // a whole number. An empty text takes the field out; an offer left empty goes.
  Effects set_offer_field(std::string_view field, std::string_view text);
  // The option names: `index` past the last adds one (at most three); an empty name on the
  // last option removes it with its values.
  Effects set_variant_option(int index, std::string_view name);
  Effects add_variant_row();
  Effects remove_variant_row(int row);
  // Moves row `row` by `by` places (-1 up, 1 down), within the table.
  Effects move_variant_row(int row, int by);
  // Sets a cell of row `row`: `value0`..`value2` (the options' values), `sku`, `price`,
  // `quantity` or `gtin`, as set_offer_field reads them.
  Effects set_variant_cell(int row, std::string_view column, std::string_view text);

  // --- Spelling of the product step ---

  // Checks the open project's product texts in the field language unless the last report
  // still matches them. The page asks for it once typing has settled: a keystroke never
  // waits for the dictionaries.
  Effects check_spelling();
  // Replaces `word` standing at byte `offset` of the product field `field` by `replacement`,
  // then checks again. Nothing when the text there changed meanwhile or the field is locked.
  Effects use_spelling(std::string_view field, std::size_t offset, std::string_view word,
                       std::string_view replacement);
  // Adds `word` to the project's word list (`spellingIgnore`), then checks again.
  Effects add_to_dictionary(std::string_view word);
  // The export's spelling report switch of the open project.
  Effects set_spelling_report(bool on);
  // Whether this run's exports put the originals into the archive's project file.
  Effects set_export_originals(bool on);
  [[nodiscard]] bool export_originals() const { return m_export_originals; }

  // The open project's last spelling report in the field language (nullptr before its first
  // check) and whether it still matches the texts.
  struct SpellingView {
    const drafting::SpellingReport* report = nullptr;
    bool current = false;
    std::string key;  // what the current texts are checked under
  };
  [[nodiscard]] SpellingView spelling() const;

  // --- Images, preview and export steps ---

  Effects add_files(std::span<const images::PickedFile> files);
  Effects toggle_role(std::string_view image_id, std::string_view role);
  Effects remove_image(std::string_view image_id);
  void select_preview_image(std::string_view image_id) { m_preview_image = std::string(image_id); }
  // The Images step lists this many of the open project's items; "show more" adds a page.
  [[nodiscard]] std::size_t images_shown() const { return m_images_shown; }
  void show_more_images() { m_images_shown += k_images_page; }
  static constexpr std::size_t k_images_page = 60;
  Effects export_pack();
  Effects copy_file_name();
  Effects html_preview();

  // --- State ---

  [[nodiscard]] const std::string& interface_language() const { return m_lang; }
  [[nodiscard]] const std::string& document_language() const { return m_document_lang; }
  // Every stored project, read now when start-up read only what the home list shows.
  [[nodiscard]] const store::ProjectList& projects() { return list(); }
  [[nodiscard]] std::size_t project_count() const {
    return m_summaries ? m_summaries->size() : m_list.size();
  }
  [[nodiscard]] const model::Project* open() const { return m_open.get(); }
  // "work" with a project open, "home" otherwise.
  [[nodiscard]] std::string_view screen() const { return m_open ? "work" : "home"; }
  [[nodiscard]] ListOrder list_order() const { return m_list_order; }
  [[nodiscard]] bool list_expanded() const { return m_list_expanded; }
  [[nodiscard]] const std::string& list_query() const { return m_list_query; }
  [[nodiscard]] bool show_archived() const { return m_show_archived; }
  [[nodiscard]] bool menu_open() const { return m_menu_open; }
  // The home list for its search and choices, cut to five rows unless expanded, with its
  // counts; read from what the list columns hold, not from the projects.
  [[nodiscard]] HomeList listed_projects() const;
  [[nodiscard]] SaveStatus save_status() const;
  [[nodiscard]] bool unsaved_changes() const { return m_unsaved; }
  [[nodiscard]] const std::optional<std::string>& last_saved() const { return m_last_saved; }
  [[nodiscard]] const std::string& message() const { return m_message; }
  [[nodiscard]] const std::optional<model::ExportRecord>& last_export() const {
    return m_last_export;
  }
  // The preview item: the chosen image when the open project has it, else its first item.
  [[nodiscard]] const model::ProjectImage* preview_image() const;
  [[nodiscard]] bool dry_run_running() const;
  [[nodiscard]] const std::optional<drafting::TranslationResult>& dry_run_result() const {
    return m_dry_run_result;
  }
  [[nodiscard]] const std::optional<Notice>& notice() const { return m_notice; }

  // --- Files handed to the user (told by the host) ---

  [[nodiscard]] FileDelivery delivery() const { return m_delivery; }
  // The pack a page has not downloaded yet; nullopt once one has.
  void set_waiting_pack(std::optional<WaitingPack> pack) { m_waiting_pack = std::move(pack); }
  [[nodiscard]] const std::optional<WaitingPack>& waiting_pack() const { return m_waiting_pack; }
  // The host saved the file offered as `offered` under `written` (" (1)" added when the name
  // was taken): the last export, its notice and message name the file that exists.
  void file_written(std::string_view offered, std::string_view written);
  [[nodiscard]] const std::optional<VersionPreview>& version_preview() const {
    return m_version_preview;
  }
  // The project whose deletion waits for the user's yes.
  [[nodiscard]] store::ProjectPtr delete_pending() const;
  // Projects deleted in this run, most recent first.
  [[nodiscard]] const std::vector<model::Project>& recently_deleted() const {
    return m_recently_deleted;
  }

  // Derived values of the open project.
  [[nodiscard]] std::vector<const catalogue::PlatformProfile*> scope() const;
  // The interface language when the sales selection is "all", else the sales language.
  [[nodiscard]] std::string field_language() const;
  [[nodiscard]] review::ReadinessView readiness() const;
  // The five newest history entries and the eight newest export records of the open project.
  [[nodiscard]] std::vector<store::HistorySummary> version_history() const;
  [[nodiscard]] std::vector<model::ExportRecord> export_history() const;
  // The platforms of `group` in display-name order, favourites first when asked.
  [[nodiscard]] std::vector<const catalogue::PlatformProfile*> group_platforms(
      std::string_view group, bool favorites_first) const;

 private:
  void start_long_work(const LongWorkPtr& work, std::function<void()> job);
  // The outcome of each kind of long work, once it has finished; `project_id` is the project
  // the work was started for.
  void apply_export(ExportWork& work, Effects& effects);
  void apply_intake(const std::string& project_id, IntakeWork& work);
  void apply_dry_run(DryRunWork& work);
  void apply_spelling(const std::string& project_id, SpellingWork& work);
  // Saves `project` as the open project (the autosave of every edit).
  void save_project(model::Project project, store::Manual manual = store::Manual::no,
                    std::string_view label = {});
  // Change project: fill from the category draft when `fill`, then save.
  void change(model::Project project, bool fill);
  void sync_language(std::string_view label);
  // Saves `after`, a choice that may replace what the user had (texts, ticks, industry): when
  // it does, the project as it was goes into the history under `label` and the notice
  // `notice_key` offers the way back.
  void save_replacing(model::Project after, std::string_view label, std::string_view notice_key);
  // Puts the draft's `value` into the product text `field`, with Undo when it replaced text.
  Effects take_suggestion(std::string_view field, std::string_view value);
  // A notice that `file_name` went to the Downloads folder.
  void notice_file_saved(std::string_view file_name);
  // Adds `project` first to the list and the store, in the interface language, without
  // opening it: the screen and the session stay as they are.
  store::Autosave::Outcome add_beside(model::Project project);
  [[nodiscard]] std::string open_language() const;
  [[nodiscard]] store::ProjectPtr find_project(std::string_view id);
  // The project list, read whole on first use.
  store::ProjectList& list();

  store::KeyValueStore& m_store;
  const support::Clock& m_clock;
  support::IdGenerator& m_ids;
  std::filesystem::path m_work_dir;
  std::shared_ptr<export_::RenderCache> m_render_cache;
  std::shared_ptr<store::Originals> m_originals;
  // `project` with the originals that it holds as data URLs (an imported file's) kept in
  // m_originals and named by hash.
  [[nodiscard]] model::Project with_kept_originals(model::Project project);
  // The longer side of each item's source for the review, found once per original or item.
  [[nodiscard]] review::SourceLongerSide source_sides() const;
  mutable std::map<std::string, std::optional<int>> m_source_sides;
  bool m_export_originals = false;
  std::optional<store::StoreRecovery> m_recovery;
  store::Autosave m_autosave;

  std::string m_lang = "tr";
  std::string m_document_lang = "tr";
  // Until the list is first needed, start-up holds only what the home list shows of it.
  store::ProjectList m_list;
  std::optional<std::vector<store::ProjectSummary>> m_summaries;
  store::ProjectPtr m_open;
  ListOrder m_list_order = ListOrder::date;
  bool m_list_expanded = false;
  std::string m_list_query;
  bool m_show_archived = false;
  bool m_menu_open = false;
  SaveStatus m_status = SaveStatus::saved;
  support::EpochMs m_saving_until = 0;
  bool m_unsaved = false;
  std::optional<std::string> m_last_saved;
  std::string m_message;
  std::optional<model::ExportRecord> m_last_export;
  std::optional<std::string> m_preview_image;
  std::size_t m_images_shown = k_images_page;
  std::vector<model::Project> m_restore_offer;
  RunLongWork m_run_long_work;
  std::vector<LongWorkPtr> m_long_work;
  std::optional<drafting::TranslationResult> m_dry_run_result;
  std::optional<Notice> m_notice;
  FileDelivery m_delivery = FileDelivery::downloads_folder;
  std::optional<WaitingPack> m_waiting_pack;
  std::optional<VersionPreview> m_version_preview;
  std::optional<std::string> m_delete_pending;
  std::vector<model::Project> m_recently_deleted;
  struct SpellingCheck {
    std::string project_id, language, key;
    drafting::SpellingReport report;
  };
  std::optional<SpellingCheck> m_spelling;
};

}  // namespace korvessa::app
