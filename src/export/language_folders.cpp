#include "export/language_folders.hpp"

#include <algorithm>

#include "drafting/drafts.hpp"
#include "drafting/quality.hpp"
#include "drafting/sales_languages.hpp"
#include "drafting/spelling.hpp"
#include "export/language_folder_lines.hpp"
#include "export/names.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::export_ {

namespace {

using support::Json;

constexpr std::string_view k_app = "Korvessa Zidazir";
constexpr std::size_t k_display_name_max = 90;

// Picks the Turkish or the English text by archive language.
struct Pick {
  bool tr;
  std::string_view operator()(const lines::Line2& line) const { return tr ? line.tr : line.en; }
};

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// Everything one language and platform folder needs to know.
struct Context {
  const model::Project& project;
  const LanguageFolderNames& names;
  std::string_view archive_language;
  Pick pick;
  std::string_view exported_at;

  Context(const model::Project& p, std::string_view at)
      : project(p),
        names(language_folder_names(p.app_language)),
        archive_language(export_::archive_language(p.app_language)),
        pick{archive_language == "tr"},
        exported_at(at) {}

  // The project's name, else the product's, else a fixed title.
  [[nodiscard]] std::string project_title() const {
    if (!project.name.empty()) return project.name;
    if (!project.product.name.empty()) return project.product.name;
    return "Korvessa Zidazir Project";
  }
  [[nodiscard]] std::string project_label() const {
    return project.name.empty() ? "-" : project.name;
  }
};

std::string platform_name(const catalogue::PlatformProfile& p) {
  if (!p.name.en.empty()) return p.name.en;
  if (!p.id.empty()) return p.id;
  return language_platform_folder(p);
}

std::string row_platform_name(const catalogue::PlatformProfile& p) {
  if (!p.name.en.empty()) return p.name.en;
  if (!p.id.empty()) return p.id;
  return "Platform";
}

// Every line of `table` as `pick` has it, added to `out`.
void add_lines(std::vector<std::string>& out, std::span<const lines::Line2> table, Pick pick) {
  for (const lines::Line2& line : table) out.emplace_back(pick(line));
}

void add_lines(std::vector<std::string>& out, std::span<const std::string_view> table) {
  for (std::string_view line : table) out.emplace_back(line);
}

std::vector<std::string> review_questions(Pick pick) {
  std::vector<std::string> questions;
  add_lines(questions, lines::k_review_questions, pick);
  return questions;
}

std::string translation_review_guide(const Context& c, PlatformSpan platforms,
                                     std::string_view language, std::string_view folder) {
  const Pick& pick = c.pick;
  std::string label = drafting::english_language_label(language);
  std::vector<std::string> out = {
      std::string(pick(lines::k_translation_guide_title)),
      "",
      cat({pick(lines::k_project), c.project_title()}),
      cat({pick(lines::k_sales_language), label, " (", folder, ")"}),
      cat({pick(lines::k_exported_at), c.exported_at}),
      "",
  };
  add_lines(out, lines::k_translation_guide_body, pick);
  out.emplace_back("");
  out.emplace_back(pick(lines::k_platforms));
  for (const catalogue::PlatformProfile* p : platforms) {
    const std::string& name = pick.tr && !p->name.tr.empty() ? p->name.tr : p->name.en;
    out.push_back("- " + name);
  }
  if (platforms.empty()) out.emplace_back("- Platform");
  return support::join_lines(out);
}

std::string language_manifest(const Context& c, const catalogue::PlatformProfile& p,
                              std::string_view language, std::string_view folder) {
  Json m = Json::object();
  m["app"] = k_app;
  m["step"] = "S82A";
  m["purpose"] = "localized-multi-language-export-folder-structure";
  m["appLanguage"] = c.archive_language;
  m["salesLanguage"] = language;
  m["salesLanguageFolder"] = folder;
  m["platformId"] = p.id;
  m["platformName"] = p.name.en;
  m["note"] = c.pick(lines::k_language_manifest_note);
  return support::stringify(m);
}

// The head of a language and platform folder's text: `title`, the project (`project`), the
// folder, the platform and the export time, then a blank line.
std::vector<std::string> platform_folder_head(const Context& c, const lines::Line2& title,
                                              std::string_view project, std::string_view folder,
                                              const catalogue::PlatformProfile& p) {
  const Pick& pick = c.pick;
  return {
      std::string(pick(title)),
      "",
      cat({pick(lines::k_project), project}),
      cat({pick(lines::k_language_folder), folder}),
      cat({"Platform: ", platform_name(p)}),
      cat({pick(lines::k_exported_at), c.exported_at}),
      "",
  };
}

std::string platform_export_guide(const Context& c, const catalogue::PlatformProfile& p,
                                  std::string_view folder) {
  const Pick& pick = c.pick;
  std::vector<std::string> out =
      platform_folder_head(c, lines::k_platform_guide_title, c.project_title(), folder, p);
  add_lines(out, lines::k_platform_guide_body, pick);
  out.emplace_back("");
  out.emplace_back(pick(lines::k_sales_draft_files));
  for (std::string_view f : c.names.sales_draft_files()) out.push_back(cat({"- ", f}));
  out.emplace_back("");
  out.emplace_back(pick(lines::k_ai_review_files));
  out.push_back(cat({"- ", c.names.ai_prompt}));
  out.push_back(cat({"- ", c.names.ai_checklist}));
  out.push_back(cat({"- ", c.names.ai_manifest}));
  out.emplace_back("");
  out.emplace_back(pick(lines::k_recommended_workflow));
  add_lines(out, lines::k_platform_guide_steps, pick);
  out.emplace_back("");
  out.emplace_back(pick(lines::k_important));
  out.emplace_back(pick(lines::k_closing_note));
  return support::join_lines(out);
}

std::string multi_sales_summary(const Context& c, std::string_view folder) {
  const Pick& pick = c.pick;
  std::vector<std::string> out = {
      std::string(pick(lines::k_sales_summary_title)),  "", cat({pick(lines::k_language), folder}),
      cat({pick(lines::k_project), c.project_label()}), "",
  };
  add_lines(out, lines::k_sales_summary_body, pick);
  return support::join_lines(out);
}

std::string sales_draft_summary(const Context& c, const catalogue::PlatformProfile& p,
                                std::string_view folder) {
  const Pick& pick = c.pick;
  std::vector<std::string> out =
      platform_folder_head(c, lines::k_draft_summary_title, c.project_label(), folder, p);
  out.emplace_back(pick(lines::k_files_in_folder));
  for (std::string_view f : c.names.sales_draft_files()) out.push_back(cat({"- ", f}));
  out.emplace_back("");
  out.emplace_back(pick(lines::k_important));
  out.emplace_back(pick(lines::k_closing_note));
  return support::join_lines(out);
}

Json draft_file_names(const Context& c) {
  Json files = Json::array();
  for (std::string_view f : c.names.sales_draft_files()) files.push_back(f);
  return files;
}

std::string sales_draft_manifest(const Context& c, const catalogue::PlatformProfile& p,
                                 std::string_view language, std::string_view folder,
                                 SpellingReportFile spelling) {
  Json m = Json::object();
  m["app"] = k_app;
  m["feature"] = "S82A localized multi-language sales content files";
  m["appLanguage"] = c.archive_language;
  m["language"] = language;
  m["languageFolder"] = folder;
  m["platformId"] = p.id;
  m["platformName"] = platform_name(p);
  m["exportedAt"] = c.exported_at;
  m["files"] = draft_file_names(c);
  m["reviewRequired"] = true;
  m["note"] = c.pick(lines::k_draft_manifest_note);
  if (spelling == SpellingReportFile::yes) {
    m["spellingReport"] = std::string(folder) + "/" + std::string(k_spelling_report_file);
  }
  return support::stringify(m);
}

std::string folder_path(std::string_view folder, const catalogue::PlatformProfile& p) {
  return cat({folder, "/", language_platform_folder(p)});
}

std::string language_review_index(const Context& c, std::span<const ReviewRow> rows) {
  const Pick& pick = c.pick;
  std::vector<std::string> out = {std::string(pick(lines::k_language_index_title))};
  for (const ReviewRow& row : rows) {
    out.emplace_back("");
    out.push_back(cat({pick(lines::k_language_folder), row.folder}));
    out.push_back("Platform: " + row.platform_name);
    out.push_back("Path: " + row.path);
    out.emplace_back("");
    out.emplace_back(pick(lines::k_checklist));
    for (const std::string& q : row.checks) out.push_back("- " + q);
  }
  return support::join_lines(out);
}

std::string ai_review_checklist(const Context& c, std::string_view language,
                                std::string_view display_name) {
  const Pick& pick = c.pick;
  std::vector<std::string> out = {
      std::string(pick(lines::k_checklist_title)),
      "",
      std::string(pick(lines::k_checklist_standard)),
      cat({pick(lines::k_target_language), drafting::english_language_label(language)}),
      cat({pick(lines::k_target_platform), display_name}),
      "",
      std::string(pick(lines::k_workflow)),
      cat({pick(lines::k_checklist_open_before), c.names.ai_prompt,
           pick(lines::k_checklist_open_after)}),
  };
  add_lines(out, lines::k_checklist_workflow, pick);
  out.emplace_back("");
  out.emplace_back(pick(lines::k_quality_checks));
  add_lines(out, lines::k_checklist_quality, pick);
  out.emplace_back("");
  out.emplace_back(pick(lines::k_checklist_note));
  return support::join_lines(out);
}

std::string ai_review_manifest(const Context& c, std::string_view language, std::string_view folder,
                               std::string_view display_name) {
  Json m = Json::object();
  m["source"] = k_app;
  m["standard"] = "KPS";
  m["package"] = "S82A localized AI translation review prompt pack";
  m["appLanguage"] = c.archive_language;
  m["language"] = language;
  m["languageFolder"] = folder;
  m["languageLabel"] = drafting::english_language_label(language);
  m["platform"] = display_name;
  m["providerMode"] = "manual-ai-review";
  m["liveProviderCall"] = false;
  m["exportedAt"] = c.exported_at;
  m["humanReviewRequired"] = true;
  return support::stringify(m);
}

bool is_display_name_junk(char32_t c) {
  switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*':
      return true;
    default:
      return c < 0x20;
  }
}

}  // namespace

