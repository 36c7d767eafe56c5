#pragma once
// The one place where text becomes a file path and a path becomes text. The program's text is
// UTF-8; a path is the system's own form: the same bytes on Linux, UTF-16 on Windows (where
// std::filesystem would read a plain std::string in the ANSI code page and garble every name
// outside it). scripts/check-paths keeps other code from making paths out of plain strings.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvessa::support {

// The path named by the UTF-8 text `text`.
[[nodiscard]] std::filesystem::path path_from_utf8(std::string_view text);

// The path's name as UTF-8 text: with the system's separators, and with forward slashes.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);
[[nodiscard]] std::string generic_path_text(const std::filesystem::path& path);

// The environment variable `name` as UTF-8 text (read in UTF-16 on Windows); nothing when it
// is not set or empty.
[[nodiscard]] std::optional<std::string> environment_text(const char* name);
[[nodiscard]] std::optional<std::filesystem::path> environment_path(const char* name);

#ifdef _WIN32
// A path the system gave in UTF-16 (a known folder, a file dialog's answer).
[[nodiscard]] std::filesystem::path path_from_wide(const wchar_t* text);
// UTF-16 text from UTF-8 and back.
[[nodiscard]] std::wstring wide_from_utf8(std::string_view text);
[[nodiscard]] std::string utf8_from_wide(std::wstring_view text);
#endif

}  // namespace korvessa::support
