/*
 * Turns a project, its platforms and a readiness result into the JSON manifests, the export log's
 * record and a text preview of the archive tree. The builders only read their arguments and return
 * new values, so they share no state and need no call order among themselves. They take the sales
 * languages as a finished list, which export_sales_languages works out from a selection. Platform
 * folder names come from the slug and folder rules of export/names, language folder names from
 * drafting.
 */
#include "export/manifests.hpp"

#include "drafting/sales_languages.hpp"
#include "export/names.hpp"
#include "images/render.hpp"

namespace korvessa::export_ {

namespace {

using support::Json;

constexpr std::string_view k_app_name = "Korvessa Zidazir";
constexpr std::string_view k_manifest_version = "S61";
constexpr std::string_view k_default_profile_version = "v2026";

// Gives one code per language in the order given, duplicates included, so entry i of
// "salesLanguageFolders" belongs to entry i of "salesLanguages".
std::vector<std::string> folder_codes(std::span<const std::string> languages) {
  std::vector<std::string> codes;
  for (const std::string& l : languages) codes.push_back(drafting::language_folder_code(l));
  return codes;
}

// Starts from an explicit array, so an empty list is still written as an array.
Json string_array(std::span<const std::string> values) {
  Json array = Json::array();
  for (const std::string& v : values) array.push_back(v);
  return array;
}

}  // namespace

std::vector<std::string> export_sales_languages(const model::Project& project,
                                                std::string_view selection) {
  // This branch never reads `project`; export_tree_preview relies on that when it passes a
  // default-constructed one.
  if (selection == "all") {
    std::vector<std::string> all;
    for (const drafting::SalesLanguage& l : drafting::sales_languages()) all.emplace_back(l.id);
    return all;
  }
  // The language whose folder the sales content writes: the selection's, which may differ
  // from the output language (output "en", selection "es" writes "ES/"), so that the
  // manifest and the record describe the archive.
  if (!selection.empty()) return drafting::sales_languages_of(selection);
  return drafting::project_sales_languages(project);
}

std::string profile_version(const catalogue::PlatformProfile& platform) {
  return platform.version.empty() ? std::string(k_default_profile_version) : platform.version;
}

// Each pointer in `platforms` is dereferenced unchecked here and in the other builders, so none
// may be null.
Json root_manifest(const model::Project& project,
                   std::span<const catalogue::PlatformProfile* const> platforms,
                   std::span<const std::string> sales_languages, const Readiness& readiness,
                   std::string_view exported_at, std::string_view runtime_mode) {
  Json m = Json::object();
  m["app"] = k_app_name;
  m["version"] = k_manifest_version;
  m["exportedAt"] = exported_at;
  m["projectId"] = project.id;
  m["projectName"] = project.name;
  m["appLanguage"] = project.app_language;
  m["outputLanguage"] = project.output_language;
  // A project without a selection is written as an empty string, so the key is present either way;
  // export_record does the same.
  m["salesLanguageSelection"] = project.sales_language_selection.value_or("");
  m["salesLanguages"] = string_array(sales_languages);
  m["salesLanguageFolders"] = string_array(folder_codes(sales_languages));
  Json list = Json::array();
  for (const catalogue::PlatformProfile* p : platforms) {
    Json entry = Json::object();
    entry["id"] = p->id;
    entry["name"] = p->name.en;
    entry["profileVersion"] = profile_version(*p);
    list.push_back(std::move(entry));
  }
  m["platforms"] = std::move(list);
  m["score"] = readiness.score;
  m["warnings"] = string_array(readiness.warnings);
  m["runtimeMode"] = runtime_mode;
  // A second pass over the same platforms in the same order, so entry i here describes the same
  // platform as entry i of "platforms".
  Json preview = Json::array();
  for (const catalogue::PlatformProfile* p : platforms) {
    Json entry = Json::object();
    entry["platformId"] = p->id;
    entry["folder"] = slug(p->name.en);
    Json slots = Json::array();
    for (const catalogue::ImageSlot& slot : p->slots) {
      // Size, fit, format and megabyte limit are asked of the images module, so this list holds
      // resolved values. platform_manifest instead writes the slot's own fields where they are
      // set.
      images::Size size = images::target_size(slot);
      Json s = Json::object();
      s["role"] = slot.role;
      s["target"] = Json{{"width", size.width}, {"height", size.height}};
      s["fit"] = images::fit_name(images::fit_mode(slot));
      s["format"] = images::format_name(images::output_format(slot));
      s["maxMb"] = images::max_mb(slot);
      slots.push_back(std::move(s));
    }
    entry["imageSlots"] = std::move(slots);
    preview.push_back(std::move(entry));
  }
  m["packagePreview"] = std::move(preview);
  return m;
}

Json platform_manifest(const catalogue::PlatformProfile& platform, const PlatformFolderPlan& plan,
                       const Readiness& readiness, std::string_view exported_at) {
  Json m = Json::object();
  m["platformId"] = platform.id;
  m["platformName"] = platform.name.en;
  m["profileVersion"] = profile_version(platform);
  m["exportedAt"] = exported_at;
  Json files = Json::array();
  for (const PlannedFile& f : plan.files) files.push_back(f.name);
  m["files"] = std::move(files);
  m["imageFolder"] = plan.image_folder_name;
  Json slots = Json::array();
  for (const catalogue::ImageSlot& slot : platform.slots) {
    Json s = Json::object();
    s["role"] = slot.role;
    s["label"] = slot.label.en;
    s["min"] = slot.min;
    s["max"] = slot.max;
    s["preset"] = slot.preset;
    // Width and height are written only when the slot sets them, so a reader must expect either
    // key to be absent.
    if (slot.width) s["width"] = *slot.width;
    if (slot.height) s["height"] = *slot.height;
    s["format"] = slot.format.value_or("jpg");
    // A fit set on the slot is copied as it stands; fit_mode decides only when there is none. The
    // std::string conversion gives both arms of the conditional the same type.
    s["fit"] = slot.fit ? *slot.fit : std::string(images::fit_name(images::fit_mode(slot)));
    slots.push_back(std::move(s));
  }
  m["requiredImageSlots"] = std::move(slots);
  m["score"] = readiness.score;
  Json warnings = Json::array();
  for (const std::string& w : readiness.warnings) {
    // A plain substring test, as the exports of earlier versions made it; an empty name
    // would match everything, so it does not count.
    bool names_platform =
        (!platform.name.tr.empty() && w.find(platform.name.tr) != std::string::npos) ||
        (!platform.name.en.empty() && w.find(platform.name.en) != std::string::npos);
    // A warning without a colon is taken as general and goes to every platform. For a platform
    // called "Shop" in both languages, "Shop: no title" and "No pictures" stay while "Market: no
    // title" is dropped; "Shopfront: no title" also stays, because it contains "Shop".
    if (names_platform || w.find(':') == std::string::npos) warnings.push_back(w);
  }
  m["warnings"] = std::move(warnings);
  return m;
}

// The first two entries have fixed places and the platforms start at index 2. With no languages
// the second entry is still there, as a bare "folders=".
std::vector<std::string> package_summary(
    std::string_view selection, std::span<const std::string> sales_languages,
    std::span<const catalogue::PlatformProfile* const> platforms) {
  std::vector<std::string> summary;
  summary.push_back("sales=" + std::string(selection));
  std::string folders = "folders=";
  std::vector<std::string> codes = folder_codes(sales_languages);
  // The separator goes in front of every code but the first, so codes A, B and C give
  // "folders=A/B/C".
  for (std::size_t i = 0; i < codes.size(); ++i) folders += (i ? "/" : "") + codes[i];
  summary.push_back(std::move(folders));
  for (const catalogue::PlatformProfile* p : platforms)
    summary.push_back(p->name.en + "/" + slug(p->name.en));
  return summary;
}

model::ExportRecord export_record(const model::Project& project,
                                  std::span<const catalogue::PlatformProfile* const> platforms,
                                  std::span<const std::string> sales_languages, int score,
                                  std::string file_name) {
  model::ExportRecord r;
  r.project_id = project.id;
  r.file_name = std::move(file_name);
  for (const catalogue::PlatformProfile* p : platforms) r.platforms.push_back(p->id);
  r.score = score;
  r.app_language = project.app_language;
  r.output_language = project.output_language;
  // Must be set before package_summary runs below, since the summary's "sales=" entry is read back
  // from this field.
  r.sales_language_selection = project.sales_language_selection.value_or("");
  // The span is only a view of the caller's strings; the record takes its own copies so that it
  // can outlive them.
  r.sales_languages.assign(sales_languages.begin(), sales_languages.end());
  r.package_summary = package_summary(r.sales_language_selection, sales_languages, platforms);
  return r;
}

std::vector<std::string> export_tree_preview(
    std::span<const catalogue::PlatformProfile* const> platforms,
    std::string_view interface_language, std::string_view selection,
    std::span<const std::string> sales_languages) {
  const ExportTexts& t = export_texts(interface_language);
  std::vector<std::string> lines;
  lines.emplace_back("Korvessa_Publish_Export/");
  // The text table holds string_views, which operator+ does not join to a std::string, so each one
  // is converted first.
  auto s = [](std::string_view v) { return std::string(v); };
  if (selection != "all") {
    for (const catalogue::PlatformProfile* p : platforms) {
      // The folder name may itself hold a "/", in which case one line shows a nested path: "+--
      // Other_Software_/_App/".
      lines.push_back("+-- " + root_platform_folder(*p) + "/");
      lines.push_back("|   +-- " + s(t.title_file));
      lines.push_back("|   +-- " + s(t.description_file));
      lines.push_back("|   +-- " + s(t.keywords_file));
      lines.push_back("|   +-- " + s(t.images_folder) + "/");
      lines.push_back("|   +-- " + s(t.all_in_one_file));
      lines.push_back("|   +-- " + s(t.readme_file));
    }
    // The sales content's language folder, named as the archive names it.
    for (const std::string& l : sales_languages) {
      // There is no fallback in this branch: an empty `sales_languages` shows the root platform
      // folders and no language folder.
      lines.push_back("+-- " + drafting::language_folder_code(l) + "/");
      for (const catalogue::PlatformProfile* p : platforms)
        lines.push_back("|   +-- " + language_platform_folder(*p) + "/");
    }
    lines.push_back("+-- " + s(t.edit_project_file));
    return lines;
  }
  std::vector<std::string> languages(sales_languages.begin(), sales_languages.end());
  // Only an empty list is replaced by the full set; a shorter list given with "all" is shown as it
  // is.
  if (languages.empty()) languages = export_sales_languages(model::Project{}, "all");
  for (const std::string& l : languages) {
    lines.push_back("+-- " + drafting::language_folder_code(l) + "/");
    for (const catalogue::PlatformProfile* p : platforms) {
      lines.push_back("|   +-- " + root_platform_folder(*p) + "/");
      // The file names in this branch are fixed text; `interface_language` affects only the
      // project file's line at the end.
      lines.emplace_back("|   |   +-- Beni Oku.txt");
      lines.emplace_back("|   |   +-- _Korvessa_System/");
      lines.emplace_back("|   |   +-- language-manifest.json");
    }
    lines.emplace_back("|   +-- Ceviri Kontrol Rehberi.txt");
  }
  lines.emplace_back("+-- _Korvessa_System/");
  lines.emplace_back("|   +-- manifest.json");
  lines.push_back("+-- " + s(t.edit_project_file));
  return lines;
}

}  // namespace korvessa::export_
