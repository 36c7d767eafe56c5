#pragma once
// Settings fixed when the program is built: names, file-format versions, the maker's
// addresses and the bounds on untrusted input.

#include <cstddef>
#include <string_view>

namespace korvessa::model {

// The program's name as written into project and backup files.
inline constexpr std::string_view k_app_name = "Korvessa Zidazir";
// Version mark of the project and backup file formats.
inline constexpr std::string_view k_file_format_version = "S61";
inline constexpr std::string_view k_project_file_type = "kpublish-project";
inline constexpr std::string_view k_backup_file_type = "kpublish-backup";
inline constexpr std::string_view k_backup_file_name = "korvessa-publish-backup.ppb";
inline constexpr std::string_view k_backup_mime_type = "application/json";

// The maker's web address (stored in the demo project's `website` field) and the base of
// its hub and support pages ("<base>/<tr|en>", "<base>/<tr|en>/support").
inline constexpr std::string_view k_maker_web_address = "https://rodireziri.example";
inline constexpr std::string_view k_maker_hub_base = "https://rodireziri.example/hub";
// Reverse-domain application identifier: the maker's domain followed by ".publish".
inline constexpr std::string_view k_app_identifier = "example.rodireziri.publish";

// Largest project file that import reads. Projects carry their images and videos as data
// URLs, so real files reach hundreds of megabytes; anything past this is refused rather
// than exhausting memory.
inline constexpr std::size_t k_max_project_file_bytes = std::size_t{1} << 30;
// Deepest JSON nesting that import accepts; a project needs about six levels.
inline constexpr int k_max_project_json_depth = 64;
// Most images and videos one project holds. A file or a pick past it is refused, not cut.
inline constexpr std::size_t k_max_project_media = 500;
// Longest text of a project, in UTF-16 code units (the pictures' data excepted): what a
// seller types fits many times over; a file past it is refused.
inline constexpr std::size_t k_max_project_text_units = 100000;

}  // namespace korvessa::model
