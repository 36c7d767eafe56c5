#pragma once
// The coverage rasteriser: polygons in pixels filled by the non-zero or even-odd rule with 16
// sub-rows per pixel row and exact horizontal coverage, handed out row by row for the caller
// to composite.

#include <cstdint>
#include <functional>
#include <vector>

#include "images/svg.hpp"

namespace korvessa::images::svg {

// Receives row `y`'s coverage from `x0` to `x1` exclusive: `cover[x]` is 0..1 for x in that
// span (the array is indexed by canvas column).
using RowSink = std::function<void(int y, int x0, int x1, const float* cover)>;

// Fills `contours` with `rule` on a `width` x `height` canvas and hands each row that is
// covered to `row`, top to bottom. `cells` is scratch memory kept from call to call. The work
// (edges crossed and pixels written) counts down `budget`; fails when it would pass it, with
// the rows before handed out. A shape with a point that is not a number is not drawn.
[[nodiscard]] bool rasterise(const std::vector<std::vector<Point>>& contours, FillRule rule,
                             int width, int height, std::uint64_t& budget,
                             std::vector<float>& cells, const RowSink& row);

}  // namespace korvessa::images::svg
