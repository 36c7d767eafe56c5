/*
 * Builds the outline of a shape from its attributes and flattens it to pixels. shape_path yields a
 * Path of moves, lines, cubics and closes; arcs, quadratics and ellipses become cubics on the way,
 * so flatten has four kinds of segment to handle. flatten maps control points by the transform
 * before it splits a curve, so its tolerance is in pixels at whatever scale. The affine helpers
 * stand apart: parse_transform folds a list into one map with multiply.
 */
#include "images/svg/path.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace korvessa::images::svg {
namespace {

// Appends the arc from `from` to `to` (the endpoint form of SVG's path data) as cubics.
void arc_to(Path& path, Point from, double rx, double ry, double angle, bool large, bool sweep,
            Point to) {
  if (from.x == to.x && from.y == to.y) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) {
    path.push_back({Segment::Kind::line, {to}});
    return;
  }
  const double phi = angle * std::numbers::pi / 180, cs = std::cos(phi), sn = std::sin(phi);
  const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
  // Half the chord in the ellipse's own axes, where lambda tells whether the radii can span it.
  // From (0,0) to (20,0) with both radii 5, x1 is -10 and lambda 4, so the radii double to 10 and
  // the arc is a half circle.
  const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // Once the radii have been enlarged, num is zero but for rounding, which may leave it just
  // below; the max keeps the root from giving NaN.
  double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses of these radii pass through both ends; the sign picks the centre that fits the
  // two flags.
  if (large == sweep) k = -k;
  const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
  const double cx = cs * cx1 - sn * cy1 + (from.x + to.x) / 2;
  const double cy = sn * cx1 + cs * cy1 + (from.y + to.y) / 2;
  auto angle_of = [](double ux, double uy) { return std::atan2(uy, ux); };
  const double start = angle_of((x1 - cx1) / rx, (y1 - cy1) / ry);
  double delta = angle_of((-x1 - cx1) / rx, (-y1 - cy1) / ry) - start;
  const double two_pi = 2 * std::numbers::pi;
  // The difference of two atan2 results ignores direction, so a full turn is added or taken away
  // to match sweep: -90 degrees with sweep set becomes 270.
  if (sweep && delta < 0) delta += two_pi;
  if (!sweep && delta > 0) delta -= two_pi;
  // Pieces span about a quarter turn at most, where a cubic follows an ellipse closely. The 1e-9
  // keeps rounding from splitting an exact quarter in two.
  const int pieces = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
  const double step = delta / pieces;
  // Handle length as a factor of the tangent. It takes the sign of step, so the handles also point
  // the right way when the angle decreases.
  const double t = 4.0 / 3 * std::tan(step / 4);
  auto point_at = [&](double a) {
    const double ex = rx * std::cos(a), ey = ry * std::sin(a);
    return Point{cs * ex - sn * ey + cx, sn * ex + cs * ey + cy};
  };
  auto tangent_at = [&](double a) {
    const double ex = -rx * std::sin(a), ey = ry * std::cos(a);
    return Point{cs * ex - sn * ey, sn * ex + cs * ey};
  };
  double a0 = start;
  for (int i = 0; i < pieces; ++i) {
    const double a1 = a0 + step;
    // The last piece ends on `to` itself, not on a computed point, so the next segment joins
    // without a gap.
    const Point p0 = point_at(a0), p3 = i + 1 == pieces ? to : point_at(a1);
    const Point d0 = tangent_at(a0), d1 = tangent_at(a1);
    path.push_back({Segment::Kind::cubic,
                    {{p0.x + t * d0.x, p0.y + t * d0.y}, {p3.x - t * d1.x, p3.y - t * d1.y}, p3}});
    a0 = a1;
  }
}

// 4/3 tan(pi/8), which is what t in arc_to comes to for a quarter turn.
constexpr double k_kappa = 0.5522847498307936;

Path ellipse_path(double cx, double cy, double rx, double ry) {
  const double kx = rx * k_kappa, ky = ry * k_kappa;
  using K = Segment::Kind;
  return {
      {K::move, {{cx + rx, cy}}},
      {K::cubic, {{cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}}},
      {K::cubic, {{cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}}},
      {K::cubic, {{cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}}},
      {K::cubic, {{cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}}},
      {K::close, {}},
  };
}

