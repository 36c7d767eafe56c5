#pragma once
// The language folders of the archive: per sales language a folder (TR, EN, ES, AR, CN, IN)
// with one subfolder per platform holding that language's sales draft, a read-me, a summary,
// a manifest and an AI review kit; at the root a review index (text, HTML, JSON) and the AI
// prompt index. Everything is offline text and says that a person must review it.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "drafting/spelling.hpp"
#include "export/archive.hpp"
#include "model/project.hpp"
#include "support/json.hpp"

namespace korvessa::export_ {

using PlatformSpan = std::span<const catalogue::PlatformProfile* const>;

// The public pages the review index links to.
inline constexpr std::string_view k_google_translate_url = "https://translate.google.com/";
inline constexpr std::string_view k_deepl_url = "https://www.deepl.com/translator";
inline constexpr std::string_view k_chatgpt_url = "https://chatgpt.com/";

// Names of the two JSON files in the root system folder.
inline constexpr std::string_view k_review_index_json = "coklu-dil-kontrol-indeksi.json";
inline constexpr std::string_view k_ai_prompt_index_json = "ai-ceviri-kontrol-promptlari.json";
inline constexpr std::string_view k_language_manifest = "language-manifest.json";

// One language and platform folder to review.
struct ReviewRow {
  std::string language;
  std::string folder;
  std::string platform_id;
  std::string platform_name;
  std::string path;
  std::vector<std::string> files;
  std::vector<std::string> checks;
  std::string exported_at;
};

// The platform's name as the AI review files show it: in the project's `appLanguage`, else
// Turkish, English, id or "Platform"; without < > : " / \ | ? * and control characters,
// white space collapsed, at most 90 characters.
[[nodiscard]] std::string language_platform_display_name(const model::Project& project,
                                                         const catalogue::PlatformProfile& p);

// Review rows: per sales language of the project, per platform in order.
[[nodiscard]] std::vector<ReviewRow> review_rows(const model::Project& project,
                                                 PlatformSpan platforms,
                                                 std::string_view exported_at);

// The sales languages whose folders write_language_folders lays out ahead of the platform
// folders: `sales_languages` (all six when empty) for `selection` "all", none otherwise.
[[nodiscard]] std::vector<std::string> laid_out_languages(
    std::string_view selection, std::span<const std::string> sales_languages);

// Per language of laid_out_languages() the translation review guide, and per platform the
// read-me and the language manifest.
void write_language_folders(ArchivePlan& archive, const model::Project& project,
                            PlatformSpan platforms, std::string_view selection,
                            std::span<const std::string> sales_languages,
                            std::string_view exported_at);

// Whether each language folder gets its spelling report.
enum class SpellingReportFile { no, yes };
// The spelling report's name in every language folder, in both archive languages.
inline constexpr std::string_view k_spelling_report_file = "spelling.txt";

// Per sales language of the project: the sales summary, with `spelling` the spelling report
// of the language's drafts, and per platform the read-me, the six draft files, the draft
// summary and the draft manifest (which then names the report under `spellingReport`). The
// languages of `laid_out` (see laid_out_languages) have their read-mes placed already. The
// spelling reports are made when the archive is written, so `project` must live until then.
void write_sales_content(ArchivePlan& archive, const model::Project& project,
                         PlatformSpan platforms, std::string_view exported_at,
                         SpellingReportFile spelling = SpellingReportFile::no,
                         std::span<const std::string> laid_out = {});

// The spelling report of one language folder `folder`: the words to check of `report`, each
// with the draft file it stands in and its suggestions; the note for Chinese or for a
// missing dictionary instead.
[[nodiscard]] std::string spelling_report_text(const model::Project& project,
                                               const drafting::SpellingReport& report,
                                               std::string_view folder,
                                               std::string_view exported_at);

// The root review index (text, HTML, JSON) and one language review index per language folder
// listing every platform of that language in order.
void write_review_index(ArchivePlan& archive, const model::Project& project, PlatformSpan platforms,
                        std::string_view exported_at);

// Per strict sales language of the project and per platform the AI review prompt, checklist
// and manifest; then the AI prompt index.
void write_ai_prompt_pack(ArchivePlan& archive, const model::Project& project,
                          PlatformSpan platforms, std::string_view exported_at);

// The single texts, exposed for the tests and the preview.
[[nodiscard]] std::string review_index_text(const model::Project& project,
                                            std::span<const ReviewRow> rows,
                                            std::string_view exported_at);
[[nodiscard]] std::string review_index_html(const model::Project& project,
                                            std::span<const ReviewRow> rows,
                                            std::string_view exported_at);
[[nodiscard]] std::string ai_review_prompt(const model::Project& project,
                                           const catalogue::PlatformProfile& platform,
                                           std::string_view language, std::string_view exported_at);

// "&", "<", ">", the double quote and the apostrophe as HTML entities.
[[nodiscard]] std::string html_escape(std::string_view text);

}  // namespace korvessa::export_
