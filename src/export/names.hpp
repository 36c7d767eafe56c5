#pragma once
// Names inside the export archive: the slug rule for names made from user text, the two
// platform folder rules, the archive and picture file names, and the two localised name
// tables (export texts in six languages, language-folder files in two).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "catalogue/types.hpp"

namespace korvessa::export_ {

inline constexpr std::string_view k_default_slug = "korvessa-publish";

// The longest slug: long enough for any real product name, short enough that every entry
// of an archive extracts under C:\Users\<name>\Downloads\<archive folder>\ within
// Windows' 260 characters, and far under the 255 bytes of a name on Linux and macOS.
inline constexpr std::size_t k_slug_max = 64;

// An ASCII name for a file or folder: accents and combining marks dropped, Turkish letters
// folded, every run of characters other than A-Z, a-z, 0-9, ".", "_", "-" made one "-",
// runs of "-" collapsed, one "-" trimmed at each end, lower-cased; `fallback` when the text
// is empty or nothing is left. Example: "Işıklı Çanta Ağacı" gives "isikli-canta-agaci".
// So that every system extracts the name: leading dots go (".hidden" gives "hidden"), a
// slug over k_slug_max characters is cut at its last "-" within them (or in the word when
// that boundary would keep less than half), and a Windows device name before a dot gets a
// "_" ("Aux. Cable" gives "aux_.-cable").
[[nodiscard]] std::string slug(std::string_view text, std::string_view fallback = k_default_slug);

// The cut every slug gets: an ASCII `name` over k_slug_max characters cut at its last "-"
// within them (in the word when that would keep less than half), without a trailing "-" or
// "."; shorter names come back unchanged.
[[nodiscard]] std::string shorten_name(std::string name);

// Whether Windows reserves `name` for a device: CON, PRN, AUX, NUL, COM1-COM9 or LPT1-LPT9 in
// any case, alone or before a dot ("nul.txt", "Com3.tar.gz").
[[nodiscard]] bool is_windows_reserved(std::string_view name);

// The root platform folder: the English name (else "Platform") with every run of white
// space made one "_". A "/" in the name nests folders: "Other Software / App" gives
// "Other_Software_/_App".
[[nodiscard]] std::string root_platform_folder(const catalogue::PlatformProfile& platform);

// The platform's folder inside a language folder: the slug of its English name, else of its
// id, else of "Platform" ("google-play", "other-software-app").
[[nodiscard]] std::string language_platform_folder(const catalogue::PlatformProfile& platform);

// "<slug of the project name>-korvessa-publish.zip".
[[nodiscard]] std::string archive_file_name(std::string_view project_name);

// The stem every picture and video of a platform shares: the slug of the product title, else
// of the product name, else of "korvessa".
[[nodiscard]] std::string picture_stem(std::string_view title, std::string_view name);

// "<stem>-<slug of the slot's English label>-<number, at least two digits>".
// Example: ("cat-care-planner-printable", "Main image", 1) gives
// "cat-care-planner-printable-main-image-01".
[[nodiscard]] std::string picture_base_name(std::string_view stem, std::string_view label_en,
                                            int number);

// File and folder names plus the guide texts, one column per language.
struct ExportTexts {
  std::string_view language;
  std::string_view title_file;
  std::string_view description_file;
  std::string_view keywords_file;
  std::string_view bullet_points_file;
  std::string_view package_content_file;
  std::string_view images_folder;
  std::string_view readme_file;
  std::string_view all_in_one_file;
  std::string_view edit_project_file;
  std::string_view image_report_file;
  std::string_view package_preview_file;
  std::string_view image_quality_report_file;
  std::string_view readme_title;
  std::string_view score_label;
  std::string_view platform_link;
  std::string_view copy_title;
  std::string_view copy_description;
  std::string_view copy_tags;
  std::string_view upload_images;
  std::string_view final_check;
  std::string_view prepared_with;
  std::string_view open_project_instruction;
};

// The column for `language`; any language the table does not have selects English.
[[nodiscard]] const ExportTexts& export_texts(std::string_view language);

// The names of the language folders, in Turkish (without Turkish letters) or English.
struct LanguageFolderNames {
  std::string_view language;
  std::string_view readme;
  std::string_view title;
  std::string_view description;
  std::string_view keywords;
  std::string_view target;
  std::string_view included;
  std::string_view license;
  std::string_view sales_draft_summary;
  std::string_view sales_draft_manifest;
  std::string_view multi_sales_summary;
  std::string_view folder_guide;
  std::string_view review_index;
  std::string_view review_index_html;
  std::string_view language_review_index;
  std::string_view ai_prompt;
  std::string_view ai_checklist;
  std::string_view ai_manifest;

  // The six sales-draft field files, in the order they are written and listed.
  [[nodiscard]] std::array<std::string_view, 6> sales_draft_files() const {
    return {title, description, keywords, target, included, license};
  }
};

// "tr" for a Turkish archive, "en" for every other `app_language`.
[[nodiscard]] std::string_view archive_language(std::string_view app_language);

// The Turkish column for `app_language` "tr", the English one otherwise.
[[nodiscard]] const LanguageFolderNames& language_folder_names(std::string_view app_language);

// The system folder at the root and inside every platform folder.
inline constexpr std::string_view k_system_folder = "_Korvessa_System";

}  // namespace korvessa::export_
