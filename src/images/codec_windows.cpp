#include <gif_lib.h>
#include <lcms2.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "images/codec.hpp"
#include "images/codec_shared.hpp"
#include "images/decoding_rules.hpp"
#include "images/file_data.hpp"
#include "images/orientation.hpp"
#include "images/svg.hpp"
#include "images/svg/system_fonts.hpp"
#include "support/data_url.hpp"

// The codec of the Windows program: JPEG through the shared libjpeg path, PNG through libpng,
// WebP through libwebp (an animation's first frame), each turned upright by its EXIF orientation,
// the first frame of a GIF through giflib, and SVG through the program's own reader with texts
// drawn by GDI; all laid onto white. Embedded colour profiles (JPEG APP2, PNG iCCP, WebP ICCP) are
// converted to sRGB by Little CMS; a profile it cannot use leaves the pixels as they are, taken as
// sRGB. Where libvips and these libraries would differ (damage, gAMA, CMYK without a profile), both
// codecs follow decoding_rules.hpp. Other formats (TIFF, HEIF) are not read.

namespace korvessa::images {
namespace {

using detail::JpegMarkers;

Error too_large(std::string what) {
  return make_error(ErrorCategory::invalid_input, "picture too large: " + std::move(what));
}

Error not_a_picture() { return make_error(ErrorCategory::decode, "not a readable picture"); }

struct FreeWith {
  void operator()(void* p) const { WebPFree(p); }
};

// ---- Colour profiles ----

struct CloseProfile {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct DeleteTransform {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, CloseProfile>;
using Transform = std::unique_ptr<void, DeleteTransform>;

// How a picture's pixels stand before conversion: grey (already spread over R, G and B by the
// reader), RGB, or CMYK as a JPEG holds it (Adobe's writers store it inverted: 0 is full ink).
enum class Pixels { grey, rgb, cmyk, cmyk_inverted };

// The conversion from the colours `icc` describes to sRGB, for pixels laid out as `pixels` with
// an alpha byte after each when `alpha`: perceptual where the profile has such a table (else
// the profile's default), and for CMYK relative colorimetric without black point compensation,
// as libvips converts it on Linux. Null when there is no profile, lcms2 cannot read it, or it
// describes another kind of colour than the pixels have.
Transform to_srgb(std::string_view icc, Pixels pixels, bool alpha) {
  if (icc.empty()) return nullptr;
  const Profile source(cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())));
  if (!source) return nullptr;
  const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
  cmsUInt32Number in = 0;
  switch (pixels) {
    case Pixels::grey:
      // Only the first of the three (or four) bytes is read.
      if (space != cmsSigGrayData) return nullptr;
      in = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(alpha ? 3 : 2);
      break;
    case Pixels::rgb:
      if (space != cmsSigRgbData) return nullptr;
      in = alpha ? TYPE_RGBA_8 : TYPE_RGB_8;
      break;
    case Pixels::cmyk:
    case Pixels::cmyk_inverted:
      if (space != cmsSigCmykData) return nullptr;
      in = pixels == Pixels::cmyk ? TYPE_CMYK_8 : TYPE_CMYK_8_REV;
      break;
  }
  const Profile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return nullptr;
  const bool cmyk = pixels == Pixels::cmyk || pixels == Pixels::cmyk_inverted;
  return Transform(cmsCreateTransform(source.get(), in, srgb.get(),
                                      alpha ? TYPE_RGBA_8 : TYPE_RGB_8,
                                      cmyk ? INTENT_RELATIVE_COLORIMETRIC : INTENT_PERCEPTUAL, 0));
}

// Converts `count` pixels of `size` bytes (3, or 4 with alpha) in place: lcms2 reads each
// pixel before it writes it, and leaves an alpha byte as it is.
void convert_in_place(const Transform& transform, std::uint8_t* pixels, std::size_t count,
                      std::size_t size) {
  constexpr std::size_t k_batch = std::size_t(1) << 20;  // lcms2 counts pixels in 32 bits
  for (std::size_t at = 0; at < count; at += k_batch) {
    const std::size_t n = std::min(k_batch, count - at);
    cmsDoTransform(transform.get(), pixels + at * size, pixels + at * size, cmsUInt32Number(n));
  }
}

// The ICC profile of a PNG's iCCP chunk (a name, a compression method, then the profile
// deflated), empty when there is none or it cannot be inflated. Only the chunks before the
// pixel data are looked at, where the format puts it.
std::string png_icc(std::string_view bytes) {
  constexpr std::size_t k_max_profile = std::size_t(64) << 20;
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    std::uint32_t length = 0;
    for (std::size_t k = 0; k < 4; ++k)
      length = (length << 8) | static_cast<unsigned char>(bytes[at + k]);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IDAT" || length > bytes.size() - at - 8) return {};
    if (type == "iCCP") {
      const std::string_view data = bytes.substr(at + 8, length);
      const std::size_t name_end = data.find('\0');
      if (name_end == std::string_view::npos || name_end + 2 > data.size() ||
          data[name_end + 1] != 0)
        return {};
      z_stream z{};
      if (inflateInit(&z) != Z_OK) return {};
      const std::string_view deflated = data.substr(name_end + 2);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
      z.avail_in = uInt(deflated.size());
      std::string icc;
      int status = Z_OK;
      while (status == Z_OK && icc.size() < k_max_profile) {
        const std::size_t used = icc.size();
        icc.resize(used + 65536);
        z.next_out = reinterpret_cast<Bytef*>(icc.data() + used);
        z.avail_out = 65536;
        status = inflate(&z, Z_NO_FLUSH);
        icc.resize(icc.size() - z.avail_out);
      }
      inflateEnd(&z);
      return status == Z_STREAM_END ? icc : std::string();
    }
    at += 12 + std::size_t(length);
  }
  return {};
}

struct DeleteDemuxer {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};
struct DeleteAnimDecoder {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The ICC profile of a WebP's ICCP chunk; empty when there is none.
std::string webp_icc(std::string_view bytes) {
  const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  const std::unique_ptr<WebPDemuxer, DeleteDemuxer> demuxer(WebPDemux(&data));
  if (!demuxer || !(WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG)) return {};
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk)) return {};
  std::string icc(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return icc;
}

// RGBA rows laid onto a white background: each channel is its value where the picture is
// opaque and white where it is clear, mixed by the alpha in between.
void flatten_onto_white(const std::uint8_t* rgba, int width, int height, DecodedImage& out) {
  out.width = width;
  out.height = height;
  out.full_width = 0;
  out.full_height = 0;
  out.rgb.resize(out.stride() * std::size_t(height));
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned a = rgba[4 * i + 3];
    for (int c = 0; c < k_channels; ++c) {
      const unsigned v = rgba[4 * i + std::size_t(c)];
      out.rgb[3 * i + std::size_t(c)] = std::uint8_t((v * a + 255 * (255 - a) + 127) / 255);
    }
  }
}

