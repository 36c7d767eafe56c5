#include "support/paths.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>

namespace korvessa::support {

#ifdef _WIN32

std::wstring wide_from_utf8(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

std::filesystem::path path_from_wide(const wchar_t* text) { return std::filesystem::path(text); }

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(wide_from_utf8(text));
}

std::string path_text(const std::filesystem::path& path) { return utf8_from_wide(path.native()); }

std::string generic_path_text(const std::filesystem::path& path) {
  return utf8_from_wide(path.generic_wstring());
}

std::optional<std::string> environment_text(const char* name) {
  const std::wstring wide_name = wide_from_utf8(name);
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (!value || !*value) return std::nullopt;
  return utf8_from_wide(value);
}

std::optional<std::filesystem::path> environment_path(const char* name) {
  const std::wstring wide_name = wide_from_utf8(name);
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

#else

// Linux names are bytes: they pass through unchanged, UTF-8 or not.
std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

std::string path_text(const std::filesystem::path& path) { return path.native(); }

std::string generic_path_text(const std::filesystem::path& path) { return path.generic_string(); }

std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

#endif

}  // namespace korvessa::support
