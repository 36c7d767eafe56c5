#include "shell/downloads.hpp"

#include "support/output_file.hpp"
#include "support/paths.hpp"

namespace korvessa::shell {

namespace {

constexpr std::size_t k_max_name_bytes = 200;

// The length of the longest prefix of `text` of at most `limit` bytes that ends between
// UTF-8 characters.
std::size_t utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (unsigned char c : suggested) {
    if (c < 0x20 || c == 0x7f) continue;
    name += static_cast<char>(c);
  }
  std::size_t first = name.find_first_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  if (name.empty()) return "download";
  if (name.size() > k_max_name_bytes) {
    std::size_t dot = name.rfind('.');
    std::string extension =
        dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : std::string();
    std::string stem = name.substr(0, name.size() - extension.size());
    stem.resize(utf8_prefix(stem, k_max_name_bytes - extension.size()));
    name = stem + extension;
  }
  return name;
}

std::filesystem::path free_download_path(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& exists) {
  std::filesystem::path first = folder / support::path_from_utf8(name);
  if (!exists(first)) return first;
  for (int i = 1;; ++i) {
    std::filesystem::path candidate =
        folder / support::path_from_utf8(support::numbered_name(name, i));
    if (!exists(candidate)) return candidate;
  }
}

}  // namespace korvessa::shell