Path rect_path(double x, double y, double w, double h, double rx, double ry) {
  using K = Segment::Kind;
  if (rx <= 0 || ry <= 0) {
    return {{K::move, {{x, y}}},
            {K::line, {{x + w, y}}},
            {K::line, {{x + w, y + h}}},
            {K::line, {{x, y + h}}},
            {K::close, {}}};
  }
  // Distance of the handles from the corner, not from the curve's end: with rx 10, kx is about
  // 4.48.
  const double kx = rx * (1 - k_kappa), ky = ry * (1 - k_kappa);
  const double r = x + w, b = y + h;
  return {
      {K::move, {{x + rx, y}}},
      {K::line, {{r - rx, y}}},
      {K::cubic, {{r - kx, y}, {r, y + ky}, {r, y + ry}}},
      {K::line, {{r, b - ry}}},
      {K::cubic, {{r, b - ky}, {r - kx, b}, {r - rx, b}}},
      {K::line, {{x + rx, b}}},
      {K::cubic, {{x + kx, b}, {x, b - ky}, {x, b - ry}}},
      {K::line, {{x, y + ry}}},
      {K::cubic, {{x, y + ky}, {x + kx, y}, {x + rx, y}}},
      {K::close, {}},
  };
}

}  // namespace

Affine multiply(const Affine& m, const Affine& n) {  // m after n
  return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
          m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

std::optional<Affine> invert(const Affine& m) {
  const double det = m.a * m.d - m.b * m.c;
  // The negated test refuses a NaN determinant too.
  if (!(std::abs(det) > 1e-12)) return std::nullopt;
  const double a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
  return Affine{a, b, c, d, -(a * m.e + c * m.f), -(b * m.e + d * m.f)};
}

double scale_of(const Affine& m) { return std::sqrt(std::abs(m.a * m.d - m.b * m.c)); }

// A transform list: matrix, translate, scale, rotate, skewX, skewY. A list with an error is
// ignored whole, as browsers do.
Affine parse_transform(std::string_view s) {
  Affine out;
  for (;;) {
    while (!s.empty() && (is_space(s.front()) || s.front() == ',')) s.remove_prefix(1);
    if (s.empty()) return out;
    const std::size_t open = s.find('(');
    const std::size_t close = s.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
      return {};
    const std::string_view kind = trim(s.substr(0, open));
    const std::vector<double> v = number_list(s.substr(open + 1, close - open - 1));
    s.remove_prefix(close + 1);
    const double pi = std::numbers::pi;
    Affine t;
    if (kind == "matrix" && v.size() == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (kind == "translate" && (v.size() == 1 || v.size() == 2)) {
      t = {1, 0, 0, 1, v[0], v.size() == 2 ? v[1] : 0};
    } else if (kind == "scale" && (v.size() == 1 || v.size() == 2)) {
      t = {v[0], 0, 0, v.size() == 2 ? v[1] : v[0], 0, 0};
    } else if (kind == "rotate" && (v.size() == 1 || v.size() == 3)) {
      const double r = v[0] * pi / 180, cs = std::cos(r), sn = std::sin(r);
      t = {cs, sn, -sn, cs, 0, 0};
      if (v.size() == 3)
        t = multiply(Affine{1, 0, 0, 1, v[1], v[2]}, multiply(t, Affine{1, 0, 0, 1, -v[1], -v[2]}));
    } else if (kind == "skewX" && v.size() == 1) {
      t = {1, 0, std::tan(v[0] * pi / 180), 1, 0, 0};
    } else if (kind == "skewY" && v.size() == 1) {
      t = {1, std::tan(v[0] * pi / 180), 0, 1, 0, 0};
    } else {
      // An unknown name or a wrong count of numbers also drops what `out` has gathered, so half a
      // list is not applied.
      return {};
    }
    // Each new transform goes on the inside, so the last in the list acts on a point first:
    // `translate(10) scale(2)` takes x = 3 to 6, then to 16.
    out = multiply(out, t);
  }
}

// SVG path data; drawn up to the first error, as browsers do.
Path parse_path(std::string_view s) {
  Path path;
  Point current, start, control;  // control: the last curve's second control point
  // The last completed command in upper case. S and T mirror `control` only after a curve of their
  // own family, so a line, arc, move or close in between ends the smooth run.
  char previous = 0;
  char command = 0;
  for (;;) {
    while (!s.empty() && (is_space(s.front()) || s.front() == ',')) s.remove_prefix(1);
    if (s.empty()) break;
    const char c = s.front();
    // Without a letter the last command repeats, so `L1 1 2 2` draws two lines. After a close
    // there is nothing to repeat and parsing stops.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      command = c;
      s.remove_prefix(1);
      if (command == 'Z' || command == 'z') {
        path.push_back({Segment::Kind::close, {}});
        current = start;
        previous = 'Z';
        continue;
      }
    } else if (command == 0 || command == 'Z' || command == 'z') {
      break;
    }
    if (path.empty() && command != 'M' && command != 'm') break;  // data must start with a move
    const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
    const char upper = char(std::toupper(static_cast<unsigned char>(command)));
    const Point base = relative ? current : Point{};
    double v[7];
    auto numbers = [&](int n, int from = 0) {
      for (int i = from; i < from + n; ++i)
        if (!read_number(s, v[i])) return false;
      return true;
    };
    // Flags are single digits that may run into what follows: in `a5 5 0 0110 10` they are 0 and
    // 1, and the end point is 10 10. Read as an ordinary number, 0110 would be swallowed whole.
    auto flag = [&](double& out) {
      while (!s.empty() && (is_space(s.front()) || s.front() == ',')) s.remove_prefix(1);
      if (s.empty() || (s.front() != '0' && s.front() != '1')) return false;
      out = s.front() == '1';
      s.remove_prefix(1);
      return true;
    };
    if (upper == 'M') {
      if (!numbers(2)) break;
      current = start = {base.x + v[0], base.y + v[1]};
      path.push_back({Segment::Kind::move, {current}});
      command = relative ? 'l' : 'L';  // further pairs are lines
    } else if (upper == 'L' || upper == 'H' || upper == 'V') {
      if (!numbers(upper == 'L' ? 2 : 1)) break;
      if (upper == 'L') current = {base.x + v[0], base.y + v[1]};
      if (upper == 'H') current.x = (relative ? current.x : 0) + v[0];
      if (upper == 'V') current.y = (relative ? current.y : 0) + v[0];
      path.push_back({Segment::Kind::line, {current}});
    } else if (upper == 'C' || upper == 'S') {
      Point c1, c2, end;
      if (upper == 'C') {
        if (!numbers(6)) break;
        c1 = {base.x + v[0], base.y + v[1]};
        c2 = {base.x + v[2], base.y + v[3]};
        end = {base.x + v[4], base.y + v[5]};
      } else {
        if (!numbers(4)) break;
        const bool smooth = previous == 'C' || previous == 'S';
        // The last control point mirrored about the current point: with current (10,0) and control
        // (8,3), c1 is (12,-3).
        c1 = smooth ? Point{2 * current.x - control.x, 2 * current.y - control.y} : current;
        c2 = {base.x + v[0], base.y + v[1]};
        end = {base.x + v[2], base.y + v[3]};
      }
      path.push_back({Segment::Kind::cubic, {c1, c2, end}});
      control = c2;
      current = end;
    } else if (upper == 'Q' || upper == 'T') {
      Point q, end;
      if (upper == 'Q') {
        if (!numbers(4)) break;
        q = {base.x + v[0], base.y + v[1]};
        end = {base.x + v[2], base.y + v[3]};
      } else {
        if (!numbers(2)) break;
        const bool smooth = previous == 'Q' || previous == 'T';
        q = smooth ? Point{2 * current.x - control.x, 2 * current.y - control.y} : current;
        end = {base.x + v[0], base.y + v[1]};
      }
      // A quadratic is exactly the cubic whose handles lie two thirds of the way from each end to
      // q: ends (0,0) and (6,0) with q (3,3) give (2,2) and (4,2). `control` keeps q rather than a
      // handle, since T mirrors q.
      path.push_back(
          {Segment::Kind::cubic,
           {{current.x + 2.0 / 3 * (q.x - current.x), current.y + 2.0 / 3 * (q.y - current.y)},
            {end.x + 2.0 / 3 * (q.x - end.x), end.y + 2.0 / 3 * (q.y - end.y)},
            end}});
      control = q;
      current = end;
    } else if (upper == 'A') {
      if (!numbers(3) || !flag(v[3]) || !flag(v[4]) || !numbers(2, 5)) break;
      const Point end{base.x + v[5], base.y + v[6]};
      arc_to(path, current, v[0], v[1], v[2], v[3] != 0, v[4] != 0, end);
      current = end;
    } else {
      break;
    }
    previous = upper;
  }
  return path;
}

std::optional<Path> shape_path(const Node& node, std::string_view name, const Viewport& viewport,
                               double font_size) {
  auto len = [&](std::string_view key, Axis axis) -> std::optional<double> {
    const std::string* v = node.attribute(key);
    if (v == nullptr) return std::nullopt;
    return length(*v, axis, viewport, font_size);
  };
  if (name == "path") {
    const std::string* d = node.attribute("d");
    if (d == nullptr) return std::nullopt;
    return parse_path(*d);
  }
  if (name == "rect") {
    const double x = len("x", Axis::x).value_or(0), y = len("y", Axis::y).value_or(0);
    const double w = len("width", Axis::x).value_or(0), h = len("height", Axis::y).value_or(0);
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    auto rx = len("rx", Axis::x), ry = len("ry", Axis::y);
    // A negative radius counts as missing, and a missing one takes the other's value before each
    // is held to half its side: rx 15 alone on a 20 by 10 rectangle gives radii 10 and 5.
    if (rx && *rx < 0) rx.reset();
    if (ry && *ry < 0) ry.reset();
    if (rx && !ry) ry = rx;
    if (ry && !rx) rx = ry;
    return rect_path(x, y, w, h, std::min(rx.value_or(0), w / 2), std::min(ry.value_or(0), h / 2));
  }
  if (name == "circle" || name == "ellipse") {
    const double cx = len("cx", Axis::x).value_or(0), cy = len("cy", Axis::y).value_or(0);
    double rx = 0, ry = 0;
    if (name == "circle") {
      rx = ry = len("r", Axis::other).value_or(0);
    } else {
      auto ex = len("rx", Axis::x), ey = len("ry", Axis::y);
      // One radius alone serves both axes. Unlike in a rect, a negative one is not replaced, and
      // the test below drops the shape.
      if (ex && !ey) ey = ex;
      if (ey && !ex) ex = ey;
      rx = ex.value_or(0);
      ry = ey.value_or(0);
    }
    if (!(rx > 0) || !(ry > 0)) return std::nullopt;
    return ellipse_path(cx, cy, rx, ry);
  }
  if (name == "line") {
    using K = Segment::Kind;
    return Path{{K::move, {{len("x1", Axis::x).value_or(0), len("y1", Axis::y).value_or(0)}}},
                {K::line, {{len("x2", Axis::x).value_or(0), len("y2", Axis::y).value_or(0)}}}};
  }
  // polyline, polygon
  const std::string* points = node.attribute("points");
  if (points == nullptr) return std::nullopt;
  const std::vector<double> v = number_list(*points);
  Path path;
  // Points are taken in pairs; an odd number at the end is left out.
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    path.push_back({path.empty() ? Segment::Kind::move : Segment::Kind::line, {{v[i], v[i + 1]}}});
  }
  if (path.empty()) return std::nullopt;
  if (name == "polygon") path.push_back({Segment::Kind::close, {}});
  return path;
}

