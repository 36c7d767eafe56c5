#include "images/codec.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "model/project_ops.hpp"
#include "support/data_url.hpp"
#include "test_pictures.hpp"

namespace korvessa::images {
namespace {

using testing::at;
using testing::fixture;
using testing::near;
using testing::paint;
using testing::png_header_only;
using testing::Rgb;
using testing::solid;

TEST(Decode, AppliesTheExifOrientation) {
  // Stored 40x20 with red left and blue right, tagged "rotate 90 degrees clockwise".
  auto image = decode_image(fixture("orientation-6.jpg"));
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->width, 20);
  EXPECT_EQ(image->height, 40);
  EXPECT_TRUE(near(at(*image, 10, 5), {255, 0, 0}, 40)) << at(*image, 10, 5);
  EXPECT_TRUE(near(at(*image, 10, 35), {0, 0, 255}, 40)) << at(*image, 10, 35);
}

// The ICC profile in a PNG's iCCP chunk, inflated.
std::string png_profile(const std::string& png) {
  const std::size_t at = png.find("iCCP");
  if (at == std::string::npos) return {};
  const auto length = std::uint32_t(static_cast<unsigned char>(png[at - 4])) << 24 |
                      std::uint32_t(static_cast<unsigned char>(png[at - 3])) << 16 |
                      std::uint32_t(static_cast<unsigned char>(png[at - 2])) << 8 |
                      std::uint32_t(static_cast<unsigned char>(png[at - 1]));
  const std::string data = png.substr(at + 4, length);
  const std::size_t deflated = data.find('\0') + 2;
  std::string icc(1 << 20, '\0');
  uLongf size = uLongf(icc.size());
  uncompress(reinterpret_cast<Bytef*>(icc.data()), &size,
             reinterpret_cast<const Bytef*>(data.data() + deflated), uLong(data.size() - deflated));
  icc.resize(size);
  return icc;
}

// `jpeg` with `chunks` as its APP2 profile markers (numbered 1 to n of n) after its start.
std::string with_jpeg_profile(const std::string& jpeg, const std::vector<std::string>& chunks) {
  std::string markers;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::size_t length = 2 + 14 + chunks[i].size();
    markers += std::string{'\xff', '\xe2', char(length >> 8), char(length & 0xff)};
    markers += std::string("ICC_PROFILE\0", 12);
    markers += char(i + 1);
    markers += char(chunks.size());
    markers += chunks[i];
  }
  return jpeg.substr(0, 2) + markers + jpeg.substr(2);
}

// `webp` (a simple lossy file) in the extended form, with `icc` in an ICCP chunk.
std::string with_webp_profile(const std::string& webp, const std::string& icc, int width,
                              int height) {
  auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k) out += char((v >> (8 * k)) & 0xff);
    return out;
  };
  std::string body = "WEBP";
  body += "VP8X" + le(10, 4) + le(0x20, 4) + le(std::uint32_t(width - 1), 3) +
          le(std::uint32_t(height - 1), 3);
  body += "ICCP" + le(std::uint32_t(icc.size()), 4) + icc;
  if (icc.size() % 2 != 0) body += '\0';
  body += webp.substr(12);
  return "RIFF" + le(std::uint32_t(body.size()), 4) + body;
}

// `png` with `icc` in an iCCP chunk after its header.
std::string with_png_profile(const std::string& png, const std::string& icc) {
  uLongf size = compressBound(uLong(icc.size()));
  std::string deflated(size, '\0');
  compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
            reinterpret_cast<const Bytef*>(icc.data()), uLong(icc.size()), 9);
  deflated.resize(size);
  const std::string body = "iCCP" + std::string("icc\0\0", 5) + deflated;
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const auto crc =
      std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  const std::size_t after_header = 8 + 4 + 4 + 13 + 4;
  return png.substr(0, after_header) + be32(std::uint32_t(body.size() - 4)) + body + be32(crc) +
         png.substr(after_header);
}

