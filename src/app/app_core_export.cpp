// The application core's operations of the images, preview and export steps.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/app_core.hpp"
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

// clang-format off
constexpr LocalText k_package_prepared  = {"Paket hazırlandı: ", "Package prepared: "};
constexpr LocalText k_all_foundation    = {" (tum diller temeli)", " (all languages foundation)"};
constexpr LocalText k_file_name_copied  = {"Dosya adı kopyalandı.", "File name copied."};
// clang-format on

constexpr std::string_view k_archive_mime = "application/zip";

// Errors go to the program's log: the standard error stream of the host.
void log_error(const std::string& message) {
  std::fprintf(stderr, "korvessa: %s\n", message.c_str());
}

}  // namespace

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
  if (snapshot.spelling_report.value_or(false)) {
    options.spelling_report = export_::SpellingReportFile::yes;
  }
  auto built = export_::build_export(snapshot, platforms, options);
  if (!built.ok()) {
    // The previous result and message stay; the cause goes to the log.
    log_error("export failed: " + built.error().message);
    return {};
  }

  Effects effects{SaveFile{built->record.file_name, std::string(k_archive_mime), {}, built->path}};
  // The archive is with the user now. A log that cannot be written ends the export there:
  // no new result and no message, and the save status tells of the store's trouble.
  if (Status logged = store::add_export_record(m_store, built->record); !logged.ok()) {
    log_error("the export log could not be written: " + logged.error().message);
    m_status = SaveStatus::error;
    return effects;
  }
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