// The path mapped by `m` and flattened into polylines within a tenth of a pixel. Fails when
// the points would pass `budget`.
bool flatten(const Path& path, const Affine& m, std::vector<Polyline>& out, std::uint64_t& budget) {
  out.clear();
  Point current;
  // A point costs one from the budget even when it repeats the one before and is not stored. The
  // first point of a polyline is always stored, so a close can rely on finding one.
  auto add = [&](Point p) {
    if (budget == 0) return false;
    --budget;
    std::vector<Point>& pts = out.back().points;
    if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
    return true;
  };
  for (const Segment& s : path) {
    switch (s.kind) {
      case Segment::Kind::move:
        current = apply(m, s.p[0]);
        out.emplace_back();
        if (!add(current)) return false;
        break;
      case Segment::Kind::line:
        if (out.empty()) return true;
        current = apply(m, s.p[0]);
        if (!add(current)) return false;
        break;
      case Segment::Kind::cubic: {
        if (out.empty()) return true;
        const Point p0 = current, p1 = apply(m, s.p[0]), p2 = apply(m, s.p[1]),
                    p3 = apply(m, s.p[2]);
        const double ddx =
            std::max(std::abs(p0.x - 2 * p1.x + p2.x), std::abs(p1.x - 2 * p2.x + p3.x));
        const double ddy =
            std::max(std::abs(p0.y - 2 * p1.y + p2.y), std::abs(p1.y - 2 * p2.y + p3.y));
        // The curve's second derivative is at most 6 dd, so n equal steps stray by at most 6 dd /
        // (8 n²); n² = 7.5 dd makes that 0.1. A dd of 30 gives 15 pieces.
        const double dd = std::hypot(ddx, ddy);
        // The chords stay within 0.1 pixel of the curve.
        const double pieces = std::ceil(std::sqrt(dd * 7.5));
        // The cap bounds the work and keeps the conversion to int in range even for infinity; NaN
        // fails the test and gives one piece.
        const int n = pieces >= 1 ? int(std::min(pieces, 1000.0)) : 1;
        for (int i = 1; i <= n; ++i) {
          const double t = double(i) / n, u = 1 - t;
          const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          if (!add({w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                    w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y}))
            return false;
        }
        current = p3;
        break;
      }
      case Segment::Kind::close:
        if (out.empty()) return true;
        out.back().closed = true;
        current = out.back().points.front();
        // `closed` already implies the last side, so a path drawn back to its start loses the
        // doubled point: `M0 0H5V5L0 0z` keeps three.
        if (out.back().points.size() > 1 && out.back().points.back().x == current.x &&
            out.back().points.back().y == current.y)
          out.back().points.pop_back();
        // Drawing after a close starts a new polyline at the same point.
        out.emplace_back();
        // A path that ends with a close therefore leaves a last, open polyline of a single point
        // in `out`.
        if (!add(current)) return false;
        break;
    }
  }
  return true;
}

}  // namespace korvessa::images::svg
