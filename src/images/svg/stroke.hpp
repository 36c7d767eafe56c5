#pragma once
// Strokes turned into polygons to fill: a quadrilateral for each segment of a flattened line
// and a piece for each join and cap, all turning one way so that the non-zero rule fills
// their union.

#include <vector>

#include "images/svg.hpp"
#include "images/svg/path.hpp"

namespace korvessa::images::svg {

enum class Join { miter, round, bevel };
enum class Cap { butt, round, square };

struct StrokeStyle {
  double width = 1;
  Join join = Join::miter;
  Cap cap = Cap::butt;
  double miter_limit = 4;
};

// The outline of `lines` (in pixels) stroked with `style` (its width in pixels), as polygons
// to fill by the non-zero rule.
[[nodiscard]] std::vector<std::vector<Point>> stroke_outline(const std::vector<Polyline>& lines,
                                                             const StrokeStyle& style);

}  // namespace korvessa::images::svg