std::string html_escape(std::string_view text) { return support::html_escape(text, "&#039;"); }

std::string language_platform_display_name(const model::Project& project,
                                           const catalogue::PlatformProfile& p) {
  std::string name;
  const std::string* own = p.name.find(project.app_language);
  if (own && !own->empty())
    name = *own;
  else if (!p.name.tr.empty())
    name = p.name.tr;
  else if (!p.name.en.empty())
    name = p.name.en;
  else if (!p.id.empty())
    name = p.id;
  else
    name = "Platform";
  std::u32string kept;
  for (char32_t c : support::to_utf32(name))
    if (!is_display_name_junk(c)) kept.push_back(c);
  std::string out =
      support::cut_utf16(support::collapse_spaces(support::to_utf8(kept)), k_display_name_max);
  return out.empty() ? "Platform" : out;
}

std::vector<ReviewRow> review_rows(const model::Project& project, PlatformSpan platforms,
                                   std::string_view exported_at) {
  Context c(project, exported_at);
  std::vector<std::string> files;
  for (std::string_view f : c.names.sales_draft_files()) files.emplace_back(f);
  files.emplace_back(c.names.sales_draft_manifest);
  std::vector<std::string> questions = review_questions(c.pick);
  std::vector<ReviewRow> rows;
  for (const std::string& language : drafting::project_sales_languages(project)) {
    std::string folder = drafting::language_folder_code(language);
    for (const catalogue::PlatformProfile* p : platforms) {
      rows.push_back(ReviewRow{language, folder, p->id, row_platform_name(*p),
                               folder_path(folder, *p) + "/", files, questions,
                               std::string(exported_at)});
    }
  }
  return rows;
}

