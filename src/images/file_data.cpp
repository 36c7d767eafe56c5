#include "images/file_data.hpp"

#include <algorithm>
#include <cstddef>

namespace korvessa::images {
namespace {

// The expansion limits of the two codings (see the header).
constexpr std::uint64_t k_deflate_ratio = 1032;
constexpr std::uint64_t k_gif_pixels_per_byte = 4096 * 8 / 2;

std::uint32_t byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t big_endian_32(std::string_view bytes, std::size_t at) {
  return byte_at(bytes, at) << 24 | byte_at(bytes, at + 1) << 16 | byte_at(bytes, at + 2) << 8 |
         byte_at(bytes, at + 3);
}

// The bytes of the sub-blocks starting at `at` (each a length byte, then that many bytes, up
// to an empty one) that the file holds; `at` ends after them.
std::uint64_t sub_block_bytes(std::string_view bytes, std::size_t& at) {
  std::uint64_t total = 0;
  while (at < bytes.size()) {
    const std::size_t length = byte_at(bytes, at);
    ++at;
    if (length == 0) break;
    const std::size_t held = std::min(length, bytes.size() - at);
    total += held;
    at += held;
  }
  return total;
}

std::optional<std::uint64_t> gif_pixels(std::string_view bytes) {
  constexpr std::size_t k_screen_end = 13;
  if (bytes.size() < k_screen_end) return std::nullopt;
  auto colour_table = [](std::uint32_t flags) {
    return (flags & 0x80) ? std::size_t(3) << ((flags & 7) + 1) : 0;
  };
  std::size_t at = k_screen_end + colour_table(byte_at(bytes, 10));
  while (at < bytes.size()) {
    const std::uint32_t introducer = byte_at(bytes, at);
    if (introducer == 0x21) {  // an extension: its label, then sub-blocks
      at += 2;
      (void)sub_block_bytes(bytes, at);
    } else if (introducer == 0x2c) {  // the first frame
      constexpr std::size_t k_descriptor = 10;
      if (bytes.size() - at < k_descriptor) return 0;
      at += k_descriptor + colour_table(byte_at(bytes, at + 9)) + 1;  // and the code size
      if (at > bytes.size()) return 0;
      return sub_block_bytes(bytes, at) * k_gif_pixels_per_byte;
    } else {
      return 0;  // the trailer or a stray byte: no frame at all
    }
  }
  return 0;
}

std::optional<std::uint64_t> png_pixels(std::string_view bytes) {
  constexpr std::size_t k_signature = 8;
  constexpr std::size_t k_chunk_frame = 12;  // length, type and checksum
  std::size_t at = k_signature;
  if (bytes.size() < at + k_chunk_frame + 13 || bytes.substr(at + 4, 4) != "IHDR") {
    return std::nullopt;
  }
  const std::uint32_t depth = byte_at(bytes, at + 16);
  std::uint32_t channels = 0;
  switch (byte_at(bytes, at + 17)) {
    case 0:
      channels = 1;
      break;  // grey
    case 2:
      channels = 3;
      break;  // RGB
    case 3:
      channels = 1;
      break;  // palette
    case 4:
      channels = 2;
      break;  // grey and alpha
    case 6:
      channels = 4;
      break;  // RGBA
    default:
      return std::nullopt;
  }
  const std::uint64_t bits_per_pixel = std::uint64_t(depth) * channels;
  if (bits_per_pixel == 0) return std::nullopt;
  std::uint64_t data = 0;
  while (bytes.size() - at >= k_chunk_frame) {
    const std::uint64_t length = big_endian_32(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IEND") break;
    const std::uint64_t held = std::min<std::uint64_t>(length, bytes.size() - at - 8);
    if (type == "IDAT") data += held;
    if (length > bytes.size() - at - k_chunk_frame) break;
    at += k_chunk_frame + std::size_t(length);
  }
  // Every row also starts with a filter byte; leaving those out keeps the bound generous.
  return data * k_deflate_ratio * 8 / bits_per_pixel;
}

}  // namespace

std::optional<std::uint64_t> max_pixels_described(std::string_view bytes) {
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return gif_pixels(bytes);
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return png_pixels(bytes);
  return std::nullopt;
}

}  // namespace korvessa::images
