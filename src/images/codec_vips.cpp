#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "images/codec.hpp"

// After <cstdio>, which it needs.

#include <vips/vips8>

#include "images/codec_shared.hpp"
#include "images/decoding_rules.hpp"
#include "images/file_data.hpp"
#include "images/orientation.hpp"
#include "images/svg/values.hpp"
#include "support/data_url.hpp"
#include "support/paths.hpp"
#include "support/sanitizer.hpp"

namespace korvessa::images {
namespace {

using detail::decode_jpeg;
using detail::encode_jpeg;
using detail::encode_webp;
using detail::JpegMarkers;
using detail::reduction;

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
    quiet_image_libraries();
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

// Memory a reader holds of its own while it decodes, in bytes per pixel of the whole picture,
// besides the decoded pixels themselves: these readers decode the picture whole into a
// canvas or buffer of theirs and hand it over afterwards (measured as peak memory on 64 MP
// pictures). JPEG, PNG and TIFF are read strip by strip and hold next to nothing.
struct ReaderCost {
  std::string_view loader;  // the start of the image library's loader name
  std::uint64_t bytes_per_pixel;
};
// clang-format off
constexpr ReaderCost k_reader_costs[] = {
    // loader     own bytes per pixel
    {"gifload",   5},
    {"webpload",  8},
    {"heifload",  7},
    {"jxlload",   7},
};
// clang-format on

std::uint64_t reader_bytes_per_pixel(std::string_view loader) {
  for (const ReaderCost& cost : k_reader_costs) {
    if (loader.starts_with(cost.loader)) return cost.bytes_per_pixel;
  }
  return 0;
}

Error too_large(std::string what) {
  return make_error(ErrorCategory::invalid_input, "picture too large: " + std::move(what));
}

Error not_a_picture() {
  vips_error_clear();
  return make_error(ErrorCategory::decode, "not a readable picture");
}

// The refusal of a picture the image library could not read, with the damage its message
// names ("Premature end of JPEG file", "not enough data" from the PNG reader...) when it
// names one the program reports, or that the checks of the file's own structure find.
Error refused_by_library(std::string_view bytes) {
  for (Status check :
       {detail::check_png_data(bytes), detail::check_gif(bytes), detail::check_webp(bytes)}) {
    if (check.ok()) continue;
    vips_error_clear();
    return check.error();
  }
  std::string message = vips_error_buffer();
  std::transform(message.begin(), message.end(), message.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  auto says = [&](std::initializer_list<std::string_view> texts) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](std::string_view t) { return message.find(t) != std::string::npos; });
  };
  vips_error_clear();
  if (says({"premature end", "not enough data", "truncated", "end of file", "unexpected end"}))
    return detail::damaged(detail::k_ends_early);
  if (says({"crc error", "checksum", "adler", "incorrect data check"}))
    return detail::damaged(detail::k_checksum_wrong);
  return make_error(ErrorCategory::decode, "not a readable picture");
}

// A loader that stops at data cut short instead of filling the rest with a colour of its own.
// PNGs are checked before they are read (decoding_rules.hpp): their reader is left to draw a
// file whose only fault is a chunk's CRC, as a web view does.
vips::VOption* strict(vips::VOption* options, std::string_view bytes) {
  const bool png = bytes.starts_with("\x89PNG");
  return options->set("fail_on", png ? VIPS_FAIL_ON_NONE : VIPS_FAIL_ON_TRUNCATED);
}

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};