std::vector<std::string> laid_out_languages(std::string_view selection,
                                            std::span<const std::string> sales_languages) {
  if (selection != "all") return {};
  if (sales_languages.empty()) return drafting::sales_languages_of("all");
  return {sales_languages.begin(), sales_languages.end()};
}

void write_language_folders(ArchivePlan& archive, const model::Project& project,
                            PlatformSpan platforms, std::string_view selection,
                            std::span<const std::string> sales_languages,
                            std::string_view exported_at) {
  Context c(project, exported_at);
  for (const std::string& language : laid_out_languages(selection, sales_languages)) {
    std::string folder = drafting::language_folder_code(language);
    archive.add_text(folder + "/" + std::string(c.names.folder_guide),
                     translation_review_guide(c, platforms, language, folder));
    for (const catalogue::PlatformProfile* p : platforms) {
      std::string base = folder_path(folder, *p);
      archive.add_text(base + "/" + std::string(c.names.readme),
                       platform_export_guide(c, *p, folder));
      archive.add_text(cat({base, "/", k_system_folder, "/", k_language_manifest}),
                       language_manifest(c, *p, language, folder));
    }
  }
}

void write_sales_content(ArchivePlan& archive, const model::Project& project,
                         PlatformSpan platforms, std::string_view exported_at,
                         SpellingReportFile spelling, std::span<const std::string> laid_out) {
  Context c(project, exported_at);
  const drafting::SpellingAccepted accepted = drafting::accepted_words(project);
  for (const std::string& language : drafting::project_sales_languages(project)) {
    drafting::ListingDraft draft = drafting::sales_draft_for_language(project, language);
    std::string folder = drafting::language_folder_code(language);
    archive.add_text(folder + "/" + std::string(c.names.multi_sales_summary),
                     multi_sales_summary(c, folder));
    if (spelling == SpellingReportFile::yes) {
      // The check is the costly part of the language folders: it runs when the report is
      // written, after the pictures, rather than beside their rendering.
      archive.add_deferred(folder + "/" + std::string(k_spelling_report_file),
                           [&project, accepted, language, folder, at = std::string(exported_at)] {
                             const auto fields = drafting::draft_spelling_fields(project, language);
                             return spelling_report_text(
                                 project, drafting::check_spelling(language, fields, accepted),
                                 folder, at);
                           });
    }
    const std::string* fields[] = {&draft.title,  &draft.summary,  &draft.keywords,
                                   &draft.target, &draft.included, &draft.license};
    const bool readme_placed =
        std::find(laid_out.begin(), laid_out.end(), language) != laid_out.end();
    for (const catalogue::PlatformProfile* p : platforms) {
      std::string base = folder_path(folder, *p) + "/";
      if (!readme_placed) {
        archive.add_text(base + std::string(c.names.readme), platform_export_guide(c, *p, folder));
      }
      auto files = c.names.sales_draft_files();
      for (std::size_t i = 0; i < files.size(); ++i)
        archive.add_text(base + std::string(files[i]), *fields[i]);
      archive.add_text(base + std::string(c.names.sales_draft_summary),
                       sales_draft_summary(c, *p, folder));
      archive.add_text(base + std::string(c.names.sales_draft_manifest),
                       sales_draft_manifest(c, *p, language, folder, spelling));
    }
  }
}

