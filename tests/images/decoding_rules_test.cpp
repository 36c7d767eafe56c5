// One table of pictures, built here, that both platforms' codecs must decode alike: the pixels a
// web view shows (Chromium's readings where it decides), within the tolerance of each row, or
// the same refusal. docs/decoding.md states the rules these rows hold the codecs to.

#include "images/decoding_rules.hpp"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <webp/encode.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "images/codec.hpp"
#include "test_pictures.hpp"

namespace korvessa::images::decoding_table {
namespace {

using testing::at;
using testing::fixture;
using testing::near;
using testing::Rgb;

std::string be32(std::uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string le(std::uint32_t v, int bytes) {
  std::string out;
  for (int k = 0; k < bytes; ++k) out += char((v >> (8 * k)) & 0xff);
  return out;
}

std::uint32_t crc_of(const std::string& data) {
  return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

std::string chunk(const std::string& type, const std::string& body) {
  return be32(std::uint32_t(body.size())) + type + body + be32(crc_of(type + body));
}

std::string deflated(const std::string& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            uLong(raw.size()), 9);
  out.resize(size);
  return out;
}

const std::string k_signature("\x89PNG\r\n\x1a\n", 8);

// A PNG of `rows` (each `row(y)`'s bytes, unfiltered) with `chunks` between its header and its
// data.
template <typename Row>
std::string png(std::uint32_t width, std::uint32_t height, int depth, int colour_type, Row row,
                const std::string& chunks = "") {
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) raw += '\0' + row(y);
  const std::string header =
      be32(width) + be32(height) + std::string{char(depth), char(colour_type), 0, 0, 0};
  return k_signature + chunk("IHDR", header) + chunks + chunk("IDAT", deflated(raw)) +
         chunk("IEND", "");
}

// A PNG of one 8-bit colour (colour type 2) or grey (type 0) value.
std::string flat_png(int value, int colour_type = 2, const std::string& chunks = "") {
  const std::string row(colour_type == 2 ? 3 * 8 : 8, char(value));
  return png(
      8, 8, 8, colour_type, [&](std::uint32_t) { return row; }, chunks);
}

// A 16-bit RGB PNG whose every sample is `value`.
std::string flat_png16(std::uint16_t value, const std::string& chunks = "") {
  std::string row;
  for (int i = 0; i < 3 * 8; ++i) row += std::string{char(value >> 8), char(value & 0xff)};
  return png(
      8, 8, 16, 2, [&](std::uint32_t) { return row; }, chunks);
}

// The same, interlaced: each of Adam7's seven passes of the 8 x 8 picture its own rows.
std::string flat_png16_interlaced(std::uint16_t value, const std::string& chunks = "") {
  const std::string sample{char(value >> 8), char(value & 0xff)};
  std::string raw;
  for (const auto& [width, height] :
       {std::pair{1, 1}, {1, 1}, {2, 1}, {2, 2}, {4, 2}, {4, 4}, {8, 4}}) {
    std::string row(1, '\0');
    for (int i = 0; i < 3 * width; ++i) row += sample;
    for (int y = 0; y < height; ++y) raw += row;
  }
  const std::string header = be32(8) + be32(8) + std::string{16, 2, 0, 0, 1};
  return k_signature + chunk("IHDR", header) + chunks + chunk("IDAT", deflated(raw)) +
         chunk("IEND", "");
}

std::string gamma_chunk(std::uint32_t gamma) { return chunk("gAMA", be32(gamma)); }

// sRGB's primaries and white point.
std::string chromaticities() {
  std::string body;
  for (std::uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
    body += be32(v);
  return chunk("cHRM", body);
}

// The iCCP chunk of the ProPhoto fixture, whole.
std::string prophoto_chunk() {
  const std::string file = fixture("prophoto.png");
  const std::size_t type = file.find("iCCP");
  const std::uint32_t length = std::uint32_t(static_cast<unsigned char>(file[type - 4])) << 24 |
                               std::uint32_t(static_cast<unsigned char>(file[type - 3])) << 16 |
                               std::uint32_t(static_cast<unsigned char>(file[type - 2])) << 8 |
                               std::uint32_t(static_cast<unsigned char>(file[type - 1]));
  return file.substr(type - 4, 12 + length);
}

// 32 x 32 of sRGB (200, 80, 40), and where in it its image data lies.
std::string orange_png() {
  std::string row;
  for (int x = 0; x < 32; ++x) row += "\xc8\x50\x28";
  return png(32, 32, 8, 2, [&](std::uint32_t) { return row; });
}

std::size_t data_chunk(const std::string& png) { return png.find("IDAT") - 4; }

// A 16-bit RGBA PNG in ProPhoto: its left half opaque ProPhoto (120, 160, 60), its right half
// clear magenta, a middle column half-clear black.
std::string clear_edged_png16() {
  auto sample = [](std::uint16_t v) { return std::string{char(v >> 8), char(v & 0xff)}; };
  std::string row;
  for (int x = 0; x < 16; ++x) {
    if (x < 7)
      row += sample(120 * 257) + sample(160 * 257) + sample(60 * 257) + sample(65535);
    else if (x == 7)
      row += sample(0) + sample(0) + sample(0) + sample(0x8000);
    else
      row += sample(65535) + sample(0) + sample(65535) + sample(0);
  }
  return png(
      16, 8, 16, 6, [&](std::uint32_t) { return row; }, prophoto_chunk());
}

// A PNG cut after its header by a chunk of `type` declaring 2 GB.
std::string huge_chunk_png(const std::string& type) {
  const std::string header = orange_png().substr(0, 8 + 25);
  return header + be32(0x7ffffff0) + type + "abcd";
}

// A zTXt chunk whose text inflates to `bytes`.
std::string large_text_chunk(std::size_t bytes) {
  return chunk("zTXt", std::string("Comment\0\0", 9) + deflated(std::string(bytes, 'a')));
}

// A JPEG of 16 x 16 pixels of one CMYK colour, written by libjpeg: its four bytes stored as
// given, as CMYK or converted to YCCK, with or without an Adobe marker, with `icc` as its
// profile when not empty.
std::string cmyk_jpeg(const std::array<std::uint8_t, 4>& stored, J_COLOR_SPACE space, bool adobe,
                      const std::string& icc = "") {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, space);
  info.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_set_quality(&info, 98, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (!icc.empty()) {
    const std::string marker = std::string("ICC_PROFILE\0\1\1", 14) + icc;
    jpeg_write_marker(&info, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(marker.data()),
                      unsigned(marker.size()));
  }
  std::vector<std::uint8_t> row(16 * 4);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = stored[i % 4];
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// The CMYK profile of the CMYK fixture.
std::string cmyk_profile() {
  const std::string file = fixture("cmyk.jpg");
  const std::size_t name = file.find("ICC_PROFILE");
  const std::size_t length = std::size_t(static_cast<unsigned char>(file[name - 2])) << 8 |
                             static_cast<unsigned char>(file[name - 1]);
  return file.substr(name + 14, length - 2 - 14);
}

// A profile's signature over bytes that mean nothing.
std::string garbage_profile() {
  std::string garbage(300, '\x5a');
  garbage.replace(36, 4, "acsp");
  return garbage;
}

// A plain 64 x 64 JPEG of vertical stripes.
std::string striped_jpeg() {
  PixelBuffer stripes = testing::solid(64, 64, {30, 120, 200});
  for (int x = 0; x < 64; x += 8) testing::paint(stripes, x, 0, x + 4, 64, {230, 220, 30});
  return *encode_image(stripes.view(), OutputFormat::jpg, 90);
}

// `jpeg` with the height its frame header declares changed to `height`.
std::string with_jpeg_height(std::string jpeg, std::uint16_t height) {
  const std::size_t frame = jpeg.find("\xff\xc0");
  jpeg[frame + 5] = char(height >> 8);
  jpeg[frame + 6] = char(height & 0xff);
  return jpeg;
}

// The VP8L chunk of a lossless WebP of `width` x `height` pixels of one colour.
std::string webp_frame(int width, int height, Rgb colour) {
  std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, 255);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = std::uint8_t(colour.r);
    rgba[i + 1] = std::uint8_t(colour.g);
    rgba[i + 2] = std::uint8_t(colour.b);
  }
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
  std::string file(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return file.substr(12);  // after RIFF, its size and WEBP
}

// An animated WebP of 20 x 10 pixels: a red frame, then a blue one.
std::string animated_webp() {
  std::string body = "WEBP";
  body += "VP8X" + le(10, 4) + le(0x02, 4) + le(19, 3) + le(9, 3);
  body += "ANIM" + le(6, 4) + le(0xffffffff, 4) + le(0, 2);
  for (const Rgb colour : {Rgb{255, 0, 0}, Rgb{0, 0, 255}}) {
    const std::string frame = webp_frame(20, 10, colour);
    std::string anmf = le(0, 3) + le(0, 3) + le(19, 3) + le(9, 3) + le(100, 3) + '\0' + frame;
    body += "ANMF" + le(std::uint32_t(anmf.size()), 4) + anmf;
    if (anmf.size() % 2 != 0) body += '\0';
  }
  return "RIFF" + le(std::uint32_t(body.size()), 4) + body;
}

struct Probe {
  int x, y;
  Rgb colour;
};

struct Row {
  const char* what;
  std::string bytes;
  // Refused with this message, or accepted at this size with these pixels within `tolerance`.
  std::string refusal;
  int width = 0, height = 0;
  std::vector<Probe> probes;
  int tolerance = 0;
};

Row refused(const char* what, std::string bytes, std::string_view reason) {
  return {what, std::move(bytes), "not a readable picture: " + std::string(reason)};
}

Row shows(const char* what, std::string bytes, int width, int height, std::vector<Probe> probes,
          int tolerance) {
  return {what, std::move(bytes), "", width, height, std::move(probes), tolerance};
}

// One grey value read back at the middle of an 8 x 8 picture.
Row grey(const char* what, std::string bytes, int expected, int tolerance = 1) {
  return shows(what, std::move(bytes), 8, 8, {{4, 4, {expected, expected, expected}}}, tolerance);
}

void run(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    auto image = decode_image(row.bytes);
    if (!row.refusal.empty()) {
      ASSERT_FALSE(image.ok()) << row.what;
      EXPECT_EQ(image.error().category, ErrorCategory::decode) << row.what;
      EXPECT_EQ(image.error().message, row.refusal) << row.what;
      EXPECT_TRUE(is_damaged(image.error())) << row.what;
      continue;
    }
    ASSERT_TRUE(image.ok()) << row.what << ": " << image.error().message;
    EXPECT_EQ(image->width, row.width) << row.what;
    EXPECT_EQ(image->height, row.height) << row.what;
    for (const Probe& p : row.probes)
      EXPECT_TRUE(near(at(*image, p.x, p.y), p.colour, row.tolerance))
          << row.what << " at " << p.x << ", " << p.y << ": " << at(*image, p.x, p.y);
  }
}

TEST(DecodingTable, DamagedFilesAreRefusedWithWhatIsWrong) {
  const std::string good = orange_png();
  const std::size_t data = data_chunk(good);
  const std::uint32_t data_length = std::uint32_t(good.size() - data - 12 - 12);
  std::string bad_adler = good;
  bad_adler[data + 8 + data_length - 2] ^= 0x55;
  bad_adler.replace(data + 8 + data_length, 4,
                    be32(crc_of(bad_adler.substr(data + 4, 4 + data_length))));
  std::string oversized = good;
  oversized.replace(data, 4, be32(data_length + 100000));
  std::string bad_crc = good;
  bad_crc[data + 8 + data_length] ^= 0x01;
  const std::string jpeg = striped_jpeg();
  const std::string photo = fixture("orientation-6.jpg");  // EXIF: the image library's path
  PixelBuffer noise = testing::solid(64, 64, {0, 0, 0});
  for (std::size_t i = 0; i < noise.rgb.size(); ++i) noise.rgb[i] = std::uint8_t(i * 7919 % 251);
  const std::string webp = *encode_image(noise.view(), OutputFormat::webp, 90);
  const std::string gif = testing::solid_gif(64, 64);
  const std::vector<Row> rows = {
      refused("PNG cut in its image data", good.substr(0, data + 8 + data_length / 2),
              detail::k_ends_early),
      refused("PNG with a wrong Adler checksum", bad_adler, detail::k_checksum_wrong),
      refused("PNG whose IDAT runs past the end", oversized, detail::k_ends_early),
      refused("PNG whose whole deflate stream holds half its rows",
              png(32, 32, 8, 2,
                  [](std::uint32_t) {
                    return std::string(3 * 32, '\x40');
                  }).substr(0, data) +
                  chunk("IDAT", deflated(std::string(16 * (1 + 3 * 32), '\0'))) + chunk("IEND", ""),
              detail::k_ends_early),
      refused("PNG without its image data", good.substr(0, data) + chunk("IEND", ""),
              detail::k_data_damaged),
      refused("JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), detail::k_ends_early),
      refused("WebP cut in half", webp.substr(0, webp.size() / 2), detail::k_ends_early),
      refused("GIF cut in its frame", gif.substr(0, gif.size() - 6), detail::k_ends_early),
      refused("GIF cut in its screen", gif.substr(0, 9), detail::k_ends_early),
      // Its blocks whole, its compressed data short of the frame (drawn black by libvips).
      refused("GIF whose frame's data stops short", testing::solid_gif(64, 64, 3),
              detail::k_ends_early),
      refused("JPEG with markers cut in half", photo.substr(0, photo.size() / 2),
              detail::k_ends_early),
      refused("JPEG whose header claims 65000 rows", with_jpeg_height(jpeg, 65000),
              detail::k_ends_early),
      // Chromium draws these, and so does the program.
      shows("PNG with a wrong IDAT CRC", bad_crc, 32, 32, {{31, 31, {200, 80, 40}}}, 0),
      shows("PNG with data after its deflate stream",
            good.substr(0, data) + chunk("IDAT", good.substr(data + 8, data_length) + "trailing") +
                chunk("IEND", ""),
            32, 32, {{31, 31, {200, 80, 40}}}, 0),
      shows("PNG without IEND", good.substr(0, good.size() - 12), 32, 32, {{31, 31, {200, 80, 40}}},
            0),
  };
  run(rows);
}

TEST(DecodingTable, AncillaryChunksNeverTakeTheirDeclaredSize) {
  std::vector<Row> rows;
  for (const char* type : {"iTXt", "tEXt", "zTXt", "pCAL", "sCAL", "sPLT"})
    rows.push_back(refused(type, huge_chunk_png(type), detail::k_ends_early));
  // A text that inflates to 64 MB is skipped by the readers, which bound what they inflate.
  const std::string text = flat_png(90, 2, large_text_chunk(std::size_t(64) << 20));
  rows.push_back(grey("64 MB of zTXt", text, 90, 0));
  run(rows);
}

TEST(DecodingTable, SixteenBitPicturesKeepTheirColoursAndTransparency) {
  const std::vector<Row> rows = {
      // 0x8080 is 128 in sRGB, as Chromium shows it, not light.
      grey("16-bit without gAMA", flat_png16(0x8080), 128),
      // ProPhoto (120, 160, 60) is sRGB (120, 183, 36) through Little CMS at 8 bits; the clear
      // part is white whatever colour is behind it, the half-clear black mid-grey.
      shows("16-bit RGBA with a profile", clear_edged_png16(), 16, 8,
            {{2, 4, {120, 183, 36}}, {7, 4, {128, 128, 128}}, {12, 4, {255, 255, 255}}}, 1),
  };
  run(rows);
}

TEST(DecodingTable, CmykIsConvertedAsAWebViewConvertsIt) {
  // 78 % cyan, 20 % magenta, 71 % yellow, 12 % black: without a profile, each channel is
  // (255 - ink) * (255 - black) / 255, (49, 181, 66); Adobe's files store 255 - ink.
  const std::array<std::uint8_t, 4> ink = {200, 50, 180, 30};
  const std::array<std::uint8_t, 4> inverted = {55, 205, 75, 225};
  const std::vector<Row> rows = {
      shows("CMYK without a profile", cmyk_jpeg(ink, JCS_CMYK, false), 16, 16,
            {{8, 8, {49, 181, 66}}}, 2),
      shows("Adobe CMYK without a profile", cmyk_jpeg(inverted, JCS_CMYK, true), 16, 16,
            {{8, 8, {49, 181, 66}}}, 2),
      shows("Adobe YCCK without a profile", cmyk_jpeg(inverted, JCS_YCCK, true), 16, 16,
            {{8, 8, {49, 181, 66}}}, 2),
      // A profile that cannot be used counts as none.
      shows("Adobe CMYK with a garbage profile",
            cmyk_jpeg(inverted, JCS_CMYK, true, garbage_profile()), 16, 16, {{8, 8, {49, 181, 66}}},
            2),
      // Through the profile, relative colorimetric: Little CMS gives (0, 216, 109).
      shows("Adobe CMYK with a profile", cmyk_jpeg(inverted, JCS_CMYK, true, cmyk_profile()), 16,
            16, {{8, 8, {0, 216, 109}}}, 2),
  };
  run(rows);
}

TEST(DecodingTable, GammaFollowsChromium) {
  // Chromium 156's readings of each file drawn in a page and read back through a canvas.
  const std::vector<Row> rows = {
      grey("no gAMA", flat_png(128), 128),
      grey("gAMA 1.0", flat_png(128, 2, gamma_chunk(100000)), 188),
      grey("gAMA 1.0, dark", flat_png(32, 2, gamma_chunk(100000)), 99),
      grey("gAMA 0.35", flat_png(128, 2, gamma_chunk(35000)), 104),
      grey("gAMA 0.55", flat_png(128, 2, gamma_chunk(55000)), 146),
      grey("gAMA 2.5", flat_png(128, 2, gamma_chunk(250000)), 226),
      grey("grey, gAMA 1.0", flat_png(128, 0, gamma_chunk(100000)), 188),
      grey("16-bit, gAMA 1.0", flat_png16(0x8080, gamma_chunk(100000)), 188),
      grey("16-bit interlaced, gAMA 1.0", flat_png16_interlaced(0x8080, gamma_chunk(100000)), 188),
      // Applied to the 16-bit samples: the darkest tones that 8 bits would make black.
      grey("16-bit, gAMA 1.0, dark", flat_png16(0x0080, gamma_chunk(100000)), 6),
      grey("16-bit, gAMA 2.5, dark", flat_png16(0x0200, gamma_chunk(250000)), 106),
      // Near sRGB's 1 / 2.2 the file is taken as sRGB; with cHRM its curve is applied.
      grey("gAMA 0.45455", flat_png(32, 2, gamma_chunk(45455)), 32),
      grey("gAMA 0.44", flat_png(32, 2, gamma_chunk(44000)), 32),
      grey("gAMA 0.43", flat_png(32, 2, gamma_chunk(43000)), 22),
      grey("gAMA 0.45455 with cHRM", flat_png(32, 2, gamma_chunk(45455) + chromaticities()), 26),
      // An sRGB or iCCP chunk says what the colours are: gAMA is not read.
      grey("gAMA 1.0 with sRGB", flat_png(128, 2, gamma_chunk(100000) + chunk("sRGB", "\0")), 128),
      grey("gAMA 1.0 with iCCP", flat_png(128, 2, prophoto_chunk() + gamma_chunk(100000)), 146),
  };
  run(rows);
}

TEST(DecodingTable, AnimationsShowTheirFirstFrameAndSvgInchesAre96Pixels) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' ";
  const std::vector<Row> rows = {
      shows("animated WebP", animated_webp(), 20, 10, {{10, 5, {255, 0, 0}}}, 0),
      shows("SVG 4 inches wide",
            svg + "width='4in' height='1in' viewBox='0 0 4 1'>" +
                "<rect width='2' height='1' fill='#f00'/></svg>",
            384, 96, {{180, 48, {255, 0, 0}}, {200, 48, {255, 255, 255}}}, 0),
      // Without a viewBox the drawing keeps its own pixels in the larger page.
      shows(
          "SVG in centimetres",
          svg + "width='2.54cm' height='1in'>" + "<rect width='48' height='96' fill='#00f'/></svg>",
          96, 96, {{40, 48, {0, 0, 255}}, {60, 48, {255, 255, 255}}}, 0),
  };
  run(rows);
}

}  // namespace
}  // namespace korvessa::images::decoding_table
