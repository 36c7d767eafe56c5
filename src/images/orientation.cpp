/*
 * Finds how a picture must be turned and turns its pixels. exif_orientation picks a container
 * walker by the leading signature bytes; the walker steps through segments or chunks to the EXIF
 * block and hands it to tiff_orientation, the one place where the number itself is read. A missing
 * or malformed piece travels back as nullopt and becomes 1, so callers have no error to handle.
 * make_upright is independent of that search: the caller passes it the number, and it rebuilds the
 * pixel buffer in the new order.
 */
#include "images/orientation.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace korvessa::images {

namespace {

constexpr std::uint16_t k_orientation_tag = 0x0112;
constexpr std::uint16_t k_short_type = 3;

// Does no bounds check of its own: callers first make sure that `size` bytes exist at `at`.
std::uint32_t big_endian(std::string_view b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int k = 0; k < size; ++k) v = (v << 8) | static_cast<unsigned char>(b[at + std::size_t(k)]);
  return v;
}

// The orientation in a TIFF structure (the EXIF block after its "Exif\0\0" header).
std::optional<int> tiff_orientation(std::string_view tiff) {
  if (tiff.size() < 8) return std::nullopt;
  // The explicit length 4 keeps the NUL in the comparison; a plain literal would end before it.
  const bool little = tiff.substr(0, 4) == std::string_view("II*\0", 4);
  if (!little && tiff.substr(0, 4) != std::string_view("MM\0*", 4)) return std::nullopt;
  auto read = [&](std::size_t at, int size) -> std::optional<std::uint32_t> {
    // Compared by subtraction, so a huge offset taken from the file cannot wrap round and pass the
    // test.
    if (at > tiff.size() || tiff.size() - at < std::size_t(size)) return std::nullopt;
    if (!little) return big_endian(tiff, at, size);
    std::uint32_t v = 0;
    for (int k = size - 1; k >= 0; --k) {
      v = (v << 8) | static_cast<unsigned char>(tiff[at + std::size_t(k)]);
    }
    return v;
  };
  const auto ifd = read(4, 4);
  if (!ifd) return std::nullopt;
  const auto count = read(*ifd, 2);
  if (!count) return std::nullopt;
  for (std::uint32_t i = 0; i < *count; ++i) {
    // A directory is a 2-byte entry count followed by 12-byte entries. With the directory at 8,
    // entry 2 starts at 8 + 2 + 24 = 34.
    const std::size_t entry = std::size_t(*ifd) + 2 + 12 * std::size_t(i);
    const auto tag = read(entry, 2);
    const auto type = read(entry + 2, 2);
    // A count larger than the data holds ends here, at the first entry that runs past the end.
    if (!tag || !type) return std::nullopt;
    if (*tag != k_orientation_tag) continue;
    if (*type != k_short_type) return std::nullopt;
    // A short value sits in the first two bytes of the entry's 4-byte value field, in the file's
    // own byte order, so two bytes are read and not four.
    const auto value = read(entry + 8, 2);
    if (!value || *value < 1 || *value > 8) return std::nullopt;
    return int(*value);
  }
  return std::nullopt;
}

// Used for PNG and WebP, where the block is accepted with or without the "Exif" header. The JPEG
// walker requires the header instead.
std::string_view after_exif_header(std::string_view block) {
  constexpr std::string_view k_header("Exif\0\0", 6);
  return block.substr(0, 6) == k_header ? block.substr(6) : block;
}