// Owners of the buffers the C libraries hand out.
struct GFree {
  void operator()(void* buffer) const { g_free(buffer); }
};
// The colour bands of `image` (all but its alpha) through the table of a PNG's gAMA chunk
// (decoding_rules.hpp), at the picture's own depth.
vips::VImage with_gamma(const vips::VImage& image, std::uint32_t gamma) {
  using vips::VImage;
  const bool wide = image.format() == VIPS_FORMAT_USHORT;
  if (!wide && image.format() != VIPS_FORMAT_UCHAR) return image;
  const std::vector<std::uint16_t> table = detail::gamma_table(gamma, wide ? 65535 : 255);
  std::vector<double> values(table.begin(), table.end());
  VImage lut = VImage::new_from_memory(values.data(), values.size() * sizeof(double),
                                       int(values.size()), 1, 1, VIPS_FORMAT_DOUBLE)
                   .cast(image.format())
                   .copy_memory();
  const int colours = image.has_alpha() ? image.bands() - 1 : image.bands();
  VImage mapped = image.extract_band(0, VImage::option()->set("n", colours)).maplut(lut);
  if (colours < image.bands()) mapped = mapped.bandjoin(image.extract_band(colours));
  return mapped.copy(VImage::option()->set("interpretation", image.interpretation()));
}

