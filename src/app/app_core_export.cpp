// The application core's operations of the images, preview and export steps.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <variant>

#include "app/app_core.hpp"
#include "app/html_preview.hpp"
#include "app/texts.hpp"
#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "export/builder.hpp"
#include "images/decoding_rules.hpp"
#include "images/picture_size.hpp"
#include "images/slots.hpp"
#include "model/build_settings.hpp"
#include "model/project_file.hpp"
#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "support/overloaded.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::app {

namespace {

constexpr std::string_view k_archive_mime = "application/zip";

// The longer side a picture file declares, 0 when it declares none (an SVG).
int longer_side_of(std::string_view bytes) {
  const auto size = images::declared_size(bytes);
  return size ? std::max(size->width, size->height) : 0;
}

// Errors go to the program's log: the standard error stream of the host.
void log_error(const std::string& message) {
  std::fprintf(stderr, "korvessa: %s\n", message.c_str());
}

// An id generator that hands out one id made beforehand: the export's record id comes from
// the core's generator, in its turn, while the export itself runs elsewhere.
class PresetId final : public support::IdGenerator {
 public:
  explicit PresetId(std::string id) : m_id(std::move(id)) {}
  std::string generate(std::string_view) override { return m_id; }

 private:
  std::string m_id;
};

}  // namespace

// --- Long work ---

void AppCore::start_long_work(const LongWorkPtr& work, std::function<void()> job) {
  m_long_work.push_back(work);
  auto run = [work, job = std::move(job)] {
    job();
    work->finished.store(true);
  };
  if (m_run_long_work) {
    m_run_long_work(std::move(run));
  } else {
    run();
  }
}

bool AppCore::long_work_finished() const {
  return std::any_of(m_long_work.begin(), m_long_work.end(),
                     [](const LongWorkPtr& work) { return work->finished.load(); });
}

Effects AppCore::collect_long_work() {
  Effects effects;
  bool intake_waiting = false;  // an earlier intake still runs: later ones wait for it
  bool recheck_spelling = false;
  std::erase_if(m_long_work, [&](const LongWorkPtr& work) {
    const bool finished = work->finished.load();
    return std::visit(support::Overloaded{
                          [&](IntakeWork& intake) {
                            if (!finished || intake_waiting) {
                              intake_waiting = true;
                              return false;
                            }
                            apply_intake(work->project_id, intake);
                            return true;
                          },
                          [&](ExportWork& exporting) {
                            if (!finished) return false;
                            apply_export(exporting, effects);
                            return true;
                          },
                          [&](DryRunWork& dry_run) {
                            if (!finished) return false;
                            apply_dry_run(dry_run);
                            return true;
                          },
                          [&](SpellingWork& spelling) {
                            if (!finished) return false;
                            apply_spelling(work->project_id, spelling);
                            recheck_spelling = true;
                            return true;
                          },
                      },
                      work->kind);
  });
  // Texts typed while a dictionary loaded are checked now that it is there.
  if (recheck_spelling) check_spelling();
  return effects;
}

// --- Images, preview and export ---

model::Project AppCore::with_kept_originals(model::Project project) {
  if (m_originals) {
    auto kept = store::keep_originals(*m_originals, project, longer_side_of);
    if (kept) return std::move(*kept);
    log_error("the originals could not be kept: " + kept.error().message);
  }
  // Not kept: the items go on with their reduced copies.
  for (auto& image : project.images) image.original_data_url = support::SharedText();
  return project;
}

std::vector<const catalogue::PlatformProfile*> AppCore::scope() const {
  if (!m_open) return {};
  return model::platform_scope(*m_open);
}

