#include "export/render_cache.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include "export/render_cache_file.hpp"
#include "export/zip_writer.hpp"
#include "images/codec.hpp"
#include "images/render.hpp"
#include "support/digest.hpp"
#include "support/paths.hpp"
#include "support/strings.hpp"

namespace korvessa::export_ {

namespace {

using detail::k_kept_header_size;
using detail::k_kept_suffix;
using detail::k_temporary_suffix;

// A kept picture: this header, then the encoded bytes. Numbers are little-endian.
constexpr std::string_view k_magic = "KZRC1\n";
// A temporary file this old belongs to no export still writing.
constexpr auto k_stale_temporary = std::chrono::hours(1);

void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}
void put_u64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}
std::uint64_t get_le(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value |= std::uint64_t(std::uint8_t(bytes[at + i])) << (8 * i);
  return value;
}

}  // namespace

std::string detail::encode_kept(const RenderCache::Picture& picture) {
  std::string content;
  content.reserve(k_kept_header_size + picture.bytes.size());
  content += k_magic;
  put_u32(content, std::uint32_t(picture.quality));
  put_u32(content, std::uint32_t(picture.source_width));
  put_u32(content, std::uint32_t(picture.source_height));
  put_u32(content, crc32(picture.bytes));
  put_u64(content, picture.bytes.size());
  content += picture.bytes;
  return content;
}

std::optional<RenderCache::Picture> detail::decode_kept(std::string_view view) {
  if (view.size() < k_kept_header_size) return std::nullopt;
  if (view.substr(0, k_magic.size()) != k_magic) return std::nullopt;
  std::size_t at = k_magic.size();
  RenderCache::Picture picture;
  picture.quality = int(get_le(view, at, 4));
  picture.source_width = int(get_le(view, at + 4, 4));
  picture.source_height = int(get_le(view, at + 8, 4));
  const auto crc = std::uint32_t(get_le(view, at + 12, 4));
  const std::uint64_t size = get_le(view, at + 16, 8);
  if (size != view.size() - k_kept_header_size) return std::nullopt;
  picture.bytes.assign(view.substr(k_kept_header_size));
  if (crc32(picture.bytes) != crc) return std::nullopt;
  return picture;
}

RenderCache::RenderCache(std::filesystem::path folder, std::uint64_t capacity)
    : m_folder(std::move(folder)), m_capacity(capacity) {}

std::string RenderCache::use_text(const catalogue::ImageSlot& slot) {
  const images::Size size = images::target_size(slot);
  std::string out = std::to_string(size.width);
  out += 'x';
  out += std::to_string(size.height);
  out += ' ';
  out += images::fit_name(images::fit_mode(slot));
  return out;
}

std::string RenderCache::key(std::string_view source_digest, std::string_view uses,
                             const catalogue::ImageSlot& slot) {
  std::string text = "render 1\n";
  text += images::encoder_identity();
  text += '\n';
  text += source_digest;
  text += '\n';
  text += uses;
  text += '\n';
  text += use_text(slot);
  text += ' ';
  text += images::format_name(images::output_format(slot));
  text += ' ';
  // The limit decides where the quality steps stop; its exact bits name it.
  const double limit = images::max_mb(slot);
  text += support::hex(std::string_view(reinterpret_cast<const char*>(&limit), sizeof limit));
  return support::sha256_hex(text);
}

std::filesystem::path RenderCache::file_of(const std::string& key) const {
  std::string name = key;
  name += k_kept_suffix;
  return m_folder / name;
}

void RenderCache::trim() {
  std::lock_guard lock(m_trim_mutex);
  struct Kept {
    std::filesystem::path path;
    std::filesystem::file_time_type used;
    std::uint64_t size;
  };
  std::vector<Kept> kept;
  std::uint64_t total = 0;
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(m_folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    const std::string name = support::path_text(it->path().filename());
    auto used = it->last_write_time(entry_error);
    if (entry_error) continue;
    if (name.ends_with(k_temporary_suffix)) {
      if (now - used > k_stale_temporary) std::filesystem::remove(it->path(), entry_error);
      continue;
    }
    if (!name.ends_with(k_kept_suffix)) continue;
    const std::uint64_t size = it->file_size(entry_error);
    if (entry_error) continue;
    kept.push_back(Kept{it->path(), used, size});
    total += size;
  }
  if (total <= m_capacity) return;
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
  for (const Kept& oldest : kept) {
    if (total <= m_capacity) break;
    std::error_code remove_error;
    if (std::filesystem::remove(oldest.path, remove_error)) total -= oldest.size;
  }
}

}  // namespace korvessa::export_
