#include "export/builder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "export/archive.hpp"
#include "export/language_folders.hpp"
#include "export/names.hpp"
#include "export/platform_files.hpp"
#include "images/render.hpp"
#include "model/project_file.hpp"
#include "model/project_ops.hpp"
#include "review/readiness.hpp"
#include "support/data_url.hpp"
#include "support/json.hpp"
#include "support/text.hpp"

namespace korvessa::export_ {

namespace {

using support::Json;

// An unnamed scratch file beside the archive for rendered pictures; it vanishes when closed.
class Spool {
 public:
  static Result<Spool> open(const std::filesystem::path& archive) {
    std::filesystem::path folder = archive.parent_path();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      // File systems without unnamed files: a named one, unlinked at once.
      std::string pattern = (folder / ".korvessa-spool-XXXXXX").string();
      fd = ::mkstemp(pattern.data());
      if (fd >= 0) ::unlink(pattern.c_str());
    }
    if (fd < 0) {
      return make_error(ErrorCategory::io,
                        "cannot write " + archive.string() + ": " + std::strerror(errno));
    }
    return Spool(fd);
  }
  Spool(Spool&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Spool& operator=(Spool&&) = delete;
  ~Spool() {
    if (m_fd >= 0) ::close(m_fd);
  }
  [[nodiscard]] int fd() const { return m_fd; }

 private:
  explicit Spool(int fd) : m_fd(fd) {}
  int m_fd;
};

// One item to export in a platform's images folder, in export order.
struct PictureUse {
  const catalogue::ImageSlot* slot = nullptr;
  std::size_t image = 0;
  std::size_t picture = 0;  // distinct picture id; unused for videos
  bool video = false;
};

std::string join(std::string_view a, std::string_view b) {
  std::string out(a);
  out += '/';
  out += b;
  return out;
}

std::string js_number(double value) { return support::stringify(Json(value)); }

std::string item_label(const model::ProjectImage& image, const catalogue::PlatformProfile& p,
                       const catalogue::ImageSlot& slot) {
  return "\"" + image.name + "\" (" + p.name.en + ", " + slot.label.en + ")";
}

class Build {
 public:
  Build(const model::Project& project, std::span<const catalogue::PlatformProfile* const> platforms,
        const ExportOptions& options)
      : m_project(project), m_platforms(platforms), m_options(options), m_archive(*options.clock) {}

  Result<ExportOutcome> run() {
    const support::Clock& clock = *m_options.clock;
    const support::EpochMs started = clock.now_ms();
    m_exported_at = support::iso_utc_ms(started);
    const std::string selection = *m_project.sales_language_selection;
    m_sales_languages = export_sales_languages(m_project, selection);
    review::ReadinessReport report = review::review_readiness(m_project, m_platforms);
    m_readiness = Readiness{report.score, report.warnings};
    for (const catalogue::PlatformProfile* p : m_platforms)
      m_plans.push_back(platform_folder_plan(m_project, *p));
    m_texts = &export_texts(m_project.app_language);

    auto spool = Spool::open(m_options.destination);
    if (!spool.ok()) return spool.error();
    auto zip = ZipWriter::create(m_options.destination);
    if (!zip.ok()) return zip.error();

    PicturePool pool(m_project, m_project.app_language, spool->fd(), m_options.threads,
                     m_options.progress);
    plan_pictures(pool);
    pool.use_cache(m_options.render_cache);
    pool.start();

    m_archive.write_text(m_texts->edit_project_file,
                         model::project_file_content(m_project, selection, started));
    m_archive.write_text(
        join(k_system_folder, "manifest.json"),
        support::stringify(root_manifest(m_project, m_platforms, m_sales_languages, m_readiness,
                                         m_exported_at, m_options.runtime_mode)));
    m_archive.write_text(m_texts->readme_file,
                         root_summary(m_project.app_language, m_readiness.score));
    m_archive.write_text(m_texts->package_preview_file,
                         package_preview(m_project, m_platforms, m_plans, m_readiness.score));
    write_language_folders(m_archive, m_project, m_platforms, selection, m_sales_languages,
                           m_exported_at);
    KORVESSA_TRY(m_archive.commit(**zip));

    for (std::size_t i = 0; i < m_platforms.size(); ++i) {
      KORVESSA_TRY(platform_section(i, pool));
      // The section is final now: its pictures go to the file while later ones render.
      KORVESSA_TRY(m_archive.commit(**zip));
    }

    write_sales_content(m_archive, m_project, m_platforms, m_exported_at,
                        m_options.spelling_report);
    write_review_index(m_archive, m_project, m_platforms, m_exported_at);
    write_ai_prompt_pack(m_archive, m_project, m_platforms, m_exported_at);
    KORVESSA_TRY(m_archive.commit(**zip));
    auto written = (*zip)->finish(m_options.existing);
    if (!written.ok()) return written.error();

    ExportOutcome outcome;
    outcome.path = std::move(*written);
    outcome.pictures = pool.uses();
    outcome.distinct_pictures = pool.distinct();
    outcome.reused_pictures = pool.reused();
    if (m_options.render_cache) m_options.render_cache->trim();
    outcome.videos = m_videos;
    outcome.record = export_record(m_project, m_platforms, m_sales_languages, m_readiness.score,
                                   archive_file_name(m_project.name));
    outcome.record.id = model::generate_id(*m_options.ids);
    outcome.record.at = support::iso_utc_ms(clock.now_ms());
    return outcome;
  }

