#include "images/codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "support/data_url.hpp"
#include "test_pictures.hpp"

namespace korvessa::images {
namespace {

using testing::at;
using testing::fixture;
using testing::near;
using testing::Rgb;

// The bytes of a PNG that has only a header (no pixel data) declaring `width` x `height`.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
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

TEST(Decode, AppliesTheExifOrientation) {
  // Stored 40x20 with red left and blue right, tagged "rotate 90 degrees clockwise".
  auto image = decode_image(fixture("orientation-6.jpg"));
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->width, 20);
  EXPECT_EQ(image->height, 40);
  EXPECT_TRUE(near(at(*image, 10, 5), {255, 0, 0}, 40)) << at(*image, 10, 5);
  EXPECT_TRUE(near(at(*image, 10, 35), {0, 0, 255}, 40)) << at(*image, 10, 35);
}

TEST(Decode, ConvertsEmbeddedProfilesToSrgb) {
  struct Case {
    const char* file;
    Rgb expected;
    int tolerance;
  };
  const Case cases[] = {
      // ProPhoto (120, 160, 60) is a more saturated green than sRGB (120, 160, 60):
      // through XYZ it is about sRGB (119, 183, 36).
      {"prophoto.png", {119, 183, 36}, 6},
      // sRGB (200, 80, 40) stored as CMYK with its profile reads back orange.
      {"cmyk.jpg", {200, 80, 40}, 30},
  };
  for (const auto& c : cases) {
    auto image = decode_image(fixture(c.file));
    ASSERT_TRUE(image.ok()) << c.file << ": " << image.error().message;
    EXPECT_TRUE(near(at(*image, 8, 8), c.expected, c.tolerance)) << c.file << at(*image, 8, 8);
  }
}

TEST(Decode, LaysTransparencyOntoWhite) {
  auto image = decode_image(fixture("transparent.png"));
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_TRUE(near(at(*image, 5, 5), {255, 0, 0}, 0)) << at(*image, 5, 5);
  EXPECT_TRUE(near(at(*image, 15, 5), {255, 255, 255}, 0)) << at(*image, 15, 5);
}

TEST(Decode, RendersSvgFromDataUrlsWithoutExternalFiles) {
  const std::string outside = std::string(KORVESSA_FIXTURES) + "/images/orientation-6.jpg";
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "width='200' height='100' viewBox='0 0 200 100'>"
      "<rect x='0' y='0' width='100' height='100' rx='30' fill='#0f172a'/>"
      "<image x='100' y='0' width='50' height='50' href='file://" +
      outside +
      "'/>"
      "<image x='150' y='0' width='50' height='50' xlink:href='orientation-6.jpg'/>"
      "<image x='100' y='50' width='50' height='50' href='http://127.0.0.1:9/red.png'/>"
      "</svg>";
  auto image = decode_data_url(support::build_data_url_percent("image/svg+xml;utf8", svg));
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->width, 200);
  EXPECT_EQ(image->height, 100);
  EXPECT_TRUE(near(at(*image, 1, 1), {255, 255, 255}, 0)) << "rounded corner";
  EXPECT_TRUE(near(at(*image, 50, 50), {15, 23, 42}, 2)) << at(*image, 50, 50);
  for (auto [x, y] : {std::pair{125, 25}, {175, 25}, {125, 75}})
    EXPECT_TRUE(near(at(*image, x, y), {255, 255, 255}, 0)) << "external image drawn at " << x;
}

TEST(Decode, DrawsSvgTextWithAnInstalledSansSerifFont) {
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='100'>"
      "<text x='10' y='70' font-family='Arial, sans-serif' font-size='60' font-weight='800' "
      "fill='#000000'>Korvessa</text></svg>";
  auto image = decode_image(svg);
  ASSERT_TRUE(image.ok()) << image.error().message;
  int dark = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) dark += at(*image, x, y).r < 100;
  EXPECT_GT(dark, 2000) << "no glyphs drawn";
}

TEST(Decode, RefusesPicturesOverTheLimitsFromTheHeader) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"wide PNG", png_header_only(16385, 1), "a side over 16384 pixels"},
      {"tall PNG", png_header_only(1, 20000), "a side over 16384 pixels"},
      {"area PNG", png_header_only(10001, 10000), "over 100 megapixels"},
      {"huge SVG",
       "<svg xmlns='http://www.w3.org/2000/svg' width='30000' height='30000'><rect "
       "width='10' height='10'/></svg>",
       "a side over 16384 pixels"},
  };
  for (const auto& c : cases) {
    auto image = decode_image(c.bytes);
    ASSERT_FALSE(image.ok()) << c.what;
    EXPECT_EQ(image.error().category, ErrorCategory::invalid_input) << c.what;
    EXPECT_EQ(image.error().message, std::string("picture too large: ") + c.message) << c.what;
  }
}