// `image` reduced by `factor` in both directions, each output pixel the mean of its block.
void shrink_box(DecodedImage& image, int factor) {
  if (factor <= 1) return;
  const int w = std::max(1, image.width / factor);
  const int h = std::max(1, image.height / factor);
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * k_channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < k_channels; ++c) {
        unsigned sum = 0;
        int count = 0;
        for (int dy = 0; dy < factor && y * factor + dy < image.height; ++dy) {
          const std::uint8_t* row =
              image.rgb.data() + image.stride() * std::size_t(y * factor + dy);
          for (int dx = 0; dx < factor && x * factor + dx < image.width; ++dx) {
            sum += row[std::size_t(x * factor + dx) * k_channels + std::size_t(c)];
            ++count;
          }
        }
        out[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * k_channels + std::size_t(c)] =
            std::uint8_t((sum + unsigned(count) / 2) / unsigned(count));
      }
    }
  }
  image.full_width = image.width;
  image.full_height = image.height;
  image.rgb = std::move(out);
  image.width = w;
  image.height = h;
}

// The checks every format gets from its header: memory, and a large canvas the file's data
// cannot fill.
Status check_size(std::string_view bytes, std::int64_t width, std::int64_t height,
                  std::uint64_t bytes_per_pixel) {
  if (std::uint64_t(width) * std::uint64_t(height) * bytes_per_pixel > k_max_decoded_bytes)
    return too_large("it needs over 512 MB of memory to open");
  if (width * height > k_reduce_from_pixels) {
    const auto described = max_pixels_described(bytes);
    if (described && *described < std::uint64_t(width) * std::uint64_t(height))
      return not_a_picture();
  }
  return Ok{};
}

