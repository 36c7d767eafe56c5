#include "images/svg/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvessa::images::svg {
namespace {

double signed_area(const std::vector<Point>& polygon) {
  double area = 0;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    area += (polygon[j].x * polygon[i].y - polygon[i].x * polygon[j].y);
  return area / 2;
}

// All pieces of a stroke share one orientation, so that their union is what the non-zero
// rule fills.
void add_piece(std::vector<std::vector<Point>>& out, std::vector<Point> piece) {
  if (signed_area(piece) < 0) std::reverse(piece.begin(), piece.end());
  out.push_back(std::move(piece));
}

void add_disc(std::vector<std::vector<Point>>& out, Point c, double r) {
  // Sides within a tenth of a pixel of the circle.
  const double sides =
      std::ceil(std::numbers::pi / std::acos(std::max(-1.0, 1 - 0.1 / std::max(r, 0.1))));
  const int n = sides >= 8 ? int(std::min(sides, 256.0)) : 8;
  std::vector<Point> disc(std::size_t(n), Point{});
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    disc[std::size_t(i)] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  add_piece(out, std::move(disc));
}

}  // namespace

std::vector<std::vector<Point>> stroke_outline(const std::vector<Polyline>& lines,
                                               const StrokeStyle& style) {
  std::vector<std::vector<Point>> out;
  const double h = style.width / 2;
  for (const Polyline& line : lines) {
    const std::vector<Point>& p = line.points;
    const std::size_t n = p.size();
    if (n < 2) continue;
    const bool closed = line.closed && n > 2;
    const std::size_t segments = closed ? n : n - 1;
    auto normal = [&](std::size_t i) {
      const Point a = p[i], b = p[(i + 1) % n];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      return Point{-(b.y - a.y) / len, (b.x - a.x) / len};
    };
    for (std::size_t i = 0; i < segments; ++i) {
      Point a = p[i], b = p[(i + 1) % n];
      const Point u = normal(i);
      if (!closed && style.cap == Cap::square) {
        const Point d{u.y * h, -u.x * h};  // along the segment
        if (i == 0) a = {a.x - d.x, a.y - d.y};
        if (i + 1 == segments) b = {b.x + d.x, b.y + d.y};
      }
      add_piece(out, {{a.x + u.x * h, a.y + u.y * h},
                      {b.x + u.x * h, b.y + u.y * h},
                      {b.x - u.x * h, b.y - u.y * h},
                      {a.x - u.x * h, a.y - u.y * h}});
    }
    // Joins at every inner vertex (every vertex of a closed line).
    for (std::size_t k = closed ? 0 : 1; k < (closed ? n : n - 1); ++k) {
      const std::size_t before = (k + n - 1) % n;
      const Point v = p[k];
      if (style.join == Join::round) {
        add_disc(out, v, h);
        continue;
      }
      const Point u0 = normal(before), u1 = normal(k);
      const Point d0{p[k].x - p[before].x, p[k].y - p[before].y};
      const Point d1{p[(k + 1) % n].x - v.x, p[(k + 1) % n].y - v.y};
      const double turn = d0.x * d1.y - d0.y * d1.x;
      if (turn == 0) continue;
      const double side = turn > 0 ? -1 : 1;  // the outer side of the turn
      const Point a{v.x + side * u0.x * h, v.y + side * u0.y * h};
      const Point b{v.x + side * u1.x * h, v.y + side * u1.y * h};
      const double cos_theta = u0.x * u1.x + u0.y * u1.y;
      const double ratio = 1 / std::sqrt(std::max(1e-12, (1 + cos_theta) / 2));
      if (style.join == Join::miter && ratio <= style.miter_limit) {
        const double k2 = h / (1 + cos_theta);
        const Point m{v.x + side * (u0.x + u1.x) * k2, v.y + side * (u0.y + u1.y) * k2};
        add_piece(out, {v, a, m, b});
      } else {
        add_piece(out, {v, a, b});
      }
    }
    if (!closed && style.cap == Cap::round) {
      add_disc(out, p.front(), h);
      add_disc(out, p.back(), h);
    }
  }
  return out;
}

}  // namespace korvessa::images::svg