TEST(Decode, ConvertsEmbeddedProfilesToSrgb) {
  // ProPhoto (120, 160, 60) is a more saturated green than sRGB (120, 160, 60): through XYZ it
  // is about sRGB (119, 183, 36).
  const std::string prophoto = png_profile(fixture("prophoto.png"));
  ASSERT_GT(prophoto.size(), 128u);
  const PixelBuffer green = solid(16, 16, {120, 160, 60});
  const std::string jpeg = *encode_image(green.view(), OutputFormat::jpg, 95);
  const std::string webp = *encode_image(green.view(), OutputFormat::webp, 95);
  const std::size_t half = prophoto.size() / 2;
  std::string garbage(300, '\x5a');
  garbage.replace(36, 4, "acsp");  // a profile's signature over bytes that mean nothing
  struct Case {
    const char* what;
    std::string bytes;
    Rgb expected;
    int tolerance;
  };
  const Case cases[] = {
      {"PNG with an iCCP chunk", fixture("prophoto.png"), {119, 183, 36}, 6},
      // sRGB (200, 80, 40) stored as Adobe's inverted CMYK with its profile reads back orange.
      {"CMYK JPEG", fixture("cmyk.jpg"), {200, 80, 40}, 30},
      {"JPEG with one profile marker", with_jpeg_profile(jpeg, {prophoto}), {119, 183, 36}, 6},
      {"JPEG with the profile split over two markers",
       with_jpeg_profile(jpeg, {prophoto.substr(0, half), prophoto.substr(half)}),
       {119, 183, 36},
       6},
      {"WebP with an ICCP chunk", with_webp_profile(webp, prophoto, 16, 16), {119, 183, 36}, 8},
      // A profile that cannot be used leaves the pixels as they are.
      {"JPEG with a garbage profile", with_jpeg_profile(jpeg, {garbage}), {120, 160, 60}, 4},
      {"JPEG with half a profile",
       with_jpeg_profile(jpeg, {prophoto.substr(0, half)}),
       {120, 160, 60},
       4},
  };
  for (const auto& c : cases) {
    auto image = decode_image(c.bytes);
    ASSERT_TRUE(image.ok()) << c.what << ": " << image.error().message;
    EXPECT_TRUE(near(at(*image, 8, 8), c.expected, c.tolerance)) << c.what << at(*image, 8, 8);
  }
  // Converted before it is laid onto white: the clear half stays white, the red half is
  // ProPhoto's red, beyond sRGB's, clipped to sRGB's.
  auto clear = decode_image(with_png_profile(fixture("transparent.png"), prophoto));
  ASSERT_TRUE(clear.ok()) << clear.error().message;
  EXPECT_TRUE(near(at(*clear, 5, 5), {255, 0, 0}, 3)) << at(*clear, 5, 5);
  EXPECT_TRUE(near(at(*clear, 15, 5), {255, 255, 255}, 0)) << at(*clear, 15, 5);
}

TEST(Decode, CmykJpegsWithoutAProfileAreReadOnEveryPlatform) {
  std::string cmyk = fixture("cmyk.jpg");
  const std::size_t app2 = cmyk.find("ICC_PROFILE") - 4;
  const std::size_t length = std::size_t(static_cast<unsigned char>(cmyk[app2 + 2])) << 8 |
                             static_cast<unsigned char>(cmyk[app2 + 3]);
  cmyk.erase(app2, 2 + length);
  auto image = decode_image(cmyk);
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->width, 16);
  // Its inks read without their profile: a darker orange than through it.
  EXPECT_TRUE(near(at(*image, 8, 8), {105, 37, 11}, 2)) << at(*image, 8, 8);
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

