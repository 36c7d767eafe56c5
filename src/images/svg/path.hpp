#pragma once
// Geometry in user space: transforms (the `transform` attribute's lists and the maps between
// spaces), paths (SVG's path data and the basic shapes as paths of lines and cubics), and
// their flattening into polylines in pixels.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "images/svg.hpp"
#include "images/svg/values.hpp"
#include "images/svg/xml.hpp"

namespace korvessa::images::svg {

// `m` after `n`: apply(multiply(m, n), p) is apply(m, apply(n, p)).
[[nodiscard]] Affine multiply(const Affine& m, const Affine& n);
// Inline: the gradients map every pixel they paint.
[[nodiscard]] inline Point apply(const Affine& m, Point p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}
// Nothing for a map that flattens the plane.
[[nodiscard]] std::optional<Affine> invert(const Affine& m);
// How much `m` scales lengths on average: the square root of its determinant.
[[nodiscard]] double scale_of(const Affine& m);

// A transform list: matrix, translate, scale, rotate, skewX, skewY
// (`"translate(10) rotate(45 5 5)"`). A list with an error is ignored whole, as browsers do.
[[nodiscard]] Affine parse_transform(std::string_view s);

struct Segment {
  enum class Kind { move, line, cubic, close } kind;
  Point p[3];  // the end point; for a cubic the two control points, then the end point
};
using Path = std::vector<Segment>;

// SVG path data (every command, arcs and quadratics as cubics); drawn up to the first error,
// as browsers do.
[[nodiscard]] Path parse_path(std::string_view s);

// The path of `node`, a basic shape or a path element named `name` (rect with rounded
// corners, circle, ellipse, line, polyline, polygon, path), its lengths taken in `viewport`
// with `font_size`; nothing when it has no size or no data.
[[nodiscard]] std::optional<Path> shape_path(const Node& node, std::string_view name,
                                             const Viewport& viewport, double font_size);

struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};

// The path mapped by `m` and flattened into polylines within a tenth of a pixel. Fails when
// the points would pass `budget`, which counts them down.
[[nodiscard]] bool flatten(const Path& path, const Affine& m, std::vector<Polyline>& out,
                           std::uint64_t& budget);

}  // namespace korvessa::images::svg