// Converts a freshly loaded picture to upright, opaque, 8-bit sRGB with three bands; `gamma`
// is a PNG's gAMA when it changes the colours (decoding_rules.hpp), else 0.
vips::VImage to_srgb_opaque(vips::VImage image, std::uint32_t gamma = 0) {
  using vips::VImage;
  image = image.autorot();
  if (gamma != 0) image = with_gamma(image, gamma);
  bool converted = false;
  // A profile that cannot be used counts as none; libvips would take its own default profile
  // for the picture's colour space instead.
  bool usable_profile = image.get_typeof(VIPS_META_ICC_NAME) != 0;
  if (usable_profile) {
    std::size_t length = 0;
    const void* profile = image.get_blob(VIPS_META_ICC_NAME, &length);
    usable_profile = vips_icc_is_compatible_profile(image.get_image(), profile, length) != 0;
  }
  if (usable_profile) {
    try {
      // A 16-bit picture is brought to 8 bits first, its alpha scaled with its colours (the
      // profile conversion would leave a 16-bit alpha as it is), and converted at 8 bits as
      // the Windows build converts it: the same colours on both.
      VImage eight = image;
      if (image.interpretation() == VIPS_INTERPRETATION_RGB16)
        eight = image.colourspace(VIPS_INTERPRETATION_sRGB);
      else if (image.interpretation() == VIPS_INTERPRETATION_GREY16)
        eight = image.colourspace(VIPS_INTERPRETATION_B_W);
      image = eight.icc_transform(
          "srgb", VImage::option()->set("embedded", true)->set("intent", VIPS_INTENT_PERCEPTUAL));
      converted = true;
    } catch (const vips::VError&) {
      vips_error_clear();  // an unusable profile: convert as if there were none
    }
  }
  if (!converted && image.interpretation() == VIPS_INTERPRETATION_CMYK &&
      image.format() == VIPS_FORMAT_UCHAR && image.bands() >= 4) {
    // CMYK without a usable profile, as a web view and the Windows build convert it
    // (decoding_rules.hpp), not through libvips' own CMYK profile. The loader has already
    // turned an Adobe file's inverted bytes into inks.
    const VImage paper = 255 - image.extract_band(0, VImage::option()->set("n", 3));
    const VImage light = 255 - image.extract_band(3);
    image = (paper * light / 255 + 0.5).cast(VIPS_FORMAT_UCHAR);
    converted = true;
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

// The SVG with its root's width and height, where given in a physical unit, restated in CSS
// pixels (svg/values.hpp): librsvg, as libvips drives it, takes 72 per inch, a web view 96.
// Empty when nothing needs restating.
std::string with_root_size_in_css_pixels(std::string_view svg) {
  std::size_t start = 0;
  for (;;) {
    start = svg.find("<svg", start);
    if (start == std::string_view::npos || start + 4 >= svg.size()) return {};
    const char next = svg[start + 4];
    if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' || next == '/')
      break;
    start += 4;
  }
  // The start tag, to its first '>' outside a quoted value.
  std::size_t end = start + 4;
  char quote = 0;
  for (; end < svg.size(); ++end) {
    if (quote != 0) {
      if (svg[end] == quote) quote = 0;
    } else if (svg[end] == '"' || svg[end] == '\'') {
      quote = svg[end];
    } else if (svg[end] == '>') {
      break;
    }
  }
  std::string out(svg);
  bool changed = false;
  for (const std::string_view name : {std::string_view("width"), std::string_view("height")}) {
    const std::string_view tag = std::string_view(out).substr(start, end - start);
    for (std::size_t at = tag.find(name); at != std::string_view::npos;
         at = tag.find(name, at + 1)) {
      const char before = tag[at - 1];
      if (before != ' ' && before != '\t' && before != '\n' && before != '\r') continue;
      std::size_t k = at + name.size();
      while (k < tag.size() && (tag[k] == ' ' || tag[k] == '\t' || tag[k] == '\n')) ++k;
      if (k >= tag.size() || tag[k] != '=') continue;
      ++k;
      while (k < tag.size() && (tag[k] == ' ' || tag[k] == '\t' || tag[k] == '\n')) ++k;
      if (k >= tag.size() || (tag[k] != '"' && tag[k] != '\'')) continue;
      const std::size_t close = tag.find(tag[k], k + 1);
      if (close == std::string_view::npos) break;
      const auto css = svg::physical_size_in_css_pixels(tag.substr(k + 1, close - k - 1));
      if (css) {
        char number[32];
        std::snprintf(number, sizeof number, "%.9g", *css);
        out.replace(start + k + 1, close - k - 1, number);
        end = end + std::strlen(number) - (close - k - 1);
        changed = true;
      }
      break;
    }
  }
  return changed ? out : std::string();
}

constexpr const char* k_svg_child_variable = "KORVESSA_DRAW_SVG";
constexpr int k_svg_output_fd = 3;

// Draws an SVG at `factor` of its size in a child process held to a CPU, memory and time
// budget, so that a small file describing a costly drawing (a huge blur, deep nesting) fails
// in seconds instead of holding the program for minutes. The child is this same program
// started afresh (a copy made by fork alone would inherit the image library's worker threads
// as dead records and wait for them forever); it reads the SVG from its standard input and
// leaves the pixels in a memory file.
Status decode_svg(std::string_view bytes, std::int64_t width, std::int64_t height,
                  const DrawScale& scale, std::int64_t reduce_from, DecodedImage& out) {
  double factor = scale && width * height > reduce_from ? scale(int(width), int(height)) : 1.0;
  if (!(factor > 0) || factor >= 1.0) factor = 1.0;
  auto options = [&] {
    auto o = vips::VImage::option();
    if (factor < 1.0) o->set("scale", factor);
    return o;
  };
  vips::VImage header = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "", options());
  out.width = header.width();
  out.height = header.height();
  const std::size_t size = out.stride() * std::size_t(out.height);
  if (std::uint64_t(out.width) * std::uint64_t(out.height) * 4 > k_max_decoded_bytes)
    return too_large("it needs over 512 MB of memory to open");

  // The SVG goes in through one memory file, the pixels come back through another.
  const int input = ::memfd_create("korvessa-svg", MFD_CLOEXEC);
  const int output = ::memfd_create("korvessa-pixels", MFD_CLOEXEC);
  auto close_files = [&] {
    if (input >= 0) ::close(input);
    if (output >= 0) ::close(output);
  };
  if (input < 0 || output < 0 || ::ftruncate(output, off_t(size)) != 0 ||
      ::pwrite(input, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) {
    close_files();
    return make_error(ErrorCategory::internal, "cannot start the SVG reader");
  }
  char factor_text[64];
  std::snprintf(factor_text, sizeof factor_text, "%s=%.17g", k_svg_child_variable, factor);
  std::vector<char*> environment;
  for (char** e = environ; *e; ++e) environment.push_back(*e);
  environment.push_back(factor_text);
  environment.push_back(nullptr);
  char program[] = "korvessa-svg";
  char* arguments[] = {program, nullptr};
  const rlimit cpu{rlim_t(k_svg_cpu_seconds), rlim_t(k_svg_cpu_seconds + 1)};
  // The program's own mappings and the drawing's memory; AddressSanitizer reserves terabytes
  // of address space, so sanitized builds go without this one limit.
  const rlimit memory{rlim_t(k_max_decoded_bytes) * 3, rlim_t(k_max_decoded_bytes) * 3};
  const bool limit_memory = !support::k_address_sanitizer;
  const pid_t child = ::fork();
  if (child == 0) {
    // Only calls that are safe between fork and exec.
    if (::dup2(input, 0) < 0 || ::lseek(0, 0, SEEK_SET) < 0) ::_exit(126);
    if (output == k_svg_output_fd ? ::fcntl(output, F_SETFD, 0) < 0
                                  : ::dup2(output, k_svg_output_fd) < 0)
      ::_exit(126);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (limit_memory) ::setrlimit(RLIMIT_AS, &memory);
    ::execve("/proc/self/exe", arguments, environment.data());
    ::_exit(127);
  }
  bool in_time = child > 0;
  // A process file descriptor becomes readable when the child ends, however it ends.
  const int watch = child > 0 ? int(::syscall(SYS_pidfd_open, child, 0)) : -1;
  if (watch >= 0) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(k_svg_wall_seconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        in_time = false;
        break;
      }
      pollfd wait{watch, POLLIN, 0};
      const int ready = ::poll(&wait, 1, int(left.count()));
      if (ready > 0) break;
      if (ready < 0 && errno != EINTR) break;
    }
    ::close(watch);
    if (!in_time) ::kill(child, SIGKILL);
  }
  int status = 0;
  const bool drawn = child > 0 && ::waitpid(child, &status, 0) == child && in_time &&
                     WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (drawn) out.rgb.resize(size);
  bool copied = false;
  if (drawn) {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::pread(output, out.rgb.data() + got, size - got, off_t(got));
      if (n <= 0) break;
      got += std::size_t(n);
    }
    copied = got == size;
    out.full_width = factor < 1.0 ? int(width) : 0;
    out.full_height = factor < 1.0 ? int(height) : 0;
  }
  close_files();
  if (copied) return Ok{};
  if (child > 0 && (!in_time || (WIFSIGNALED(status) &&
                                 (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)))) {
    return make_error(ErrorCategory::decode,
                      "not a readable picture: drawing it needs more time than allowed");
  }
  return not_a_picture();
}