// Lines in scripts that Arial lacks or shapes, centred on the picture: each must sit on its centre
// (placed by the width of the glyphs drawn, not of the characters unshaped) and be as wide as its
// glyphs in a font that has them (Chinese in boxes of a Latin font comes out far narrower).
TEST(Decode, CentresSvgTextsInOtherScriptsByTheirDrawnWidth) {
  struct Case {
    const char* what;
    const char* text;
    int least_width;  // of the ink, in pixels
  };
  const Case cases[] = {
      {"Arabic, joined",
       "\u062f\u0641\u062a\u0631 \u062a\u062e\u0637\u064a\u0637 "
       "\u0623\u0633\u0628\u0648\u0639\u064a",
       350},
      // Eight full-width ideographs of 60 pixels.
      {"Chinese, in a font that has it", "\u4e00\u6b21\u51c6\u5907\u5230\u5904\u53d1\u5e03", 420},
      // Nine, the fifth a full-width comma: 535 pixels of ink, 511 with a box for the comma.
      {"Chinese with its punctuation", "\u4e00\u6b21\u51c6\u5907\uff0c\u5230\u5904\u53d1\u5e03",
       525},
  };
  for (const Case& c : cases) {
    const std::string svg =
        std::string(
            "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='200'>"
            "<text x='400' y='120' text-anchor='middle' font-family='Arial, sans-serif' "
            "font-size='60' fill='#000000'>") +
        c.text + "</text></svg>";
    auto image = decode_image(svg);
    ASSERT_TRUE(image.ok()) << c.what << ": " << image.error().message;
    int left = image->width, right = -1;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        if (at(*image, x, y).r >= 128) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    ASSERT_GE(right, left) << c.what << ": nothing drawn";
    EXPECT_GE(right - left + 1, c.least_width) << c.what;
    EXPECT_NEAR((left + right + 1) / 2.0, 400.0, 6.0)
        << c.what << ": ink from " << left << " to " << right;
  }
}

// The demo project's cover, by librsvg on Linux and the program's own reader elsewhere: the
// same probes on both.
TEST(Decode, DrawsTheDemoCover) {
  auto image = decode_data_url(model::demo_cover_data_url());
  ASSERT_TRUE(image.ok()) << image.error().message;
  ASSERT_EQ(image->width, 1200);
  ASSERT_EQ(image->height, 1200);
  struct Probe {
    const char* what;
    int x, y;
    Rgb colour;
  };
  // The diagonal gradient at t = (x + y) / 2400 from #0f172a to #38bdf8, white laid over at
  // each element's opacity, and the rounded corners white.
  const Probe probes[] = {
      {"rounded corner", 4, 4, {255, 255, 255}},
      {"rounded corner, bottom right", 1196, 1196, {255, 255, 255}},
      {"gradient near the top-left", 200, 200, {22, 51, 76}},
      {"gradient near the bottom-right", 1100, 1100, {53, 175, 231}},
      {"gradient halfway", 600, 600, {36, 106, 145}},
      {"circle, white at 0.16", 900, 250, {70, 127, 159}},
      {"pill, white at 0.18", 640, 700, {76, 139, 172}},
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(near(at(*image, p.x, p.y), p.colour, 3)) << p.what << at(*image, p.x, p.y);
  // Each text leaves its colour in its band: the white heading, the light-blue slogan (green
  // 234) and the white label on the pill.
  struct Band {
    const char* what;
    int x, y, width, height;
    Rgb colour;
  };
  const Band bands[] = {
      {"heading", 110, 410, 700, 70, {255, 255, 255}},
      {"slogan", 112, 535, 700, 40, {219, 234, 254}},
      {"label", 150, 730, 400, 40, {255, 255, 255}},
  };
  for (const Band& b : bands) {
    int covered = 0;
    for (int y = b.y; y < b.y + b.height; ++y)
      for (int x = b.x; x < b.x + b.width; ++x) covered += near(at(*image, x, y), b.colour, 12);
    EXPECT_GT(covered, b.width * b.height / 20) << b.what;
  }
}

TEST(Decode, RefusesPicturesOverTheMemoryBudgetFromTheHeader) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"bomb PNG", png_header_only(100000, 100000)},
      {"area PNG", png_header_only(14000, 14000)},
      {"wide PNG", png_header_only(2000000, 100)},
      // 121 MP at three bytes is 363 MB, but the GIF reader first fills a canvas of its own.
      {"GIF", testing::solid_gif(11000, 11000, 16)},
      {"huge SVG",
       "<svg xmlns='http://www.w3.org/2000/svg' width='30000' height='30000'><rect "
       "width='10' height='10'/></svg>"},
  };
  for (const auto& c : cases) {
    if (!testing::platform_reads(c.what)) continue;
    const auto started = std::chrono::steady_clock::now();
    auto image = decode_image(c.bytes);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(image.ok()) << c.what;
    EXPECT_EQ(image.error().category, ErrorCategory::invalid_input) << c.what;
    EXPECT_EQ(image.error().message, "picture too large: it needs over 512 MB of memory to open")
        << c.what;
    // Refused before a pixel is decoded: a small file claiming a huge canvas costs nothing.
    EXPECT_LT(took, std::chrono::seconds(1)) << c.what;
  }
  // Sides that the old pixel rules refused are fine when the memory is: a panorama.
  auto panorama = decode_image(png_header_only(20000, 2000));
  EXPECT_TRUE(panorama.ok() || panorama.error().category != ErrorCategory::invalid_input)
      << panorama.error().message;
}