TEST(Decode, ReportsDataThatIsNoPicture) {
  const std::string cases[] = {"", "hello", std::string("\xff\xd8\xff\xe0", 4), "<svg", "GIF89a"};
  for (const auto& bytes : cases) {
    auto image = decode_image(bytes);
    ASSERT_FALSE(image.ok()) << bytes.size();
    EXPECT_EQ(image.error().category, ErrorCategory::decode);
  }
  auto bad_url = decode_data_url("data:image/png;base64,@@@");
  ASSERT_FALSE(bad_url.ok());
  EXPECT_EQ(bad_url.error().category, ErrorCategory::decode);
}

TEST(Encode, WritesEachFormatAtItsSizeWithoutMetadata) {
  struct Case {
    OutputFormat format;
    std::string magic;
    std::size_t magic_at;
  };
  const Case cases[] = {
      {OutputFormat::jpg, "\xff\xd8\xff", 0},
      {OutputFormat::png, "\x89PNG", 0},
      {OutputFormat::webp, "WEBP", 8},
  };
  auto picture = testing::solid(33, 17, {10, 200, 30});
  testing::paint(picture, 0, 0, 10, 17, {250, 250, 250});
  for (const auto& c : cases) {
    auto bytes = encode_image(picture.view(), c.format, 90);
    ASSERT_TRUE(bytes.ok()) << bytes.error().message;
    EXPECT_EQ(bytes->substr(c.magic_at, c.magic.size()), c.magic);
    EXPECT_EQ(bytes->find("Exif"), std::string::npos);
    EXPECT_EQ(bytes->find("ICC_PROFILE"), std::string::npos);
    EXPECT_EQ(bytes->find("iCCP"), std::string::npos);
    auto back = decode_image(*bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->width, 33);
    EXPECT_EQ(back->height, 17);
    EXPECT_TRUE(near(at(*back, 25, 8), {10, 200, 30}, 12)) << at(*back, 25, 8);
  }
}

// Noise compresses badly, so the encoder outgrows its first buffer; a window into a wider
// canvas (rows not packed) must give the bytes of the same pixels packed.
TEST(Encode, JpegOfNoiseAndOfAWindowMatchesThePackedPicture) {
  const int width = 240, height = 160, wide = 300;
  PixelBuffer canvas = testing::solid(wide, height, {0, 0, 0});
  std::uint32_t state = 12345;
  for (auto& byte : canvas.rgb) {
    state = state * 1664525u + 1013904223u;
    byte = std::uint8_t(state >> 24);
  }
  PixelBuffer packed = testing::solid(width, height, {0, 0, 0});
  for (int y = 0; y < height; ++y)
    std::copy_n(canvas.rgb.data() + canvas.stride() * y, packed.stride(),
                packed.rgb.data() + packed.stride() * y);
  const ImageView window{canvas.rgb.data(), width, height, canvas.stride()};

  auto from_packed = encode_image(packed.view(), OutputFormat::jpg, 100);
  auto from_window = encode_image(window, OutputFormat::jpg, 100);
  ASSERT_TRUE(from_packed.ok() && from_window.ok());
  EXPECT_GT(from_packed->size(), std::size_t(width) * height / 2);  // past the first guess
  EXPECT_EQ(*from_packed, *from_window);
  EXPECT_EQ(from_packed->find("JFIF"), std::string::npos);
  EXPECT_EQ(from_packed->substr(from_packed->size() - 2), "\xff\xd9");

  // Baseline frame, three components, luma sampled 2x2 and chroma once: 4:2:0.
  const auto sof = from_packed->find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  EXPECT_EQ(from_packed->substr(sof + 9, 1), "\x03");
  EXPECT_EQ(from_packed->substr(sof + 11, 1), "\x22");
  EXPECT_EQ(from_packed->substr(sof + 14, 1), "\x11");
  EXPECT_EQ(from_packed->substr(sof + 17, 1), "\x11");

  auto back = decode_image(*from_packed);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->width, width);
  EXPECT_EQ(back->height, height);
}

}  // namespace
}  // namespace korvessa::images