// The child side of decode_svg: started with KORVESSA_DRAW_SVG set, before anything else of
// the program runs, it draws the SVG on its standard input into the memory file on fd 3 and
// ends.
[[noreturn]] void draw_svg_child(const char* factor_text) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(chunk, std::size_t(n));
  }
  const double factor = std::strtod(factor_text, nullptr);
  if (!library_ready().ok()) ::_exit(1);
  try {
    auto options = vips::VImage::option();
    if (factor > 0 && factor < 1.0) options->set("scale", factor);
    vips::VImage image =
        to_srgb_opaque(vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "", options));
    const std::size_t size = std::size_t(image.width()) * std::size_t(image.height()) * k_channels;
    struct stat st {};
    if (::fstat(k_svg_output_fd, &st) != 0 || std::size_t(st.st_size) != size) ::_exit(2);
    void* pixels = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, k_svg_output_fd, 0);
    if (pixels == MAP_FAILED) ::_exit(1);
    VipsImage* target = vips_image_new_from_memory(pixels, size, image.width(), image.height(),
                                                   k_channels, VIPS_FORMAT_UCHAR);
    ::_exit(target && vips_image_write(image.get_image(), target) == 0 ? 0 : 1);
  } catch (...) {
    ::_exit(1);
  }
}

// Runs before main: a program started as an SVG drawer does only that.
[[maybe_unused]] const bool g_svg_child = [] {
  if (const auto factor = support::environment_text(k_svg_child_variable)) {
    draw_svg_child(factor->c_str());
  }
  return false;
}();

