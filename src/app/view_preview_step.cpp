// Step 4, Preview & Export: the score card, the listing preview, the result and the histories.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "app/texts.hpp"
#include "app/view_parts.hpp"
#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "drafting/providers.hpp"
#include "drafting/quality.hpp"
#include "export/manifests.hpp"
#include "images/slots.hpp"
#include "model/project_ops.hpp"
#include "review/readiness.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::app::view {

namespace {

// clang-format off
constexpr std::string_view k_product_title_fallback = "Product title";
constexpr std::string_view k_summary_fallback = "Short description preview.";
constexpr std::size_t k_listed_issues = 8;
constexpr std::size_t k_preview_tags = 12;
constexpr std::size_t k_preview_thumbs = 12;
// clang-format on

// The texts a version preview shows, after the project name.
constexpr std::pair<std::string_view, std::string_view> k_version_fields[] = {
    {"name", "productName"},
    {"title", "customTitle"},
    {"summary", "summary"},
    {"keywords", "keywords"}};

// A history label in words of the interface language; a label of another program stays.
std::string history_label(std::string_view lang, std::string_view label) {
  // clang-format off
  static constexpr std::pair<std::string_view, std::string_view> k_labels[] = {
      {store::k_label_demo_created,       "labelDemoCreated"},
      {store::k_label_manual_save,        "labelManualSave"},
      {store::k_label_autosave,           "labelAutosave"},
      {store::k_label_open_sync,          "labelOpenSync"},
      {store::k_label_global_sync,        "labelGlobalSync"},
      {store::k_label_before_sales,       "labelBeforeSales"},
      {store::k_label_before_industry,    "labelBeforeIndustry"},
      {store::k_label_before_subcategory, "labelBeforeSubcategory"},
      {store::k_label_before_restore,     "labelBeforeRestore"},
      {store::k_label_before_undo,        "labelBeforeUndo"},
      {k_label_before_suggestion,         "labelBeforeSuggestion"},
      {k_label_before_group,              "labelBeforeGroup"},
  };
  // clang-format on
  for (const auto& [stored, key] : k_labels) {
    if (stored == label) return str(text(lang, key));
  }
  return str(label);
}

ExportRow export_row(std::string_view lang, const model::ExportRecord& record) {
  return ExportRow{.file_name = record.file_name,
                   .at = record.at,
                   .platforms = platform_names(record.platforms, lang),
                   .score = record.score ? std::to_string(whole(*record.score)) : std::string("-")};
}

}  // namespace