// A 1-bit grey PNG of `width` x `height` black pixels, deflated as tightly as zlib can.
std::string densest_png(std::uint32_t width, std::uint32_t height) {
  const std::string row(1 + (width + 7) / 8, '\0');  // filter byte, then the pixels
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) raw += row;
  uLongf size = compressBound(uLong(raw.size()));
  std::string data(size, '\0');
  compress2(reinterpret_cast<Bytef*>(data.data()), &size,
            reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
  data.resize(size);
  // The header-only PNG's IHDR, made 1-bit grey, with this data as its IDAT.
  std::string png = png_header_only(width, height);
  png[24] = 1;
  png[25] = 0;
  const std::string ihdr = png.substr(12, 17);
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto chunk = [&](const std::string& type_and_body) {
    const auto crc = std::uint32_t(
        crc32(0, reinterpret_cast<const Bytef*>(type_and_body.data()), uInt(type_and_body.size())));
    return be32(std::uint32_t(type_and_body.size() - 4)) + type_and_body + be32(crc);
  };
  return png.substr(0, 8) + chunk(ihdr) + chunk("IDAT" + data) + chunk("IEND");
}

TEST(Decode, RefusesGifsAndPngsWhoseDataCannotFillALargeCanvas) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // 17 MP each: a reader would clear the whole canvas for the few bytes given.
  const Case refused[] = {
      {"GIF cut short", testing::solid_gif(4200, 4100, 20)},
      {"PNG with a header only", png_header_only(4200, 4100)},
  };
  for (const Case& c : refused) {
    if (!testing::platform_reads(c.what)) continue;
    auto image = decode_image(c.bytes);
    ASSERT_FALSE(image.ok()) << c.what;
    EXPECT_EQ(image.error().category, ErrorCategory::decode) << c.what;
    EXPECT_EQ(image.error().message, "not a readable picture") << c.what;
  }
  // The densest files their writers make hold enough for every pixel.
  struct Honest {
    const char* what;
    std::string bytes;
    Rgb colour;
  };
  const Honest honest[] = {
      {"GIF", testing::solid_gif(4200, 4100), {32, 96, 160}},
      {"PNG", densest_png(4200, 4100), {0, 0, 0}},
  };
  for (const Honest& c : honest) {
    if (!testing::platform_reads(c.what)) continue;
    auto image = decode_image(c.bytes);
    ASSERT_TRUE(image.ok()) << c.what << ": " << image.error().message;
    EXPECT_EQ(image->width, 4200) << c.what;
    EXPECT_EQ(image->height, 4100) << c.what;
    EXPECT_TRUE(near(at(*image, 4199, 4099), c.colour, 1)) << c.what << at(*image, 4199, 4099);
  }
}