void drop_library_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Whether the JPEG `bytes` may carry a colour profile (an APP2 "ICC_PROFILE" block), read
// from its markers up to its first scan; a marker list that cannot be walked counts as yes.
bool jpeg_has_profile(std::string_view b) {
  constexpr std::string_view k_icc("ICC_PROFILE\0", 12);
  std::size_t at = 2;
  while (at + 4 <= b.size() && static_cast<std::uint8_t>(b[at]) == 0xff) {
    const auto marker = static_cast<std::uint8_t>(b[at + 1]);
    if (marker == 0xff) {  // a fill byte
      ++at;
      continue;
    }
    if (marker == 0xda || marker == 0xd9) return false;  // the scan begins: no profile before it
    const std::size_t length = (std::size_t(static_cast<std::uint8_t>(b[at + 2])) << 8) |
                               static_cast<std::uint8_t>(b[at + 3]);
    if (marker == 0xe2 && b.substr(at + 4, k_icc.size()) == k_icc) return true;
    if (length < 2) return true;
    at += 2 + length;
  }
  return true;
}

}  // namespace

void quiet_image_libraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The JPEG reader's own warnings ("Premature end of JPEG file") reach this domain too.
    g_log_set_handler("VIPS",
                      GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                     G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                      drop_library_message, nullptr);
  });
}

