#include "images/decoding_rules.hpp"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace korvessa::images {

namespace {

constexpr std::string_view k_refused = "not a readable picture: ";

}  // namespace

bool is_damaged(const Error& error) {
  if (error.category != ErrorCategory::decode) return false;
  const std::string_view message = error.message;
  if (!message.starts_with(k_refused)) return false;
  const std::string_view reason = message.substr(k_refused.size());
  return reason == detail::k_ends_early || reason == detail::k_checksum_wrong ||
         reason == detail::k_data_damaged;
}

}  // namespace korvessa::images

namespace korvessa::images::detail {
namespace {

constexpr std::string_view k_png_signature = "\x89PNG\r\n\x1a\n";

std::uint32_t big_endian_32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
  return v;
}

struct Inflater {
  z_stream stream{};
  bool ready = false;
  Inflater() { ready = inflateInit(&stream) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

// The bytes of filtered rows that a PNG's header says its image data inflates to (each row a
// filter byte and its samples; an interlaced picture's seven passes each their own rows);
// nullopt when the header cannot be read.
std::optional<std::uint64_t> png_data_bytes(std::string_view bytes) {
  if (bytes.size() < 33 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  const std::uint64_t width = big_endian_32(bytes, 16);
  const std::uint64_t height = big_endian_32(bytes, 20);
  const unsigned depth = static_cast<unsigned char>(bytes[24]);
  const unsigned colour = static_cast<unsigned char>(bytes[25]);
  const bool interlaced = bytes[28] != 0;
  unsigned samples = 0;
  switch (colour) {
    case 0:
      samples = 1;
      break;  // grey
    case 2:
      samples = 3;
      break;  // RGB
    case 3:
      samples = 1;
      break;  // palette
    case 4:
      samples = 2;
      break;  // grey and alpha
    case 6:
      samples = 4;
      break;  // RGBA
    default:
      return std::nullopt;
  }
  auto rows = [&](std::uint64_t w, std::uint64_t h) -> std::uint64_t {
    if (w == 0 || h == 0) return 0;
    return h * (1 + (w * samples * depth + 7) / 8);
  };
  if (!interlaced) return rows(width, height);
  // Adam7: each pass's first column and row, and its steps.
  constexpr unsigned k_passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t total = 0;
  for (const auto& pass : k_passes) {
    const std::uint64_t w = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
    const std::uint64_t h = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
    total += rows(w, h);
  }
  return total;
}

}  // namespace

Error damaged(std::string_view reason) {
  return make_error(ErrorCategory::decode, std::string(k_refused) + std::string(reason));
}

Status check_png_chunks(std::string_view bytes) {
  if (!bytes.starts_with(k_png_signature)) return Ok{};
  std::size_t at = k_png_signature.size();
  while (at < bytes.size()) {
    // Every chunk is its length, its type, its data and its CRC.
    if (bytes.size() - at < 12) return damaged(k_ends_early);
    const std::uint32_t length = big_endian_32(bytes, at);
    if (length > bytes.size() - at - 12) return damaged(k_ends_early);
    if (bytes.substr(at + 4, 4) == "IEND") break;
    at += 12 + std::size_t(length);
  }
  return Ok{};
}

Status check_png_data(std::string_view bytes) {
  if (!bytes.starts_with(k_png_signature)) return Ok{};
  KORVESSA_TRY(check_png_chunks(bytes));
  Inflater inflater;
  if (!inflater.ready) return make_error(ErrorCategory::internal, "cannot start zlib");
  z_stream& z = inflater.stream;
  bool image_data = false;
  bool ended = false;
  unsigned char sink[32768];
  const std::optional<std::uint64_t> needed = png_data_bytes(bytes);
  std::size_t at = k_png_signature.size();
  while (at < bytes.size()) {
    const std::uint32_t length = big_endian_32(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IEND") break;
    if (type == "IDAT" && !ended) {
      image_data = true;
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at + 8));
      z.avail_in = uInt(length);
      while (z.avail_in > 0 && !ended) {
        z.next_out = sink;
        z.avail_out = sizeof sink;
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
          ended = true;
        } else if (status == Z_DATA_ERROR) {
          const bool checksum = z.msg != nullptr && std::strcmp(z.msg, "incorrect data check") == 0;
          return damaged(checksum ? k_checksum_wrong : k_data_damaged);
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
          return damaged(k_data_damaged);
        }
      }
    }
    at += 12 + std::size_t(length);
  }
  if (!image_data) return damaged(k_data_damaged);
  // A stream that ends before the rows do is a picture cut short all the same: its reader
  // would fill the rest with black.
  if (!ended || (needed && z.total_out < *needed)) return damaged(k_ends_early);
  return Ok{};
}

namespace {

// Whether the LZW codes of a GIF frame's data (its code size, then its sub-blocks' bytes
// joined) describe at least `pixels` pixels: each code is counted by the length of the string
// it stands for, without the strings themselves being made.
bool lzw_fills(unsigned code_size, std::string_view data, std::uint64_t pixels) {
  if (code_size < 1 || code_size > 11) return false;
  const unsigned clear = 1u << code_size;
  const unsigned end = clear + 1;
  std::vector<std::uint32_t> lengths(4096, 1);
  unsigned next = clear + 2;
  unsigned width = code_size + 1;
  int previous = -1;
  std::uint64_t described = 0;
  std::uint32_t bits = 0;
  unsigned held = 0;
  for (const char byte : data) {
    bits |= std::uint32_t(static_cast<unsigned char>(byte)) << held;
    held += 8;
    while (held >= width) {
      const unsigned code = bits & ((1u << width) - 1);
      bits >>= width;
      held -= width;
      if (code == clear) {
        next = clear + 2;
        width = code_size + 1;
        previous = -1;
        continue;
      }
      if (code == end) return described >= pixels;
      std::uint32_t length = 0;
      if (code < next) {
        length = lengths[code];
      } else if (code == next && previous != -1) {
        length = lengths[std::size_t(previous)] + 1;
      } else {
        return false;  // a code no decoder knows yet
      }
      if (previous != -1 && next < 4096) {
        lengths[next] = lengths[std::size_t(previous)] + 1;
        ++next;
        if (next == (1u << width) && width < 12) ++width;
      }
      described += length;
      if (described >= pixels) return true;
      previous = int(code);
    }
  }
  return described >= pixels;
}

}  // namespace

Status check_gif(std::string_view bytes) {
  if (!bytes.starts_with("GIF87a") && !bytes.starts_with("GIF89a")) return Ok{};
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  auto colour_table = [](unsigned flags) {
    return (flags & 0x80) ? std::size_t(3) << ((flags & 7) + 1) : 0;
  };
  // Past a run of sub-blocks (each a length byte and that many bytes, up to an empty one),
  // their bytes added to `data` when given: false when the file ends first.
  auto sub_blocks = [&](std::size_t& at, std::string* data) {
    while (at < bytes.size()) {
      const std::size_t length = byte(at++);
      if (length == 0) return true;
      if (data != nullptr) data->append(bytes.substr(at, length));
      at += length;
    }
    return false;
  };
  constexpr std::size_t k_screen = 13;
  if (bytes.size() < k_screen) return damaged(k_ends_early);
  std::size_t at = k_screen + colour_table(byte(10));
  while (at < bytes.size()) {
    const unsigned introducer = byte(at);
    if (introducer == 0x21) {  // an extension: its label, then sub-blocks
      at += 2;
      if (!sub_blocks(at, nullptr)) return damaged(k_ends_early);
    } else if (introducer == 0x2c) {  // the first frame: its descriptor, table, code size, data
      constexpr std::size_t k_descriptor = 10;
      if (bytes.size() - at < k_descriptor) return damaged(k_ends_early);
      const std::uint64_t pixels = std::uint64_t(byte(at + 5) | byte(at + 6) << 8) *
                                   std::uint64_t(byte(at + 7) | byte(at + 8) << 8);
      at += k_descriptor + colour_table(byte(at + 9));
      if (at >= bytes.size()) return damaged(k_ends_early);
      const unsigned code_size = byte(at++);
      std::string data;
      if (!sub_blocks(at, &data)) return damaged(k_ends_early);
      // Whole blocks whose codes stop before the frame is full: cut short all the same.
      if (!lzw_fills(code_size, data, pixels)) return damaged(k_ends_early);
      return Ok{};
    } else {
      return damaged(k_data_damaged);  // the trailer or a stray byte before any frame
    }
  }
  return damaged(k_ends_early);
}

Status check_webp(std::string_view bytes) {
  if (bytes.size() < 12 || !bytes.starts_with("RIFF") || bytes.substr(8, 4) != "WEBP") return Ok{};
  std::uint64_t declared = 0;
  for (std::size_t k = 0; k < 4; ++k)
    declared |= std::uint64_t(static_cast<unsigned char>(bytes[4 + k])) << (8 * k);
  if (declared + 8 > bytes.size()) return damaged(k_ends_early);
  return Ok{};
}

PngColours png_colours(std::string_view bytes) {
  PngColours colours;
  if (!bytes.starts_with(k_png_signature)) return colours;
  std::size_t at = k_png_signature.size();
  while (bytes.size() - at >= 12) {
    const std::uint32_t length = big_endian_32(bytes, at);
    if (length > bytes.size() - at - 12) break;
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IDAT" || type == "IEND") break;
    if (type == "iCCP") colours.profile = true;
    if (type == "sRGB") colours.srgb = true;
    if (type == "cHRM") colours.chromaticities = true;
    if (type == "gAMA" && length == 4) colours.gamma = big_endian_32(bytes, at + 8);
    at += 12 + std::size_t(length);
  }
  return colours;
}

bool gamma_applies(const PngColours& colours) {
  constexpr std::uint32_t k_srgb = 45455;
  constexpr std::uint32_t k_taken_as_srgb = 2000;
  if (colours.gamma == 0 || colours.profile || colours.srgb) return false;
  const std::uint32_t off =
      colours.gamma > k_srgb ? colours.gamma - k_srgb : k_srgb - colours.gamma;
  return colours.chromaticities || off > k_taken_as_srgb;
}

std::vector<std::uint16_t> gamma_table(std::uint32_t gamma, std::uint32_t max) {
  std::vector<std::uint16_t> table(std::size_t(max) + 1);
  const double exponent = 100000.0 / double(gamma);
  for (std::uint32_t i = 0; i <= max; ++i) {
    const double light = std::pow(double(i) / double(max), exponent);
    const double encoded =
        light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1.0 / 2.4) - 0.055;
    table[i] = std::uint16_t(std::clamp(std::lround(encoded * double(max)), 0L, long(max)));
  }
  return table;
}