std::optional<int> jpeg_orientation(std::string_view b) {
  std::size_t at = 2;  // after SOI
  // Four bytes must remain: 0xFF, the marker and the 2-byte length read below.
  while (at + 4 <= b.size() && static_cast<unsigned char>(b[at]) == 0xFF) {
    const auto marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xDA || marker == 0xD9) break;  // the pixels start: no more metadata
    const std::size_t length = big_endian(b, at + 2, 2);
    // The length counts its own two bytes. A value below 2 would make `length - 2` wrap to a huge
    // number.
    if (length < 2 || at + 2 + length > b.size()) break;
    const std::string_view payload = b.substr(at + 4, length - 2);
    // APP1 segments also carry other data such as XMP, so one without the header is stepped over
    // and the search goes on.
    if (marker == 0xE1 && payload.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
      return tiff_orientation(payload.substr(6));
    }
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<int> png_orientation(std::string_view b) {
  std::size_t at = 8;  // after the signature
  // 12 is the size of a chunk without its data: length, type and checksum. The condition also
  // keeps the subtraction in the length test below from wrapping.
  while (at + 12 <= b.size()) {
    const std::size_t length = big_endian(b, at, 4);
    const std::string_view type = b.substr(at + 4, 4);
    if (length > b.size() - at - 12) break;
    if (type == "eXIf") return tiff_orientation(after_exif_header(b.substr(at + 8, length)));
    if (type == "IDAT" || type == "IEND") break;
    at += 12 + length;
  }
  return std::nullopt;
}

std::optional<int> webp_orientation(std::string_view b) {
  std::size_t at = 12;  // after "RIFF", the size and "WEBP"
  while (at + 8 <= b.size()) {
    const std::string_view type = b.substr(at, 4);
    std::uint32_t length = 0;
    // RIFF lengths are little-endian, so the bytes are gathered from the last to the first.
    for (int k = 3; k >= 0; --k) length = (length << 8) | static_cast<unsigned char>(b[at + 4 + k]);
    if (length > b.size() - at - 8) break;
    if (type == "EXIF") return tiff_orientation(after_exif_header(b.substr(at + 8, length)));
    // A chunk of length 5 takes 8 + 5 + 1 = 14 bytes; without the pad byte the next type would be
    // read one byte early.
    at += 8 + length + (length & 1);  // chunks are padded to an even size
  }
  return std::nullopt;
}

}  // namespace

int exif_orientation(std::string_view bytes) {
  std::optional<int> found;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xff\xd8\xff") {
    found = jpeg_orientation(bytes);
  } else if (bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n") {
    found = png_orientation(bytes);
  } else if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") {
    found = webp_orientation(bytes);
  }
  return found.value_or(1);
}

// Works backwards, from each output pixel to its source pixel, so the output has no gaps and no
// pixel is written twice. `image.rgb` must hold width * height packed pixels.
void make_upright(PixelBuffer& image, int orientation) {
  if (orientation <= 1 || orientation > 8) return;
  const int w = image.width;
  const int h = image.height;
  const bool swap = orientation > 4;
  const int out_w = swap ? h : w;
  const int out_h = swap ? w : h;
  // A separate buffer is needed because the source is read in a different order than the output is
  // written.
  std::vector<std::uint8_t> out(std::size_t(out_w) * std::size_t(out_h) * k_channels);
  for (int y = 0; y < out_h; ++y) {
    for (int x = 0; x < out_w; ++x) {
      // The source pixel that lands at (x, y) of the upright picture.
      int sx = x;
      int sy = y;
      // clang-format off
      switch (orientation) {
        case 2: sx = w - 1 - x; break;                    // mirrored
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;    // turned half
        case 4: sy = h - 1 - y; break;                    // mirrored upside down
        case 5: sx = y; sy = x; break;                    // mirrored along the diagonal
        // For a 4x3 source the output is 3x4, and its top-left pixel (0, 0) comes from (0, 2), the
        // bottom-left of the source.
        case 6: sx = y; sy = h - 1 - x; break;            // turned a quarter clockwise
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;    // mirrored along the other diagonal
        case 8: sx = w - 1 - y; sy = x; break;            // turned a quarter anticlockwise
        default: break;
      }
      // clang-format on
      std::memcpy(
          out.data() + (std::size_t(y) * std::size_t(out_w) + std::size_t(x)) * k_channels,
          image.rgb.data() + (std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * k_channels,
          k_channels);
    }
  }
  image.rgb = std::move(out);
  image.width = out_w;
  image.height = out_h;
  // Keeps own_width() and own_height() in step with the turned pixels. When both are 0, meaning
  // full size, the swap changes nothing.
  if (swap) std::swap(image.full_width, image.full_height);
}

}  // namespace korvessa::images
