#pragma once
// Rendering a picture to a platform's image slot: exact target size, "contain" or "cover"
// placement on an opaque white canvas, the slot's output format, and JPEG/WebP quality lowered
// step by step until the file fits the slot's megabyte limit. Also the texts that describe
// a slot and a rendered picture. All functions are thread-safe and keep no state.

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/types.hpp"
#include "images/codec.hpp"
#include "images/pixels.hpp"
#include "images/resample.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace korvessa::model {
struct ProjectImage;
}

namespace korvessa::images {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

enum class FitMode { contain, cover };

// Canvas size when a slot names no size at all.
inline constexpr Size k_default_target{1600, 1600};
// Megabyte limit of a slot without `maxMb`, and the size of one megabyte.
inline constexpr double k_default_max_mb = 2.0;
inline constexpr std::uint64_t k_megabyte = 1048576;
// JPEG and WebP qualities tried in turn, in hundredths: 0.92 down to 0.44 in steps of 0.06.
inline constexpr int k_first_quality = 92;
inline constexpr int k_quality_step = 6;
inline constexpr int k_last_quality = 44;

// The slot's `width` and `height` when both are present and not zero; else the first
// "<3-5 digits>x<3-5 digits>" in its preset ("616x353 JPG" gives 616 x 353); else 1600 x 1600.
[[nodiscard]] Size target_size(const catalogue::ImageSlot& slot);

// The slot's `fit` when it is "contain" or "cover"; otherwise guessed from its role and
// preset: "amazon", "main" or "product" mean contain, then "story", "reel", "pin" or
// "banner" mean cover, anything else contain.
[[nodiscard]] FitMode fit_mode(const catalogue::ImageSlot& slot);

// "png" and "webp" when the slot's `format` says so; without a `format`, "png" when the
// preset names PNG ("300x300 PNG"); "jpg" for anything else.
[[nodiscard]] OutputFormat output_format(const catalogue::ImageSlot& slot);

// The slot's `maxMb`, else 2.
[[nodiscard]] double max_mb(const catalogue::ImageSlot& slot);

[[nodiscard]] std::string_view format_name(OutputFormat format);  // "jpg", "png", "webp"
[[nodiscard]] std::string_view mime_type(OutputFormat format);    // "image/jpeg", ...
[[nodiscard]] std::string_view fit_name(FitMode fit);             // "contain", "cover"

// Where the source lands on the canvas: drawn size and top-left corner (may be negative:
// cover crops). Sizes and offsets are rounded halves toward positive infinity, so a
// 1000x750 source covering 2000x2000 is drawn 2667x2000 at (-333, 0).
struct Placement {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  double scale = 1.0;
};
[[nodiscard]] Placement placement(int source_width, int source_height, int target_width,
                                  int target_height, FitMode fit);

// The scale at which a picture of `width` x `height` is drawn for `slot`: what a decoder
// may reduce it to (see DrawScale).
[[nodiscard]] double draw_scale(const catalogue::ImageSlot& slot, int width, int height);

// "512 B", "1023 KB", "2.50 MB" (1024 bytes a KB, 1,048,576 a MB).
[[nodiscard]] std::string size_text(std::uint64_t bytes);

// Fit descriptions in the six sales languages; any other language reads English.
[[nodiscard]] std::string_view short_fit_description(FitMode fit, std::string_view lang);
[[nodiscard]] std::string_view long_fit_description(FitMode fit, std::string_view lang);

// Whether a picture of `bytes` fits `max_mb`, said in Turkish for "tr", else in English.
[[nodiscard]] std::string_view compliance_message(std::uint64_t bytes, double max_mb,
                                                  std::string_view lang);

// What the image quality report says about one rendered picture.
struct ImageReport {
  std::string source_name;
  std::string role;
  std::string source_size;
  std::string target_size;
  std::string fit;
  std::string format;
  double max_mb = 0;
  std::uint64_t output_bytes = 0;
  std::string output_size;
  double quality = 0;
  bool resized = false;
  std::string canvas_size;
  bool meets_dimensions = false;
  bool meets_max_mb = false;
  std::string mode_hint;
  std::string compliance_message;
  // Set when the picture is drawn larger than its source on either side: the source's size
  // ("800x600", written `enlargedFrom`, after the other fields) and the words for it in the
  // project's language (see enlargement_text).
  std::string enlarged_from;
  std::string enlargement;
};

// "enlarged from 800 × 600" in Turkish for "tr", else in English.
[[nodiscard]] std::string enlargement_text(int source_width, int source_height,
                                           std::string_view lang);

// The record as a JSON object, keys in report order (`sourceName` ... `complianceMessage`,
// then `enlargedFrom` when set).
[[nodiscard]] support::Json to_json(const ImageReport& report);

struct RenderedImage {
  std::string bytes;
  OutputFormat format = OutputFormat::jpg;
  std::string mime;
  int width = 0;
  int height = 0;
  ImageReport report;
};

// Scratch memory for rendering (canvas and resampling buffers). One per worker thread;
// reusing it avoids the cost of touching fresh memory for every picture.
class RenderWorkspace {
 public:
  ResampleWorkspace resample;
  std::vector<std::uint8_t> canvas;
};

// Renders `source` (decoded once, see decode_data_url) for `slot`: a canvas of exactly the
// target size filled white, the source resampled to exactly the drawn size and placed on it,
// encoded in the slot's format. JPEG and WebP start at quality 0.92 and step down to 0.44
// while the file exceeds the slot's limit; PNG is encoded once. `source_name` and `lang`
// (the project's language) fill the report.
[[nodiscard]] Result<RenderedImage> render_for_slot(const DecodedImage& source,
                                                    std::string_view source_name,
                                                    const catalogue::ImageSlot& slot,
                                                    std::string_view lang,
                                                    RenderWorkspace& workspace);

// The picture and its report from what rendering made: the encoded `bytes`, the quality
// they were encoded at (92 = 0.92) and the source's own size. render_for_slot ends here; a
// picture kept from an earlier render comes back through it too.
[[nodiscard]] RenderedImage rendered_image(std::string bytes, int quality, int source_width,
                                           int source_height, std::string_view source_name,
                                           const catalogue::ImageSlot& slot, std::string_view lang);

// The same with a workspace kept per calling thread.
[[nodiscard]] Result<RenderedImage> render_for_slot(const DecodedImage& source,
                                                    std::string_view source_name,
                                                    const catalogue::ImageSlot& slot,
                                                    std::string_view lang);

// Decodes `image.data_url` and renders it for `slot`; fails when the data does not decode.
[[nodiscard]] Result<RenderedImage> render_image(const model::ProjectImage& image,
                                                 const catalogue::ImageSlot& slot,
                                                 std::string_view lang);

}  // namespace korvessa::images