Effects AppCore::add_files(std::span<const images::PickedFile> files) {
  if (!m_open) return {};
  m_message.clear();
  const std::size_t picked = std::min(files.size(), images::k_max_files_per_pick);
  if (m_open->images.size() + picked > model::k_max_project_media) {
    // Refused whole, as a file past the bound is: nothing is cut without the seller's word.
    m_message =
        support::replace_all(support::replace_all(std::string(text(m_lang, "mediaLimit")), "{max}",
                                                  std::to_string(model::k_max_project_media)),
                             "{count}", std::to_string(m_open->images.size()));
    return {};
  }
  m_notice.reset();  // the bar of the new work takes its place
  auto work = std::make_shared<LongWork>(
      m_open->id, std::in_place_type<IntakeWork>,
      std::vector<images::PickedFile>(files.begin(), files.begin() + std::ptrdiff_t(picked)));
  auto& intake = std::get<IntakeWork>(work->kind);
  work->total = intake.files.size();
  start_long_work(work, [raw = work.get(), &intake, originals = m_originals] {
    // Each picture is kept as it was picked, beside its reduced copy, by the thread that read
    // it while the others go on reading; one that cannot be kept (a full disk) goes on with
    // its reduced copy alone.
    intake.original_hashes.resize(intake.files.size());
    images::PictureReadCallback keep;
    if (originals) {
      keep = [&intake, &originals](std::size_t i) {
        const std::string& bytes = intake.files[i].bytes;
        std::string hash = store::original_hash(bytes);
        if (originals->put(hash, bytes, longer_side_of(bytes)).ok())
          intake.original_hashes[i] = std::move(hash);
      };
    }
    intake.read = images::read_media_files(
        intake.files, 0, [raw](std::size_t done, std::size_t) { raw->done.store(done); }, keep);
    // Only the names and types are needed from here on.
    for (auto& file : intake.files) std::string().swap(file.bytes);
  });
  return collect_long_work();
}