// A PNG's bytes as libpng's simplified reader is given them: without its gAMA chunk, which
// the program applies itself by the rule both platforms share (decoding_rules.hpp), and with
// every chunk's CRC made right, since a web view draws a file whose only fault is a CRC.
std::string for_png_reader(std::string_view bytes) {
  std::string out(bytes.substr(0, 8));
  out.reserve(bytes.size());
  std::size_t at = 8;
  while (bytes.size() - at >= 12) {
    std::uint32_t length = 0;
    for (std::size_t k = 0; k < 4; ++k)
      length = (length << 8) | static_cast<unsigned char>(bytes[at + k]);
    if (length > bytes.size() - at - 12) break;
    const std::string_view chunk = bytes.substr(at, 8 + std::size_t(length));
    at += 12 + std::size_t(length);
    if (chunk.substr(4, 4) == "gAMA") continue;
    out += chunk;
    const auto crc = std::uint32_t(
        crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), uInt(chunk.size() - 4)));
    for (int shift = 24; shift >= 0; shift -= 8) out += char((crc >> shift) & 0xff);
    if (chunk.substr(4, 4) == "IEND") break;
  }
  return out;
}

// A 16-bit PNG read through libpng's own API, which hands over the samples as stored (the
// simplified one gives 8-bit sRGB only): RGBA rows of 16-bit samples, each through `table`
// (a gAMA's, or none) on its colours and then cut to 8 bits as libvips cuts them (the upper
// byte), so that both platforms get the same bytes. An interlaced picture is read whole first.
struct PngRows {
  std::string_view bytes;
  std::size_t at = 0;
  std::jmp_buf jump;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t size) {
  auto* rows = static_cast<PngRows*>(png_get_io_ptr(png));
  if (size > rows->bytes.size() - rows->at) png_error(png, "the file ends early");
  std::memcpy(out, rows->bytes.data() + rows->at, size);
  rows->at += size;
}

[[noreturn]] void png_read_failed(png_structp png, png_const_charp) {
  std::longjmp(static_cast<PngRows*>(png_get_error_ptr(png))->jump, 1);
}

void png_read_quiet(png_structp, png_const_charp) {}

struct Png16 {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::uint32_t width = 0, height = 0;
  bool interlaced = false;
};

