#pragma once
// A small SVG reader for platforms without librsvg: the shapes, gradients and texts that
// sellers' logos and covers use, drawn as a web view draws them and laid onto white. What goes
// in is the SVG's bytes; what comes out is opaque sRGB pixels, or an error:
// `invalid_input` for a drawing over the limits, `decode` for a document that is not readable
// SVG. Everything here is portable; only the text painter (which draws glyphs with the
// system's fonts) is the platform's.
//
// SVG is untrusted: no file or address is ever loaded (a reference to anything but `#id` is
// ignored), a document with a document type or entity declarations is refused, and the
// nesting depth, the number of elements and the work of drawing are bounded.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/codec.hpp"
#include "support/result.hpp"

namespace korvessa::images::svg {

// Elements may nest this deep (the root counts) and number this many, copies made by `use`
// included.
inline constexpr int k_max_depth = 64;
inline constexpr int k_max_elements = 100'000;
// The work of drawing (pixels touched, a gradient's several times, plus edges crossed on each
// row), over all shapes: ten times the canvas, and at least what a few hundred full-canvas
// shapes of a 2000 x 2000 picture need. A few seconds at most.
inline constexpr std::uint64_t k_work_per_pixel = 10;
inline constexpr std::uint64_t k_min_work = 500'000'000;

// An affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

enum class Anchor { start, middle, end };

// One line of text to draw, in its user space: `x`, `y` is the start of its baseline.
struct TextRun {
  std::string text;                   // UTF-8, white space collapsed
  std::vector<std::string> families;  // in order of preference, generic names included
  double font_size = 16;
  int weight = 400;
  bool italic = false;
  Anchor anchor = Anchor::start;
  double x = 0;
  double y = 0;
};

// The glyphs' coverage (0 clear, 255 covered) over the canvas rectangle at `left`, `top`
// (empty when none falls on the canvas), and the run's width in its user space, where the
// next run starts.
struct TextMask {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
  double advance = 0;
};

// Draws `run` mapped to the canvas by `to_canvas` and returns its coverage clipped to a
// `canvas_width` x `canvas_height` canvas; nothing when it cannot be drawn.
using TextPainter = std::function<std::optional<TextMask>(
    const TextRun& run, const Affine& to_canvas, int canvas_width, int canvas_height)>;

// Whether `bytes` looks like an SVG document (the start of an XML document with an `<svg`
// element near its start).
[[nodiscard]] bool looks_like_svg(std::string_view bytes);

// Reads and draws the SVG `bytes`, at `scale`'s factor when the drawing is over `reduce_from`
// pixels and the factor is below 1 (see DrawScale). Texts go to `paint_text`; without one
// they are left out.
[[nodiscard]] Status decode(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                            std::int64_t reduce_from, const TextPainter& paint_text);

// The coverage rasteriser, for its tests: fills `contours` (closed polygons in pixels) into a
// `width` x `height` coverage map of 0..1 by `rule`.
enum class FillRule { non_zero, even_odd };
struct Point {
  double x = 0;
  double y = 0;
};
[[nodiscard]] std::vector<float> coverage(const std::vector<std::vector<Point>>& contours,
                                          FillRule rule, int width, int height);

}  // namespace korvessa::images::svg