std::string spelling_report_text(const model::Project& project,
                                 const drafting::SpellingReport& report, std::string_view folder,
                                 std::string_view exported_at) {
  Context c(project, exported_at);
  const Pick& pick = c.pick;
  // The draft file each checked field is written to.
  const auto file_of = [&](std::string_view field) -> std::string_view {
    if (field == "title") return c.names.title;
    if (field == "summary") return c.names.description;
    if (field == "keywords") return c.names.keywords;
    if (field == "target") return c.names.target;
    if (field == "included") return c.names.included;
    if (field == "license") return c.names.license;
    return field;
  };
  std::vector<std::string> out = {
      std::string(pick(lines::k_spelling_title)),
      "",
      cat({pick(lines::k_project), c.project_label()}),
      cat({pick(lines::k_language_folder), folder}),
      cat({pick(lines::k_exported_at), exported_at}),
      "",
  };
  switch (report.state) {
    case drafting::SpellingState::not_checked:
      out.emplace_back(pick(lines::k_spelling_not_checked));
      break;
    case drafting::SpellingState::no_dictionary:
#ifdef _WIN32
      out.push_back(cat({pick(lines::k_spelling_no_dictionary_file_before), report.dictionary_file,
                         pick(lines::k_spelling_no_dictionary_file_after)}));
#else
      out.push_back(cat({pick(lines::k_spelling_no_dictionary_before), report.package,
                         pick(lines::k_spelling_no_dictionary_after)}));
#endif
      break;
    case drafting::SpellingState::checked:
      out.push_back(
          cat({pick(lines::k_spelling_words_to_check), std::to_string(report.words.size())}));
      for (const auto& w : report.words) {
        std::string line = cat({"- ", file_of(w.field), ": ", w.word});
        for (std::size_t i = 0; i < w.suggestions.size(); ++i) {
          line += (i == 0 ? " → " : ", ") + w.suggestions[i];
        }
        if (w.suggestions.empty()) line += pick(lines::k_spelling_no_suggestions);
        out.push_back(std::move(line));
      }
      break;
  }
  out.emplace_back("");
  out.emplace_back(pick(lines::k_spelling_note));
  return support::join_lines(out);
}

