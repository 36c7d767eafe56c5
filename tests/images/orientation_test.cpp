#include "images/orientation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "images/codec.hpp"
#include "test_pictures.hpp"

namespace korvessa::images {
namespace {

using namespace std::string_literals;

// An EXIF block (TIFF structure) whose first directory holds one orientation entry, in the
// byte order `little` asks for.
std::string tiff(bool little, std::uint16_t orientation, std::uint32_t directory = 8) {
  auto u16 = [&](std::uint16_t v) {
    return little ? std::string{char(v & 0xFF), char(v >> 8)}
                  : std::string{char(v >> 8), char(v & 0xFF)};
  };
  auto u32 = [&](std::uint32_t v) {
    return little ? u16(std::uint16_t(v & 0xFFFF)) + u16(std::uint16_t(v >> 16))
                  : u16(std::uint16_t(v >> 16)) + u16(std::uint16_t(v & 0xFFFF));
  };
  std::string out = little ? "II*\0"s : "MM\0*"s;
  out += u32(directory);
  out += u16(2);                                    // two entries
  out += u16(0x010F) + u16(2) + u32(4) + "Cam\0"s;  // make, an ASCII entry first
  out += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);
  out += u32(0);  // no next directory
  return out;
}

std::string be32(std::uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string jpeg_with(const std::string& exif) {
  const std::string app1 = "Exif\0\0"s + exif;
  const auto length = std::uint16_t(app1.size() + 2);
  return "\xff\xd8"s + "\xff\xe0\x00\x04\x00\x00"s + "\xff\xe1"s + char(length >> 8) +
         char(length & 0xFF) + app1 + "\xff\xda\x00\x02"s;
}

std::string png_with(const std::string& exif) {
  // The chunk's CRC is not checked for metadata.
  return "\x89PNG\r\n\x1a\n"s + be32(13) + "IHDR" + std::string(13, '\1') + "crc!" +
         be32(std::uint32_t(exif.size())) + "eXIf" + exif + "crc!" + be32(0) + "IEND" + "crc!";
}

std::string webp_with(const std::string& exif) {
  auto le32 = [](std::uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  std::string chunks = "VP8X" + le32(10) + std::string(10, '\0');
  chunks += "EXIF" + le32(std::uint32_t(exif.size())) + exif;
  if (exif.size() % 2) chunks += '\0';
  return "RIFF" + le32(std::uint32_t(chunks.size() + 4)) + "WEBP" + chunks;
}

TEST(ExifOrientation, ReadFromEachFormatInEitherByteOrder) {
  struct Case {
    const char* what;
    std::string bytes;
    int orientation;
  };
  const Case cases[] = {
      {"JPEG, little-endian", jpeg_with(tiff(true, 6)), 6},
      {"JPEG, big-endian", jpeg_with(tiff(false, 8)), 8},
      {"PNG eXIf", png_with(tiff(false, 3)), 3},
      {"WebP EXIF", webp_with(tiff(true, 5)), 5},
      {"WebP EXIF with its header", webp_with("Exif\0\0"s + tiff(true, 7)), 7},
      {"camera file", testing::fixture("orientation-6.jpg"), 6},
      {"no EXIF block", "\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xda"s, 1},
      {"not a picture", "hello", 1},
      {"orientation out of range", jpeg_with(tiff(true, 9)), 1},
      {"directory past the end", jpeg_with(tiff(true, 6, 4000)), 1},
      {"EXIF block cut short", jpeg_with(tiff(true, 6).substr(0, 20)), 1},
      {"segment longer than the file", "\xff\xd8\xff\xe1\xff\xff"s + "Exif\0\0"s + tiff(true, 6),
       1},
  };
  for (const Case& c : cases) EXPECT_EQ(exif_orientation(c.bytes), c.orientation) << c.what;
}

// A 3 x 2 picture whose six pixels are told apart by their red value:
//   10 20 30
//   40 50 60
PixelBuffer numbered() {
  PixelBuffer px = testing::solid(3, 2, {0, 0, 0});
  for (int i = 0; i < 6; ++i) px.rgb[std::size_t(i) * 3] = std::uint8_t(10 * (i + 1));
  return px;
}

std::vector<int> reds(const PixelBuffer& px) {
  std::vector<int> out;
  for (std::size_t i = 0; i < px.rgb.size(); i += 3) out.push_back(px.rgb[i]);
  return out;
}

TEST(ExifOrientation, EachOrientationTurnsThePictureUpright) {
  struct Case {
    int orientation;
    int width, height;
    std::vector<int> upright;  // red values, row by row
  };
  // How a camera stores each orientation of the picture above, undone.
  const Case cases[] = {
      {1, 3, 2, {10, 20, 30, 40, 50, 60}}, {2, 3, 2, {30, 20, 10, 60, 50, 40}},  // mirrored
      {3, 3, 2, {60, 50, 40, 30, 20, 10}},                                       // half a turn
      {4, 3, 2, {40, 50, 60, 10, 20, 30}},                                       // upside down
      {5, 2, 3, {10, 40, 20, 50, 30, 60}},  // along the diagonal
      {6, 2, 3, {40, 10, 50, 20, 60, 30}},  // a quarter clockwise
      {7, 2, 3, {60, 30, 50, 20, 40, 10}},  // along the other diagonal
      {8, 2, 3, {30, 60, 20, 50, 10, 40}},  // a quarter anticlockwise
      {0, 3, 2, {10, 20, 30, 40, 50, 60}},  // not an orientation: left as it is
  };
  for (const Case& c : cases) {
    PixelBuffer px = numbered();
    px.full_width = 30;
    px.full_height = 20;
    make_upright(px, c.orientation);
    EXPECT_EQ(px.width, c.width) << c.orientation;
    EXPECT_EQ(px.height, c.height) << c.orientation;
    EXPECT_EQ(reds(px), c.upright) << c.orientation;
    EXPECT_EQ(px.full_width, c.width == 3 ? 30 : 20) << c.orientation;
  }
}

// The reader and the decoder agree with what a web view shows for every orientation: a JPEG
// stored 4 x 2 with its left half dark, tagged with each orientation in turn.
TEST(ExifOrientation, DecodedPicturesAreUpright) {
  PixelBuffer stored = testing::solid(32, 16, {255, 255, 255});
  testing::paint(stored, 0, 0, 16, 16, {0, 0, 0});
  auto jpeg = encode_image(stored.view(), OutputFormat::jpg, 95);
  ASSERT_TRUE(jpeg.ok());
  for (int orientation = 1; orientation <= 8; ++orientation) {
    // The EXIF block goes in right after the start of the image.
    const std::string app1 = "Exif\0\0"s + tiff(true, std::uint16_t(orientation));
    const auto length = std::uint16_t(app1.size() + 2);
    const std::string tagged = jpeg->substr(0, 2) + "\xff\xe1"s + char(length >> 8) +
                               char(length & 0xFF) + app1 + jpeg->substr(2);
    auto image = decode_image(tagged);
    ASSERT_TRUE(image.ok()) << orientation << ": " << image.error().message;
    PixelBuffer expected = stored;
    make_upright(expected, orientation);
    ASSERT_EQ(image->width, expected.width) << orientation;
    ASSERT_EQ(image->height, expected.height) << orientation;
    for (auto [x, y] : {std::pair{2, 2}, std::pair{image->width - 3, image->height - 3}}) {
      EXPECT_TRUE(testing::near(testing::at(*image, x, y), testing::at(expected, x, y), 24))
          << "orientation " << orientation << " at " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace korvessa::images
