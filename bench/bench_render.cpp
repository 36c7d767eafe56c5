// Rendering photo-like pictures to platform slots, each beside its floor: the same picture
// decoded with libjpeg-turbo, resampled with the same separable Lanczos3 and encoded with
// libjpeg-turbo or libpng directly, with every buffer reused and nothing else done.
//
//   build/bench_render --benchmark_min_time=2

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <vips/vips8>

#include "floor.hpp"
#include "images/codec.hpp"
#include "images/intake.hpp"
#include "images/render.hpp"
#include "images/resample.hpp"
#include "images/svg.hpp"
#include "model/project_ops.hpp"

namespace {

using namespace korvessa;
using namespace korvessa::images;
using namespace korvessa::bench;

// A photo-like picture of `w` x `h`: smooth shapes, a checker of `tile_w` x `tile_h` tiles,
// optionally a bright disc, and sensor-like noise (`noise_sigma`, from `seed`), as JPEG of
// `quality`.
struct SyntheticPhoto {
  int w, h;
  unsigned seed;
  double noise_sigma;
  int tile_w, tile_h;
  bool disc;
  int quality;
};

std::string synthetic_photo(const SyntheticPhoto& s) {
  const int w = s.w, h = s.h;
  PixelBuffer px{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  std::mt19937 rng(s.seed);
  std::normal_distribution<double> noise(0.0, s.noise_sigma);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double fx = x / double(w), fy = y / double(h);
      double r = 120 + 90 * std::sin(fx * 7.1 + fy * 2.3) + 30 * std::cos(fy * 23.0);
      double g = 110 + 80 * std::cos(fx * 4.7 - fy * 5.9) + 25 * std::sin(fx * 31.0 * fy);
      double b = 100 + 70 * std::sin((fx + fy) * 9.3) + 40 * ((x / s.tile_w + y / s.tile_h) % 2);
      const double cx = x - 620.0, cy = y - 360.0;
      if (s.disc && cx * cx + cy * cy < 170.0 * 170.0) r = 240 - fy * 80, g = 200 - fx * 60, b = 60;
      auto* p = &px.rgb[(std::size_t(y) * w + x) * 3];
      p[0] = std::uint8_t(std::clamp(r + noise(rng), 0.0, 255.0));
      p[1] = std::uint8_t(std::clamp(g + noise(rng), 0.0, 255.0));
      p[2] = std::uint8_t(std::clamp(b + noise(rng), 0.0, 255.0));
    }
  }
  auto encoded = encode_image(px.view(), OutputFormat::jpg, s.quality);
  if (!encoded) std::abort();
  return encoded.value();
}

// A 1000x750 picture, stored as intake stores pictures (JPEG quality 76).
const std::string& photo_jpeg() {
  static const std::string bytes = synthetic_photo({1000, 750, 7, 6.0, 90, 70, true, 76});
  return bytes;
}

// Makes a slot from plain values, so the benchmarks keep their sizes and limits whatever the
// catalogue lists. The preset text is derived from the size: 1080 and 1920 give "1080x1920".
catalogue::ImageSlot make_slot(std::string role, int width, int height, std::string format,
                               std::string fit, double max_mb) {
  catalogue::ImageSlot slot;
  slot.role = std::move(role);
  slot.min = 0;
  slot.max = 1;
  slot.preset = std::to_string(width) + "x" + std::to_string(height);
  slot.width = width;
  slot.height = height;
  slot.format = std::move(format);
  slot.fit = std::move(fit);
  slot.max_mb = max_mb;
  return slot;
}

// The argument is an index from 0 to 3, the values slot_names registers. The array is static, so
// the returned reference stays valid after the call.
const catalogue::ImageSlot& slot_for(int which) {
  static const catalogue::ImageSlot slots[] = {
      make_slot("cover", 2000, 2000, "jpg", "cover", 2),
      make_slot("productMain", 2000, 2000, "jpg", "contain", 2),
      make_slot("story", 1080, 1920, "jpg", "cover", 2),
      make_slot("cover", 512, 512, "png", "contain", 1),
  };
  return slots[which];
}