 private:
  // Walks every platform's slots and images in export order, registering the pictures.
  void plan_pictures(PicturePool& pool) {
    m_uses.resize(m_platforms.size());
    for (std::size_t i = 0; i < m_platforms.size(); ++i) {
      for (const catalogue::ImageSlot& slot : m_platforms[i]->slots) {
        for (std::size_t k = 0; k < m_project.images.size(); ++k) {
          const model::ProjectImage& image = m_project.images[k];
          if (std::find(image.roles.begin(), image.roles.end(), slot.role) == image.roles.end())
            continue;
          PictureUse use{&slot, k};
          if (image.is_video()) {
            use.video = true;
          } else {
            use.picture = pool.add(k, slot);
          }
          m_uses[i].push_back(use);
        }
      }
    }
  }

  Status platform_section(std::size_t index, PicturePool& pool) {
    const catalogue::PlatformProfile& platform = *m_platforms[index];
    const PlatformFolderPlan& plan = m_plans[index];
    const std::string& lang = m_project.app_language;
    const std::string& root = plan.folder_name;

    m_archive.add_folder(root);
    for (const PlannedFile& file : plan.files) {
      if (!support::trim(file.content).empty())
        m_archive.write_text(join(root, file.name), file.content);
    }
    // Written now for their place ahead of the manifest and pictures, rewritten below.
    std::string guide = platform_guide(m_project, platform, m_readiness, {});
    m_archive.write_text(join(root, m_texts->readme_file), guide);
    m_archive.write_text(join(root, m_texts->all_in_one_file), guide);
    m_archive.write_text(
        join(join(root, k_system_folder), "manifest.json"),
        support::stringify(platform_manifest(platform, plan, m_readiness, m_exported_at)));
    std::string images_folder = join(root, plan.image_folder_name);
    m_archive.add_folder(images_folder);

    const std::string stem = picture_stem(m_project.product.title, m_project.product.name);
    std::vector<std::string> names;
    std::vector<std::string> report_lines;
    Json quality = Json::array();
    int number = 1;
    for (const PictureUse& use : m_uses[index]) {
      const catalogue::ImageSlot& slot = *use.slot;
      const model::ProjectImage& image = m_project.images[use.image];
      std::string base = picture_base_name(stem, slot.label.en, number);
      const std::string& label = slot_label(slot, lang);
      std::string file;
      if (use.video) {
        auto data = support::parse_data_url(image.data_url);
        if (!data.ok() || data->bytes.empty()) {
          return make_error(ErrorCategory::decode,
                            "video " + item_label(image, platform, slot) + " has no data" +
                                (data.ok() ? std::string() : ": " + data.error().message));
        }
        file = base + ".mp4";
        std::size_t size = data->bytes.size();
        m_archive.write_bytes(join(images_folder, file),
                              std::make_shared<const std::string>(std::move(data->bytes)));
        report_lines.push_back(file + " | " + label + " | source video | " +
                               images::size_text(size));
        ++m_videos;
      } else {
        auto picture = pool.wait(use.picture);
        if (!picture.ok()) {
          return make_error(picture.error().category,
                            "image " + item_label(image, platform, slot) +
                                " cannot be rendered: " + picture.error().message);
        }
        images::ImageReport record = (*picture)->report;
        record.source_name = image.name;
        record.role = slot.role;
        file = base + "." + record.format;
        m_archive.write_spooled(join(images_folder, file), (*picture)->bytes);
        images::FitMode fit = images::fit_mode(slot);
        report_lines.push_back(file + " | " + label + " | " + record.target_size + " | " +
                               std::string(images::short_fit_description(fit, lang)) + " | " +
                               record.format + " | " + record.output_size + " / max " +
                               js_number(record.max_mb) + " MB | source=" + record.source_size +
                               " | " + record.compliance_message);
        quality.push_back(images::to_json(record));
      }
      names.push_back(std::move(file));
      ++number;
    }

    guide = platform_guide(m_project, platform, m_readiness, names);
    m_archive.write_text(join(root, m_texts->readme_file), guide);
    m_archive.write_text(join(root, m_texts->all_in_one_file), guide);
    std::string report;
    for (std::size_t i = 0; i < report_lines.size(); ++i)
      report += (i ? "\n" : "") + report_lines[i];
    m_archive.write_text(join(root, m_texts->image_report_file),
                         report_lines.empty() ? "No images exported." : report);
    m_archive.write_text(join(root, m_texts->image_quality_report_file),
                         support::stringify(quality));
    return Ok{};
  }

  const model::Project& m_project;
  std::span<const catalogue::PlatformProfile* const> m_platforms;
  const ExportOptions& m_options;
  ExportArchive m_archive;
  std::string m_exported_at;
  std::vector<std::string> m_sales_languages;
  Readiness m_readiness;
  std::vector<PlatformFolderPlan> m_plans;
  const ExportTexts* m_texts = nullptr;
  std::vector<std::vector<PictureUse>> m_uses;
  std::size_t m_videos = 0;
};

}  // namespace

Result<ExportOutcome> build_export(const model::Project& project,
                                   std::span<const catalogue::PlatformProfile* const> platforms,
                                   const ExportOptions& options) {
  if (!options.clock || !options.ids) {
    return make_error(ErrorCategory::internal, "export needs a clock and an id generator");
  }
  std::string selection = model::effective_sales_selection(project);
  if (project.sales_language_selection == selection)
    return Build(project, platforms, options).run();
  // A copy when the project does not carry its effective selection yet; its pictures and
  // videos are shared, not copied.
  model::Project snapshot = project;
  snapshot.sales_language_selection = std::move(selection);
  return Build(snapshot, platforms, options).run();
}

}  // namespace korvessa::export_
