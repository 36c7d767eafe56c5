#include "app/app_core.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>

#include "app/html_preview.hpp"
#include "app/texts.hpp"
#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "export/builder.hpp"
#include "images/picture_size.hpp"
#include "images/slots.hpp"
#include "model/build_settings.hpp"
#include "model/project_file.hpp"
#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "support/data_url.hpp"
#include "support/paths.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::app {

namespace {

constexpr std::string_view k_preview_mime = "text/html;charset=utf-8";

// Keys whose change refills empty product texts from the category draft.
std::string filled(std::string_view text, std::string_view n, std::string_view path,
                   std::string_view m = {}) {
  return support::replace_all(
      support::replace_all(support::replace_all(std::string(text), "{n}", n), "{m}", m), "{path}",
      path);
}

// What the user is told at start about a damaged store: nothing when all was well. A store
// rebuilt on opening (`recovery`) is told with the projects read back and those not.
std::string store_damage_message(const store::LoadReport& report,
                                 const std::optional<store::StoreRecovery>& recovery,
                                 std::string_view lang) {
  std::vector<std::string> parts;
  if (recovery) {
    parts.push_back(filled(text(lang, "storeRecovered"), std::to_string(report.read),
                           support::path_text(recovery->moved_to),
                           std::to_string(report.unreadable)));
    if (report.unreadable > 0) {
      parts.push_back(filled(text(lang, "storeRecoveredKept"), "", report.kept_at));
    }
  } else if (report.unreadable > 0) {
    parts.push_back(
        filled(text(lang, "storeUnreadable"), std::to_string(report.unreadable), report.kept_at));
  }
  if (report.unreadable_pictures > 0) {
    parts.push_back(filled(text(lang, "picturesUnreadable"),
                           std::to_string(report.unreadable_pictures), report.pictures_kept_at));
  }
  if (report.recovered > 0) {
    parts.push_back(filled(text(lang, "storeStrays"), std::to_string(report.recovered), ""));
  }
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

// True when `after` no longer holds what the user had in `before`: a product text or project
// name they typed (or accepted), the platforms they ticked, the industry they chose.
bool replaces_user_choice(const model::Project& before, const model::Project& after) {
  for (std::string_view field :
       {"name", "title", "summary", "target", "included", "keywords", "license"}) {
    const std::string& old_text = *model::product_text(before.product, field);
    const std::string& new_text = *model::product_text(after.product, field);
    if (!support::trim(old_text).empty() && old_text != new_text) return true;
  }
  if (!support::trim(before.name).empty() && before.name != after.name) return true;
  if (!before.selected_platform_ids.empty() &&
      before.selected_platform_ids != after.selected_platform_ids) {
    return true;
  }
  return before.category_id != after.category_id || before.subcategory != after.subcategory;
}

// `snapshot` as the project `current` again: same id and creation time, the step the user is
// on; pictures that the snapshot left out (empty data URL) come from `current` when it still
// has them.
model::Project restored_from(const model::Project& current, model::Project snapshot) {
  snapshot.id = current.id;
  snapshot.created_at = current.created_at;
  snapshot.step = current.step;
  std::vector<model::ProjectImage> images;
  for (auto& image : snapshot.images) {
    if (!image.data_url.empty()) {
      images.push_back(std::move(image));
      continue;
    }
    const auto kept = std::find_if(current.images.begin(), current.images.end(),
                                   [&](const model::ProjectImage& i) { return i.id == image.id; });
    if (kept != current.images.end()) images.push_back(*kept);
  }
  snapshot.images = std::move(images);
  return snapshot;
}

}  // namespace

bool is_archived(const model::Project& project) {
  return project.name.starts_with(k_archive_prefix);
}

std::string hub_page_address(std::string_view lang) {
  return std::string(model::k_maker_hub_base) + "/" + (lang == "tr" ? "tr" : "en");
}

std::string support_page_address(std::string_view lang) {
  return hub_page_address(lang) + "/support";
}

bool is_web_address(std::string_view address) {
  const std::string lowered = support::to_lower_en(support::trim(address));
  return lowered.rfind("http://", 0) == 0 || lowered.rfind("https://", 0) == 0;
}

AppCore::AppCore(Dependencies dependencies)
    : m_store(dependencies.store),
      m_clock(dependencies.clock),
      m_ids(dependencies.ids),
      m_work_dir(std::move(dependencies.work_dir)),
      m_render_cache(std::move(dependencies.render_cache)),
      m_originals(std::move(dependencies.originals)),
      m_recovery(std::move(dependencies.recovery)),
      m_autosave(m_store, m_clock, m_ids),
      m_run_long_work(std::move(dependencies.run_long_work)) {
  m_delivery = dependencies.delivery;
}

// --- Start-up and interface language ---

Effects AppCore::start(std::optional<std::string_view> lang_query) {
  if (lang_query && (*lang_query == "tr" || *lang_query == "en")) {
    m_lang = std::string(*lang_query);
    store::write_interface_language(m_store, m_lang);
  } else {
    m_lang = store::read_interface_language(m_store);
  }
  m_document_lang = m_lang;
  const store::SessionRecord session = store::read_session(m_store);
  // The home screen shows a few fields of each project: they are all start-up reads, unless
  // a project opens at once or the list needs mending (load_projects does that).
  m_list.clear();
  m_summaries.reset();
  if (!session.project_id) m_summaries = store::read_project_summaries(m_store);
  if (m_summaries) {
    // The list read plainly: every project in it was read, none was lost.
    m_message = store_damage_message({.read = m_summaries->size()}, m_recovery, m_lang);
  } else {
    store::LoadedProjects loaded = store::load_projects(m_store, m_clock, m_ids);
    m_list = std::move(loaded.list);
    m_message = store_damage_message(loaded.report, m_recovery, m_lang);
  }
  m_recovery.reset();  // told once
  m_open = session.project_id ? find_project(*session.project_id) : nullptr;
  if (m_open && m_open->app_language != m_lang) sync_language(store::k_label_global_sync);
  return {};
}

Effects AppCore::set_interface_language(std::string_view code) {
  m_lang = store::normalize_interface_language(code);
  store::write_interface_language(m_store, m_lang);
  if (m_open && m_open->app_language != m_lang) sync_language(store::k_label_global_sync);
  return {};
}

void AppCore::sync_language(std::string_view label) {
  model::Project project = *m_open;
  const auto& category = catalogue::find_category(project.category_id);
  project.subcategory = catalogue::pick_subcategory(category, m_lang, project.subcategory);
  project.app_language = m_lang;
  save_project(std::move(project), store::Manual::no, label);
}

// --- Saving ---

void AppCore::save_project(model::Project project, store::Manual manual, std::string_view label) {
  // Whatever changed the product name (typing, a draft filling it), the project name follows.
  if (m_open && m_open->id == project.id && m_open->product.name != project.product.name) {
    project = model::follow_product_name(std::move(project), m_open->product.name);
  }
  m_unsaved = true;
  m_status = SaveStatus::saving;
  const auto outcome = m_autosave.save_project(list(), std::move(project), manual, label);
  m_open = outcome.project;
  if (outcome.saved) {
    m_unsaved = false;
    m_last_saved = m_open->updated_at;
    m_status = SaveStatus::saved;
    m_saving_until = m_clock.now_ms() + store::k_saved_status_delay_ms;
    // The last resort of a full disk keeps the newest projects only: the user is told, for
    // the others live in this run alone until a save can write them all again, which ends it.
    const std::string reduced(text(m_lang, "storeReduced"));
    if (outcome.reduced) {
      m_notice = Notice{reduced, std::nullopt, false};
    } else if (m_notice && m_notice->text == reduced) {
      m_notice.reset();
    }
  } else {
    m_status = SaveStatus::error;
  }
}

SaveStatus AppCore::save_status() const {
  if (m_status == SaveStatus::saved && m_clock.now_ms() < m_saving_until) return SaveStatus::saving;
  return m_status;
}

void AppCore::change(model::Project project, bool fill) {
  if (fill) {
    project = drafting::fill_project_from_category_draft(project, catalogue::categories(),
                                                         model::platform_scope(project), m_clock);
  }
  save_project(std::move(project));
}

void AppCore::save_replacing(model::Project after, std::string_view label,
                             std::string_view notice_key) {
  const model::Project before = *m_open;
  const bool replaced = replaces_user_choice(before, after);
  save_project(std::move(after));
  if (!replaced) return;
  // After the save: a snapshot the save took in the same millisecond gives way to this one,
  // which holds what would otherwise be lost.
  store::add_history_entry(m_store, before, label, m_clock, m_ids);
  m_notice = Notice{std::string(text(m_lang, notice_key)), before, false};
}

void AppCore::notice_file_saved(std::string_view file_name) {
  const bool saved_here = m_delivery == FileDelivery::downloads_folder;
  m_notice =
      Notice{support::replace_all(
                 std::string(text(m_lang, saved_here ? "savedToDownloads" : "browserDownloading")),
                 "{file}", file_name),
             std::nullopt, saved_here};
}

void AppCore::file_written(std::string_view offered, std::string_view written) {
  if (offered == written || !m_last_export || m_last_export->file_name != offered) return;
  m_last_export->file_name = std::string(written);
  if (const auto at = m_message.rfind(offered); at != std::string::npos) {
    m_message.replace(at, offered.size(), written);
  }
  if (m_notice && m_notice->file_saved) notice_file_saved(written);
}

Effects AppCore::undo() {
  if (!m_notice || !m_notice->undo || !m_open || m_open->id != m_notice->undo->id) return {};
  const model::Project before = *m_open;
  save_project(restored_from(before, std::move(*m_notice->undo)));
  store::add_history_entry(m_store, before, store::k_label_before_undo, m_clock, m_ids);
  m_notice = Notice{std::string(text(m_lang, "undone")), std::nullopt, false};
  return {};
}

Effects AppCore::dismiss_notice() {
  m_notice.reset();
  return {};
}

Effects AppCore::toggle_version_preview(std::string_view entry_id) {
  if (!m_open) return {};
  if (m_version_preview && m_version_preview->entry_id == entry_id) {
    m_version_preview.reset();
    return {};
  }
  if (auto snapshot = store::read_history_snapshot(m_store, m_open->id, entry_id)) {
    m_version_preview = VersionPreview{std::string(entry_id), std::move(*snapshot)};
  }
  return {};
}

Effects AppCore::restore_version(std::string_view entry_id) {
  if (!m_open) return {};
  auto snapshot = store::read_history_snapshot(m_store, m_open->id, entry_id);
  if (!snapshot) return {};
  const model::Project before = *m_open;
  save_project(restored_from(before, std::move(*snapshot)));
  store::add_history_entry(m_store, before, store::k_label_before_restore, m_clock, m_ids);
  m_notice = Notice{std::string(text(m_lang, "versionRestored")), before, false};
  m_version_preview.reset();
  return {};
}

// --- Home screen and frame ---

Effects AppCore::new_project() {
  m_notice.reset();
  m_version_preview.reset();
  m_open = std::make_shared<const model::Project>(model::make_new_project(m_lang, m_ids, m_clock));
  store::write_session(m_store, m_open->id, "work", m_clock);
  save_project(*m_open);
  m_message.clear();
  return {};
}

Effects AppCore::open_project(std::string_view id) {
  const store::ProjectPtr found = find_project(id);
  if (!found) return {};
  if (!m_open || m_open->id != found->id) {
    m_notice.reset();
    m_version_preview.reset();
    m_images_shown = k_images_page;
  }
  m_open = std::make_shared<const model::Project>(model::normalize_for_open(*found, m_lang));
  store::write_session(m_store, m_open->id, "work", m_clock);
  if (m_open->images.empty()) {
    m_preview_image.reset();
  } else {
    m_preview_image = m_open->images.front().id;
  }
  save_project(*m_open, store::Manual::no, store::k_label_open_sync);
  return {};
}

Effects AppCore::close_project() {
  m_open.reset();
  m_notice.reset();
  m_version_preview.reset();
  store::write_session(m_store, std::nullopt, "home", m_clock);
  return {};
}

Effects AppCore::archive_project(std::string_view id) {
  for (auto& entry : list()) {
    if (entry->id != id) continue;
    // Archiving marks a project once: a second prefix would say nothing more.
    if (is_archived(*entry)) {
      m_message = text(m_lang, "alreadyArchived");
      break;
    }
    model::Project archived = *entry;
    archived.name = std::string(k_archive_prefix) + archived.name;
    archived.updated_at = support::iso_utc_ms(m_clock.now_ms());
    entry = std::make_shared<const model::Project>(std::move(archived));
    if (m_open && m_open->id == id) m_open = entry;
    if (!store::write_projects(m_store, m_list).ok()) m_status = SaveStatus::error;
    break;
  }
  return {};
}

Effects AppCore::request_delete(std::string_view id) {
  if (find_project(id)) m_delete_pending = std::string(id);
  return {};
}

Effects AppCore::cancel_delete() {
  m_delete_pending.reset();
  return {};
}

store::ProjectPtr AppCore::delete_pending() const {
  if (!m_delete_pending) return nullptr;
  // Asking for the deletion read the list whole, so the project asked about is in it.
  for (const auto& p : m_list) {
    if (p->id == *m_delete_pending) return p;
  }
  return nullptr;
}

Effects AppCore::delete_project(std::string_view id) {
  m_delete_pending.reset();
  const store::ProjectPtr found = find_project(id);
  if (!found) return {};
  std::erase_if(m_list, [&](const store::ProjectPtr& p) { return p->id == id; });
  // Kept for the run, so that the user can take it back.
  m_recently_deleted.insert(m_recently_deleted.begin(), *found);
  // A deleted project cannot stay open.
  if (m_open && m_open->id == id) close_project();
  if (!store::write_projects(m_store, m_list).ok()) m_status = SaveStatus::error;
  m_message = support::replace_all(std::string(text(m_lang, "projectDeleted")), "{name}",
                                   model::display_name(*found, m_lang));
  return {};
}

Effects AppCore::restore_deleted(std::string_view id) {
  const auto it = std::find_if(m_recently_deleted.begin(), m_recently_deleted.end(),
                               [&](const model::Project& p) { return p.id == id; });
  if (it == m_recently_deleted.end()) return {};
  model::Project project = std::move(*it);
  m_recently_deleted.erase(it);
  const std::string name = model::display_name(project, m_lang);
  if (!add_beside(std::move(project)).saved) {
    m_status = SaveStatus::error;
    return {};
  }
  m_message = support::replace_all(std::string(text(m_lang, "projectRestored")), "{name}", name);
  return {};
}

Effects AppCore::change_project(const std::function<void(model::Project&)>& edit, DraftFill fill) {
  if (!m_open) return {};
  model::Project project = *m_open;
  edit(project);
  change(std::move(project), fill == DraftFill::yes);
  return {};
}

Effects AppCore::set_step(int step) {
  if (!m_open) return {};
  // A notice speaks of the step where it happened; moving on leaves it behind.
  m_notice.reset();
  model::Project project = *m_open;
  project.step = std::clamp(step, 0, 3);
  change(std::move(project), false);
  return {};
}

Effects AppCore::save() {
  if (!m_open) return {};
  save_project(*m_open, store::Manual::yes, store::k_label_manual_save);
  m_message = text(m_lang, "saved");
  return {};
}

Effects AppCore::import_project(std::string_view file_text) {
  // A backup picked in Import is offered for restore, as one opened with the program is.
  if (model::is_backup_text(file_text)) return open_file({}, file_text);
  auto outcome = model::import_project(file_text, m_lang, m_ids, m_clock);
  switch (outcome.status) {
    case model::ImportStatus::unreadable:
      return {Alert{outcome.message.empty() ? std::string(model::k_import_unreadable_message)
                                            : outcome.message}};
    case model::ImportStatus::ignored:
      return {};
    case model::ImportStatus::imported:
      break;
  }
  // A name already listed gets a second project of that name, never a replaced one: say so.
  const std::string name = model::display_name(*outcome.project, m_lang);
  const bool listed = std::any_of(list().begin(), list().end(), [&](const store::ProjectPtr& p) {
    return model::display_name(*p, m_lang) == name;
  });
  m_open = std::make_shared<const model::Project>(with_kept_originals(std::move(*outcome.project)));
  store::write_session(m_store, m_open->id, "work", m_clock);
  save_project(*m_open);
  if (m_open->app_language != m_lang) sync_language(store::k_label_global_sync);
  if (listed) {
    m_notice =
        Notice{support::replace_all(std::string(text(m_lang, "importedAgain")), "{name}", name),
               std::nullopt, false};
  }
  return {};
}

Result<store::ProjectPtr> AppCore::add_project_file(std::string_view file_text) {
  auto outcome = model::import_project(file_text, m_lang, m_ids, m_clock);
  if (outcome.status == model::ImportStatus::unreadable) {
    return make_error(ErrorCategory::invalid_input,
                      outcome.message.empty() ? std::string(model::k_import_unreadable_message)
                                              : outcome.message);
  }
  if (outcome.status != model::ImportStatus::imported || !outcome.project) {
    return make_error(ErrorCategory::invalid_input, "the file holds no project with an id");
  }
  const auto saved = add_beside(with_kept_originals(std::move(*outcome.project)));
  if (!saved.saved) {
    return make_error(ErrorCategory::io, "the local store refused the project: " + saved.error);
  }
  return saved.project;
}

store::Autosave::Outcome AppCore::add_beside(model::Project project) {
  if (project.app_language != m_lang) {
    const auto& category = catalogue::find_category(project.category_id);
    project.subcategory = catalogue::pick_subcategory(category, m_lang, project.subcategory);
    project.app_language = m_lang;
  }
  // A project the store refuses (a full disk) is not listed: it was never kept.
  store::ProjectList before = list();
  auto outcome = m_autosave.save_project(list(), std::move(project), store::Manual::no, {},
                                         store::Session::keep);
  if (!outcome.saved) list() = std::move(before);
  return outcome;
}

Effects AppCore::open_file(std::string_view name, std::string_view text) {
  (void)name;  // the content decides: a backup renamed to ".json" is still a backup
  if (!model::is_backup_text(text)) return import_project(text);
  // Read piece by piece, each original kept as soon as it is read: the offer holds only the
  // projects and the hashes their originals are kept under.
  model::KeepOriginal keep;
  if (m_originals) {
    keep = [this](std::string_view url) -> std::optional<std::string> {
      auto parsed = support::parse_data_url(url);
      if (!parsed) return std::nullopt;
      const auto size = images::declared_size(parsed->bytes);
      std::string hash = store::original_hash(parsed->bytes);
      if (!m_originals->put(hash, parsed->bytes, size ? std::max(size->width, size->height) : 0)
               .ok())
        return std::nullopt;
      return hash;
    };
  }
  // The text read where it lies, not copied.
  struct TextBuffer : std::streambuf {
    explicit TextBuffer(std::string_view t) {
      char* start = const_cast<char*>(t.data());
      setg(start, start, start + t.size());
    }
  } buffer(text);
  std::istream in(&buffer);
  model::BackupRead read = model::read_backup_stream(in, m_lang, m_ids, m_clock, keep);
  // Text that only the whole read takes (stray bytes it turns into U+FFFD) is read so.
  if (read.status == model::ImportStatus::unreadable) {
    read = model::read_backup(text, m_lang, m_ids, m_clock);
  }
  if (read.status == model::ImportStatus::unreadable) {
    return {Alert{std::string(model::k_import_unreadable_message)}};
  }
  if (read.projects.empty()) {
    m_message = std::string(app::text(m_lang, "restoreEmpty"));
    return {};
  }
  m_restore_offer = std::move(read.projects);
  return {};
}

Effects AppCore::restore_backup() {
  std::vector<model::Project> offer;
  offer.swap(m_restore_offer);
  if (offer.empty()) return {};
  // Each save puts its project first: the last of the backup goes in first, so the list
  // shows them in the backup's order.
  std::size_t added = 0;
  for (auto it = offer.rbegin(); it != offer.rend(); ++it) {
    const auto saved = add_beside(with_kept_originals(std::move(*it)));
    if (!saved.saved) {
      m_status = SaveStatus::error;
      break;
    }
    ++added;
  }
  m_message = filled(text(m_lang, "restoreDone"), std::to_string(added), "");
  return {};
}

Effects AppCore::dismiss_restore() {
  m_restore_offer.clear();
  return {};
}

Effects AppCore::make_backup() {
  std::vector<model::Project> projects;
  projects.reserve(list().size());
  for (const auto& p : m_list) projects.push_back(*p);
  const bool originals =
      m_originals && std::any_of(projects.begin(), projects.end(), [](const model::Project& p) {
        return std::any_of(p.images.begin(), p.images.end(),
                           [](const model::ProjectImage& i) { return i.has_original(); });
      });
  if (!originals) {
    notice_file_saved(model::k_backup_file_name);
    return {SaveFile{std::string(model::k_backup_file_name),
                     std::string(model::k_backup_mime_type),
                     model::backup_content(projects, m_clock.now_ms()),
                     {}}};
  }
  // With the originals the backup may be gigabytes: written to a file piece by piece, with
  // one original in memory at a time, and handed over as that file.
  std::error_code ignored;
  std::filesystem::create_directories(m_work_dir, ignored);
  const std::filesystem::path path = m_work_dir / ("backup-" + m_ids.generate("dp") + ".ppb");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const model::OriginalReader read = m_originals->reader();
  const Status written = model::write_backup(
      projects, m_clock.now_ms(),
      [&read](const model::ProjectImage& image) { return model::original_data_url(image, read); },
      [&out](std::string_view text) -> Status {
        out.write(text.data(), std::streamsize(text.size()));
        if (!out) return make_error(ErrorCategory::io, "the backup could not be written");
        return Ok{};
      });
  out.close();
  if (!written.ok() || !out) {
    std::filesystem::remove(path, ignored);
    m_message = written.ok() ? "the backup could not be written" : written.error().message;
    return {};
  }
  notice_file_saved(model::k_backup_file_name);
  return {SaveFile{
      std::string(model::k_backup_file_name), std::string(model::k_backup_mime_type), {}, path}};
}

std::string AppCore::open_language() const {
  return m_open ? store::normalize_interface_language(m_open->app_language) : m_lang;
}

Effects AppCore::open_external_link(std::string_view address) {
  const std::string trimmed = support::trim(address);
  if (trimmed.empty() || !is_web_address(trimmed)) {
    m_message = text(open_language(), "linkInvalid");
    return {};
  }
  return {OpenExternal{trimmed}};
}

Effects AppCore::open_hub_page() { return open_external_link(hub_page_address(m_lang)); }

Effects AppCore::open_menu_hub_page() {
  return open_external_link(hub_page_address(open_language()));
}

Effects AppCore::open_menu_support_page() {
  return open_external_link(support_page_address(open_language()));
}

void AppCore::set_message(std::string message_text) { m_message = std::move(message_text); }

std::optional<std::string> AppCore::leave_guard() const {
  // A spelling check that loads its dictionary loses nothing when cut short.
  const bool working = std::any_of(
      m_long_work.begin(), m_long_work.end(),
      [](const LongWorkPtr& w) { return !std::holds_alternative<SpellingWork>(w->kind); });
  if (working) return std::string(text(open_language(), "workRunning"));
  if (!m_unsaved && save_status() == SaveStatus::saved) return std::nullopt;
  return std::string(text(open_language(), "unsavedWarning"));
}

Effects AppCore::effect_failed(const Effect& effect) {
  if (const auto* open_link = std::get_if<OpenExternal>(&effect)) {
    // The message is set whether or not the copy works.
    m_message = std::string(text(open_language(), "linkNotOpened")) + open_link->address;
    return {CopyText{open_link->address, CopyPurpose::link}};
  }
  if (const auto* copy = std::get_if<CopyText>(&effect)) {
    if (copy->purpose == CopyPurpose::file_name) {
      m_message = std::string(text(m_lang, "fileNameIs")) + copy->text;
    }
    return {};
  }
  if (const auto* document = std::get_if<OpenDocument>(&effect)) {
    m_message = text(m_lang, "previewSaved");
    notice_file_saved(document->file_name);
    return {SaveFile{document->file_name, std::string(k_preview_mime), document->html, {}}};
  }
  return {};
}

HomeList AppCore::listed_projects() const {
  const ListChoice choice{.query = m_list_query,
                          .order = m_list_order,
                          .show_archived = m_show_archived,
                          .expanded = m_list_expanded,
                          .lang = m_lang};
  if (m_summaries) return list_home(*m_summaries, choice);
  std::vector<store::ProjectSummary> rows;
  rows.reserve(m_list.size());
  for (const auto& p : m_list) {
    rows.push_back({p->id, p->name, p->updated_at, p->product.name, p->product.brand_name});
  }
  return list_home(rows, choice);
}

Effects AppCore::search_projects(std::string_view query) {
  m_list_query = std::string(query);
  return {};
}

store::ProjectList& AppCore::list() {
  if (m_summaries) {
    m_summaries.reset();
    store::LoadedProjects loaded = store::load_projects(m_store, m_clock, m_ids);
    m_list = std::move(loaded.list);
    // Start-up found the list sound; something may have happened to it since.
    if (std::string told = store_damage_message(loaded.report, std::nullopt, m_lang);
        !told.empty()) {
      m_message = std::move(told);
    }
  }
  return m_list;
}

store::ProjectPtr AppCore::find_project(std::string_view id) {
  for (const auto& p : list()) {
    if (p->id == id) return p;
  }
  return nullptr;
}

}  // namespace korvessa::app
