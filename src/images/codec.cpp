#include "images/codec.hpp"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// After <cstdio>, which it needs.
#include <jpeglib.h>
#include <vips/vips8>
#include <webp/encode.h>

#include "support/data_url.hpp"

namespace korvessa::images {
namespace {

// Loaders allowed to read untrusted data: the formats a web view shows. The others
// (ImageMagick, PDF, FITS, raw, CSV, matrix, vips...) are blocked; some of them read
// further files or have a large attack surface.
constexpr std::array k_allowed_loaders = {
    "VipsForeignLoadJpeg", "VipsForeignLoadPng",  "VipsForeignLoadWebp", "VipsForeignLoadNsgif",
    "VipsForeignLoadSvg",  "VipsForeignLoadTiff", "VipsForeignLoadHeif", "VipsForeignLoadJxl",
};

// Starts the image library once per process, thread-safely. Its operation cache is turned
// off (every decode is of new data) and each operation runs on the calling thread's worker
// only: callers parallelise across pictures.
const Status& library_ready() {
  static const Status status = []() -> Status {
    if (VIPS_INIT("korvessa") != 0) {
      std::string message = vips_error_buffer();
      vips_error_clear();
      return make_error(ErrorCategory::internal, "image library failed to start: " + message);
    }
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* name : k_allowed_loaders) vips_operation_block_set(name, FALSE);
    return Ok{};
  }();
  return status;
}

Error too_large(std::string what) {
  return make_error(ErrorCategory::invalid_input, "picture too large: " + std::move(what));
}

Error not_a_picture() {
  vips_error_clear();
  return make_error(ErrorCategory::decode, "not a readable picture");
}

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};

// Converts a freshly loaded picture to upright, opaque, 8-bit sRGB with three bands.
vips::VImage to_srgb_opaque(vips::VImage image) {
  using vips::VImage;
  image = image.autorot();
  bool converted = false;
  if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
    try {
      image = image.icc_transform(
          "srgb", VImage::option()->set("embedded", true)->set("intent", VIPS_INTENT_PERCEPTUAL));
      converted = true;
    } catch (const vips::VError&) {
      vips_error_clear();  // an unusable profile: convert as if there were none
    }
  }
  if (!converted && image.interpretation() != VIPS_INTERPRETATION_sRGB) {
    try {
      image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    } catch (const vips::VError&) {
      vips_error_clear();  // an unknown colour space: take the bands as they are
    }
  }
  if (image.has_alpha()) {
    image = image.flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}));
  }
  if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
  if (image.bands() < 3) {
    image = image.extract_band(0).bandjoin({image.extract_band(0), image.extract_band(0)});
  } else if (image.bands() > 3) {
    image = image.extract_band(0, VImage::option()->set("n", 3));
  }
  return image;
}

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_failed(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

// Decodes a plain JPEG (YCbCr or grey, no EXIF block, no colour profile) straight into `out`:
// what intake stores, so every export render takes this path, at about a third of the cost
// of the general one. Anything else, or any trouble, returns false and the general path
// takes over (and reports errors and size limits itself).
bool decode_plain_jpeg(std::string_view bytes, DecodedImage& out) {
  if (bytes.size() < 3 || std::memcmp(bytes.data(), "\xff\xd8\xff", 3) != 0) return false;
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_failed;
  errors.manager.emit_message = jpeg_quiet;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);  // EXIF (orientation) or XMP
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);  // ICC profile
  jpeg_read_header(&info, TRUE);
  bool plain = (info.jpeg_color_space == JCS_YCbCr && info.num_components == 3) ||
               (info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1);
  plain = plain && info.marker_list == nullptr && info.image_width <= JDIMENSION(k_max_side) &&
          info.image_height <= JDIMENSION(k_max_side) &&
          std::int64_t(info.image_width) * info.image_height <= k_max_pixels;
  if (!plain) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = int(info.output_width);
  out.height = int(info.output_height);
  out.rgb.resize(out.stride() * std::size_t(out.height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgb.data() + out.stride() * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// A libjpeg destination that grows a std::string: the encoded bytes land in the string the
// caller gets, with no intermediate buffer.
struct StringDestination {
  jpeg_destination_mgr manager;
  std::string* out;
};

void destination_start(j_compress_ptr info) {
  auto* dest = reinterpret_cast<StringDestination*>(info->dest);
  dest->manager.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data());
  dest->manager.free_in_buffer = dest->out->size();
}

boolean destination_grow(j_compress_ptr info) {
  auto* dest = reinterpret_cast<StringDestination*>(info->dest);
  // libjpeg asks only when the buffer is full, so the whole string is in use.
  const std::size_t used = dest->out->size();
  dest->out->resize(used * 2);
  dest->manager.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data() + used);
  dest->manager.free_in_buffer = dest->out->size() - used;
  return TRUE;
}

void destination_finish(j_compress_ptr info) {
  auto* dest = reinterpret_cast<StringDestination*>(info->dest);
  std::string& out = *dest->out;
  out.resize(out.size() - dest->manager.free_in_buffer);
  // Callers may keep many pictures: give back a first guess that was far too large.
  if (out.capacity() > 2 * out.size()) out.shrink_to_fit();
}