// The header, with the reader set to give RGBA at 16 bits. Only libpng's frames lie between
// the setjmp here and its error exit's longjmp.
bool png16_start(PngRows& rows, Png16& p) {
  if (setjmp(rows.jump)) return false;
  png_set_read_fn(p.png, &rows, png_read_bytes);
  png_set_crc_action(p.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_read_info(p.png, p.info);
  png_set_expand(p.png);
  png_set_expand_16(p.png);
  png_set_gray_to_rgb(p.png);
  png_set_add_alpha(p.png, 0xffff, PNG_FILLER_AFTER);
  p.interlaced = png_set_interlace_handling(p.png) > 1;
  png_read_update_info(p.png, p.info);
  p.width = png_get_image_width(p.png, p.info);
  p.height = png_get_image_height(p.png, p.info);
  return true;
}

// Reads the rows into `wide` (interlaced: the whole picture; else one row at a time) and
// leaves them in `rgba` at 8 bits.
bool png16_rows(PngRows& rows, Png16& p, std::vector<std::uint8_t>& wide,
                const std::vector<std::uint16_t>& table, std::vector<std::uint8_t>& rgba) {
  if (setjmp(rows.jump)) return false;
  const std::size_t row_bytes = std::size_t(p.width) * 8;
  auto narrow = [&](const std::uint8_t* from, std::uint8_t* to) {
    for (std::size_t i = 0; i < std::size_t(p.width) * 4; ++i) {
      std::uint32_t v = std::uint32_t(from[2 * i]) << 8 | from[2 * i + 1];
      if (!table.empty() && i % 4 != 3) v = table[v];
      to[i] = std::uint8_t(v >> 8);
    }
  };
  if (p.interlaced) {
    std::vector<png_bytep> pointers(p.height);
    for (std::uint32_t y = 0; y < p.height; ++y) pointers[y] = wide.data() + row_bytes * y;
    png_read_image(p.png, pointers.data());
    for (std::uint32_t y = 0; y < p.height; ++y)
      narrow(pointers[y], rgba.data() + std::size_t(y) * p.width * 4);
  } else {
    for (std::uint32_t y = 0; y < p.height; ++y) {
      png_read_row(p.png, wide.data(), nullptr);
      narrow(wide.data(), rgba.data() + std::size_t(y) * p.width * 4);
    }
  }
  return true;
}

// The picture as 8-bit RGBA in `rgba`; false when libpng gave up.
bool read_png16(std::string_view bytes, std::uint32_t gamma, std::vector<std::uint8_t>& rgba,
                std::uint32_t& width, std::uint32_t& height) {
  PngRows rows{bytes};
  Png16 p;
  p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &rows, png_read_failed, png_read_quiet);
  p.info = p.png != nullptr ? png_create_info_struct(p.png) : nullptr;
  bool read = p.info != nullptr && png16_start(rows, p);
  if (read) {
    const std::vector<std::uint16_t> table =
        gamma != 0 ? detail::gamma_table(gamma, 65535) : std::vector<std::uint16_t>();
    std::vector<std::uint8_t> wide(std::size_t(p.width) * 8 *
                                   (p.interlaced ? std::size_t(p.height) : 1));
    rgba.assign(std::size_t(p.width) * p.height * 4, 0);
    read = png16_rows(rows, p, wide, table, rgba);
    width = p.width;
    height = p.height;
  }
  png_destroy_read_struct(p.png != nullptr ? &p.png : nullptr,
                          p.info != nullptr ? &p.info : nullptr, nullptr);
  return read;
}

Status read_png8(std::string_view bytes, std::uint32_t gamma, std::vector<std::uint8_t>& rgba,
                 std::uint32_t& width, std::uint32_t& height, Pixels& pixels);