// --- the renderer as the export calls it: decode once, render for the slot ---

void BM_Render(benchmark::State& state) {
  const auto& slot = slot_for(int(state.range(0)));
  const std::string& jpeg = photo_jpeg();
  // Source and workspace live outside the loop, so memory they hold can serve the next pass.
  DecodedImage source;
  RenderWorkspace workspace;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Decoding is part of each pass, so the time covers the way from JPEG bytes to finished slot
    // picture.
    if (!decode_image_into(jpeg, source).ok()) state.SkipWithError("decode failed");
    auto rendered = render_for_slot(source, "photo.jpg", slot, "en", workspace);
    if (!rendered) state.SkipWithError("render failed");
    bytes = rendered->bytes.size();
    benchmark::DoNotOptimize(rendered->bytes.data());
  }
  state.counters["output_kb"] = double(bytes) / 1024.0;
}

// --- the floor: libjpeg-turbo decode, the same Lanczos3, libjpeg-turbo/libpng encode ---

void BM_Floor(benchmark::State& state) {
  const auto& slot = slot_for(int(state.range(0)));
  const std::string& jpeg = photo_jpeg();
  // Size and fit depend on the slot alone and are worked out once, ahead of the timing.
  const Size target = target_size(slot);
  const FitMode fit = fit_mode(slot);
  PixelBuffer source;
  // The canvas is allocated once and not refilled in the loop: each pass writes the same window,
  // and what lies outside it stays as it was.
  PixelBuffer canvas{target.width, target.height,
                     std::vector<std::uint8_t>(std::size_t(target.width) * target.height * 3)};
  ResampleWorkspace workspace;
  std::vector<unsigned char> jpeg_out(8u << 20);
  std::size_t bytes = 0;
  for (auto _ : state) {
    floor_decode(jpeg, source);
    // The placement needs the decoded width and height, so it has to follow the decode.
    const Placement p = placement(source.width, source.height, target.width, target.height, fit);
    // Cuts the placed picture down to the part on the canvas. For a 512x512 canvas with p.y = 64
    // and p.height = 384, y0 is 64 and y1 is 448: a window of 384 rows, starting at row 0 of the
    // scaled picture.
    const int x0 = std::max(0, p.x), y0 = std::max(0, p.y);
    const int x1 = std::min(target.width, p.x + p.width);
    const int y1 = std::min(target.height, p.y + p.height);
    // A view into the canvas, not a copy. It has the size of the window but the stride of the
    // canvas, so a window narrower than the canvas still lands in the right columns.
    MutableImageView window{canvas.rgb.data() + canvas.stride() * y0 + std::size_t(x0) * 3, x1 - x0,
                            y1 - y0, canvas.stride()};
    resample_lanczos3(source.view(), p.width, p.height, x0 - p.x, y0 - p.y, window, workspace);
    bytes = output_format(slot) == OutputFormat::png ? floor_encode_png(canvas, jpeg_out)
                                                     : floor_encode_jpeg(canvas, jpeg_out);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["output_kb"] = double(bytes) / 1024.0;
}

// --- from a 12-MP original, as an export draws a picture intake kept whole ---

// A 4032 x 3024 photo (a phone's 12 MP) with the shapes and noise of photo_jpeg, JPEG 90.
const std::string& original_jpeg() {
  static const std::string bytes = synthetic_photo({4032, 3024, 11, 4.0, 360, 280, false, 90});
  return bytes;
}

// The export's way: decoded at the smallest scale that covers the slot, then rendered.
void BM_RenderOriginal(benchmark::State& state) {
  const auto& slot = slot_for(int(state.range(0)));
  const std::string& jpeg = original_jpeg();
  const DrawScale scale = [&slot](int w, int h) { return draw_scale(slot, w, h); };
  DecodedImage source;
  RenderWorkspace workspace;
  for (auto _ : state) {
    if (!decode_image_into(jpeg, source, scale, 0).ok()) state.SkipWithError("decode failed");
    auto rendered = render_for_slot(source, "photo.jpg", slot, "en", workspace);
    if (!rendered) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(rendered->bytes.data());
  }
}

// Its floor: libjpeg-turbo's DCT-scaled decode at the same scale, the same Lanczos3, one
// libjpeg-turbo encode at 0.92.
void BM_OriginalFloor(benchmark::State& state) {
  const auto& slot = slot_for(int(state.range(0)));
  const std::string& jpeg = original_jpeg();
  const Size target = target_size(slot);
  const FitMode fit = fit_mode(slot);
  constexpr int w = 4032, h = 3024;
  const Placement p = placement(w, h, target.width, target.height, fit);
  unsigned denom = 1;
  while (denom < 8 && p.scale * (denom * 2) <= 1.0) denom *= 2;
  PixelBuffer source;
  PixelBuffer canvas{target.width, target.height,
                     std::vector<std::uint8_t>(std::size_t(target.width) * target.height * 3)};
  ResampleWorkspace workspace;
  std::vector<unsigned char> jpeg_out(8u << 20);
  for (auto _ : state) {
    floor_decode(jpeg, source, denom);
    const int x0 = std::max(0, p.x), y0 = std::max(0, p.y);
    const int x1 = std::min(target.width, p.x + p.width);
    const int y1 = std::min(target.height, p.y + p.height);
    MutableImageView window{canvas.rgb.data() + canvas.stride() * y0 + std::size_t(x0) * 3, x1 - x0,
                            y1 - y0, canvas.stride()};
    resample_lanczos3(source.view(), p.width, p.height, x0 - p.x, y0 - p.y, window, workspace);
    benchmark::DoNotOptimize(floor_encode_jpeg(canvas, jpeg_out));
  }
}

// --- the parts on their own ---

void BM_Resample(benchmark::State& state) {
  const auto& slot = slot_for(int(state.range(0)));
  PixelBuffer source;
  // Decoded before the loop, so the resampling is timed alone.
  floor_decode(photo_jpeg(), source);
  const Size target = target_size(slot);
  const Placement p =
      placement(source.width, source.height, target.width, target.height, fit_mode(slot));
  const int x0 = std::max(0, p.x), y0 = std::max(0, p.y);
  const int x1 = std::min(target.width, p.x + p.width);
  const int y1 = std::min(target.height, p.y + p.height);
  PixelBuffer canvas{target.width, target.height,
                     std::vector<std::uint8_t>(std::size_t(target.width) * target.height * 3)};
  ResampleWorkspace workspace;
  for (auto _ : state) {
    MutableImageView window{canvas.rgb.data() + canvas.stride() * y0 + std::size_t(x0) * 3, x1 - x0,
                            y1 - y0, canvas.stride()};
    resample_lanczos3(source.view(), p.width, p.height, x0 - p.x, y0 - p.y, window, workspace);
    benchmark::DoNotOptimize(canvas.rgb.data());
  }
}

// The image library's own Lanczos3 resize for the same window, for comparison.
void BM_ResampleLibvips(benchmark::State& state) {
  const auto& slot = slot_for(int(state.range(0)));
  PixelBuffer source;
  floor_decode(photo_jpeg(), source);
  const Size target = target_size(slot);
  const Placement p =
      placement(source.width, source.height, target.width, target.height, fit_mode(slot));
  const int x0 = std::max(0, p.x), y0 = std::max(0, p.y);
  const int x1 = std::min(target.width, p.x + p.width);
  const int y1 = std::min(target.height, p.y + p.height);
  // Holds just the visible window, with rows packed at (x1 - x0) * 3 bytes and no margins, unlike
  // the canvas in BM_Resample.
  std::vector<std::uint8_t> out(std::size_t(x1 - x0) * (y1 - y0) * 3);
  for (auto _ : state) {
    // libvips wraps this memory without copying it, so source must outlive the image.
    auto image = vips::VImage::new_from_memory(source.rgb.data(), source.rgb.size(), source.width,
                                               source.height, 3, VIPS_FORMAT_UCHAR);
    // The resize takes factors instead of a target size: a width of 2667 from 1000 gives 2.667.
    // The vertical factor is passed separately, since rounding can make the two differ, and the
    // crop then cuts out the same window as BM_Resample.
    auto resized = image
                       .resize(double(p.width) / source.width,
                               vips::VImage::option()
                                   ->set("vscale", double(p.height) / source.height)
                                   ->set("kernel", VIPS_KERNEL_LANCZOS3))
                       .crop(x0 - p.x, y0 - p.y, x1 - x0, y1 - y0);
    std::size_t size = 0;
    // libvips works lazily: the lines above only describe the steps, and the pixels are computed
    // here. The result is a new block that the caller must release with g_free.
    void* pixels = resized.write_to_memory(&size);
    // Copies no more than the smaller of the two sizes, so neither buffer is overrun.
    std::memcpy(out.data(), pixels, std::min(size, out.size()));
    g_free(pixels);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_DecodeLibvips(benchmark::State& state) {
  // One output object serves all passes, as the floor does with its buffer.
  DecodedImage out;
  for (auto _ : state) {
    if (!decode_image_into(photo_jpeg(), out).ok()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.rgb.data());
  }
}

// The counterpart of BM_DecodeLibvips on the same JPEG bytes; the difference between the two is
// what the general decoder adds to a plain decode.
void BM_DecodeFloor(benchmark::State& state) {
  PixelBuffer out;
  for (auto _ : state) {
    floor_decode(photo_jpeg(), out);
    benchmark::DoNotOptimize(out.rgb.data());
  }
}

// --- The demo cover, a 1200x1200 SVG: librsvg (in its child process) and the reader of the
// Windows program (its shapes and gradients; texts need the Windows painter) ---

void BM_SvgCoverLibrsvg(benchmark::State& state) {
  const std::string svg = model::demo_cover_svg();
  DecodedImage out;
  for (auto _ : state) {
    // The same call that takes JPEG bytes elsewhere gets SVG text here. No format is passed, so it
    // has to be told from the content.
    if (!decode_image_into(svg, out).ok()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.rgb.data());
  }
}

void BM_SvgCoverReader(benchmark::State& state) {
  const std::string svg = model::demo_cover_svg();
  DecodedImage out;
  for (auto _ : state) {
    // Calls the reader directly instead of going through decode_image_into, so one program can
    // time both ways on the same SVG text.
    if (!svg::decode(svg, out, {}, k_reduce_from_pixels, {}).ok())
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.rgb.data());
  }
}

// --- PNG settings: zlib level and row filter for a 1024x1024 contain canvas ---

// The photo contained in a white 1024x1024 canvas, as a PNG slot gets it.
const PixelBuffer& contain_canvas() {
  // Made once and shared by all level and filter settings, so their output sizes differ through
  // the settings alone.
  static const PixelBuffer canvas = [] {
    PixelBuffer source;
    floor_decode(photo_jpeg(), source);
    constexpr int side = 1024;
    // White from the start, since a contained picture that is not square leaves margins.
    PixelBuffer out{side, side, std::vector<std::uint8_t>(std::size_t(side) * side * 3, 255)};
    // A contained picture fits inside the canvas, so no clipping is needed: 1000x750 scaled by
    // 1.024 becomes 1024x768. That is also why the resampler gets offsets of 0.
    const Placement p = placement(source.width, source.height, side, side, FitMode::contain);
    MutableImageView window{out.rgb.data() + out.stride() * p.y + std::size_t(p.x) * 3, p.width,
                            p.height, out.stride()};
    ResampleWorkspace workspace;
    resample_lanczos3(source.view(), p.width, p.height, 0, 0, window, workspace);
    return out;
  }();
  return canvas;
}

void BM_PngSettings(benchmark::State& state) {
  const PixelBuffer& canvas = contain_canvas();
  const int level = int(state.range(0));
  const auto filter = VipsForeignPngFilter(state.range(1));
  std::size_t bytes = 0;
  for (auto _ : state) {
    vips::VImage image =
        vips::VImage::new_from_memory(const_cast<std::uint8_t*>(canvas.rgb.data()),
                                      canvas.rgb.size(), canvas.width, canvas.height, 3,
                                      VIPS_FORMAT_UCHAR)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    void* buffer = nullptr;
    std::size_t length = 0;
    image.write_to_buffer(".png", &buffer, &length,
                          vips::VImage::option()
                              ->set("compression", level)
                              ->set("filter", filter)
                              ->set("strip", true));
    bytes = length;
    g_free(buffer);
  }
  state.counters["output_kb"] = double(bytes) / 1024.0;
}

void png_settings(benchmark::internal::Benchmark* b) {
  b->ArgNames({"level", "filter"});
  for (int level : {1, 2, 3, 6}) {
    for (auto filter :
         {VIPS_FOREIGN_PNG_FILTER_ALL, VIPS_FOREIGN_PNG_FILTER_NONE, VIPS_FOREIGN_PNG_FILTER_SUB,
          VIPS_FOREIGN_PNG_FILTER_UP, VIPS_FOREIGN_PNG_FILTER_PAETH}) {
      b->Args({level, int(filter)});
    }
  }
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

// --- intake of a 12-megapixel phone photo turned by its EXIF orientation ---

// A 4000x3000 photo-like JPEG (quality 90) whose EXIF orientation says "turn 90 degrees",
// carrying the colour profile `icc` when it is not empty.
std::string phone_photo(const std::vector<unsigned char>& icc) {
  constexpr int w = 4000, h = 3000;
  // 4000 x 3000 pixels at three bytes each take 36,000,000 bytes.
  PixelBuffer px{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double fx = x / double(w), fy = y / double(h);
      auto* p = &px.rgb[(std::size_t(y) * w + x) * 3];
      // The wave is cut to an integer before the noise is added, and the sum is clamped as it can
      // leave the byte range.
      p[0] = std::uint8_t(
          std::clamp(int(120 + 90 * std::sin(fx * 7.1 + fy * 2.3)) + noise(rng), 0, 255));
      p[1] = std::uint8_t(
          std::clamp(int(110 + 80 * std::cos(fx * 4.7 - fy * 5.9)) + noise(rng), 0, 255));
      p[2] =
          std::uint8_t(std::clamp(int(100 + 70 * std::sin((fx + fy) * 9.3)) + noise(rng), 0, 255));
    }
  }
  // EXIF: a little-endian TIFF header and one IFD entry, Orientation (0x0112) = 6.
  const unsigned char exif[] = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                0x12, 0x01, 3,   0,   1, 0, 0,   0,   6,  0, 0, 0, 0, 0, 0, 0};
  // libjpeg is driven directly because the EXIF and colour profile markers have to be placed by
  // hand.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The standard error handler ends the process on a fatal error, so the calls below return no
  // status to test.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  // A null pointer and a size of 0 make jpeg_mem_dest allocate the output and enlarge it as
  // needed. Both variables hold their final values only after jpeg_finish_compress.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. The quality comes afterwards,
  // because the defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Markers may be written only between jpeg_start_compress and the first scanline. EXIF belongs
  // in APP1, which is JPEG_APP0 + 1.
  jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif, sizeof exif);
  if (!icc.empty()) jpeg_write_icc_profile(&cinfo, icc.data(), unsigned(icc.size()));
  // libjpeg advances next_scanline itself after each row written, so it serves as loop counter and
  // row index.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = px.rgb.data() + px.stride() * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The bytes are copied into the string before the buffer is released. It came from libjpeg's
  // malloc, so free is the matching call.
  std::string encoded(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return encoded;
}

const std::string& phone_jpeg() {
  static const std::string bytes = phone_photo({});
  return bytes;
}

// The same photo with a wide-gamut profile (the test fixture's), as cameras and phones write.
const std::string& phone_jpeg_with_profile() {
  static const std::string bytes = [] {
    // The fixture is opened for its colour profile; its pixels are not used.
    const vips::VImage tagged = vips::VImage::new_from_file(KORVESSA_FIXTURES_DIR "/prophoto.png");
    std::size_t length = 0;
    // The blob still belongs to the image, so it is copied into a vector while tagged is alive.
    const auto* profile =
        static_cast<const unsigned char*>(tagged.get_blob(VIPS_META_ICC_NAME, &length));
    return phone_photo(std::vector<unsigned char>(profile, profile + length));
  }();
  return bytes;
}

// What intake does with the photo: decoded reduced, turned upright, stored as JPEG 76; with
// "profile" 1 the photo carries a colour profile, converted to sRGB on the way.
void BM_Intake(benchmark::State& state) {
  // The file is put together before the loop, so making the photo is not timed.
  const PickedFile file{"phone.jpg", "image/jpeg",
                        state.range(0) != 0 ? phone_jpeg_with_profile() : phone_jpeg()};
  for (auto _ : state) {
    auto stored = read_media_file(file);
    if (!stored) state.SkipWithError("intake failed");
    benchmark::DoNotOptimize(stored);
  }
}

// Its floor: libjpeg-turbo's DCT-scaled decode at 1/4 (1000x750, the smallest scale that
// still covers the 1000-pixel target), the turn, and a quality-76 encode.
void BM_IntakeFloor(benchmark::State& state) {
  // The photo without a profile, so this floor belongs beside BM_Intake with "profile" 0.
  const std::string& jpeg = phone_jpeg();
  PixelBuffer decoded, turned;
  std::vector<unsigned char> out(4u << 20);
  for (auto _ : state) {
    // The last argument divides both sides by 4: 4000x3000 becomes 1000x750.
    floor_decode(jpeg, decoded, 4);
    // A quarter turn swaps the sides, so the result is 750 wide and 1000 high. The number of bytes
    // stays the same.
    turned.width = decoded.height;
    turned.height = decoded.width;
    turned.rgb.resize(decoded.rgb.size());
    for (int y = 0; y < decoded.height; ++y) {
      for (int x = 0; x < decoded.width; ++x) {
        // Turns clockwise: column x becomes row x, and row y becomes column 749 - y. The top left
        // pixel (0, 0) lands at the top right, and the bottom left one (0, 749) at the top left.
        std::memcpy(&turned.rgb[(std::size_t(x) * turned.width + (turned.width - 1 - y)) * 3],
                    &decoded.rgb[(std::size_t(y) * decoded.width + x) * 3], 3);
      }
    }
    benchmark::DoNotOptimize(floor_encode_jpeg(turned, out, 76));
  }
}

// A pick of 20 such photos, read on every core.
void BM_IntakePick(benchmark::State& state) {
  // One pass takes the whole pick, so divide its time by 20 for the cost per photo.
  const std::vector<PickedFile> files(20, PickedFile{"phone.jpg", "image/jpeg", phone_jpeg()});
  for (auto _ : state) {
    auto stored = read_media_files(files);
    benchmark::DoNotOptimize(stored);
  }
}

// Registers the four slots for each benchmark it is applied to. The numbers are indexes into the
// array in slot_for, so the two have to change together.
void slot_names(benchmark::internal::Benchmark* b) {
  b->ArgName("slot");
  // 0: 2000x2000 cover JPEG, 1: 2000x2000 contain JPEG, 2: 1080x1920 cover JPEG,
  // 3: 512x512 contain PNG
  for (int i = 0; i < 4; ++i) b->Arg(i);
  // The image library works on its own threads: count the CPU time of the whole process.
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(BM_Render)->Apply(slot_names);
BENCHMARK(BM_Floor)->Apply(slot_names);
// Etsy's cover (2000 x 2000, cover) and Amazon's main image (2000 x 2000, contain).
BENCHMARK(BM_RenderOriginal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OriginalFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample)->Apply(slot_names);
BENCHMARK(BM_ResampleLibvips)->Apply(slot_names);
BENCHMARK(BM_DecodeLibvips)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PngSettings)->Apply(png_settings);
BENCHMARK(BM_Intake)
    ->ArgName("profile")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_IntakeFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_IntakePick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SvgCoverLibrsvg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SvgCoverReader)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