std::string review_index_text(const model::Project& project, std::span<const ReviewRow> rows,
                              std::string_view exported_at) {
  Context c(project, exported_at);
  const Pick& pick = c.pick;
  std::vector<std::string> out = {
      std::string(pick(lines::k_review_index_title)),
      "",
      cat({pick(lines::k_project), c.project_title()}),
      cat({pick(lines::k_exported_at), exported_at}),
      "",
      std::string(pick(lines::k_important)),
  };
  add_lines(out, lines::k_review_index_notes, pick);
  out.emplace_back("");
  out.emplace_back(pick(lines::k_review_folders));
  for (const ReviewRow& row : rows) {
    out.emplace_back("");
    out.push_back("[" + row.folder + "] " + row.platform_name);
    out.push_back("Path: " + row.path);
    std::string files = "Files: ";
    for (std::size_t i = 0; i < row.files.size(); ++i) files += (i ? ", " : "") + row.files[i];
    out.push_back(std::move(files));
    out.emplace_back(pick(lines::k_checklist));
    for (const std::string& q : row.checks) out.push_back("- " + q);
  }
  out.emplace_back("");
  out.emplace_back(pick(lines::k_status_meaning));
  add_lines(out, lines::k_review_index_status, pick);
  return support::join_lines(out);
}

