#include "export/builder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "catalogue/platform_rules.hpp"
#include "export/archive.hpp"
#include "export/feeds.hpp"
#include "export/kit_pictures.hpp"
#include "export/language_folders.hpp"
#include "export/names.hpp"
#include "export/platform_files.hpp"
#include "images/picture_size.hpp"
#include "images/render.hpp"
#include "model/project_file.hpp"
#include "model/project_ops.hpp"
#include "review/readiness.hpp"
#include "support/data_url.hpp"
#include "support/file_io.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"
#include "support/unique_fd.hpp"

namespace korvessa::export_ {

namespace {

using support::Json;

// An unnamed scratch file beside the archive for rendered pictures; it vanishes when closed.
Result<support::UniqueFd> open_spool(const std::filesystem::path& archive) {
  std::filesystem::path folder = archive.parent_path();
  if (folder.empty()) folder = ".";
  auto spool = support::open_scratch_file(folder);
  if (!spool.ok()) {
    return make_error(ErrorCategory::io,
                      "cannot write " + support::path_text(archive) + ": " + spool.error().message);
  }
  return std::move(*spool);
}

// One picture or video of a platform's images folder, in export order, with its file name.
// An item whose data is missing (the store could not read it) is skipped: it has no file and
// only a line in the image report. A picture that fills several roles of the platform is one
// use: `slots` holds every slot it fills, the one it is rendered for first.
struct MediaUse {
  const catalogue::ImageSlot* slot = nullptr;
  std::size_t image = 0;
  std::optional<std::size_t> picture;  // the pool's distinct picture; none for a video
  std::string file;
  bool skipped = false;
  std::vector<const catalogue::ImageSlot*> slots;
};

// The image report's line for a skipped item, after its name and slot.
constexpr std::string_view k_skipped_tr = "Atlandı: görsel okunamadı; yeniden ekleyin.";
constexpr std::string_view k_skipped_en = "Skipped: the picture could not be read; add it again.";

// What every part of the archive is made from.
struct ExportFacts {
  const model::Project& project;  // carries its effective sales selection
  PlatformSpan platforms;
  const ExportTexts& texts;
  std::string selection;
  std::string exported_at;
  std::vector<std::string> sales_languages;
  Readiness readiness;
  std::vector<PlatformFolderPlan> folders;   // one per platform
  std::vector<std::vector<MediaUse>> media;  // one list per platform
};

// An entry of the plan that is filled when the archive is written.
struct MediaItem {
  std::size_t platform = 0;
  std::size_t use = 0;
};
struct ImageReportItem {
  std::size_t platform = 0;
};
struct QualityReportItem {
  std::size_t platform = 0;
};
using Item = std::variant<MediaItem, ImageReportItem, QualityReportItem>;

// The two reports of a platform, filled as its pictures and videos are written.
struct PlatformReports {
  std::vector<std::string> lines;
  Json quality = Json::array();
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

// The file extension of `use`: the slot's output format, "mp4" for a video.
std::string media_extension(const model::ProjectImage& image, const catalogue::ImageSlot& slot) {
  return std::string(image.is_video() ? "mp4" : images::format_name(images::output_format(slot)));
}

// Names the files of one platform's `uses`. The names of the documented form
// ("<stem>-<label>-01.jpg") stay when each picture has one and they already sort in upload
// order; otherwise (a picture fills several roles, or the names misorder) every
// name starts with its place in that order ("01-main-image-<stem>.jpg", "02-gallery-…"), so
// that a file manager lists the files as the guide does.
void name_media(std::vector<MediaUse>& uses, const model::Project& project,
                const std::string& stem) {
  std::vector<std::string> names;
  int number = 1;
  for (const MediaUse& use : uses) {
    if (use.skipped) continue;
    names.push_back(picture_base_name(stem, use.slot->label.en, number++) + '.' +
                    media_extension(project.images[use.image], *use.slot));
  }
  const bool documented =
      std::is_sorted(names.begin(), names.end()) &&
      std::none_of(uses.begin(), uses.end(), [](const MediaUse& u) { return u.slots.size() > 1; });
  std::size_t digits = 2;
  for (std::size_t n = names.size(); n >= 100; n /= 10) ++digits;
  std::size_t k = 0;
  for (MediaUse& use : uses) {
    if (use.skipped) continue;
    if (documented) {
      use.file = names[k++];
      continue;
    }
    std::string place = std::to_string(++k);
    place.insert(0, digits - place.size(), '0');
    use.file = place + '-' + slug(use.slot->label.en) + '-' + stem + '.' +
               media_extension(project.images[use.image], *use.slot);
  }
}

// Every platform's pictures and videos: slot by slot, the project's items of the slot's role
// in project order, no more per slot than the slot takes. A picture that another slot of the
// platform already holds with the same bytes (the same item in two roles, or two items of
// the same data) is written once. A picture's format follows from its slot, so every name is
// known before anything is rendered; each picture is registered with `pool`.
// `picture_of` gives the distinct picture a use of an item in a slot makes (see PicturePool).
using PictureOf = std::function<std::size_t(std::size_t image, const catalogue::ImageSlot& slot)>;

std::vector<std::vector<MediaUse>> plan_media(const model::Project& project, PlatformSpan platforms,
                                              const PictureOf& picture_of) {
  const std::string stem = picture_stem(project.product.title, project.product.name);
  std::vector<std::vector<MediaUse>> media(platforms.size());
  for (std::size_t i = 0; i < platforms.size(); ++i) {
    std::vector<MediaUse>& uses = media[i];
    for (const catalogue::ImageSlot& slot : platforms[i]->slots) {
      int taken = 0;
      for (std::size_t k = 0; k < project.images.size(); ++k) {
        const model::ProjectImage& image = project.images[k];
        if (std::find(image.roles.begin(), image.roles.end(), slot.role) == image.roles.end())
          continue;
        if (taken >= slot.max) break;
        ++taken;
        MediaUse use{&slot, k};
        use.slots.push_back(&slot);
        // Read now if not yet: a picture found broken only then is skipped too.
        if (image.data_url.empty() && image.data_missing()) {
          use.skipped = true;
          uses.push_back(std::move(use));
          continue;
        }
        if (!image.is_video()) use.picture = picture_of(k, slot);
        auto same = std::find_if(uses.begin(), uses.end(), [&](const MediaUse& other) {
          if (other.skipped) return false;
          return use.picture ? other.picture == use.picture : other.image == k;
        });
        if (same != uses.end()) {
          if (std::find(same->slots.begin(), same->slots.end(), &slot) == same->slots.end())
            same->slots.push_back(&slot);
          continue;
        }
        uses.push_back(std::move(use));
      }
    }
    name_media(uses, project, stem);
  }
  return media;
}

// The labels of every slot `use` fills, in `lang`: "Kapak + Galeri".
std::string roles_text(const MediaUse& use, std::string_view lang) {
  std::string out;
  for (const catalogue::ImageSlot* slot : use.slots) {
    if (!out.empty()) out += " + ";
    out += slot_label(*slot, lang);
  }
  return out;
}

// The guide's line for `use`: its file name, and the roles it fills when it fills several
// ("01-cover-….jpg (Kapak + Galeri)").
std::string guide_entry(const MediaUse& use, std::string_view lang) {
  if (use.slots.size() < 2) return use.file;
  return use.file + " (" + roles_text(use, lang) + ")";
}

// The upload kit of platform `index`: field files, guide (naming every picture), manifest,
// then the pictures and videos and the two reports, which are filled when written.
void plan_platform_folder(ArchivePlan& plan, std::vector<Item>& items, const ExportFacts& f,
                          std::size_t index) {
  const catalogue::PlatformProfile& platform = *f.platforms[index];
  const PlatformFolderPlan& folder = f.folders[index];
  const std::vector<MediaUse>& media = f.media[index];
  const std::string& root = folder.folder_name;

  plan.add_folder(root);
  for (const PlannedFile& file : folder.files) {
    if (!support::trim(file.content).empty()) plan.add_text(join(root, file.name), file.content);
  }
  std::vector<std::string> names;
  for (const MediaUse& use : media) {
    if (!use.skipped) names.push_back(guide_entry(use, f.project.app_language));
  }
  std::string guide = platform_guide(f.project, platform, f.readiness, names);
  plan.add_text(join(root, f.texts.readme_file), guide);
  plan.add_text(join(root, f.texts.all_in_one_file), std::move(guide));
  plan.add_text(
      join(join(root, k_system_folder), "manifest.json"),
      support::stringify(platform_manifest(platform, folder, f.readiness, f.exported_at)));
  const std::string images_folder = join(root, folder.image_folder_name);
  plan.add_folder(images_folder);
  for (std::size_t u = 0; u < media.size(); ++u) {
    if (media[u].skipped) continue;
    plan.add_pending(join(images_folder, media[u].file), items.size());
    items.push_back(MediaItem{index, u});
  }
  plan.add_pending(join(root, f.texts.image_report_file), items.size());
  items.push_back(ImageReportItem{index});
  plan.add_pending(join(root, f.texts.image_quality_report_file), items.size());
  items.push_back(QualityReportItem{index});
}

// Every entry of the archive in order: the root files and language folders, one upload kit
// per platform, then the sales content, the review index and the AI prompt pack.
ArchivePlan plan_archive(const ExportFacts& f, const ExportOptions& options,
                         support::EpochMs started, std::vector<Item>& items) {
  const model::Project& project = f.project;
  ArchivePlan plan;
  model::OriginalDataUrl originals;
  if (options.project_file_originals == ProjectFileOriginals::yes) {
    originals = [&options](const model::ProjectImage& image) {
      return model::original_data_url(image, options.originals);
    };
  }
  plan.add_text(f.texts.edit_project_file,
                model::project_file_content(project, f.selection, started, originals));
  plan.add_text(
      join(k_system_folder, "manifest.json"),
      support::stringify(root_manifest(project, f.platforms, f.sales_languages, f.readiness,
                                       f.exported_at, options.runtime_mode)));
  plan.add_text(f.texts.readme_file, root_summary(project.app_language, f.readiness.score));
  plan.add_text(f.texts.package_preview_file,
                package_preview(project, f.platforms, f.folders, f.readiness.score));
  write_language_folders(plan, project, f.platforms, f.selection, f.sales_languages, f.exported_at);
  for (std::size_t i = 0; i < f.platforms.size(); ++i) plan_platform_folder(plan, items, f, i);
  write_sales_content(plan, project, f.platforms, f.exported_at, options.spelling_report,
                      laid_out_languages(f.selection, f.sales_languages));
  write_review_index(plan, project, f.platforms, f.exported_at);
  write_ai_prompt_pack(plan, project, f.platforms, f.exported_at);
  write_feeds(plan, project, f.platforms);
  return plan;
}

// Writes picture or video `item` as `name`, adding its line to the platform's reports.
Status write_media(ZipWriter& zip, const std::string& name, DosTime time, const ExportFacts& f,
                   const MediaItem& item, PicturePool& pool, PlatformReports& reports) {
  const catalogue::PlatformProfile& platform = *f.platforms[item.platform];
  const MediaUse& use = f.media[item.platform][item.use];
  const catalogue::ImageSlot& slot = *use.slot;
  const model::ProjectImage& image = f.project.images[use.image];
  const std::string& lang = f.project.app_language;
  const std::string label = roles_text(use, lang);
  if (!use.picture) {
    auto data = support::parse_data_url(image.data_url);
    if (!data.ok() || data->bytes.empty()) {
      return make_error(ErrorCategory::decode,
                        "video " + item_label(image, platform, slot) + " has no data" +
                            (data.ok() ? std::string() : ": " + data.error().message));
    }
    KORVESSA_TRY(zip.add_file(name, data->bytes, time));
    reports.lines.push_back(use.file + " | " + label + " | source video | " +
                            images::size_text(data->bytes.size()));
    return Ok{};
  }
  auto picture = pool.wait(*use.picture);
  if (!picture.ok()) {
    return make_error(picture.error().category,
                      "image " + item_label(image, platform, slot) +
                          " cannot be rendered: " + picture.error().message);
  }
  const SpooledBytes& bytes = (*picture)->bytes;
  KORVESSA_TRY(zip.add_file_copy(name, bytes.fd, bytes.offset, bytes.size, bytes.crc, time));
  images::ImageReport record = (*picture)->report;
  record.source_name = image.name;
  record.role = slot.role;
  images::FitMode fit = images::fit_mode(slot);
  reports.lines.push_back(use.file + " | " + label + " | " + record.target_size + " | " +
                          std::string(images::short_fit_description(fit, lang)) + " | " +
                          record.format + " | " + record.output_size + " / max " +
                          js_number(record.max_mb) + " MB | source=" + record.source_size + " | " +
                          record.compliance_message +
                          (record.enlargement.empty() ? "" : " | " + record.enlargement));
  reports.quality.push_back(images::to_json(record));
  return Ok{};
}

// Streams every entry of `plan` into `zip` in order, each written once; pictures are taken
// from `pool` as they are reached, while later ones still render.
Status write_archive(ZipWriter& zip, const ArchivePlan& plan, std::span<const Item> items,
                     const ExportFacts& f, PicturePool& pool, const support::Clock& clock) {
  std::vector<PlatformReports> reports(f.platforms.size());
  for (const ArchivePlan::Entry& entry : plan.entries()) {
    const DosTime time = dos_time_utc(clock.now_ms());
    if (std::holds_alternative<ArchivePlan::Folder>(entry.content)) {
      KORVESSA_TRY(zip.add_directory(entry.name, time));
    } else if (const auto* text = std::get_if<std::string>(&entry.content)) {
      KORVESSA_TRY(zip.add_file(entry.name, *text, time));
    } else if (const auto* deferred = std::get_if<ArchivePlan::Deferred>(&entry.content)) {
      KORVESSA_TRY(zip.add_file(entry.name, deferred->make(), time));
    } else {
      const Item& item = items[std::get<ArchivePlan::Pending>(entry.content).index];
      if (const auto* media = std::get_if<MediaItem>(&item)) {
        KORVESSA_TRY(write_media(zip, entry.name, time, f, *media, pool, reports[media->platform]));
      } else if (const auto* report = std::get_if<ImageReportItem>(&item)) {
        std::vector<std::string>& lines = reports[report->platform].lines;
        for (const MediaUse& use : f.media[report->platform]) {
          if (!use.skipped) continue;
          lines.push_back(
              f.project.images[use.image].name + " | " +
              slot_label(*use.slot, f.project.app_language) + " | " +
              std::string(f.project.app_language == "tr" ? k_skipped_tr : k_skipped_en));
        }
        KORVESSA_TRY(zip.add_file(
            entry.name, lines.empty() ? "No images exported." : support::join_lines(lines), time));
      } else {
        const auto& quality = std::get<QualityReportItem>(item);
        KORVESSA_TRY(
            zip.add_file(entry.name, support::stringify(reports[quality.platform].quality), time));
      }
    }
  }
  return Ok{};
}

}  // namespace

std::vector<KitPicture> kit_pictures(const model::Project& project,
                                     const catalogue::PlatformProfile& platform) {
  // The pictures the export's pool tells apart: one per source (picture_sources) and output.
  const std::vector<std::size_t> source_of = picture_sources(project, true);
  std::map<std::tuple<std::size_t, int, int, int, int, double>, std::size_t> pictures;
  const PictureOf picture_of = [&](std::size_t k, const catalogue::ImageSlot& slot) {
    const std::size_t source = source_of[k];
    const images::Size size = images::target_size(slot);
    const auto key = std::make_tuple(source, size.width, size.height, int(images::fit_mode(slot)),
                                     int(images::output_format(slot)), images::max_mb(slot));
    return pictures.emplace(key, pictures.size()).first->second;
  };
  const catalogue::PlatformProfile* one[] = {&platform};
  std::vector<KitPicture> out;
  const std::vector<std::vector<MediaUse>> media = plan_media(project, one, picture_of);
  for (const MediaUse& use : media.front()) {
    if (use.skipped || !use.picture) continue;
    out.push_back({use.image, use.file});
  }
  return out;
}

review::SourceLongerSide picture_sides(const model::Project& project,
                                       model::OriginalReader originals) {
  auto known = std::make_shared<std::map<std::string, std::optional<int>>>();
  return [known, originals =
                     std::move(originals)](const model::ProjectImage& image) -> std::optional<int> {
    const std::string key = image.id + '\n' + image.original_hash;
    if (auto it = known->find(key); it != known->end()) return it->second;
    std::optional<images::Size> size;
    if (!image.original_data_url.empty()) {
      size = images::data_url_declared_size(image.original_data_url);
    } else if (!image.original_hash.empty() && originals) {
      if (auto bytes = originals(image.original_hash)) size = images::declared_size(*bytes);
    }
    if (!size) size = images::data_url_declared_size(image.data_url);
    std::optional<int> side;
    if (size) side = std::max(size->width, size->height);
    known->emplace(key, side);
    return side;
  };
}

namespace {

Result<ExportOutcome> build(const model::Project& project, PlatformSpan platforms,
                            const ExportOptions& options) {
  const support::Clock& clock = *options.clock;
  const support::EpochMs started = clock.now_ms();
  const std::string selection = *project.sales_language_selection;
  review::ReadinessReport report = review::review_readiness(
      project, platforms,
      options.longer_side ? options.longer_side : picture_sides(project, options.originals));
  ExportFacts facts{project,
                    platforms,
                    export_texts(project.app_language),
                    selection,
                    support::iso_utc_ms(started),
                    export_sales_languages(project, selection),
                    Readiness{report.score, report.warnings},
                    {},
                    {}};
  for (const catalogue::PlatformProfile* p : platforms)
    facts.folders.push_back(platform_folder_plan(project, *p));

  auto spool = open_spool(options.destination);
  if (!spool.ok()) return spool.error();
  auto zip = ZipWriter::create(options.destination);
  if (!zip.ok()) return zip.error();

  PicturePool pool(project, project.app_language, spool->get(), options.threads, options.progress,
                   options.originals);
  facts.media =
      plan_media(project, platforms, [&pool](std::size_t image, const catalogue::ImageSlot& slot) {
        return pool.add(image, slot);
      });
  pool.use_cache(options.render_cache);
  // The texts are planned while the pictures render.
  pool.start();
  std::vector<Item> items;
  const ArchivePlan plan = plan_archive(facts, options, started, items);
  KORVESSA_TRY(write_archive(**zip, plan, items, facts, pool, clock));
  auto written = (*zip)->finish(options.existing);
  if (!written.ok()) return written.error();

  ExportOutcome outcome;
  outcome.path = std::move(*written);
  for (const auto& uses : facts.media) {
    outcome.pictures += std::size_t(std::count_if(
        uses.begin(), uses.end(), [](const MediaUse& u) { return u.picture && !u.skipped; }));
  }
  outcome.distinct_pictures = pool.distinct();
  outcome.reused_pictures = pool.reused();
  if (options.render_cache) options.render_cache->trim();
  for (const auto& uses : facts.media) {
    outcome.videos += std::size_t(std::count_if(
        uses.begin(), uses.end(), [](const MediaUse& u) { return !u.picture && !u.skipped; }));
  }
  outcome.record = export_record(project, platforms, facts.sales_languages, facts.readiness.score,
                                 archive_file_name(project.name));
  outcome.record.id = model::generate_id(*options.ids);
  outcome.record.at = support::iso_utc_ms(clock.now_ms());
  return outcome;
}

}  // namespace

Result<ExportOutcome> build_export(const model::Project& project,
                                   std::span<const catalogue::PlatformProfile* const> platforms,
                                   const ExportOptions& options) {
  if (!options.clock || !options.ids) {
    return make_error(ErrorCategory::internal, "export needs a clock and an id generator");
  }
  std::string selection = model::effective_sales_selection(project);
  if (project.sales_language_selection == selection) return build(project, platforms, options);
  // A copy when the project does not carry its effective selection yet; its pictures and
  // videos are shared, not copied.
  model::Project snapshot = project;
  snapshot.sales_language_selection = std::move(selection);
  return build(snapshot, platforms, options);
}

}  // namespace korvessa::export_
