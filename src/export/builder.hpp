#pragma once
// The export pack builder: one project snapshot and its platforms in, one ZIP archive out.
//
// The archive holds the project file, the root manifest, summary and package preview, the
// language folders, one upload kit per platform (field files, fitted pictures, copied videos,
// image report, quality report, guide) and the review index and AI prompt pack. It is
// written to an unnamed file in the folder of `destination` and named only when complete; a
// failure (a picture that does not decode, a video without data, a full disk) leaves
// nothing behind and names the item or the archive.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/types.hpp"
#include "export/language_folders.hpp"
#include "export/manifests.hpp"
#include "export/picture_pool.hpp"
#include "export/render_cache.hpp"
#include "export/zip_writer.hpp"
#include "model/export_record.hpp"
#include "model/project.hpp"
#include "review/enlargement.hpp"
#include "support/ids.hpp"
#include "support/result.hpp"
#include "support/time.hpp"

namespace korvessa::export_ {

enum class ProjectFileOriginals { no, yes };

struct ExportOptions {
  // The archive file to write; its folder must exist.
  std::filesystem::path destination;
  // What happens when `destination` is taken: refused by default.
  support::Existing existing = support::Existing::refuse;
  // The export timestamp, the entry times and the record's `at` come from `clock`; the
  // record's id from `ids`.
  const support::Clock* clock = nullptr;
  support::IdGenerator* ids = nullptr;
  ProgressCallback progress;
  // Rendering threads; 0 uses every processor the process may run on.
  unsigned threads = 0;
  std::string_view runtime_mode = k_runtime_mode_desktop;
  // Pictures rendered by earlier exports are taken from here, and new ones kept (none:
  // every picture is rendered).
  RenderCache* render_cache = nullptr;
  // Where the originals that the project's items name by hash are read (none: such items are
  // rendered from their reduced copies).
  model::OriginalReader originals;
  // The longer side of each item's source, for the review's enlargement check (none: found
  // from the pictures themselves, see picture_sides).
  review::SourceLongerSide longer_side;
  // Puts each item's original into the archive's project file (as `originalDataUrl`), read
  // through `originals` (off: the project file as always; the kit holds every picture).
  ProjectFileOriginals project_file_originals = ProjectFileOriginals::no;
  // Adds "spelling.txt" to every language folder (off: the archive as always).
  SpellingReportFile spelling_report = SpellingReportFile::no;
};

struct ExportOutcome {
  model::ExportRecord record;
  std::filesystem::path path;         // where the archive went
  std::size_t pictures = 0;           // picture files in the archive
  std::size_t distinct_pictures = 0;  // of which rendered
  std::size_t reused_pictures = 0;    // of those, taken from the render cache
  std::size_t videos = 0;
};

// The longer side of the picture each item of `project` is drawn from, read from its
// header: the original's (from the item, else through `originals`) when it has one, else its
// data URL's. Each item is read once, when first asked about.
[[nodiscard]] review::SourceLongerSide picture_sides(const model::Project& project,
                                                     model::OriginalReader originals);

// Builds the archive of `project` for `platforms` (its scope, in platform-list order). The
// project's sales selection is replaced by its effective selection first. The record is
// returned, not stored: adding it to the exports log is the caller's step.
[[nodiscard]] Result<ExportOutcome> build_export(
    const model::Project& project, std::span<const catalogue::PlatformProfile* const> platforms,
    const ExportOptions& options);

}  // namespace korvessa::export_
