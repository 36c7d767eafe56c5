#pragma once
// Small pictures built in memory for the image tests.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "images/pixels.hpp"

namespace korvessa::images::testing {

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

// Printed by gtest when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, Rgb c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

}  // namespace korvessa::images::testing
