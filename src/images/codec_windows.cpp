#include <gif_lib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "images/codec.hpp"
#include "images/codec_shared.hpp"
#include "images/file_data.hpp"
#include "images/orientation.hpp"
#include "images/svg.hpp"
#include "images/svg_text.hpp"
#include "support/data_url.hpp"

// The codec of the Windows program: JPEG through the shared libjpeg path, PNG through libpng,
// WebP through libwebp, each turned upright by its EXIF orientation, the first frame of a GIF
// through giflib, and SVG through the program's own reader with texts drawn by GDI; all laid
// onto white. Other formats (TIFF, HEIF) are not read, and embedded colour profiles are not
// applied: the pixels are taken as sRGB.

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

Status decode_png(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                  std::int64_t reduce_from) {
  // The size from the header first: libpng refuses a canvas too large for it as a damaged
  // file, where the program says the picture is too large. The RGBA rows the reader fills,
  // then the RGB picture beside them.
  if (bytes.size() >= 24 && bytes.substr(12, 4) == "IHDR") {
    auto be32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
      return v;
    };
    KORVESSA_TRY(check_size(bytes, be32(16), be32(20), 4 + k_channels));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return not_a_picture();
  const int orientation = exif_orientation(bytes);
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return not_a_picture();
  }
  flatten_onto_white(rgba.data(), int(image.width), int(image.height), out);
  const bool turned = orientation > 4;
  shrink_box(out, detail::reduction(turned ? out.height : out.width,
                                    turned ? out.width : out.height, scale, reduce_from));
  make_upright(out, orientation);
  return Ok{};
}

Status decode_webp(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                   std::int64_t reduce_from) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(data, bytes.size(), &width, &height)) return not_a_picture();
  KORVESSA_TRY(check_size(bytes, width, height, 4 + k_channels));
  const int orientation = exif_orientation(bytes);
  const std::unique_ptr<std::uint8_t, FreeWith> rgba(
      WebPDecodeRGBA(data, bytes.size(), &width, &height));
  if (!rgba) return not_a_picture();
  flatten_onto_white(rgba.get(), width, height, out);
  const bool turned = orientation > 4;
  shrink_box(out, detail::reduction(turned ? out.height : out.width,
                                    turned ? out.width : out.height, scale, reduce_from));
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
  if (!gif) return not_a_picture();
  const int width = gif->SWidth;
  const int height = gif->SHeight;
  if (width <= 0 || height <= 0) return not_a_picture();
  // The reader's raster of colour indexes, the RGBA screen, then the RGB picture.
  KORVESSA_TRY(check_size(bytes, width, height, 1 + 4 + k_channels));
  if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) return not_a_picture();
  const SavedImage& frame = gif->SavedImages[0];
  const ColorMapObject* colours =
      frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
  if (colours == nullptr || frame.RasterBits == nullptr) return not_a_picture();
  GraphicsControlBlock control{};
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif.get(), 0, &control);
  std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, 0);
  const GifImageDesc& d = frame.ImageDesc;
  for (int y = 0; y < d.Height; ++y) {
    const int sy = d.Top + y;
    if (sy < 0 || sy >= height) continue;
    for (int x = 0; x < d.Width; ++x) {
      const int sx = d.Left + x;
      if (sx < 0 || sx >= width) continue;
      const int index = frame.RasterBits[std::size_t(y) * std::size_t(d.Width) + std::size_t(x)];
      if (index == control.TransparentColor || index >= colours->ColorCount) continue;
      std::uint8_t* p = &rgba[(std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 4];
      p[0] = colours->Colors[index].Red;
      p[1] = colours->Colors[index].Green;
      p[2] = colours->Colors[index].Blue;
      p[3] = 255;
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
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xff\xd8\xff", 3) == 0) {
    const int orientation = exif_orientation(bytes);
    if (!detail::decode_jpeg(bytes, out, scale, reduce_from, JpegMarkers::allow, orientation))
      return not_a_picture();
    make_upright(out, orientation);
    return Ok{};
  }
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