Status decode_png(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                  std::int64_t reduce_from) {
  // The size from the header first: libpng refuses a canvas too large for it as a damaged
  // file, where the program says the picture is too large. The RGBA rows the reader fills,
  // then the RGB picture beside them; an interlaced 16-bit picture is read whole at 16 bits
  // before that.
  KORVESSA_TRY(detail::check_png_chunks(bytes));
  if (bytes.size() >= 29 && bytes.substr(12, 4) == "IHDR") {
    auto be32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
      return v;
    };
    const bool wide_whole = bytes[24] == 16 && bytes[28] != 0;
    KORVESSA_TRY(check_size(bytes, be32(16), be32(20), 4 + k_channels + (wide_whole ? 8 : 0)));
  }
  KORVESSA_TRY(detail::check_png_data(bytes));
  const detail::PngColours colours = detail::png_colours(bytes);
  const std::uint32_t gamma = detail::gamma_applies(colours) ? colours.gamma : 0;
  const int orientation = exif_orientation(bytes);
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Pixels pixels = Pixels::rgb;
  if (bytes.size() > 25 && bytes[24] == 16) {
    // 16-bit: its samples as stored, the gAMA table applied at 16 bits as on Linux.
    if (!read_png16(bytes, gamma, rgba, width, height)) return not_a_picture();
    pixels = (bytes[25] & 2) != 0 ? Pixels::rgb : Pixels::grey;
  } else {
    KORVESSA_TRY(read_png8(bytes, gamma, rgba, width, height, pixels));
  }
  if (const Transform transform = to_srgb(png_icc(bytes), pixels, true))
    convert_in_place(transform, rgba.data(), rgba.size() / 4, 4);
  flatten_onto_white(rgba.data(), int(width), int(height), out);
  const bool turned = orientation > 4;
  shrink_box(out, detail::reduction(turned ? out.height : out.width,
                                    turned ? out.width : out.height, scale, reduce_from));
  make_upright(out, orientation);
  return Ok{};
}

// A PNG of up to 8 bits through libpng's simplified reader, as 8-bit RGBA, the gAMA table
// (when `gamma`) applied on its colours.
Status read_png8(std::string_view bytes, std::uint32_t gamma, std::vector<std::uint8_t>& rgba,
                 std::uint32_t& width, std::uint32_t& height, Pixels& pixels) {
  const std::string readable = for_png_reader(bytes);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, readable.data(), readable.size()))
    return not_a_picture();
  pixels = (image.format & PNG_FORMAT_FLAG_COLOR) != 0 ? Pixels::rgb : Pixels::grey;
  image.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return not_a_picture();
  }
  width = image.width;
  height = image.height;
  if (gamma != 0) {
    const std::vector<std::uint16_t> table = detail::gamma_table(gamma, 255);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
      for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = std::uint8_t(table[rgba[i + c]]);
  }
  return Ok{};
}

Status decode_webp(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                   std::int64_t reduce_from) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(data, bytes.size(), &width, &height)) {
    KORVESSA_TRY(detail::check_webp(bytes));
    return not_a_picture();
  }
  KORVESSA_TRY(check_size(bytes, width, height, 4 + k_channels));
  KORVESSA_TRY(detail::check_webp(bytes));
  const int orientation = exif_orientation(bytes);
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return not_a_picture();
  std::uint8_t* pixels = nullptr;
  std::unique_ptr<std::uint8_t, FreeWith> still;
  std::unique_ptr<WebPAnimDecoder, DeleteAnimDecoder> animation;
  if (features.has_animation) {
    // The first frame on the canvas, which starts transparent, as a web view shows a still.
    // The decoder keeps the canvas while it lives.
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return not_a_picture();
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData whole{data, bytes.size()};
    animation.reset(WebPAnimDecoderNew(&whole, &options));
    WebPAnimInfo info{};
    int timestamp = 0;
    if (!animation || !WebPAnimDecoderGetInfo(animation.get(), &info) ||
        !WebPAnimDecoderGetNext(animation.get(), &pixels, &timestamp))
      return not_a_picture();
    width = int(info.canvas_width);
    height = int(info.canvas_height);
  } else {
    still.reset(WebPDecodeRGBA(data, bytes.size(), &width, &height));
    pixels = still.get();
  }
  if (pixels == nullptr) return not_a_picture();
  if (const Transform transform = to_srgb(webp_icc(bytes), Pixels::rgb, true))
    convert_in_place(transform, pixels, std::size_t(width) * std::size_t(height), 4);
  flatten_onto_white(pixels, width, height, out);
  const bool turned = orientation > 4;
  shrink_box(out, detail::reduction(turned ? out.height : out.width,
                                    turned ? out.width : out.height, scale, reduce_from));
  make_upright(out, orientation);
  return Ok{};
}

