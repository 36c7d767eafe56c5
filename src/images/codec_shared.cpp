#include "images/codec_shared.hpp"

#include <jerror.h>
#include <jpeglib.h>
#include <webp/encode.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "support/data_url.hpp"

namespace korvessa::images::detail {

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool ended_early = false;  // the data ran out before the picture did
};

[[noreturn]] void jpeg_failed(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings are dropped, but for those of data that ends before the picture does (the file
// cut short, or its end marker reached early, as in a header claiming more rows than the file
// holds): libjpeg then fills the rest with grey, which the program refuses to show.
void jpeg_quiet(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
    reinterpret_cast<JpegErrors*>(info->err)->ended_early = true;
}

// Runs `step(context)` with libjpeg's error exit caught: false when libjpeg gave up. Only
// libjpeg's frames and the step's, which hold nothing to destroy, lie between the setjmp here
// and the longjmp in jpeg_failed, so no C++ object is skipped and no exception crosses C code.
bool jpeg_call(JpegErrors& errors, void (*step)(void*), void* context) {
  if (setjmp(errors.jump)) return false;
  step(context);
  return true;
}

// A libjpeg decompressor or compressor whose errors end the current jpeg_call; destroyed
// with its owner (destroying one never created is harmless: its memory manager is null).
template <typename Info, void (*destroy)(Info*)>
struct JpegCodec {
  Info info{};
  JpegErrors errors{};
  JpegCodec() {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_failed;
    errors.manager.emit_message = jpeg_quiet;
  }
  ~JpegCodec() { destroy(&info); }
  JpegCodec(const JpegCodec&) = delete;
  JpegCodec& operator=(const JpegCodec&) = delete;
};
using JpegReader = JpegCodec<jpeg_decompress_struct, jpeg_destroy_decompress>;
using JpegWriter = JpegCodec<jpeg_compress_struct, jpeg_destroy_compress>;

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
  bool grown = true;
  try {
    dest->out->resize(used * 2);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  // Out of memory ends the encoding through libjpeg's own error exit, never as an
  // exception through its frames.
  if (!grown) ERREXIT(info, JERR_OUT_OF_MEMORY);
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

struct WebPBufferFree {
  void operator()(std::uint8_t* buffer) const { WebPFree(buffer); }
};

}  // namespace

int reduction(std::int64_t width, std::int64_t height, const DrawScale& scale,
              std::int64_t reduce_from) {
  if (!scale || width * height <= reduce_from) return 1;
  const double largest = scale(int(width), int(height));
  int factor = 1;
  while (factor < 8 && largest * (factor * 2) <= 1.0) factor *= 2;
  return factor;
}

bool decode_jpeg(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                 std::int64_t reduce_from, JpegMarkers markers, int orientation,
                 const CmykRow* cmyk, bool* cut_short) {
  if (bytes.size() < 3 || std::memcmp(bytes.data(), "\xff\xd8\xff", 3) != 0) return false;
  JpegReader reader;
  jpeg_decompress_struct& info = reader.info;
  struct Source {
    jpeg_decompress_struct* info;
    std::string_view bytes;
  } source{&info, bytes};
  const bool header = jpeg_call(
      reader.errors,
      [](void* context) {
        auto* s = static_cast<Source*>(context);
        jpeg_create_decompress(s->info);
        jpeg_mem_src(s->info, reinterpret_cast<const unsigned char*>(s->bytes.data()),
                     static_cast<unsigned long>(s->bytes.size()));
        jpeg_save_markers(s->info, JPEG_APP0 + 1, 0xffff);  // EXIF (orientation) or XMP
        jpeg_save_markers(s->info, JPEG_APP0 + 2, 0xffff);  // ICC profile
        jpeg_read_header(s->info, TRUE);
      },
      &source);
  if (!header) {
    if (reader.errors.ended_early && cut_short != nullptr) *cut_short = true;
    return false;
  }
  bool plain = (info.jpeg_color_space == JCS_YCbCr && info.num_components == 3) ||
               (info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1);
  const bool four = cmyk != nullptr && info.num_components == 4 &&
                    (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK);
  plain = (plain || four) && (markers == JpegMarkers::allow || info.marker_list == nullptr);
  if (!plain) return false;
  info.out_color_space = four ? JCS_CMYK : JCS_RGB;
  info.scale_num = 1;
  // Orientations 5 to 8 turn the picture a quarter: its upright size is the other way round.
  const bool turned = orientation > 4;
  info.scale_denom =
      unsigned(reduction(turned ? info.image_height : info.image_width,
                         turned ? info.image_width : info.image_height, scale, reduce_from));
  if (!jpeg_call(
          reader.errors,
          [](void* context) {
            jpeg_calc_output_dimensions(static_cast<j_decompress_ptr>(context));
          },
          &info))
    return false;
  // Progressive pictures keep every coefficient of the whole picture while decoding.
  std::uint64_t need = std::uint64_t(info.output_width) * info.output_height * k_channels;
  if (info.progressive_mode) need += std::uint64_t(info.image_width) * info.image_height * 4;
  if (need > k_max_decoded_bytes) return false;
  // A CMYK row is read here, then turned into the picture's RGB row.
  std::vector<std::uint8_t> cmyk_row(four ? std::size_t(info.output_width) * 4 : 0);
  if (!jpeg_call(
          reader.errors,
          [](void* context) { jpeg_start_decompress(static_cast<j_decompress_ptr>(context)); },
          &info))
    return false;
  out.width = int(info.output_width);
  out.height = int(info.output_height);
  out.full_width = info.scale_denom > 1 ? int(info.image_width) : 0;
  out.full_height = info.scale_denom > 1 ? int(info.image_height) : 0;
  out.rgb.resize(out.stride() * std::size_t(out.height));
  struct Rows {
    jpeg_decompress_struct* info;
    std::uint8_t* data;
    std::size_t stride;
    std::uint8_t* cmyk_row;
    const CmykRow* cmyk;
  } rows{&info, out.rgb.data(), out.stride(), cmyk_row.data(), four ? cmyk : nullptr};
  const bool read = jpeg_call(
      reader.errors,
      [](void* context) {
        auto* r = static_cast<Rows*>(context);
        while (r->info->output_scanline < r->info->output_height) {
          std::uint8_t* rgb = r->data + r->stride * r->info->output_scanline;
          JSAMPROW row = r->cmyk != nullptr ? r->cmyk_row : rgb;
          jpeg_read_scanlines(r->info, &row, 1);
          if (r->cmyk != nullptr) (*r->cmyk)(r->cmyk_row, rgb, int(r->info->output_width));
        }
        jpeg_finish_decompress(r->info);
      },
      &rows);
  if (reader.errors.ended_early && cut_short != nullptr) *cut_short = true;
  return read && !reader.errors.ended_early;
}

Result<std::string> encode_jpeg(const std::uint8_t* data, int width, int height, std::size_t stride,
                                int quality) {
  std::string out;
  // A first guess that holds most photos at high quality; the destination grows if not.
  out.resize(std::max<std::size_t>(4096, std::size_t(width) * std::size_t(height) / 2));
  JpegWriter writer;
  StringDestination dest{{}, &out};
  dest.manager.init_destination = destination_start;
  dest.manager.empty_output_buffer = destination_grow;
  dest.manager.term_destination = destination_finish;
  struct Job {
    jpeg_compress_struct* info;
    jpeg_destination_mgr* dest;
    const std::uint8_t* data;
    int width, height;
    std::size_t stride;
    int quality;
  } job{&writer.info, &dest.manager, data, width, height, stride, quality};
  const bool encoded = jpeg_call(
      writer.errors,
      [](void* context) {
        const auto* j = static_cast<const Job*>(context);
        jpeg_compress_struct* info = j->info;
        jpeg_create_compress(info);
        info->dest = j->dest;
        info->image_width = JDIMENSION(j->width);
        info->image_height = JDIMENSION(j->height);
        info->input_components = k_channels;
        info->in_color_space = JCS_RGB;
        jpeg_set_defaults(info);
        jpeg_set_quality(info, j->quality, TRUE);
        info->write_JFIF_header = FALSE;
        jpeg_start_compress(info, TRUE);
        while (info->next_scanline < info->image_height) {
          JSAMPROW row = const_cast<JSAMPROW>(j->data + j->stride * info->next_scanline);
          jpeg_write_scanlines(info, &row, 1);
        }
        jpeg_finish_compress(info);
      },
      &job);
  if (!encoded) return make_error(ErrorCategory::internal, "encoding failed: JPEG encoder refused");
  return out;
}

Result<std::string> encode_webp(ImageView pixels, int quality) {
  // libwebp directly: the image library's WebP writer adds an EXIF block even when told to
  // strip metadata.
  std::uint8_t* output = nullptr;
  const std::size_t size = WebPEncodeRGB(pixels.data, pixels.width, pixels.height,
                                         int(pixels.stride), float(quality), &output);
  const std::unique_ptr<std::uint8_t, WebPBufferFree> owned(output);
  if (size == 0)
    return make_error(ErrorCategory::internal, "encoding failed: WebP encoder refused");
  return std::string(reinterpret_cast<const char*>(owned.get()), size);
}

std::string jpeg_and_webp_identity() {
  std::string out = "jpeg " + std::to_string(JPEG_LIB_VERSION);
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
  out += '.';
  out += std::to_string(LIBJPEG_TURBO_VERSION_NUMBER);
#endif
  out += "; webp ";
  out += std::to_string(WebPGetEncoderVersion());
  return out;
}

}  // namespace korvessa::images::detail

namespace korvessa::images {

Result<DecodedImage> decode_image(std::string_view bytes, const DrawScale& scale,
                                  std::int64_t reduce_from) {
  DecodedImage image;
  KORVESSA_TRY(decode_image_into(bytes, image, scale, reduce_from));
  return image;
}

Result<DecodedImage> decode_data_url(std::string_view data_url, const DrawScale& scale) {
  auto parsed = support::parse_data_url(data_url);
  if (!parsed) return make_error(ErrorCategory::decode, "not a readable picture: bad data URL");
  return decode_image(parsed->bytes, scale);
}

Result<std::string> encode_image(ImageView pixels, OutputFormat format, int quality) {
  if (pixels.width <= 0 || pixels.height <= 0)
    return make_error(ErrorCategory::invalid_input, "cannot encode an empty picture");
  switch (format) {
    case OutputFormat::jpg:
      return detail::encode_jpeg(pixels.data, pixels.width, pixels.height, pixels.stride,
                                 std::clamp(quality, 1, 100));
    case OutputFormat::webp:
      return detail::encode_webp(pixels, quality);
    case OutputFormat::png:
      break;
  }
  return detail::encode_png(pixels);
}

}  // namespace korvessa::images