std::string review_index_html(const model::Project& project, std::span<const ReviewRow> rows,
                              std::string_view exported_at) {
  Context c(project, exported_at);
  const Pick& pick = c.pick;
  std::string_view title = pick(lines::k_html_title);
  std::string out = "<!doctype html><html lang=\"";
  out += c.archive_language;
  out +=
      "\"><head><meta charset=\"utf-8\" /><meta name=\"viewport\" "
      "content=\"width=device-width, initial-scale=1\" /><title>Korvessa Zidazir - ";
  out += title;
  out += "</title><style>";
  out += lines::k_html_style;
  out += "</style></head><body><div class=\"card\"><h1>";
  out += title;
  out += "</h1><p><strong>";
  out += pick(lines::k_html_project);
  out += "</strong>: " + html_escape(c.project_title()) + "</p><p><strong>";
  out += pick(lines::k_html_exported);
  out += "</strong>: " + html_escape(exported_at) + "</p><div class=\"note\"><strong>";
  out += pick(lines::k_html_note);
  out += "</strong>: ";
  out += pick(lines::k_html_note_text);
  out += "</div><div class=\"links\">";
  const std::pair<std::string_view, std::string_view> links[] = {
      {k_google_translate_url, "Google Translate"},
      {k_deepl_url, "DeepL"},
      {k_chatgpt_url, "ChatGPT"}};
  for (const auto& [url, label] : links) {
    out += cat(
        {"<a href=\"", url, "\" target=\"_blank\" rel=\"noopener noreferrer\">", label, "</a>"});
  }
  out += "</div><table><thead><tr><th>";
  out += pick(lines::k_html_language);
  out += "</th><th>Platform</th><th>";
  out += pick(lines::k_html_folder);
  out += "</th><th>";
  out += pick(lines::k_html_review);
  out += "</th></tr></thead><tbody>";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReviewRow& row = rows[i];
    if (i) out += '\n';
    out += "<tr><td><strong>" + html_escape(row.folder) + "</strong></td><td>" +
           html_escape(row.platform_name) + "</td><td><code>" + html_escape(row.path) +
           "</code></td><td>";
    for (std::size_t f = 0; f < row.files.size(); ++f) {
      if (f) out += ' ';
      out += "<code>" + html_escape(row.files[f]) + "</code>";
    }
    out += "<ul>";
    for (const std::string& q : row.checks) out += "<li>" + html_escape(q) + "</li>";
    out += "</ul></td></tr>";
  }
  out += "</tbody></table></div></body></html>";
  return out;
}

void write_review_index(ArchivePlan& archive, const model::Project& project, PlatformSpan platforms,
                        std::string_view exported_at) {
  Context c(project, exported_at);
  std::vector<ReviewRow> rows = review_rows(project, platforms, exported_at);
  archive.add_text(c.names.review_index, review_index_text(project, rows, exported_at));
  archive.add_text(c.names.review_index_html, review_index_html(project, rows, exported_at));

  Json index = Json::object();
  index["app"] = k_app;
  index["feature"] = "S82A localized multi-language translation review index";
  index["appLanguage"] = c.archive_language;
  index["projectId"] = project.id;
  index["projectName"] = project.name;
  index["exportedAt"] = exported_at;
  index["reviewRequired"] = true;
  Json list = Json::array();
  for (const ReviewRow& row : rows) {
    Json r = Json::object();
    r["language"] = row.language;
    r["folder"] = row.folder;
    r["platformId"] = row.platform_id;
    r["platformName"] = row.platform_name;
    r["path"] = row.path;
    r["files"] = row.files;
    r["checks"] = row.checks;
    r["exportedAt"] = row.exported_at;
    list.push_back(std::move(r));
  }
  index["rows"] = std::move(list);
  index["note"] = c.pick(lines::k_review_index_note);
  archive.add_text(cat({k_system_folder, "/", k_review_index_json}), support::stringify(index));

  // One index per language folder holding the block of every platform of that language,
  // rather than the same path rewritten per platform until only the last one is left.
  std::size_t start = 0;
  while (start < rows.size()) {
    std::size_t end = start;
    while (end < rows.size() && rows[end].folder == rows[start].folder) ++end;
    archive.add_text(
        rows[start].folder + "/" + std::string(c.names.language_review_index),
        language_review_index(c, std::span<const ReviewRow>(rows).subspan(start, end - start)));
    start = end;
  }
}