JpegColours jpeg_colours(std::string_view bytes) {
  JpegColours colours;
  std::vector<std::string_view> chunks;
  std::size_t count = 0;
  bool bad = false;
  std::size_t at = 2;
  while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xff) {
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2;
      continue;
    }
    if (marker == 0xda || marker == 0xd9) break;  // the scan or the end: no more header
    const std::size_t length = std::size_t(static_cast<unsigned char>(bytes[at + 2])) << 8 |
                               static_cast<unsigned char>(bytes[at + 3]);
    if (length < 2 || at + 2 + length > bytes.size()) break;
    const std::string_view data = bytes.substr(at + 4, length - 2);
    if (marker == 0xe2 && data.size() >= 14 &&
        data.substr(0, 12) == std::string_view("ICC_PROFILE\0", 12)) {
      const auto number = std::size_t(static_cast<unsigned char>(data[12]));
      const auto of = std::size_t(static_cast<unsigned char>(data[13]));
      if (count == 0) {
        count = of;
        chunks.assign(of, {});
      }
      if (number == 0 || number > count || of != count || !chunks[number - 1].empty() ||
          data.size() == 14)
        bad = true;
      else
        chunks[number - 1] = data.substr(14);
    } else if (marker == 0xee && data.substr(0, 5) == "Adobe") {
      colours.adobe = true;
    } else if ((marker >= 0xc0 && marker <= 0xcf) && marker != 0xc4 && marker != 0xc8 &&
               marker != 0xcc && data.size() >= 6) {
      colours.components = static_cast<unsigned char>(data[5]);
    }
    at += 2 + length;
  }
  bad = bad || count == 0 ||
        std::any_of(chunks.begin(), chunks.end(), [](std::string_view c) { return c.empty(); });
  if (!bad)
    for (const std::string_view chunk : chunks) colours.icc += chunk;
  return colours;
}

void cmyk_to_rgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int width, CmykBytes stored) {
  // a * b / 255, rounded as the web view's drawing library rounds it.
  auto times = [](unsigned a, unsigned b) {
    const unsigned p = a * b + 128;
    return std::uint8_t((p + (p >> 8)) >> 8);
  };
  const unsigned flip = stored == CmykBytes::inverted ? 0 : 255;
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* p = cmyk + 4 * std::size_t(x);
    const unsigned k = p[3] ^ flip;
    for (int c = 0; c < 3; ++c) rgb[3 * std::size_t(x) + std::size_t(c)] = times(p[c] ^ flip, k);
  }
}

}  // namespace korvessa::images::detail