Status decode_image_into(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                         std::int64_t reduce_from) {
  KORVESSA_TRY(library_ready());
  if (bytes.size() > k_max_file_bytes) return too_large("file over 200 MB");
  bool cut_short = false;
  if (decode_jpeg(bytes, out, scale, reduce_from, JpegMarkers::refuse, 1, nullptr, &cut_short))
    return Ok{};
  if (cut_short) return detail::damaged(detail::k_ends_early);
  // A phone's photo whose one block of note is its EXIF turn is read the same quick way, with
  // its DCT scaling, and turned upright here: the general path costs about three times as
  // much, and a turned photo would take that much longer to render than an upright one.
  if (const int orientation = exif_orientation(bytes);
      orientation > 1 && !jpeg_has_profile(bytes) &&
      decode_jpeg(bytes, out, scale, reduce_from, JpegMarkers::allow, orientation, nullptr,
                  &cut_short)) {
    make_upright(out, orientation);
    return Ok{};
  }
  if (cut_short) return detail::damaged(detail::k_ends_early);
  // CMYK without a profile is read as a web view reads it, the same way on every platform.
  if (bytes.starts_with("\xff\xd8\xff")) {
    const detail::JpegColours colours = detail::jpeg_colours(bytes);
    if (colours.components == 4 && colours.icc.empty()) {
      const int orientation = exif_orientation(bytes);
      const detail::CmykRow to_rgb = [adobe = colours.adobe](const std::uint8_t* cmyk,
                                                             std::uint8_t* rgb, int width) {
        detail::cmyk_to_rgb(cmyk, rgb, width,
                            adobe ? detail::CmykBytes::inverted : detail::CmykBytes::ink);
      };
      if (decode_jpeg(bytes, out, scale, reduce_from, JpegMarkers::allow, orientation, &to_rgb,
                      &cut_short)) {
        make_upright(out, orientation);
        return Ok{};
      }
      if (cut_short) return detail::damaged(detail::k_ends_early);
    }
  }
  KORVESSA_TRY(detail::check_png_chunks(bytes));
  try {
    // Loading reads the header only; pixels are computed when the picture is written below.
    vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "",
                                                       strict(vips::VImage::option(), bytes));
    const std::string loader = image.get_string("vips-loader");
    std::int64_t width = image.width();
    std::int64_t height = image.height();
    // Orientations 5 to 8 turn the picture a quarter: its upright size is the other way round.
    if (image.get_typeof(VIPS_META_ORIENTATION) != 0 && image.get_int(VIPS_META_ORIENTATION) > 4)
      std::swap(width, height);

    if (loader.starts_with("svgload")) {
      const std::string restated = with_root_size_in_css_pixels(bytes);
      if (restated.empty()) return decode_svg(bytes, width, height, scale, reduce_from, out);
      const vips::VImage sized =
          vips::VImage::new_from_buffer(restated.data(), restated.size(), "");
      return decode_svg(restated, sized.width(), sized.height(), scale, reduce_from, out);
    }

    const int factor = reduction(width, height, scale, reduce_from);
    const bool jpeg = loader.starts_with("jpegload");
    const std::uint64_t sample = vips_format_sizeof(image.format());
    std::uint64_t need = std::uint64_t(width) * std::uint64_t(height) *
                         std::uint64_t(std::max(image.bands(), k_channels)) * sample;
    // A JPEG costs its reduced size; other formats are read whole, strip by strip, or into a
    // buffer of their reader's first.
    if (jpeg) need /= std::uint64_t(factor) * std::uint64_t(factor);
    need += std::uint64_t(width) * std::uint64_t(height) * reader_bytes_per_pixel(loader);
    if (need > k_max_decoded_bytes) return too_large("it needs over 512 MB of memory to open");
    // A large canvas that the file's data cannot fill is refused before the reader clears it
    // (small ones cost little, and are left to the reader as damaged files).
    if (width * height > k_reduce_from_pixels) {
      const auto described = max_pixels_described(bytes);
      if (described && *described < std::uint64_t(width) * std::uint64_t(height))
        return not_a_picture();
    }
    KORVESSA_TRY(detail::check_gif(bytes));
    KORVESSA_TRY(detail::check_webp(bytes));
    std::uint32_t gamma = 0;
    if (loader.starts_with("pngload")) {
      KORVESSA_TRY(detail::check_png_data(bytes));
      const detail::PngColours colours = detail::png_colours(bytes);
      if (detail::gamma_applies(colours)) gamma = colours.gamma;
    }

    if (factor > 1) {
      // Read in one pass from top to bottom, unless the picture is to be turned: a turn reads
      // its rows out of order, which a sequential read refuses, and the decode would fail.
      const bool turned =
          image.get_typeof(VIPS_META_ORIENTATION) != 0 && image.get_int(VIPS_META_ORIENTATION) > 1;
      auto options = strict(vips::VImage::option()->set(
                                "access", turned ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL),
                            bytes);
      if (jpeg) options->set("shrink", factor);
      image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "", options);
      if (!jpeg) image = image.shrink(factor, factor);
    }
    image = to_srgb_opaque(image, gamma);
    out.width = image.width();
    out.height = image.height();
    out.full_width = factor > 1 ? int(width) : 0;
    out.full_height = factor > 1 ? int(height) : 0;
    const std::size_t size = out.stride() * std::size_t(out.height);
    out.rgb.resize(size);
    std::unique_ptr<VipsImage, GObjectUnref> target(vips_image_new_from_memory(
        out.rgb.data(), size, out.width, out.height, k_channels, VIPS_FORMAT_UCHAR));
    if (!target || vips_image_write(image.get_image(), target.get()) != 0)
      return refused_by_library(bytes);
    return Ok{};
  } catch (const vips::VError&) {
    return refused_by_library(bytes);
  }
}

namespace detail {

Result<std::string> encode_png(ImageView pixels) {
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
    void* written = nullptr;
    std::size_t length = 0;
    // zlib level 3 with every row filter tried: a quarter of the time of level 6 for
    // files about 9 % larger, far within every slot's limit (bench_render BM_PngSettings).
    image.write_to_buffer(".png", &written, &length,
                          VImage::option()
                              ->set("compression", 3)
                              ->set("filter", VIPS_FOREIGN_PNG_FILTER_ALL)
                              ->set("strip", true));
    const std::unique_ptr<void, GFree> buffer(written);
    return std::string(static_cast<const char*>(buffer.get()), length);
  } catch (const vips::VError& e) {
    vips_error_clear();
    return make_error(ErrorCategory::internal, std::string("encoding failed: ") + e.what());
  }
}

}  // namespace detail

const std::string& encoder_identity() {
  static const std::string identity = [] {
    std::string out = detail::jpeg_and_webp_identity();
    out += "; vips ";
    out += vips_version_string();
    return out;
  }();
  return identity;
}

}  // namespace korvessa::images
