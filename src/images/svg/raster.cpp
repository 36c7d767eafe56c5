/*
 * Fills contours by scanline and hands each touched row's coverage to a callback. Edges sorted by
 * their upper end enter an active list as the rows go down; 16 sample lines per row find the
 * crossings, and the spans between them are summed in `cells`. That buffer must be all zero when a
 * row begins, so it is cleared after the callback, which has to use the values before it returns.
 */
#include "images/svg/raster.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvessa::images::svg {
namespace {

constexpr int k_sub_rows = 16;

struct Edge {
  double x0, y0, x1, y1;  // y0 < y1
  int direction;
};

}  // namespace

// False means the budget ran out, and rows above may already have been delivered. A shape with
// nothing to draw returns true.
bool rasterise(const std::vector<std::vector<Point>>& contours, FillRule rule, int width,
               int height, std::uint64_t& budget, std::vector<float>& cells, const RowSink& row) {
  // Coordinates far outside any canvas are brought nearer, so that no sum overflows; a shape
  // with a point that is not a number is not drawn.
  constexpr double k_far = 1e9;
  for (const auto& contour : contours) {
    for (const Point& p : contour)
      if (std::isnan(p.x) || std::isnan(p.y)) return true;
  }
  auto near_enough = [&](Point p) {
    return Point{std::clamp(p.x, -k_far, k_far), std::clamp(p.y, -k_far, k_far)};
  };
  std::vector<Edge> edges;
  double top = height, bottom = 0;
  for (const auto& contour : contours) {
    for (std::size_t i = 0, n = contour.size(); i < n; ++i) {
      // The modulo joins the last point to the first, so open contours are filled as if closed.
      const Point a = near_enough(contour[i]), b = near_enough(contour[(i + 1) % n]);
      if (a.y == b.y) continue;
      if (a.y < b.y) {
        edges.push_back({a.x, a.y, b.x, b.y, 1});
      } else {
        edges.push_back({b.x, b.y, a.x, a.y, -1});
      }
      top = std::min(top, std::min(a.y, b.y));
      bottom = std::max(bottom, std::max(a.y, b.y));
    }
  }
  if (edges.empty()) return true;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  const int first = int(std::clamp(std::floor(top), 0.0, double(height)));
  const int last = int(std::clamp(std::ceil(bottom), -1.0, double(height - 1)));
  // Two spare cells: a span ending at x = width writes to cells `width` and `width + 1`.
  cells.assign(std::size_t(width) + 2, 0.0f);
  std::vector<std::size_t> active;
  std::vector<std::pair<double, int>> crossings;
  std::size_t next = 0;
  const float weight = 1.0f / k_sub_rows;
  for (int y = first; y <= last; ++y) {
    // Edges that reach into this row.
    while (next < edges.size() && edges[next].y0 < y + 1) active.push_back(next++);
    std::erase_if(active, [&](std::size_t e) { return edges[e].y1 <= y; });
    if (active.empty()) continue;
    const std::uint64_t cost = active.size() * k_sub_rows;
    if (cost > budget) return false;
    budget -= cost;
    int lo = width, hi = 0, written = 0;
    for (int s = 0; s < k_sub_rows; ++s) {
      const double sy = y + (s + 0.5) / k_sub_rows;
      crossings.clear();
      for (std::size_t e : active) {
        const Edge& edge = edges[e];
        // Half-open in y, so a vertex shared by two edges going the same way is counted once.
        if (sy < edge.y0 || sy >= edge.y1) continue;
        const double x = edge.x0 + (sy - edge.y0) * (edge.x1 - edge.x0) / (edge.y1 - edge.y0);
        crossings.emplace_back(x, edge.direction);
      }
      std::sort(crossings.begin(), crossings.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      int winding = 0;
      for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].second;
        const bool inside = rule == FillRule::even_odd ? (winding & 1) != 0 : winding != 0;
        if (!inside) continue;
        const double x0 = std::clamp(crossings[i].first, 0.0, double(width));
        const double x1 = std::clamp(crossings[i + 1].first, 0.0, double(width));
        if (x1 <= x0) continue;
        // Coverage as differences: the prefix sum over the cells gives each pixel's share.
        const int i0 = int(x0), i1 = int(x1);
        const float f0 = float(x0 - i0), f1 = float(x1 - i1);
        // A span from 2.25 to 4.5 adds 0.75 and 0.25 to cells 2 and 3 and takes 0.5 from cells 4
        // and 5, all times the weight; the running sum is 0.75, 1, 0.5, 0.
        cells[std::size_t(i0)] += weight * (1 - f0);
        cells[std::size_t(i0) + 1] += weight * f0;
        cells[std::size_t(i1)] -= weight * (1 - f1);
        cells[std::size_t(i1) + 1] -= weight * f1;
        lo = std::min(lo, i0);
        hi = std::max(hi, i1 + 1);
        // Kept apart from `hi`, which is cut to the width, so that the spare cells are cleared
        // too.
        written = std::max(written, i1 + 2);
      }
    }
    if (lo >= hi) continue;
    hi = std::min(hi, width);
    if (std::uint64_t(hi - lo) > budget) return false;
    budget -= std::uint64_t(hi - lo);
    float sum = 0;
    for (int x = lo; x < hi; ++x) {
      sum += cells[std::size_t(x)];
      cells[std::size_t(x)] = std::clamp(sum, 0.0f, 1.0f);
    }
    row(y, lo, hi, cells.data());
    std::fill(cells.begin() + lo, cells.begin() + written, 0.0f);
  }
  return true;
}

}  // namespace korvessa::images::svg
