#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "export/render_cache.hpp"
#include "export/render_cache_file.hpp"

// Finding and keeping pictures with the standard library's files on Windows: a kept picture
// is written under a temporary name and renamed over its own name (the same key always holds
// the same bytes), and a found picture's time is set to now.

namespace korvessa::export_ {

namespace fs = std::filesystem;

std::optional<RenderCache::Picture> RenderCache::find(const std::string& key) const {
  const fs::path file = file_of(key);
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(file, error))) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string content{std::istreambuf_iterator<char>(in), {}};
  in.close();
  auto picture = detail::decode_kept(content);
  if (!picture) return std::nullopt;
  // Just used: the last to go when the folder is trimmed.
  fs::last_write_time(file, fs::file_time_type::clock::now(), error);
  return picture;
}

void RenderCache::keep(const std::string& key, const Picture& picture) const {
  std::error_code error;
  fs::create_directories(m_folder, error);
  if (error) return;
  const std::string content = detail::encode_kept(picture);
  std::random_device random;
  const fs::path temporary =
      m_folder / (key + "." + std::to_string(random()) + std::string(detail::k_temporary_suffix));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, error);
      return;
    }
  }
  fs::rename(temporary, file_of(key), error);
  if (error) fs::remove(temporary, error);
}

}  // namespace korvessa::export_
