#include "app/app_core.hpp"

#include <algorithm>
#include <exception>
#include <memory>

#include "app/html_preview.hpp"
#include "app/texts.hpp"
#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "export/builder.hpp"
#include "images/slots.hpp"
#include "model/build_settings.hpp"
#include "model/project_file.hpp"
#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "support/text.hpp"

namespace korvessa::app {

namespace {

// Texts written at their point of use.
// clang-format off
constexpr LocalText k_link_invalid      = {"Platform bağlantısı geçersiz.", "Platform link is invalid."};
constexpr LocalText k_link_not_opened   = {"Bağlantı otomatik açılamadı. Pano izni varsa bağlantı kopyalandı: ",
                                           "Could not open the link automatically. The link was copied if clipboard access is available: "};
constexpr LocalText k_all_languages     = {"Tum satış dilleri secildi. Editör UI dilinde kalır.",
                                           "All sales languages selected. Editor stays in the UI language."};
constexpr LocalText k_offline_provider  = {"Offline/manual ceviri kontrol sağlayıcısi secildi.",
                                           "Offline/manual translation review provider selected."};
constexpr LocalText k_provider_missing  = {" henuz hazır değil. Canlı istek gonderilmeyecek.",
                                           " is not configured yet. No live request will be sent."};
constexpr LocalText k_dry_run_done      = {" kuru test tamamlandi. Canlı istek gonderilmedi.",
                                           " dry run completed. No live request was sent."};
constexpr LocalText k_dry_run_failed    = {"Çeviri sağlayıcı kuru testi basarisiz oldu.",
                                           "Translation provider dry run failed."};
constexpr LocalText k_package_prepared  = {"Paket hazırlandı: ", "Package prepared: "};
constexpr LocalText k_all_foundation    = {" (tum diller temeli)", " (all languages foundation)"};
constexpr LocalText k_file_name_copied  = {"Dosya adı kopyalandı.", "File name copied."};
constexpr LocalText k_file_name_is      = {"Dosya adı: ", "File name: "};
constexpr LocalText k_preview_saved     = {"Önizleme HTML dosyası hazırlandı. Masaüstü uygulamada yeni sekme yerine HTML dosyası indirilebilir; İndirilenler klasöründen açın.",
                                           "Preview HTML file was prepared. In the desktop app, the preview may be saved as an HTML file instead of opening a browser tab. Open it from Downloads."};
// clang-format on

constexpr LocalText k_restore_done = {"{n} proje yedekten geri yüklendi.",
                                      "{n} project(s) restored from the backup."};
constexpr LocalText k_restore_full = {
    "Proje listesi dolu (en çok 100 proje); yedekten proje eklenemez.",
    "The project list is full (at most 100 projects); no project can be added from the backup."};
constexpr LocalText k_restore_empty = {"Yedek dosyasında geri yüklenecek proje yok.",
                                       "The backup file holds no project to restore."};

constexpr LocalText k_store_recovered = {
    "Yerel depo hasarlıydı ve açılamadı. Hasarlı dosya şuraya taşındı: {path}. Okunabilen her şey "
    "kurtarıldı.",
    "The local store was damaged and could not be opened. The damaged file was moved to {path}. "
    "Everything that could be read was recovered."};
constexpr LocalText k_store_unreadable = {
    "{n} proje okunamadı. Bulunanlar şurada saklandı: {path}",
    "{n} project(s) could not be read. What was found is kept in {path}"};
constexpr LocalText k_store_strays = {
    "Liste dışında kalmış {n} proje bulundu ve listeye geri alındı.",
    "{n} project(s) found outside the list were taken back into it."};

constexpr std::string_view k_preview_mime = "text/html;charset=utf-8";
constexpr std::string_view k_archive_mime = "application/zip";

constexpr std::string_view k_dry_run_instructions[] = {
    "S76K dry run: build adapter/provider result only.",
    "Do not send a live provider request from the UI.",
    "Keep KPS adapter boundary intact.",
};

// Keys whose change refills empty product texts from the category draft.
constexpr std::string_view k_draft_keys[] = {"categoryId",    "subcategory",
                                             "group",         "activePlatformId",
                                             "scopeMode",     "salesLanguageSelection",
                                             "outputLanguage"};

// The product text of `field`, or nullptr for a key that is not a product text.
std::string* product_field(model::ProductInfo& product, std::string_view field) {
  // clang-format off
  if (field == "name")      return &product.name;
  if (field == "title")     return &product.title;
  if (field == "summary")   return &product.summary;
  if (field == "target")    return &product.target;
  if (field == "included")  return &product.included;
  if (field == "keywords")  return &product.keywords;
  if (field == "license")   return &product.license;
  if (field == "brandName") return &product.brand_name;
  if (field == "brandTone") return &product.brand_tone;
  if (field == "website")   return &product.website;
  // clang-format on
  return nullptr;
}

const std::string* draft_field(const drafting::ListingDraft& draft, std::string_view field) {
  if (field == "name") return draft.name ? &*draft.name : nullptr;
  if (field == "title") return &draft.title;
  if (field == "summary") return &draft.summary;
  if (field == "target") return &draft.target;
  if (field == "included") return &draft.included;
  if (field == "keywords") return &draft.keywords;
  if (field == "license") return &draft.license;
  return nullptr;
}

std::string filled(std::string_view text, std::string_view n, std::string_view path) {
  std::string out(text);
  if (auto at = out.find("{n}"); at != std::string::npos) out.replace(at, 3, n);
  if (auto at = out.find("{path}"); at != std::string::npos) out.replace(at, 6, path);
  return out;
}

// What the user is told at start about a damaged store: nothing when all was well.
std::string store_damage_message(const store::LoadReport& report,
                                 const std::optional<store::StoreRecovery>& recovery,
                                 std::string_view lang) {
  std::vector<std::string> parts;
  if (recovery) {
    parts.push_back(filled(k_store_recovered.in(lang), "", recovery->moved_to.string()));
  }
  if (report.unreadable > 0) {
    parts.push_back(
        filled(k_store_unreadable.in(lang), std::to_string(report.unreadable), report.kept_at));
  }
  if (report.recovered > 0) {
    parts.push_back(filled(k_store_strays.in(lang), std::to_string(report.recovered), ""));
  }
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void toggle_in(std::vector<std::string>& list, std::string_view value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) {
    list.erase(it);
  } else {
    list.emplace_back(value);
  }
}

// The category draft of a project: its category, its platform scope, its sales language.
drafting::ListingDraft category_draft_of(const model::Project& project) {
  return drafting::category_draft(
      drafting::explicit_draft_request(project, model::platform_scope(project)));
}

const std::vector<std::string>& keyword_seeds(const catalogue::ProductCategory& category,
                                              std::string_view lang) {
  return category.keyword_seeds.get(lang);
}

}  // namespace

bool is_archived(const model::Project& project) {
  return project.name.starts_with(k_archive_prefix);
}

bool debounce_accepts(std::optional<support::EpochMs> last_accepted, support::EpochMs now) {
  return !last_accepted || now - *last_accepted >= k_debounce_ms;
}

std::string_view verdict_key(int score) {
  if (score >= 86) return "ready";
  if (score >= 66) return "improve";
  return "weak";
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
      m_recovery(std::move(dependencies.recovery)),
      m_autosave(m_store, m_clock, m_ids) {}

// --- Start-up and interface language ---

Effects AppCore::start(std::optional<std::string_view> lang_query) {
  if (lang_query && (*lang_query == "tr" || *lang_query == "en")) {
    m_lang = std::string(*lang_query);
    store::write_interface_language(m_store, m_lang);
  } else {
    m_lang = store::read_interface_language(m_store);
  }
  m_document_lang = m_lang;
  store::LoadedProjects loaded = store::load_projects(m_store, m_clock, m_ids);
  m_list = std::move(loaded.list);
  m_message = store_damage_message(loaded.report, m_recovery, m_lang);
  m_recovery.reset();  // told once
  const store::SessionRecord session = store::read_session(m_store);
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
  m_unsaved = true;
  m_status = SaveStatus::saving;
  const auto outcome = m_autosave.save_project(m_list, std::move(project), manual, label);
  m_open = outcome.project;
  if (outcome.saved) {
    m_unsaved = false;
    m_last_saved = m_open->updated_at;
    m_status = SaveStatus::saved;
    m_saving_until = m_clock.now_ms() + store::k_saved_status_delay_ms;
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

// --- Home screen and frame ---

Effects AppCore::new_project() {
  m_open = std::make_shared<const model::Project>(model::make_new_project(m_lang, m_ids, m_clock));
  store::write_session(m_store, m_open->id, "work", m_clock);
  save_project(*m_open);
  m_message.clear();
  return {};
}

Effects AppCore::open_project(std::string_view id) {
  const store::ProjectPtr found = find_project(id);
  if (!found) return {};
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
  store::write_session(m_store, std::nullopt, "home", m_clock);
  return {};
}

Effects AppCore::archive_project(std::string_view id) {
  for (auto& entry : m_list) {
    if (entry->id != id) continue;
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

Effects AppCore::delete_project(std::string_view id) {
  const auto before = m_list.size();
  std::erase_if(m_list, [&](const store::ProjectPtr& p) { return p->id == id; });
  if (m_list.size() == before) return {};
  // A deleted project cannot stay open.
  if (m_open && m_open->id == id) close_project();
  if (!store::write_projects(m_store, m_list).ok()) m_status = SaveStatus::error;
  return {};
}

Effects AppCore::change_project(const support::Json& change_fields) {
  if (!m_open || !change_fields.is_object()) return {};
  support::Json merged = model::to_json(*m_open);
  bool fill = false;
  for (const auto& [key, value] : change_fields.items()) {
    merged[key] = value;
    if (std::find(std::begin(k_draft_keys), std::end(k_draft_keys), key) !=
        std::end(k_draft_keys)) {
      fill = true;
    }
  }
  change(model::project_from_json(merged), fill);
  return {};
}

Effects AppCore::set_step(int step) {
  if (!m_open) return {};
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
  m_open = std::make_shared<const model::Project>(std::move(*outcome.project));
  store::write_session(m_store, m_open->id, "work", m_clock);
  save_project(*m_open);
  if (m_open->app_language != m_lang) sync_language(store::k_label_global_sync);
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
  model::Project project = std::move(*outcome.project);
  if (project.app_language != m_lang) {
    const auto& category = catalogue::find_category(project.category_id);
    project.subcategory = catalogue::pick_subcategory(category, m_lang, project.subcategory);
    project.app_language = m_lang;
  }
  const auto saved = m_autosave.save_project(m_list, std::move(project), store::Manual::no, {},
                                             store::Session::keep);
  if (!saved.saved) {
    return make_error(ErrorCategory::io, "the local store refused the project: " + saved.error);
  }
  return saved.project;
}

Effects AppCore::open_file(std::string_view name, std::string_view text) {
  (void)name;  // the content decides: a backup renamed to ".json" is still a backup
  if (!model::is_backup_text(text)) return import_project(text);
  model::BackupRead read = model::read_backup(text, m_lang, m_ids, m_clock);
  if (read.status == model::ImportStatus::unreadable) {
    return {Alert{std::string(model::k_import_unreadable_message)}};
  }
  if (read.projects.empty()) {
    m_message = std::string(k_restore_empty.in(m_lang));
    return {};
  }
  // The list keeps at most k_max_projects: a restore only fills the room there is, so that
  // no stored project is pushed out.
  const std::size_t room =
      m_list.size() < store::k_max_projects ? store::k_max_projects - m_list.size() : 0;
  if (read.projects.size() > room) read.projects.resize(room);
  if (read.projects.empty()) {
    m_message = std::string(k_restore_full.in(m_lang));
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
    model::Project project = std::move(*it);
    if (project.app_language != m_lang) {
      const auto& category = catalogue::find_category(project.category_id);
      project.subcategory = catalogue::pick_subcategory(category, m_lang, project.subcategory);
      project.app_language = m_lang;
    }
    const auto saved = m_autosave.save_project(m_list, std::move(project), store::Manual::no, {},
                                               store::Session::keep);
    if (!saved.saved) {
      m_status = SaveStatus::error;
      break;
    }
    ++added;
  }
  m_message = filled(k_restore_done.in(m_lang), std::to_string(added), "");
  return {};
}

Effects AppCore::dismiss_restore() {
  m_restore_offer.clear();
  return {};
}

Effects AppCore::make_backup() {
  std::vector<model::Project> projects;
  projects.reserve(m_list.size());
  for (const auto& p : m_list) projects.push_back(*p);
  return {SaveFile{std::string(model::k_backup_file_name),
                   std::string(model::k_backup_mime_type),
                   model::backup_content(projects, m_clock.now_ms()),
                   {}}};
}

std::string AppCore::open_language() const {
  return m_open ? store::normalize_interface_language(m_open->app_language) : m_lang;
}

Effects AppCore::open_external_link(std::string_view address) {
  const std::string trimmed = support::trim(address);
  if (trimmed.empty() || !is_web_address(trimmed)) {
    m_message = k_link_invalid.in(open_language());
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
  if (!m_unsaved && save_status() == SaveStatus::saved) return std::nullopt;
  return std::string(text(open_language(), "unsavedWarning"));
}

Effects AppCore::effect_failed(const Effect& effect) {
  if (const auto* open_link = std::get_if<OpenExternal>(&effect)) {
    // The message is set whether or not the copy works.
    m_message = std::string(k_link_not_opened.in(open_language())) + open_link->address;
    return {CopyText{open_link->address, CopyPurpose::link}};
  }
  if (const auto* copy = std::get_if<CopyText>(&effect)) {
    if (copy->purpose == CopyPurpose::file_name) {
      m_message = std::string(k_file_name_is.in(m_lang)) + copy->text;
    }
    return {};
  }
  if (const auto* document = std::get_if<OpenDocument>(&effect)) {
    m_message = k_preview_saved.in(m_lang);
    return {SaveFile{document->file_name, std::string(k_preview_mime), document->html, {}}};
  }
  return {};
}

std::vector<store::ProjectPtr> AppCore::listed_projects() const {
  std::vector<store::ProjectPtr> rows = m_list;
  if (m_list_order == ListOrder::date) {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      return support::parse_iso(a->updated_at).value_or(0) >
             support::parse_iso(b->updated_at).value_or(0);
    });
  } else {
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      return support::compare_case_insensitive(a->name, b->name, m_lang) < 0;
    });
  }
  if (!m_list_expanded && rows.size() > k_collapsed_rows) rows.resize(k_collapsed_rows);
  return rows;
}

store::ProjectPtr AppCore::find_project(std::string_view id) const {
  for (const auto& p : m_list) {
    if (p->id == id) return p;
  }
  return nullptr;
}

// --- Platform and product steps ---

std::vector<const catalogue::PlatformProfile*> AppCore::group_platforms(
    std::string_view group, bool favorites_first) const {
  std::vector<const catalogue::PlatformProfile*> out;
  for (const auto& profile : catalogue::platform_list()) {
    if (profile.group == group) out.push_back(&profile);
  }
  const std::vector<std::string> no_favorites;
  const auto& favorites =
      (favorites_first && m_open) ? m_open->favorite_platform_ids : no_favorites;
  std::stable_sort(out.begin(), out.end(), [&](const auto* a, const auto* b) {
    const bool fa = contains(favorites, a->id);
    const bool fb = contains(favorites, b->id);
    if (fa != fb) return fa;
    return support::compare_case_insensitive(catalogue::profile_name(*a, m_lang),
                                             catalogue::profile_name(*b, m_lang), m_lang) < 0;
  });
  return out;
}

Effects AppCore::choose_group(std::string_view group) {
  if (!m_open) return {};
  const auto platforms = group_platforms(group, false);
  if (platforms.empty()) return {};
  model::Project project = *m_open;
  project.group = std::string(group);
  project.active_platform_id = platforms.front()->id;
  project.selected_platform_ids.clear();
  const auto in_group = catalogue::categories_of_group(group);
  const catalogue::ProductCategory& category =
      in_group.empty() ? catalogue::categories().front() : *in_group.front();
  project.category_id = category.id;
  const auto& subcategories = catalogue::subcategories_for(category, m_lang);
  project.subcategory = subcategories.empty() ? std::string() : subcategories.front();
  save_project(std::move(project));
  return {};
}

Effects AppCore::choose_platform(std::string_view platform_id) {
  if (!m_open) return {};
  model::Project project = *m_open;
  project.active_platform_id = std::string(platform_id);
  save_project(std::move(project));
  return {};
}

Effects AppCore::choose_scope(std::string_view scope_mode) {
  if (!m_open) return {};
  model::Project project = *m_open;
  project.scope_mode = std::string(scope_mode);
  save_project(std::move(project));
  return {};
}

Effects AppCore::tick_platform(std::string_view platform_id) {
  if (!m_open) return {};
  model::Project project = *m_open;
  toggle_in(project.selected_platform_ids, platform_id);
  save_project(std::move(project));
  return {};
}

Effects AppCore::star_platform(std::string_view platform_id) {
  if (!m_open) return {};
  model::Project project = *m_open;
  toggle_in(project.favorite_platform_ids, platform_id);
  save_project(std::move(project));
  return {};
}

Effects AppCore::choose_sales_language(std::string_view value) {
  if (!m_open) return {};
  model::Project project = *m_open;
  if (value == model::k_all_sales_languages) {
    project.sales_language_selection = std::string(value);
    change(std::move(project), true);
    m_message = k_all_languages.in(m_lang);
    return {};
  }
  const auto& category = catalogue::find_category(project.category_id);
  const std::string subcategory = catalogue::pick_subcategory(category, value, project.subcategory);
  const std::string category_label = catalogue::short_category_label(category, m_lang);
  std::string product_name = project.product.name;
  if (product_name.empty()) product_name = subcategory;
  if (product_name.empty()) product_name = category_label;
  const drafting::ListingDraft draft = drafting::sales_language_draft(
      product_name, category_label, subcategory, keyword_seeds(category, m_lang),
      project.product.brand_name, value);
  for (std::string_view field : {"title", "summary", "target", "included", "keywords", "license"}) {
    if (contains(project.locked_fields, field)) continue;
    *product_field(project.product, field) = *draft_field(draft, field);
  }
  project.output_language = std::string(value);
  project.sales_language_selection = std::string(value);
  project.subcategory = subcategory;
  change(std::move(project), true);
  return {};
}

std::string AppCore::field_language() const {
  if (!m_open) return m_lang;
  return model::effective_sales_selection(*m_open) == model::k_all_sales_languages
             ? m_lang
             : m_open->output_language;
}

Effects AppCore::choose_industry(std::string_view category_id) {
  if (!m_open) return {};
  model::Project project = *m_open;
  project.category_id = std::string(category_id);
  const auto& category = catalogue::find_category(category_id);
  const auto& subcategories = catalogue::subcategories_for(category, field_language());
  project.subcategory = subcategories.empty() ? std::string() : subcategories.front();
  project.product =
      drafting::fill_from_draft(project.product, category_draft_of(project), project.locked_fields);
  save_project(std::move(project));
  return {};
}

Effects AppCore::choose_subcategory(std::string_view subcategory) {
  if (!m_open) return {};
  model::Project project = *m_open;
  project.subcategory = std::string(subcategory);
  project.product =
      drafting::fill_from_draft(project.product, category_draft_of(project), project.locked_fields);
  save_project(std::move(project));
  return {};
}

Effects AppCore::choose_provider(std::string_view provider_id) {
  if (!m_open) return {};
  const drafting::TranslationProvider provider = drafting::find_provider(provider_id);
  model::Project project = *m_open;
  project.translation_provider_id = provider.id;
  change(std::move(project), false);
  m_message = provider.status == "available"
                  ? std::string(k_offline_provider.in(m_lang))
                  : provider.label + std::string(k_provider_missing.in(m_lang));
  return {};
}

Effects AppCore::dry_run() {
  if (!m_open) return {};
  const model::Project& project = *m_open;
  m_dry_run_running = true;
  drafting::TranslationRequest request;
  request.provider_id =
      project.translation_provider_id.value_or(std::string(drafting::k_offline_provider_id));
  request.source_language = "auto";
  request.target_language = project.output_language;
  request.product_name = project.product.name;
  request.brand_name = project.product.brand_name;
  const auto& platform = catalogue::platform_or_first(project.active_platform_id);
  request.platform_name = platform.name.en.empty() ? platform.id : platform.name.en;
  request.category_name = catalogue::find_category(project.category_id).id;
  request.fields = {project.product.title,    project.product.summary,  project.product.target,
                    project.product.included, project.product.keywords, project.product.license};
  for (std::string_view line : k_dry_run_instructions) request.instructions.emplace_back(line);
  try {
    drafting::TranslationResult result = drafting::translate_with_provider(request).get();
    const std::string label = drafting::find_provider(result.provider_id).label;
    m_dry_run_result = std::move(result);
    m_message = label + std::string(k_dry_run_done.in(m_lang));
  } catch (const std::exception&) {
    m_message = k_dry_run_failed.in(m_lang);
  }
  m_dry_run_running = false;
  return {};
}

Effects AppCore::set_product_field(std::string_view field, std::string_view value) {
  if (!m_open) return {};
  model::Project project = *m_open;
  std::string* target = product_field(project.product, field);
  if (!target) return {};
  *target = std::string(value);
  if (field == "name" && project.project_name_edited != true &&
      model::is_placeholder_name(project.name) && !value.empty()) {
    project.name = std::string(value);
  }
  save_project(std::move(project));
  return {};
}

Effects AppCore::suggest(std::string_view field) {
  if (!m_open || contains(m_open->locked_fields, field)) return {};
  const drafting::ListingDraft draft = category_draft_of(*m_open);
  const std::string* value = draft_field(draft, field);
  if (!value || support::trim(*value).empty()) return {};
  return set_product_field(field, *value);
}

Effects AppCore::suggest_keywords() {
  if (!m_open) return {};
  return set_product_field("keywords", category_draft_of(*m_open).keywords);
}

Effects AppCore::toggle_lock(std::string_view field) {
  if (!m_open) return {};
  model::Project project = *m_open;
  toggle_in(project.locked_fields, field);
  save_project(std::move(project));
  return {};
}

Effects AppCore::set_project_name(std::string_view name) {
  if (!m_open) return {};
  save_project(model::set_project_name(*m_open, name));
  return {};
}

Effects AppCore::suggest_name() {
  if (!m_open) return {};
  const std::string name = m_open->product.name.empty() ? m_open->name : m_open->product.name;
  return set_project_name(name);
}

Effects AppCore::set_category_field(std::string_view key, std::string_view value) {
  if (!m_open) return {};
  model::Project project = *m_open;
  auto& extra = project.product.extra;
  auto it =
      std::find_if(extra.begin(), extra.end(), [&](const auto& kv) { return kv.first == key; });
  if (it != extra.end()) {
    it->second = std::string(value);
  } else {
    extra.emplace_back(std::string(key), std::string(value));
  }
  save_project(std::move(project));
  return {};
}

// --- Images, preview and export ---

std::vector<const catalogue::PlatformProfile*> AppCore::scope() const {
  if (!m_open) return {};
  return model::platform_scope(*m_open);
}

Effects AppCore::add_files(std::span<const images::PickedFile> files) {
  if (!m_open) return {};
  m_message.clear();
  const auto platforms = scope();
  images::AddedFiles added = images::add_files(*m_open, files, platforms, m_ids);
  if (added.changed) {
    save_project(std::move(added.project));
    if (!m_preview_image) m_preview_image = added.first_new_id;
  }
  if (!added.message.empty()) m_message = added.message;
  return {};
}

Effects AppCore::toggle_role(std::string_view image_id, std::string_view role) {
  if (!m_open) return {};
  const auto platforms = scope();
  if (auto changed = images::toggle_role(*m_open, image_id, role, platforms)) {
    save_project(std::move(*changed));
  }
  return {};
}

Effects AppCore::remove_image(std::string_view image_id) {
  if (!m_open) return {};
  save_project(images::remove_image(*m_open, image_id));
  return {};
}

const model::ProjectImage* AppCore::preview_image() const {
  if (!m_open || m_open->images.empty()) return nullptr;
  if (m_preview_image) {
    for (const auto& image : m_open->images) {
      if (image.id == *m_preview_image) return &image;
    }
  }
  return &m_open->images.front();
}

review::ReadinessView AppCore::readiness() const {
  if (!m_open) return {};
  const auto platforms = scope();
  return review::readiness_view(*m_open, platforms);
}

Effects AppCore::export_pack() {
  if (!m_open) return {};
  const std::string selection = model::effective_sales_selection(*m_open);
  model::Project snapshot = *m_open;
  snapshot.sales_language_selection = selection;
  const auto platforms = model::platform_scope(snapshot);

  std::error_code ignored;
  std::filesystem::create_directories(m_work_dir, ignored);
  export_::ExportOptions options;
  options.destination = m_work_dir / ("export-" + m_ids.generate("dp") + ".zip");
  options.clock = &m_clock;
  options.ids = &m_ids;
  auto built = export_::build_export(snapshot, platforms, options);
  if (!built.ok()) return {};  // the previous result and message stay

  Effects effects{SaveFile{built->record.file_name, std::string(k_archive_mime), {}, built->path}};
  // The archive is with the user now: a log that cannot be written shows as a save error, but
  // the export counts as done.
  if (!store::add_export_record(m_store, built->record).ok()) m_status = SaveStatus::error;
  m_last_export = built->record;
  m_message = std::string(k_package_prepared.in(m_lang)) + built->record.file_name;
  if (selection == model::k_all_sales_languages) m_message += k_all_foundation.in(m_lang);
  return effects;
}

Effects AppCore::copy_file_name() {
  const std::string name = m_last_export ? m_last_export->file_name : std::string();
  if (name.empty()) return {};
  m_message = k_file_name_copied.in(m_lang);
  return {CopyText{name, CopyPurpose::file_name}};
}

Effects AppCore::html_preview() {
  if (!m_open) return {};
  PreviewInput input;
  input.project = m_open.get();
  input.lang = m_lang;
  input.platform_name =
      catalogue::profile_name(catalogue::platform_or_first(m_open->active_platform_id), m_lang);
  if (const auto* item = preview_image(); item && !item->is_video()) input.main_image_id = item->id;
  input.score = readiness().overall;
  return {OpenDocument{preview_html(input), preview_file_name(preview_title(*m_open))}};
}

std::vector<store::HistorySummary> AppCore::version_history() const {
  if (!m_open) return {};
  auto entries = store::read_history(m_store, m_open->id);
  if (entries.size() > 5) entries.resize(5);
  return entries;
}

std::vector<store::ExportRecord> AppCore::export_history() const {
  if (!m_open) return {};
  std::vector<store::ExportRecord> out;
  for (auto& record : store::read_export_records(m_store)) {
    if (record.project_id != m_open->id) continue;
    out.push_back(std::move(record));
    if (out.size() == 8) break;
  }
  return out;
}

}  // namespace korvessa::app
