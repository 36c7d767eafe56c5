#pragma once
// Small pictures built in memory for the image tests.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>

#include "images/pixels.hpp"

namespace korvessa::images::testing {

// Whether this platform's codec reads the picture a test case names: libvips on Linux reads
// every case; the Windows codec's SVG reader draws no filters.
inline bool platform_reads(std::string_view what) {
#ifdef _WIN32
  return what.find("filter") == std::string_view::npos;
#else
  (void)what;
  return true;
#endif
}

struct Rgb {
  int r, g, b;
};

inline PixelBuffer solid(int width, int height, Rgb c) {
  PixelBuffer px{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  for (std::size_t i = 0; i < px.rgb.size(); i += 3) {
    px.rgb[i] = std::uint8_t(c.r);
    px.rgb[i + 1] = std::uint8_t(c.g);
    px.rgb[i + 2] = std::uint8_t(c.b);
  }
  return px;
}

inline void paint(PixelBuffer& px, int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      auto* p = &px.rgb[(std::size_t(y) * px.width + x) * 3];
      p[0] = std::uint8_t(c.r), p[1] = std::uint8_t(c.g), p[2] = std::uint8_t(c.b);
    }
}

inline Rgb at(const PixelBuffer& px, int x, int y) {
  const auto* p = &px.rgb[(std::size_t(y) * px.width + x) * 3];
  return {p[0], p[1], p[2]};
}

// True when every channel is within `tolerance` of `expected`.
inline bool near(Rgb actual, Rgb expected, int tolerance) {
  auto close = [&](int a, int e) { return a >= e - tolerance && a <= e + tolerance; };
  return close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b);
}

inline std::string fixture_at(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string fixture(const std::string& name) {
  return fixture_at(std::string(KORVESSA_FIXTURES) + "/images/" + name);
}

// `jpeg` (as encode_image writes it) with the EXIF block of `tagged` (a JPEG that has one)
// put after its start marker: the same pixels, now carrying that EXIF orientation.
inline std::string with_exif_of(const std::string& jpeg, const std::string& tagged) {
  std::size_t at = 2;
  while (at + 4 <= tagged.size() && static_cast<unsigned char>(tagged[at]) == 0xff) {
    const auto marker = static_cast<unsigned char>(tagged[at + 1]);
    const std::size_t length = (std::size_t(static_cast<unsigned char>(tagged[at + 2])) << 8) |
                               static_cast<unsigned char>(tagged[at + 3]);
    if (marker == 0xe1) return jpeg.substr(0, 2) + tagged.substr(at, length + 2) + jpeg.substr(2);
    at += length + 2;
  }
  return jpeg;
}

// The bytes of a PNG that has only a header (no pixel data) declaring `width` x `height`.
inline std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  auto crc32 = [](const std::string& data) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& body) {
    return be32(std::uint32_t(body.size())) + type + body + be32(crc32(type + body));
  };
  const std::string ihdr = be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};
  // The start of a zlib stream: enough for a reader to get past the header.
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
         chunk("IDAT", std::string("\x78\x9c\x63\x60", 4)) + chunk("IEND", "");
}

// The bytes of a GIF of `width` x `height` pixels of one colour (grey 32, 96, 160), its data
// compressed as tightly as GIF's coding allows: after each clear, every code stands for a run
// one pixel longer than the code before it. With `data_bytes`, only that many bytes of the
// compressed data are kept, as in a file cut short.
inline std::string solid_gif(std::uint16_t width, std::uint16_t height,
                             std::size_t data_bytes = std::string::npos) {
  std::string out = "GIF89a";
  auto le16 = [&out](unsigned v) {
    out += char(v & 0xff);
    out += char(v >> 8);
  };
  le16(width);
  le16(height);
  out += std::string("\x80\0\0", 3);  // a colour table of two entries
  out += std::string("\x20\x60\xa0\xff\xff\xff", 6);
  out += ',';
  le16(0);
  le16(0);
  le16(width);
  le16(height);
  out += '\0';
  constexpr unsigned k_min_code_size = 2, k_clear = 4, k_end = 5, k_first = 6;
  out += char(k_min_code_size);

  std::string data;
  std::uint32_t pending = 0;
  int pending_bits = 0;
  int code_width = k_min_code_size + 1;
  unsigned next = k_first;  // the reader's next free code
  auto emit = [&](unsigned code) {
    pending |= code << pending_bits;
    pending_bits += code_width;
    for (; pending_bits >= 8; pending_bits -= 8, pending >>= 8) data += char(pending & 0xff);
  };
  // The reader adds an entry for every code after the first since the clear.
  auto read_by_reader = [&](bool first) {
    if (first || next >= 4096) return;
    ++next;
    if (next == (1u << code_width) && code_width < 12) ++code_width;
  };
  std::uint64_t left = std::uint64_t(width) * height;
  while (left > 0) {
    emit(k_clear);
    code_width = k_min_code_size + 1;
    next = k_first;
    // A run of n pixels is code 0 for n = 1, else the entry made n - 2 codes after the clear.
    for (std::uint64_t run = 1; run <= 4000 && left > 0; ++run) {
      const std::uint64_t n = std::min(run, left);
      emit(n == 1 ? 0 : unsigned(k_first + n - 2));
      read_by_reader(run == 1);
      left -= n;
    }
  }
  emit(k_end);
  if (pending_bits > 0) data += char(pending & 0xff);
  data = data.substr(0, data_bytes);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::string block = data.substr(at, 255);
    out += char(block.size());
    out += block;
  }
  out += '\0';
  out += ';';
  return out;
}

// Printed by gtest when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, Rgb c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

}  // namespace korvessa::images::testing