PreviewStepView preview_step(const AppCore& core, const model::Project& project,
                             const std::vector<const catalogue::PlatformProfile*>& scope,
                             const review::ReadinessView& review, const StepScores& scores) {
  const std::string& lang = core.interface_language();
  const auto& focus = catalogue::platform_or_first(project.active_platform_id);

  const auto score_part = [&](std::string_view key, int value) {
    return ScorePart{.label = str(text(lang, key)), .value = std::to_string(value) + "/100"};
  };
  std::vector<IssueView> issues = issue_lines(lang, review.issues, scope, k_listed_issues);
  const review::ErrorStands errors = review::error_stands(review.issues);
  ScoreCardView score_card{
      .headline = str(text(lang, "publishScore")) + ": " + std::to_string(review.overall) +
                  "/100 — " + str(text(lang, review::readiness_level_key(review.overall, errors))),
      .verdict = str(review::readiness_level_key(review.overall, errors)),
      .parts = {score_part("platformScore", review.platform_score),
                score_part("productScore", review.product_score),
                score_part("imageScore", review.image_score),
                score_part("fileScore", review.file_score)},
      .issues_title = str(text(lang, "itemsToFix")),
      .issues = std::move(issues),
      .fix_label = str(text(lang, "goFix")),
      .ready_line = str(text(lang, "ready")),
  };

  // The listing preview.
  const model::ProjectImage* shown = core.preview_image();
  MediaView media{.no_images = str(text(lang, "noImages")),
                  .hint = str(text(lang, "mainImageHint"))};
  if (shown) {
    media.main =
        MainMediaView{.id = shown->id, .video = shown->is_video(), .url = image_address(shown->id)};
  }
  // The first thumbnails, the one shown among them; the rest are counted.
  std::vector<const model::ProjectImage*> listed;
  for (const auto& image : project.images) {
    if (listed.size() == k_preview_thumbs) break;
    listed.push_back(&image);
  }
  if (shown && std::ranges::none_of(listed, [&](const model::ProjectImage* image) {
        return image->id == shown->id;
      })) {
    listed.back() = shown;  // the list is full: the shown one is beyond it
  }
  for (const model::ProjectImage* item : listed) {
    const model::ProjectImage& image = *item;
    media.thumbs.push_back(
        ThumbnailView{.id = image.id,
                      .label = support::replace_all(str(text(lang, "thumbnailOf")), "{name}",
                                                    image.name.empty() ? image.id : image.name),
                      .video = image.is_video(),
                      .url = image_address(image.id),
                      .active = shown && shown->id == image.id,
                      .select = action<"selectPreviewImage", "imageId">(image.id)});
  }
  if (project.images.size() > listed.size()) {
    media.more_thumbs = support::replace_all(str(text(lang, "moreThumbnails")), "{n}",
                                             std::to_string(project.images.size() - listed.size()));
  }
  std::string heading = project.product.title;
  if (heading.empty()) heading = project.product.name;
  if (heading.empty()) heading = k_product_title_fallback;
  auto tags = model::keyword_items(project.product.keywords);
  if (tags.size() > k_preview_tags) tags.resize(k_preview_tags);
  ListingView listing{.media = std::move(media),
                      .title = heading,
                      .summary = project.product.summary.empty() ? std::string(k_summary_fallback)
                                                                 : project.product.summary,
                      .tags = std::move(tags)};

  // The export area and its result panel.
  std::optional<ExportResultView> result;
  if (const auto& last = core.last_export()) {
    const bool saved_here = core.delivery() == FileDelivery::downloads_folder;
    result = ExportResultView{
        .title = str(text(lang, "exportReady")),
        .hint = str(text(lang, saved_here ? "downloadHint" : "browserDownloadHint")),
        .copy_label = str(text(lang, "copyFileName")),
        .location_label = str(text(lang, "savedLocation")),
        .location = str(text(lang, saved_here ? "downloadsFolder" : "browserDownloads")),
        .file_name_label = str(text(lang, "fileName")),
        .file_name = last->file_name,
        .created_at_label = str(text(lang, "createdAt")),
        .created_at = last->at,
        .score_label = str(text(lang, "score")),
        .score = std::to_string(last->score ? whole(*last->score) : review.overall) + "/100",
        .platforms_label = str(text(lang, "platformsLabel")),
        .platforms = platform_names(last->platforms, lang),
        .re_export_label = str(text(lang, "reExport")),
    };
  }

  const std::string selection = model::effective_sales_selection(project);
  std::vector<std::string> sales_languages;
  if (selection != model::k_all_sales_languages) sales_languages.push_back(selection);

  std::vector<VersionView> versions;
  const auto& shown_version = core.version_preview();
  for (const auto& entry : core.version_history()) {
    versions.push_back(VersionView{.id = entry.id,
                                   .at = entry.at,
                                   .label = history_label(lang, entry.label),
                                   .open = shown_version && shown_version->entry_id == entry.id,
                                   .toggle = action<"toggleVersionPreview", "id">(entry.id),
                                   .restore = action<"restoreVersion", "id">(entry.id)});
  }
  std::optional<std::vector<LabelledText>> version_texts;
  if (shown_version) {
    const auto& product = shown_version->snapshot.product;
    version_texts.emplace().push_back(
        {.label = str(text(lang, "projectName")), .value = shown_version->snapshot.name});
    for (const auto& [key, label_key] : k_version_fields) {
      version_texts->push_back(
          {.label = str(text(lang, label_key)), .value = *model::product_text(product, key)});
    }
  }
  std::vector<ExportRow> exports;
  for (const auto& record : core.export_history()) exports.push_back(export_row(lang, record));

  return PreviewStepView{
      .title = str(text(lang, "preview")) + " — " + catalogue::profile_name(focus, lang),
      .score_label = score_label(lang, 3, scores),
      .preview_label = str(text(lang, "openPreview")),
      .export_label = str(text(lang, "packageReady")),
      .link_label = str(text(lang, "platformLink")),
      .score_card = std::move(score_card),
      .listing = std::move(listing),
      .output_line = str(text(lang, "openOutput")),
      .message = core.message(),
      .result = std::move(result),
      .tree_title = str(text(lang, "exportPreview")),
      .tree = export_::export_tree_preview(scope, lang, selection, sales_languages),
      .version_title = str(text(lang, "versionHistory")),
      .versions = std::move(versions),
      .version_texts = std::move(version_texts),
      .no_versions = str(text(lang, "noVersions")),
      .restore_label = str(text(lang, "restoreVersion")),
      .show_version_label = str(text(lang, "showVersion")),
      .hide_version_label = str(text(lang, "hideVersion")),
      .export_title = str(text(lang, "exportHistory")),
      .exports = std::move(exports),
      .re_export_label = str(text(lang, "reExport")),
      .spelling_report = {.label = str(text(lang, "spellingReport")),
                          .on = project.spelling_report.value_or(false)},
      .originals = {.label = str(text(lang, "exportOriginals")), .on = core.export_originals()},
  };
}

}  // namespace korvessa::app::view