namespace {

std::string ai_review_prompt(const model::Project& project,
                             const catalogue::PlatformProfile& platform, std::string_view language,
                             const drafting::ListingDraft& draft, std::string_view exported_at) {
  Context c(project, exported_at);
  const model::ProductInfo& product = project.product;
  drafting::PromptSourceFields source;
  source.product_name = drafting::clean_text(!product.name.empty()    ? product.name
                                             : !product.title.empty() ? product.title
                                                                      : project.name);
  source.title = drafting::clean_text(draft.title);
  source.summary = drafting::clean_text(draft.summary);
  source.target = drafting::clean_text(draft.target);
  source.included = drafting::clean_text(draft.included);
  source.keywords = drafting::clean_text(draft.keywords);
  source.license = drafting::clean_text(draft.license);

  std::vector<std::string> out;
  add_lines(out, lines::k_prompt_head);
  out.push_back("Target language: " + drafting::english_language_label(language));
  out.push_back("Target platform: " + language_platform_display_name(project, platform));
  out.push_back("Project: " + c.project_label());
  out.push_back(cat({"Exported at: ", exported_at}));
  add_lines(out, lines::k_prompt_task);
  out.push_back(drafting::target_language_rule(language));
  add_lines(out, lines::k_prompt_risks_heading);
  for (std::string& line : drafting::prompt_risk_lines(language, source))
    out.push_back(std::move(line));
  add_lines(out, lines::k_prompt_rules);
  out.push_back("Product name: " + source.product_name);
  out.push_back("Title: " + source.title);
  out.push_back("Short description: " + source.summary);
  out.push_back("Target audience: " + source.target);
  out.push_back("Package content: " + source.included);
  out.push_back("Keywords: " + source.keywords);
  out.push_back("License note: " + source.license);
  add_lines(out, lines::k_prompt_workflow_heading);
  out.push_back(cat({"1. Compare this prompt with ", c.names.title, ", ", c.names.description,
                     " and ", c.names.keywords, " in the same folder."}));
  add_lines(out, lines::k_prompt_workflow);
  return support::join_lines(out);
}

}  // namespace

std::string ai_review_prompt(const model::Project& project,
                             const catalogue::PlatformProfile& platform, std::string_view language,
                             std::string_view exported_at) {
  return ai_review_prompt(project, platform, language,
                          drafting::sales_draft_for_language(project, language), exported_at);
}

void write_ai_prompt_pack(ArchivePlan& archive, const model::Project& project,
                          PlatformSpan platforms, std::string_view exported_at) {
  Context c(project, exported_at);
  Json prompts = Json::array();
  for (const std::string& language : drafting::strict_project_sales_languages(project)) {
    std::string folder = drafting::language_folder_code(language);
    drafting::ListingDraft draft = drafting::sales_draft_for_language(project, language);
    for (const catalogue::PlatformProfile* p : platforms) {
      std::string base = folder_path(folder, *p) + "/";
      std::string display = language_platform_display_name(project, *p);
      archive.add_text(base + std::string(c.names.ai_prompt),
                       ai_review_prompt(project, *p, language, draft, exported_at));
      archive.add_text(base + std::string(c.names.ai_checklist),
                       ai_review_checklist(c, language, display));
      archive.add_text(base + std::string(c.names.ai_manifest),
                       ai_review_manifest(c, language, folder, display));
      Json entry = Json::object();
      entry["language"] = language;
      entry["languageFolder"] = folder;
      entry["platform"] = display;
      entry["promptFile"] = base + std::string(c.names.ai_prompt);
      prompts.push_back(std::move(entry));
    }
  }
  Json index = Json::object();
  index["source"] = k_app;
  index["standard"] = "KPS";
  index["package"] = "S82A localized AI translation prompt quality polish";
  index["appLanguage"] = c.archive_language;
  index["providerMode"] = "manual-ai-review";
  index["liveProviderCall"] = false;
  index["exportedAt"] = exported_at;
  index["prompts"] = std::move(prompts);
  archive.add_text(cat({k_system_folder, "/", k_ai_prompt_index_json}), support::stringify(index));
}

}  // namespace korvessa::export_