TEST(Decode, LargePicturesAreDecodedNoLargerThanTheirUseNeeds) {
  // A flat 6000x4000 JPEG (24 MP) with a coloured block, used at a fifth of its size.
  PixelBuffer big = solid(6000, 4000, {40, 90, 160});
  paint(big, 0, 0, 3000, 4000, {200, 30, 30});
  auto jpeg = encode_image(big.view(), OutputFormat::jpg, 90);
  ASSERT_TRUE(jpeg.ok());
  auto png = encode_image(big.view(), OutputFormat::png, 0);
  ASSERT_TRUE(png.ok());
  struct Case {
    const char* what;
    const std::string* bytes;
    double scale;
    int width, height;
  };
  const Case cases[] = {
      {"JPEG at a fifth", &*jpeg, 0.2, 1500, 1000},  // reduced by 4: never below the use
      {"JPEG at a tenth", &*jpeg, 0.1, 750, 500},    // by 8, the most DCT scaling gives
      {"JPEG whole", &*jpeg, 1.0, 6000, 4000},
      {"PNG at a fifth", &*png, 0.2, 1500, 1000},
  };
  for (const Case& c : cases) {
    auto image = decode_image(*c.bytes, [&](int w, int h) {
      EXPECT_EQ(w, 6000);
      EXPECT_EQ(h, 4000);
      return c.scale;
    });
    ASSERT_TRUE(image.ok()) << c.what << ": " << image.error().message;
    EXPECT_EQ(image->width, c.width) << c.what;
    EXPECT_EQ(image->height, c.height) << c.what;
    EXPECT_EQ(image->own_width(), 6000) << c.what;
    EXPECT_EQ(image->own_height(), 4000) << c.what;
    EXPECT_TRUE(near(at(*image, image->width / 4, image->height / 2), {200, 30, 30}, 12)) << c.what;
    EXPECT_TRUE(near(at(*image, image->width * 3 / 4, image->height / 2), {40, 90, 160}, 12))
        << c.what;
  }
  // Small pictures are always decoded whole.
  auto small = decode_image(*encode_image(solid(800, 600, {1, 2, 3}).view(), OutputFormat::jpg, 90),
                            [](int, int) { return 0.01; });
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small->width, 800);
  EXPECT_EQ(small->full_width, 0);
}

TEST(Decode, SvgIsDrawnAtTheSizeItIsNeededWithinABudget) {
  const std::string large =
      "<svg xmlns='http://www.w3.org/2000/svg' width='8000' height='6000'>"
      "<rect width='4000' height='6000' fill='#ff0000'/></svg>";
  auto image = decode_image(large, [](int, int) { return 0.1; });
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->width, 800);
  EXPECT_EQ(image->height, 600);
  EXPECT_EQ(image->own_width(), 8000);
  EXPECT_TRUE(near(at(*image, 100, 300), {255, 0, 0}, 2));
  EXPECT_TRUE(near(at(*image, 700, 300), {255, 255, 255}, 2));

  // A few bytes describing minutes of drawing fail within the budget.
  if (!testing::platform_reads("SVG filter")) return;
  const std::string blur =
      "<svg xmlns='http://www.w3.org/2000/svg' width='8000' height='8000'><filter id='f'>"
      "<feGaussianBlur stdDeviation='2000'/></filter><rect width='8000' height='8000' "
      "fill='red' filter='url(#f)'/></svg>";
  const auto started = std::chrono::steady_clock::now();
  auto costly = decode_image(blur);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(costly.ok());
  EXPECT_EQ(costly.error().category, ErrorCategory::decode);
  EXPECT_LT(took, std::chrono::seconds(k_svg_wall_seconds + 10));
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