// A JPEG through the shared path, its colours converted by its embedded profile. A CMYK
// picture without a usable profile is turned into RGB as a web view turns it.
Status decode_jpeg(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                   std::int64_t reduce_from) {
  const int orientation = exif_orientation(bytes);
  const detail::JpegColours colours = detail::jpeg_colours(bytes);
  bool cut_short = false;
  auto refused = [&] {
    return cut_short ? detail::damaged(detail::k_ends_early) : not_a_picture();
  };
  if (colours.components == 4) {
    const Transform transform =
        to_srgb(colours.icc, colours.adobe ? Pixels::cmyk_inverted : Pixels::cmyk, false);
    const detail::CmykRow to_rgb = [&transform, adobe = colours.adobe](
                                       const std::uint8_t* cmyk, std::uint8_t* rgb, int width) {
      if (transform)
        cmsDoTransform(transform.get(), cmyk, rgb, cmsUInt32Number(width));
      else
        detail::cmyk_to_rgb(cmyk, rgb, width,
                            adobe ? detail::CmykBytes::inverted : detail::CmykBytes::ink);
    };
    if (!detail::decode_jpeg(bytes, out, scale, reduce_from, JpegMarkers::allow, orientation,
                             &to_rgb, &cut_short))
      return refused();
  } else {
    if (!detail::decode_jpeg(bytes, out, scale, reduce_from, JpegMarkers::allow, orientation,
                             nullptr, &cut_short))
      return refused();
    const Transform transform =
        to_srgb(colours.icc, colours.components == 1 ? Pixels::grey : Pixels::rgb, false);
    if (transform)
      convert_in_place(transform, out.rgb.data(), std::size_t(out.width) * std::size_t(out.height),
                       k_channels);
  }
  make_upright(out, orientation);
  return Ok{};
}

// giflib reads from memory through this.
struct GifSource {
  std::string_view bytes;
  std::size_t at = 0;
};

int gif_read(GifFileType* gif, GifByteType* out, int size) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t n = std::min(std::size_t(size), source->bytes.size() - source->at);
  std::memcpy(out, source->bytes.data() + source->at, n);
  source->at += n;
  return int(n);
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The first frame of a GIF on its screen, transparent where the frame does not reach or its
// transparent colour is, then laid onto white.
Status decode_gif(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                  std::int64_t reduce_from) {
  GifSource source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&source, gif_read, &error));
  if (!gif) {
    KORVESSA_TRY(detail::check_gif(bytes));
    return not_a_picture();
  }
  const int width = gif->SWidth;
  const int height = gif->SHeight;
  if (width <= 0 || height <= 0) return not_a_picture();
  // The reader's raster of colour indexes, the RGBA screen, then the RGB picture.
  KORVESSA_TRY(check_size(bytes, width, height, 1 + 4 + k_channels));
  KORVESSA_TRY(detail::check_gif(bytes));
  // The records up to the first frame, the graphic control block among them; the frames after
  // it are never read.
  GraphicsControlBlock control{};
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return not_a_picture();
    if (type == IMAGE_DESC_RECORD_TYPE) break;
    if (type != EXTENSION_RECORD_TYPE) return not_a_picture();
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return not_a_picture();
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr)
      DGifExtensionToGCB(block[0], block + 1, &control);
    while (block != nullptr)
      if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return not_a_picture();
  }
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return not_a_picture();
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* colours = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
  if (colours == nullptr || d.Width <= 0 || d.Height <= 0) return not_a_picture();
  // Row by row, in the file's order (the four passes of an interlaced frame); where the
  // compressed data stops short, the rows not reached stay clear, as a web view leaves them.
  std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, 0);
  std::vector<GifPixelType> line(std::size_t(d.Width));
  struct Pass {
    int first, step;
  };
  const std::vector<Pass> passes =
      d.Interlace ? std::vector<Pass>{{0, 8}, {4, 8}, {2, 4}, {1, 2}} : std::vector<Pass>{{0, 1}};
  bool reading = true;
  for (const Pass& pass : passes) {
    for (int y = pass.first; reading && y < d.Height; y += pass.step) {
      if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) {
        reading = false;
        break;
      }
      const int sy = d.Top + y;
      if (sy < 0 || sy >= height) continue;
      for (int x = 0; x < d.Width; ++x) {
        const int sx = d.Left + x;
        if (sx < 0 || sx >= width) continue;
        const int index = line[std::size_t(x)];
        if (index == control.TransparentColor || index >= colours->ColorCount) continue;
        std::uint8_t* p = &rgba[(std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 4];
        p[0] = colours->Colors[index].Red;
        p[1] = colours->Colors[index].Green;
        p[2] = colours->Colors[index].Blue;
        p[3] = 255;
      }
    }
  }
  gif.reset();
  flatten_onto_white(rgba.data(), width, height, out);
  shrink_box(out, detail::reduction(out.width, out.height, scale, reduce_from));
  return Ok{};
}