// Baseline JPEG with libjpeg's standard tables scaled to `quality`, 4:2:0 chroma, no
// JFIF or other marker: the same bytes the image library writes with metadata stripped,
// without handing the rows through its pipeline threads.
Result<std::string> encode_jpeg(const std::uint8_t* data, int width, int height,
                                std::size_t stride, int quality) {
  std::string out;
  // A first guess that holds most photos at high quality; the destination grows if not.
  out.resize(std::max<std::size_t>(4096, std::size_t(width) * std::size_t(height) / 2));
  jpeg_compress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_failed;
  errors.manager.emit_message = jpeg_quiet;
  StringDestination dest{{}, &out};
  dest.manager.init_destination = destination_start;
  dest.manager.empty_output_buffer = destination_grow;
  dest.manager.term_destination = destination_finish;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return make_error(ErrorCategory::internal, "encoding failed: JPEG encoder refused");
  }
  jpeg_create_compress(&info);
  info.dest = &dest.manager;
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = k_channels;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.write_JFIF_header = FALSE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(data + stride * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return out;
}

}  // namespace

Status decode_image_into(std::string_view bytes, DecodedImage& out) {
  KORVESSA_TRY(library_ready());
  if (bytes.size() > k_max_file_bytes) return too_large("file over 200 MB");
  if (decode_plain_jpeg(bytes, out)) return Ok{};
  try {
    // Loading reads the header only; pixels are computed when the picture is written below.
    vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    if (width > k_max_side || height > k_max_side) return too_large("a side over 16384 pixels");
    if (width * height > k_max_pixels) return too_large("over 100 megapixels");

    image = to_srgb_opaque(image);
    out.width = image.width();
    out.height = image.height();
    const std::size_t size = out.stride() * std::size_t(out.height);
    out.rgb.resize(size);
    std::unique_ptr<VipsImage, GObjectUnref> target(vips_image_new_from_memory(
        out.rgb.data(), size, out.width, out.height, k_channels, VIPS_FORMAT_UCHAR));
    if (!target || vips_image_write(image.get_image(), target.get()) != 0) return not_a_picture();
    return Ok{};
  } catch (const vips::VError&) {
    return not_a_picture();
  }
}

Result<DecodedImage> decode_image(std::string_view bytes) {
  DecodedImage image;
  KORVESSA_TRY(decode_image_into(bytes, image));
  return image;
}

Result<DecodedImage> decode_data_url(std::string_view data_url) {
  auto parsed = support::parse_data_url(data_url);
  if (!parsed) return make_error(ErrorCategory::decode, "not a readable picture: bad data URL");
  return decode_image(parsed->bytes);
}

Result<std::string> encode_image(ImageView pixels, OutputFormat format, int quality) {
  if (pixels.width <= 0 || pixels.height <= 0)
    return make_error(ErrorCategory::invalid_input, "cannot encode an empty picture");
  switch (format) {
    case OutputFormat::jpg:
      return encode_jpeg(pixels.data, pixels.width, pixels.height, pixels.stride,
                         std::clamp(quality, 1, 100));
    case OutputFormat::webp: {
      // libwebp directly: the image library's WebP writer adds an EXIF block even when
      // told to strip metadata.
      std::uint8_t* output = nullptr;
      const std::size_t size = WebPEncodeRGB(pixels.data, pixels.width, pixels.height,
                                             int(pixels.stride), float(quality), &output);
      if (size == 0)
        return make_error(ErrorCategory::internal, "encoding failed: WebP encoder refused");
      std::string bytes(reinterpret_cast<const char*>(output), size);
      WebPFree(output);
      return bytes;
    }
    case OutputFormat::png:
      break;
  }

  KORVESSA_TRY(library_ready());
  const std::size_t packed = std::size_t(pixels.width) * k_channels;
  std::vector<std::uint8_t> copy;
  const std::uint8_t* data = pixels.data;
  if (pixels.stride != packed) {
    copy.resize(packed * std::size_t(pixels.height));
    for (int y = 0; y < pixels.height; ++y)
      std::memcpy(copy.data() + packed * std::size_t(y), pixels.row(y), packed);
    data = copy.data();
  }
  using vips::VImage;
  try {
    VImage image = VImage::new_from_memory(const_cast<std::uint8_t*>(data),
                                           packed * std::size_t(pixels.height), pixels.width,
                                           pixels.height, k_channels, VIPS_FORMAT_UCHAR)
                       .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    void* buffer = nullptr;
    std::size_t length = 0;
    image.write_to_buffer(".png", &buffer, &length,
                          VImage::option()
                              ->set("compression", 6)
                              ->set("filter", VIPS_FOREIGN_PNG_FILTER_ALL)
                              ->set("strip", true));
    std::string bytes(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return bytes;
  } catch (const vips::VError& e) {
    vips_error_clear();
    return make_error(ErrorCategory::internal, std::string("encoding failed: ") + e.what());
  }
}

}  // namespace korvessa::images
