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
  };
  // clang-format on
  for (const auto& [stored, key] : k_labels) {
    if (stored == label) return str(text(lang, key));
  }
  return str(label);
}

std::string_view severity_colour(std::string_view severity) {
  if (severity == "error") return "#f87171";
  if (severity == "info") return "#38bdf8";
  return "#fbbf24";
}

Json export_row(std::string_view lang, const model::ExportRecord& record) {
  return Json{{"fileName", record.file_name},
              {"at", record.at},
              {"platforms", platform_names(record.platforms, lang)},
              {"score", record.score ? std::to_string(whole(*record.score)) : std::string("-")}};
}

}  // namespace

Json preview_step(const AppCore& core, const model::Project& project,
                  const std::vector<const catalogue::PlatformProfile*>& scope,
                  const review::ReadinessView& review, const StepScores& scores) {
  const std::string& lang = core.interface_language();
  const auto& focus = catalogue::platform_or_first(project.active_platform_id);

  const auto score_part = [&](std::string_view key, int value) {
    return Json{{"label", text(lang, key)}, {"value", std::to_string(value) + "/100"}};
  };
  Json issues = Json::array();
  for (std::size_t i = 0; i < review.issues.size() && i < k_listed_issues; ++i) {
    const auto& issue = review.issues[i];
    issues.push_back({{"message", issue.message},
                      {"step", issue.target_step},
                      {"fix", action("setStep", "step", issue.target_step)},
                      {"severity", issue.severity.empty() ? "warning" : issue.severity},
                      {"colour", severity_colour(issue.severity)}});
  }
  Json score_card{
      {"headline", str(text(lang, "publishScore")) + ": " + std::to_string(review.overall) +
                       "/100 — " + str(text(lang, review::readiness_level_key(review.overall)))},
      {"verdict", review::readiness_level_key(review.overall)},
      {"parts", Json::array({score_part("platformScore", review.platform_score),
                             score_part("productScore", review.product_score),
                             score_part("imageScore", review.image_score),
                             score_part("fileScore", review.file_score)})},
      {"issuesTitle", text(lang, "itemsToFix")},
      {"issues", std::move(issues)},
      {"fixLabel", text(lang, "goFix")},
      {"readyLine", text(lang, "ready")},
  };

  // The listing preview.
  const model::ProjectImage* shown = core.preview_image();
  Json media{{"noImages", text(lang, "noImages")}, {"hint", text(lang, "mainImageHint")}};
  media["main"] =
      shown
          ? Json{{"id", shown->id}, {"video", shown->is_video()}, {"url", image_address(shown->id)}}
          : Json(nullptr);
  Json thumbs = Json::array();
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
    thumbs.push_back({{"id", image.id},
                      {"label", support::replace_all(str(text(lang, "thumbnailOf")), "{name}",
                                                     image.name.empty() ? image.id : image.name)},
                      {"video", image.is_video()},
                      {"url", image_address(image.id)},
                      {"active", shown && shown->id == image.id},
                      {"select", action("selectPreviewImage", "imageId", image.id)}});
  }
  media["thumbs"] = std::move(thumbs);
  media["moreThumbs"] =
      project.images.size() > listed.size()
          ? Json(support::replace_all(str(text(lang, "moreThumbnails")), "{n}",
                                      std::to_string(project.images.size() - listed.size())))
          : Json(nullptr);
  std::string heading = project.product.title;
  if (heading.empty()) heading = project.product.name;
  if (heading.empty()) heading = k_product_title_fallback;
  auto tags = model::keyword_items(project.product.keywords);
  if (tags.size() > k_preview_tags) tags.resize(k_preview_tags);
  Json listing{{"media", std::move(media)},
               {"title", heading},
               {"summary", project.product.summary.empty() ? std::string(k_summary_fallback)
                                                           : project.product.summary},
               {"tags", tags}};

  // The export area and its result panel.
  Json result = nullptr;
  if (const auto& last = core.last_export()) {
    result = Json{
        {"title", text(lang, "exportReady")},
        {"hint", text(lang, "downloadHint")},
        {"copyLabel", text(lang, "copyFileName")},
        {"locationLabel", text(lang, "savedLocation")},
        {"location", text(lang, "downloadsFolder")},
        {"fileNameLabel", text(lang, "fileName")},
        {"fileName", last->file_name},
        {"createdAtLabel", text(lang, "createdAt")},
        {"createdAt", last->at},
        {"scoreLabel", text(lang, "score")},
        {"score", std::to_string(last->score ? whole(*last->score) : review.overall) + "/100"},
        {"platformsLabel", text(lang, "platformsLabel")},
        {"platforms", platform_names(last->platforms, lang)},
        {"reExportLabel", text(lang, "reExport")},
    };
  }

  const std::string selection = model::effective_sales_selection(project);
  std::vector<std::string> sales_languages;
  if (selection != model::k_all_sales_languages) sales_languages.push_back(selection);
  Json tree = export_::export_tree_preview(scope, lang, selection, sales_languages);

  Json versions = Json::array();
  const auto& shown_version = core.version_preview();
  for (const auto& entry : core.version_history()) {
    const bool open = shown_version && shown_version->entry_id == entry.id;
    versions.push_back({{"id", entry.id},
                        {"at", entry.at},
                        {"label", history_label(lang, entry.label)},
                        {"open", open},
                        {"toggle", action("toggleVersionPreview", "id", entry.id)},
                        {"restore", action("restoreVersion", "id", entry.id)}});
  }
  Json version_texts = nullptr;
  if (shown_version) {
    version_texts = Json::array();
    const auto& product = shown_version->snapshot.product;
    version_texts.push_back(
        {{"label", text(lang, "projectName")}, {"value", shown_version->snapshot.name}});
    for (const auto& [key, label_key] : k_version_fields) {
      version_texts.push_back(
          {{"label", text(lang, label_key)}, {"value", *model::product_text(product, key)}});
    }
  }
  Json exports = Json::array();
  for (const auto& record : core.export_history()) exports.push_back(export_row(lang, record));

  return Json{
      {"title", str(text(lang, "preview")) + " — " + catalogue::profile_name(focus, lang)},
      {"scoreLabel", score_label(lang, 3, scores)},
      {"previewLabel", text(lang, "openPreview")},
      {"exportLabel", text(lang, "packageReady")},
      {"linkLabel", text(lang, "platformLink")},
      {"scoreCard", std::move(score_card)},
      {"listing", std::move(listing)},
      {"outputLine", text(lang, "openOutput")},
      {"message", core.message()},
      {"result", std::move(result)},
      {"treeTitle", text(lang, "exportPreview")},
      {"tree", std::move(tree)},
      {"versionTitle", text(lang, "versionHistory")},
      {"versions", std::move(versions)},
      {"versionTexts", std::move(version_texts)},
      {"noVersions", text(lang, "noVersions")},
      {"restoreLabel", text(lang, "restoreVersion")},
      {"showVersionLabel", text(lang, "showVersion")},
      {"hideVersionLabel", text(lang, "hideVersion")},
      {"exportTitle", text(lang, "exportHistory")},
      {"exports", std::move(exports)},
      {"reExportLabel", text(lang, "reExport")},
      {"spellingReport", Json{{"label", text(lang, "spellingReport")},
                              {"on", project.spelling_report.value_or(false)}}},
  };
}

}  // namespace korvessa::app::view