// PNG writing into a string; libpng's errors end the write through a jump to png_write.
struct PngWrite {
  std::string out;
  std::jmp_buf jump;
};

void png_append(png_structp png, png_bytep data, png_size_t size) {
  auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
  w->out.append(reinterpret_cast<const char*>(data), size);
}

void png_flush_nothing(png_structp) {}

[[noreturn]] void png_failed(png_structp png, png_const_charp) {
  std::longjmp(static_cast<PngWrite*>(png_get_error_ptr(png))->jump, 1);
}

void png_quiet(png_structp, png_const_charp) {}

// Writes the picture through `png`; false when libpng gave up. Only libpng's frames lie
// between the setjmp here and its error exit's longjmp, and nothing here changes after it.
bool write_png(png_structp png, png_infop info, PngWrite& write, ImageView pixels) {
  if (setjmp(write.jump)) return false;
  png_set_write_fn(png, &write, png_append, png_flush_nothing);
  png_set_IHDR(png, info, png_uint_32(pixels.width), png_uint_32(pixels.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The resolution chunk the image library writes too (72 dpi is not claimed: 1000 pixels per
  // metre, its default), so that the same pixels give the same file on both platforms.
  png_set_pHYs(png, info, 1000, 1000, PNG_RESOLUTION_METER);
  png_set_compression_level(png, 3);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (int y = 0; y < pixels.height; ++y) png_write_row(png, const_cast<png_bytep>(pixels.row(y)));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

namespace detail {

// Lossless PNG, 8-bit RGB, no metadata, zlib level 3 with every row filter tried: a quarter of
// the time of level 6 for files about 9 % larger.
Result<std::string> encode_png(ImageView pixels) {
  PngWrite write;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, png_failed, png_quiet);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool written = info != nullptr && write_png(png, info, write, pixels);
  png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
  if (!written) return make_error(ErrorCategory::internal, "encoding failed: PNG encoder refused");
  return std::move(write.out);
}

}  // namespace detail

void quiet_image_libraries() {}

Status decode_image_into(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                         std::int64_t reduce_from) {
  if (bytes.size() > k_max_file_bytes) return too_large("file over 200 MB");
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xff\xd8\xff", 3) == 0)
    return decode_jpeg(bytes, out, scale, reduce_from);
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
    return decode_png(bytes, out, scale, reduce_from);
  if (bytes.size() >= 6 &&
      (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0))
    return decode_gif(bytes, out, scale, reduce_from);
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
      std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
    return decode_webp(bytes, out, scale, reduce_from);
  if (svg::looks_like_svg(bytes))
    return svg::decode(bytes, out, scale, reduce_from, svg::paint_text_with_system_fonts);
  return not_a_picture();
}

const std::string& encoder_identity() {
  static const std::string identity =
      detail::jpeg_and_webp_identity() + "; png " + PNG_LIBPNG_VER_STRING;
  return identity;
}

}  // namespace korvessa::images