void AppCore::apply_intake(const std::string& project_id, IntakeWork& work) {
  images::ReadFiles read =
      images::make_items(work.files, std::move(work.read), m_ids, work.original_hashes);
  if (!read.images.empty()) {
    const std::string first_new_id = read.images.front().id;
    if (m_open && m_open->id == project_id) {
      save_project(images::append_images(*m_open, std::move(read.images), scope()));
      if (!m_preview_image) m_preview_image = first_new_id;
    } else if (const store::ProjectPtr project = find_project(project_id)) {
      // The user went on to another project meanwhile: the pictures join theirs all the same.
      const auto platforms = model::platform_scope(*project);
      const auto saved = m_autosave.save_project(
          list(), images::append_images(*project, std::move(read.images), platforms),
          store::Manual::no, {}, store::Session::keep);
      if (!saved.saved) m_status = SaveStatus::error;
    }
  }
  if (!read.message.empty()) {
    m_message = read.message;
    // What is wrong with a damaged picture, in the interface language.
    static constexpr std::pair<std::string_view, std::string_view> k_damage_texts[] = {
        {images::detail::k_ends_early, "damageEndsEarly"},
        {images::detail::k_checksum_wrong, "damageChecksum"},
        {images::detail::k_data_damaged, "damageData"},
    };
    for (const auto& [reason, key] : k_damage_texts) {
      if (read.damage == reason) {
        m_message += " (";
        m_message += text(m_lang, key);
        m_message += ')';
      }
    }
  }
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

Effects AppCore::set_export_originals(bool on) {
  m_export_originals = on;
  return {};
}

review::SourceLongerSide AppCore::source_sides() const {
  return [this](const model::ProjectImage& image) -> std::optional<int> {
    // An original's size is noted beside it, so that no redraw reads an original; a reduced
    // copy's header is read once per item.
    const std::string key = image.original_hash.empty() ? "item:" + image.id : image.original_hash;
    if (auto it = m_source_sides.find(key); it != m_source_sides.end()) return it->second;
    std::optional<int> side;
    if (!image.original_hash.empty() && m_originals)
      side = m_originals->longer_side(image.original_hash);
    if (!side && !image.data_url.empty()) {
      if (auto size = images::data_url_declared_size(image.data_url))
        side = std::max(size->width, size->height);
    }
    m_source_sides.emplace(key, side);
    return side;
  };
}

review::ReadinessView AppCore::readiness() const {
  if (!m_open) return {};
  const auto platforms = scope();
  return review::readiness_view(*m_open, platforms, source_sides());
}

Effects AppCore::export_pack() {
  if (!m_open) return {};
  m_notice.reset();  // the bar of the new work takes its place
  for (const LongWorkPtr& running : m_long_work) {
    if (std::holds_alternative<ExportWork>(running->kind) && running->project_id == m_open->id) {
      m_message = text(m_lang, "exportRunning");
      return {};
    }
  }
  // The builder puts the effective sales selection in; the message names it too.
  auto work = std::make_shared<LongWork>(m_open->id, std::in_place_type<ExportWork>,
                                         model::effective_sales_selection(*m_open));
  auto& exporting = std::get<ExportWork>(work->kind);
  model::Project snapshot = *m_open;

  std::error_code ignored;
  std::filesystem::create_directories(m_work_dir, ignored);
  export_::ExportOptions options;
  options.destination = m_work_dir / ("export-" + m_ids.generate("dp") + ".zip");
  options.clock = &m_clock;
  auto record_id = std::make_shared<PresetId>(model::generate_id(m_ids));
  options.ids = record_id.get();
  options.render_cache = m_render_cache.get();
  if (m_originals) options.originals = m_originals->reader();
  if (m_export_originals) options.project_file_originals = export_::ProjectFileOriginals::yes;
  // The sizes as the workspace's review knows them, found here for the export's thread.
  {
    auto sides = std::make_shared<std::map<std::string, std::optional<int>>>();
    const review::SourceLongerSide known = source_sides();
    for (const auto& image : snapshot.images) (*sides)[image.id] = known(image);
    options.longer_side = [sides](const model::ProjectImage& image) -> std::optional<int> {
      auto it = sides->find(image.id);
      return it == sides->end() ? std::nullopt : it->second;
    };
  }
  if (snapshot.spelling_report.value_or(false)) {
    options.spelling_report = export_::SpellingReportFile::yes;
  }
  options.progress = [raw = work.get(), &exporting](std::size_t done, std::size_t total) {
    raw->total.store(total);
    raw->done.store(done);
    if (done == total) exporting.writing.store(true);
  };
  start_long_work(work, [&exporting, snapshot = std::move(snapshot), options = std::move(options),
                         record_id, cache = m_render_cache] {
    const auto platforms = model::platform_scope(snapshot);
    try {
      exporting.outcome = export_::build_export(snapshot, platforms, options);
    } catch (const std::exception& error) {
      exporting.outcome = make_error(ErrorCategory::internal, error.what());
    }
  });
  return collect_long_work();
}

void AppCore::apply_export(ExportWork& work, Effects& effects) {
  auto& built = *work.outcome;
  if (!built.ok()) {
    // The previous result and message stay; the cause goes to the log.
    log_error("export failed: " + built.error().message);
    return;
  }
  effects.push_back(
      SaveFile{built->record.file_name, std::string(k_archive_mime), {}, built->path});
  // The archive is with the user now. A log that cannot be written ends the export there:
  // no new result and no message, and the save status tells of the store's trouble.
  if (Status logged = store::add_export_record(m_store, built->record); !logged.ok()) {
    log_error("the export log could not be written: " + logged.error().message);
    m_status = SaveStatus::error;
    return;
  }
  m_last_export = built->record;
  m_message = std::string(text(m_lang, "packagePrepared")) + built->record.file_name;
  if (work.selection == model::k_all_sales_languages) m_message += text(m_lang, "allFoundation");
  notice_file_saved(built->record.file_name);
}

Effects AppCore::copy_file_name() {
  const std::string name = m_last_export ? m_last_export->file_name : std::string();
  if (name.empty()) return {};
  m_message = text(m_lang, "fileNameCopied");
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
  input.errors = review::error_stands(readiness().issues);
  return {OpenDocument{preview_html(input), preview_file_name(preview_title(*m_open))}};
}

std::vector<store::HistorySummary> AppCore::version_history() const {
  if (!m_open) return {};
  auto entries = store::read_history(m_store, m_open->id);
  if (entries.size() > 5) entries.resize(5);
  return entries;
}

std::vector<model::ExportRecord> AppCore::export_history() const {
  if (!m_open) return {};
  std::vector<model::ExportRecord> out;
  for (auto& record : store::read_export_records(m_store)) {
    if (record.project_id != m_open->id) continue;
    out.push_back(std::move(record));
    if (out.size() == 8) break;
  }
  return out;
}

}  // namespace korvessa::app
