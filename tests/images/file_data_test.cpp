#include "images/file_data.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_pictures.hpp"

namespace korvessa::images {
namespace {

using namespace std::string_literals;

// What the codings expand a byte to at most, in pixels: GIF's LZW, and deflate for 8-bit RGB
// (24 bits a pixel).
constexpr std::uint64_t k_gif = 16384;
constexpr std::uint64_t k_rgb_png = 1032 * 8 / 24;

// A GIF's signature and screen of 16 x 16 pixels with `flags` (0x81: a colour table of four
// entries follows).
std::string gif_start(char flags = '\0') { return "GIF89a\x10\0\x10\0"s + flags + "\0\0"s; }

// A frame of 16 x 16 pixels whose compressed data is `data`, in one sub-block.
std::string frame(const std::string& data) {
  return ",\0\0\0\0\x10\0\x10\0\0\x02"s + char(data.size()) + data + "\0"s;
}

TEST(FileData, BoundsThePixelsAGifOrPngCanDescribe) {
  const std::string png = testing::png_header_only(6000, 4000);  // 4 bytes of image data
  const std::string png_end = png.substr(png.size() - 12);
  const std::string png_head = png.substr(0, png.size() - 12 - 16);  // before its IDAT
  const std::string idat_of_10 = "\0\0\0\x0aIDAT0123456789crc!"s;
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"JPEG", "\xff\xd8\xff\xe0 rest"s, std::nullopt},
      {"empty", "", std::nullopt},
      {"GIF signature only", "GIF89a", std::nullopt},
      {"GIF without a frame", gif_start() + ";", 0},
      {"GIF that ends after its screen", gif_start(), 0},
      {"GIF frame", gif_start() + frame("abcde") + ";", 5 * k_gif},
      {"after a colour table and an extension",
       gif_start('\x81') + std::string(12, 'c') + "\x21\xf9\x04\x01\0\0\0\0"s + frame("abc"),
       3 * k_gif},
      {"frame with a colour table of its own",
       gif_start() + ",\0\0\0\0\x10\0\x10\0\x80"s + std::string(6, 'c') + "\x02\x02xy\0;"s,
       2 * k_gif},
      {"only the first frame counts", gif_start() + frame("ab") + frame(std::string(200, 'x')),
       2 * k_gif},
      {"data cut short",
       gif_start() + ",\0\0\0\0\x10\0\x10\0\0\x02\xff"
                     "abc"s,
       3 * k_gif},
      {"descriptor cut short", gif_start() + ",\0\0\0\0"s, 0},
      {"PNG with a header only", png, 4 * k_rgb_png},
      {"two IDAT chunks", png_head + idat_of_10 + idat_of_10 + png_end, 20 * k_rgb_png},
      {"IDAT longer than the file", png_head + "\x7f\0\0\0IDAT12345678"s, 8 * k_rgb_png},
      {"PNG without IHDR first", "\x89PNG\r\n\x1a\n\0\0\0\x0dIDAT"s + std::string(21, '\0'),
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(max_pixels_described(c.bytes), c.expected) << c.what;

  // The densest data a GIF writer can make still describes its whole canvas.
  const auto densest = max_pixels_described(testing::solid_gif(4200, 4100));
  ASSERT_TRUE(densest.has_value());
  EXPECT_GE(*densest, 4200u * 4100u);
}

}  // namespace
}  // namespace korvessa::images
