#include "images/picture_size.hpp"

#include <cstdint>
#include <string>

#include "support/data_url.hpp"

namespace korvessa::images {
namespace {

std::uint32_t be16(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 8) | std::uint8_t(b[at + 1]);
}
std::uint32_t be32(std::string_view b, std::size_t at) {
  return (be16(b, at) << 16) | be16(b, at + 2);
}
std::uint32_t le16(std::string_view b, std::size_t at) {
  return std::uint8_t(b[at]) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8);
}
std::uint32_t le24(std::string_view b, std::size_t at) {
  return le16(b, at) | (std::uint32_t(std::uint8_t(b[at + 2])) << 16);
}

std::optional<Size> sized(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > 1'000'000 || height > 1'000'000) return std::nullopt;
  return Size{int(width), int(height)};
}

// The first frame header (SOF0 to SOF15, not DHT, JPG or DAC) of a JPEG.
std::optional<Size> jpeg_size(std::string_view b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (std::uint8_t(b[at]) != 0xff) return std::nullopt;
    const std::uint8_t marker = std::uint8_t(b[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9)) {  // no length follows
      at += 2;
      continue;
    }
    const std::size_t length = be16(b, at + 2);
    const bool frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (at + 9 > b.size()) return std::nullopt;
      return sized(be16(b, at + 7), be16(b, at + 5));
    }
    if (length < 2) return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<Size> webp_size(std::string_view b) {
  if (b.size() < 30) return std::nullopt;
  const std::string_view chunk = b.substr(12, 4);
  if (chunk == "VP8 " && std::uint8_t(b[23]) == 0x9d && std::uint8_t(b[24]) == 0x01)
    return sized(le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff);
  if (chunk == "VP8L" && std::uint8_t(b[20]) == 0x2f) {
    const std::uint32_t bits = std::uint8_t(b[21]) | (std::uint32_t(std::uint8_t(b[22])) << 8) |
                               (std::uint32_t(std::uint8_t(b[23])) << 16) |
                               (std::uint32_t(std::uint8_t(b[24])) << 24);
    return sized((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1);
  }
  if (chunk == "VP8X") return sized(le24(b, 24) + 1, le24(b, 27) + 1);
  return std::nullopt;
}

}  // namespace

std::optional<Size> declared_size(std::string_view b) {
  if (b.size() >= 4 && b.substr(0, 3) == "\xff\xd8\xff") return jpeg_size(b);
  if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR")
    return sized(be32(b, 16), be32(b, 20));
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
    return sized(le16(b, 6), le16(b, 8));
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return webp_size(b);
  return std::nullopt;
}

std::optional<Size> data_url_declared_size(std::string_view url) {
  // Most headers lie within the first few kilobytes; a JPEG with a large EXIF thumbnail or
  // profile before its frame needs the whole of it.
  constexpr std::size_t k_first_part = 65536;
  const std::size_t comma = url.find(',');
  if (!url.starts_with("data:") || comma == std::string_view::npos) return std::nullopt;
  const std::string_view head = url.substr(0, comma);
  if (!head.ends_with(";base64")) {
    auto parsed = support::parse_data_url(url);
    return parsed ? declared_size(parsed->bytes) : std::nullopt;
  }
  const std::string_view body = url.substr(comma + 1);
  if (body.size() > k_first_part) {
    if (auto part = support::base64_decode(body.substr(0, k_first_part))) {
      if (auto size = declared_size(*part)) return size;
    }
  }
  auto whole = support::base64_decode(body);
  return whole ? declared_size(*whole) : std::nullopt;
}

}  // namespace korvessa::images
