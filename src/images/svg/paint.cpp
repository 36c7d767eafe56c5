/*
 * Turns the value of a fill or stroke into blended pixels. `paint` settles on nothing, a colour or
 * a gradient element; for a gradient, `shader` then prepares a colour table and the mapping from
 * pixels back to gradient space, and `blend_row` lays a row of either kind over the destination
 * through its coverage. Parsed colours are plain values from 0 to 1, while the table and the
 * blending work premultiplied. Attributes and stops that a gradient lacks are looked up along its
 * references.
 */
#include "images/svg/paint.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "images/svg/path.hpp"

namespace korvessa::images::svg {
namespace {

// `rgb` is packed as 0xRRGGBB. Names must be in lower case, since `parse_colour` lowers its input
// before comparing.
struct NamedColour {
  std::string_view name;
  std::uint32_t rgb;
};
// clang-format off
constexpr NamedColour k_named_colours[] = {
    {"aliceblue", 0xf0f8ff},      {"antiquewhite", 0xfaebd7},    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},     {"azure", 0xf0ffff},           {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},         {"black", 0x000000},           {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},           {"blueviolet", 0x8a2be2},      {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},      {"cadetblue", 0x5f9ea0},       {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},      {"coral", 0xff7f50},           {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},       {"crimson", 0xdc143c},         {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},       {"darkcyan", 0x008b8b},        {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},       {"darkgreen", 0x006400},       {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},      {"darkmagenta", 0x8b008b},     {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},     {"darkorchid", 0x9932cc},      {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},     {"darkseagreen", 0x8fbc8f},    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},  {"darkslategrey", 0x2f4f4f},   {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},     {"deeppink", 0xff1493},        {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},        {"dimgrey", 0x696969},         {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},      {"floralwhite", 0xfffaf0},     {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},        {"gainsboro", 0xdcdcdc},       {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},           {"goldenrod", 0xdaa520},       {"gray", 0x808080},
    {"green", 0x008000},          {"greenyellow", 0xadff2f},     {"grey", 0x808080},
    {"honeydew", 0xf0fff0},       {"hotpink", 0xff69b4},         {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},         {"ivory", 0xfffff0},           {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},       {"lavenderblush", 0xfff0f5},   {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},   {"lightblue", 0xadd8e6},       {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},      {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},     {"lightgrey", 0xd3d3d3},       {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},    {"lightseagreen", 0x20b2aa},   {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},  {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},    {"lime", 0x00ff00},            {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},          {"magenta", 0xff00ff},         {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd},    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},   {"mediumseagreen", 0x3cb371},  {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},   {"mintcream", 0xf5fffa},       {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},       {"navajowhite", 0xffdead},     {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},        {"olive", 0x808000},           {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},         {"orangered", 0xff4500},       {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},  {"palegreen", 0x98fb98},       {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},  {"papayawhip", 0xffefd5},      {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},           {"pink", 0xffc0cb},            {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},     {"purple", 0x800080},          {"rebeccapurple", 0x663399},
    {"red", 0xff0000},            {"rosybrown", 0xbc8f8f},       {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},    {"salmon", 0xfa8072},          {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},       {"seashell", 0xfff5ee},        {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},         {"skyblue", 0x87ceeb},         {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},      {"slategrey", 0x708090},       {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},    {"steelblue", 0x4682b4},       {"tan", 0xd2b48c},
    {"teal", 0x008080},           {"thistle", 0xd8bfd8},         {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},      {"violet", 0xee82ee},          {"wheat", 0xf5deb3},
    {"white", 0xffffff},          {"whitesmoke", 0xf5f5f5},      {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};
// clang-format on

constexpr int k_table_size = 1024;

// The colour is not premultiplied. Offsets must not decrease along a list: `gradient_stops` sees
// to it and `colour_table` relies on it.
struct Stop {
  double offset;
  Rgba colour;
};

// Samples the stops at even steps into premultiplied colours, so that a pixel costs a lookup and
// not a search. The list must not be empty.
std::vector<std::array<float, 4>> colour_table(const std::vector<Stop>& stops) {
  std::vector<std::array<float, 4>> table(k_table_size);
  for (int i = 0; i < k_table_size; ++i) {
    // Dividing by the size less one puts t = 0 on the first entry and t = 1 on the last, as the
    // index in `shade` expects.
    const double t = double(i) / (k_table_size - 1);
    // `k` becomes the first stop at or after `t`: none before it means the first colour, none left
    // means the last. With two stops at 0.5, values up to 0.5 end in the earlier one and values
    // above it start from the later one, which gives a hard edge.
    std::size_t k = 0;
    while (k < stops.size() && stops[k].offset < t) ++k;
    Rgba c;
    if (k == 0) {
      c = stops.front().colour;
    } else if (k == stops.size()) {
      c = stops.back().colour;
    } else {
      const Stop& a = stops[k - 1];
      const Stop& b = stops[k];
      const double span = b.offset - a.offset;
      const double w = span > 0 ? (t - a.offset) / span : 1;
      // Mixed premultiplied, as browsers do, so a clear stop takes no colour in.
      const double alpha = a.colour.a + (b.colour.a - a.colour.a) * w;
      auto mix = [&](double x, double y) {
        // Halfway from opaque red to clear black, alpha is 0.5 and red is 1 * 1 * 0.5 / 0.5 = 1,
        // so the colour fades without darkening.
        return alpha > 0 ? (x * a.colour.a * (1 - w) + y * b.colour.a * w) / alpha : 0.0;
      };
      c = {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b),
           alpha};
    }
    table[std::size_t(i)] = {float(c.r * c.a), float(c.g * c.a), float(c.b * c.a), float(c.a)};
  }
  return table;
}

// Brings any finite `t` into 0 to 1. For 1.25, repeat gives 0.25, reflect 0.75 and pad 1; for
// -0.25 they give 0.75, 0.25 and 0.
double spread_t(double t, Spread spread) {
  if (spread == Spread::repeat) return t - std::floor(t);
  if (spread == Spread::reflect) {
    const double m = t - 2 * std::floor(t / 2);
    return m > 1 ? 2 - m : m;
  }
  return std::clamp(t, 0.0, 1.0);
}

// The gradient's own attribute, or that of the gradients it refers to.
const std::string* gradient_attribute(const Node* g, std::string_view key, const Ids& ids) {
  // The nearest gradient that has the attribute wins. The bound on hops ends a chain of references
  // that runs in a circle.
  for (int hops = 0; g != nullptr && hops < 16; ++hops, g = ids.referenced(*g)) {
    if (const std::string* v = g->attribute(key)) return v;
  }
  return nullptr;
}

// The stops come whole from the first gradient in the chain that has any; those of several
// gradients are never merged.
std::vector<Stop> gradient_stops(const Node* g, const Ids& ids) {
  for (int hops = 0; g != nullptr && hops < 16; ++hops, g = ids.referenced(*g)) {
    std::vector<Stop> stops;
    for (const Node& child : g->children) {
      if (local_name(child) != "stop") continue;
      Stop stop{0, {0, 0, 0, 1}};
      if (const std::string* o = child.attribute("offset")) stop.offset = opacity_value(*o);
      if (const std::string* c = child.property("stop-color")) {
        // A colour that cannot be read leaves the stop black, and `currentcolor` is taken as
        // opaque black here.
        if (auto colour = parse_colour(*c, Rgba{0, 0, 0, 1})) stop.colour = *colour;
      }
      // Must follow the colour, which replaces the alpha: a colour at 0.5 with a stop opacity of
      // 0.5 ends at 0.25.
      if (const std::string* o = child.property("stop-opacity")) stop.colour.a *= opacity_value(*o);
      // An offset below the one before it is raised to it: 0, 0.6, 0.4 becomes 0, 0.6, 0.6.
      if (!stops.empty()) stop.offset = std::max(stop.offset, stops.back().offset);
      stops.push_back(stop);
    }
    if (!stops.empty()) return stops;
  }
  return {};
}

// Gives the premultiplied colour at a canvas point: the point is taken into gradient space, placed
// along the gradient as `t`, and looked up in the table.
std::array<float, 4> shade(const Shader& s, double x, double y) {
  const Point p = apply(s.inverse, {x, y});
  double t = 0;
  if (!s.radial) {
    const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
    const double len2 = dx * dx + dy * dy;
    // The point is projected onto the line between the ends: from (0, 0) to (10, 0), a point at x
    // = 2.5 gives 0.25. Ends that coincide give 1 instead of a division by zero.
    t = len2 > 0 ? ((p.x - s.from.x) * dx + (p.y - s.from.y) * dy) / len2 : 1;
  } else {
    // The circle through p among those from the focus (t = 0) to the outer circle (t = 1).
    const double dx = p.x - s.focus.x, dy = p.y - s.focus.y;
    const double ex = s.centre.x - s.focus.x, ey = s.centre.y - s.focus.y;
    // Solves a*t*t - 2*b*t + c = 0, which says that the point lies at distance t * radius from the
    // centre moved a share t of the way from the focus. With the focus at the centre, a radius of
    // 10 and a point 5 away, a = -100, b = 0, c = 25, and t = -50 / -100 = 0.5.
    const double a = ex * ex + ey * ey - s.radius * s.radius;
    const double b = dx * ex + dy * ey;
    const double c = dx * dx + dy * dy;
    // With `a` near zero the equation is linear, and dividing by `a` would blow up.
    if (std::abs(a) < 1e-12) {
      t = b != 0 ? c / (2 * b) : 0;
    } else {
      const double disc = b * b - a * c;
      // With the focus inside the circle `a` is negative, so this root is the one that is not
      // negative.
      t = disc >= 0 ? (b - std::sqrt(disc)) / a : 0;
      if (t < 0) t = (b + std::sqrt(std::max(0.0, disc))) / a;
    }
  }
  // A `t` that is not finite could not be turned into a valid index. From here `u` lies in 0 to 1,
  // so the lookup stays in the table: 0.5 gives 511.5, rounded to 512.
  const double u = std::isfinite(t) ? spread_t(t, s.spread) : 0.0;
  return s.table[std::size_t(std::lround(u * (k_table_size - 1)))];
}

}  // namespace

// Reads a colour into channels from 0 to 1, not premultiplied, or gives nothing when the text is
// not one it knows. Case and surrounding space do not matter.
std::optional<Rgba> parse_colour(std::string_view s, const Rgba& current) {
  const std::string v = lower(trim(s));
  if (v == "currentcolor") return current;
  if (v == "transparent") return Rgba{0, 0, 0, 0};
  if (v.starts_with("#")) {
    const std::string_view hex = std::string_view(v).substr(1);
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), n, 16);
    // The digits must run to the end: `#12g` stops at the g and is refused.
    if (ec != std::errc{} || end != hex.data() + hex.size()) return std::nullopt;
    // A single digit stands for itself doubled, and multiplying by 17 does that: 8 becomes 136, or
    // 0x88, so `#f80` equals `#ff8800`.
    auto nibble = [&](int shift) { return double((n >> shift) & 0xF) * 17 / 255; };
    auto byte = [&](int shift) { return double((n >> shift) & 0xFF) / 255; };
    switch (hex.size()) {
      case 3:
        return Rgba{nibble(8), nibble(4), nibble(0), 1};
      case 4:
        return Rgba{nibble(12), nibble(8), nibble(4), nibble(0)};
      case 6:
        return Rgba{byte(16), byte(8), byte(0), 1};
      case 8:
        return Rgba{byte(24), byte(16), byte(8), byte(0)};
      default:
        return std::nullopt;
    }
  }
  if (v.starts_with("rgb(") || v.starts_with("rgba(")) {
    const std::size_t open = v.find('(');
    const std::size_t close = v.find(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view args = std::string_view(v).substr(open + 1, close - open - 1);
    double channel[4] = {0, 0, 0, 1};
    int count = 0;
    while (count < 4) {
      // Spaces, commas and slashes all separate alike, so `rgb(255 0 0 / 50%)` reads the same as
      // `rgba(255, 0, 0, 0.5)`.
      while (!args.empty() &&
             (is_space(args.front()) || args.front() == ',' || args.front() == '/'))
        args.remove_prefix(1);
      if (args.empty()) break;
      double x = 0;
      if (!read_number(args, x)) return std::nullopt;
      const bool percent = !args.empty() && args.front() == '%';
      if (percent) args.remove_prefix(1);
      // Colour channels count to 255 or to 100%, while alpha is a plain fraction or a percentage.
      channel[count] = count < 3 ? (percent ? x / 100 : x / 255) : (percent ? x / 100 : x);
      ++count;
    }
    // Alpha may be left out and stays 1; the three colours may not.
    if (count < 3) return std::nullopt;
    // Values out of range are brought in, not refused: `rgb(300, -20, 0)` is pure red.
    for (double& c : channel) c = std::clamp(c, 0.0, 1.0);
    return Rgba{channel[0], channel[1], channel[2], channel[3]};
  }
  for (const NamedColour& named : k_named_colours) {
    if (named.name == v)
      return Rgba{double(named.rgb >> 16) / 255, double((named.rgb >> 8) & 0xFF) / 255,
                  double(named.rgb & 0xFF) / 255, 1};
  }
  return std::nullopt;
}

// Decides what a fill or stroke value paints with. A value that cannot be read paints nothing,
// just like `none`.
Paint paint(std::string_view value, const Rgba& current, const Ids& ids) {
  value = trim(value);
  Paint p;
  if (value.starts_with("url(")) {
    const std::size_t close = value.find(')');
    // Without a closing bracket the id is empty and no fallback is read, so the result is no
    // paint.
    std::string_view id = trim(value.substr(4, close == std::string_view::npos ? 0 : close - 4));
    if (id.size() >= 2 && (id.front() == '\'' || id.front() == '"'))
      id = id.substr(1, id.size() - 2);
    if (id.starts_with("#")) {
      if (const Node* found = ids.find(id.substr(1))) {
        const std::string_view n = local_name(*found);
        // Other elements, even when found, are treated like a missing one and leave the choice to
        // the fallback: `url(#logo) red` gives red when `logo` is a `rect`.
        if (n == "linearGradient" || n == "radialGradient") {
          p.kind = Paint::Kind::gradient;
          p.gradient = found;
          return p;
        }
      }
    }
    // A missing paint server: the fallback colour after it, or nothing.
    value = close == std::string_view::npos ? std::string_view{} : trim(value.substr(close + 1));
  }
  if (value.empty() || value == "none") return p;
  if (auto c = parse_colour(value, current)) {
    p.kind = Paint::Kind::colour;
    p.colour = *c;
  }
  return p;
}

// Prepares a gradient for a shape drawn by `m`, whose user-space `box` is x, y, width and height.
// Gives nothing when there are no stops, when box units meet a box without area, or when the
// mapping cannot be inverted.
std::optional<Shader> shader(const Node* g, const Affine& m, const std::array<double, 4>& box,
                             const Viewport& viewport, const Ids& ids) {
  const std::vector<Stop> stops = gradient_stops(g, ids);
  if (stops.empty()) return std::nullopt;
  Shader s;
  // The kind comes from the element itself, even when its stops and attributes come from one it
  // refers to.
  s.radial = local_name(*g) == "radialGradient";
  s.table = colour_table(stops);
  const std::string* units = gradient_attribute(g, "gradientUnits", ids);
  const bool user_space = units && trim(*units) == "userSpaceOnUse";
  Affine to_user;
  if (!user_space) {
    // Written as a negation so that a NaN size is refused too.
    if (!(box[2] > 0) || !(box[3] > 0)) return std::nullopt;
    // Maps the unit square onto the box: in one at 10, 20 of size 100 by 40, the point (0.5, 0.5)
    // lands on (60, 40).
    to_user = {box[2], 0, 0, box[3], box[0], box[1]};
  }
  if (const std::string* t = gradient_attribute(g, "gradientTransform", ids))
    to_user = multiply(to_user, parse_transform(*t));
  // Inverted once here, so that `shade` goes from a pixel to gradient space with a single
  // transform.
  const auto inverse = invert(multiply(m, to_user));
  if (!inverse) return std::nullopt;
  s.inverse = *inverse;
  // Lengths in box units are fractions of 1 (percentages of 1 too).
  const Viewport space = user_space ? viewport : Viewport{1, 1};
  auto coordinate = [&](std::string_view key, Axis axis, double fallback) {
    const std::string* v = gradient_attribute(g, key, ids);
    // Each coordinate is looked up along the references by itself, so a gradient may override one
    // and take the rest from another.
    if (v == nullptr) return fallback;
    return length(*v, axis, space).value_or(fallback);
  };
  if (const std::string* spread = gradient_attribute(g, "spreadMethod", ids)) {
    const std::string_view sp = trim(*spread);
    s.spread = sp == "reflect" ? Spread::reflect : sp == "repeat" ? Spread::repeat : Spread::pad;
  }
  if (!s.radial) {
    s.from = {coordinate("x1", Axis::x, 0), coordinate("y1", Axis::y, 0)};
    // The default runs across the full width, from left to right.
    s.to = {coordinate("x2", Axis::x, space.of(Axis::x)), coordinate("y2", Axis::y, 0)};
  } else {
    s.centre = {coordinate("cx", Axis::x, space.of(Axis::x) / 2),
                coordinate("cy", Axis::y, space.of(Axis::y) / 2)};
    s.radius = coordinate("r", Axis::other, space.of(Axis::other) / 2);
    // The focus falls back to the centre, so the centre must be set first.
    s.focus = {coordinate("fx", Axis::x, s.centre.x), coordinate("fy", Axis::y, s.centre.y)};
    if (!(s.radius > 0)) {
      // A circle of no size: its last colour everywhere.
      s.radial = false;
      s.from = {0, 0};
      s.to = {0, 0};
      return s;
    }
    // A focus on or outside the circle is drawn just inside it.
    const double fx = s.focus.x - s.centre.x, fy = s.focus.y - s.centre.y;
    const double d = std::hypot(fx, fy);
    if (d > s.radius * 0.999) {
      // Keeps the quadratic in `shade` with a negative `a`. With a radius of 10 and a focus 20 to
      // the right of the centre, it moves to 9.99.
      s.focus = {s.centre.x + fx * s.radius * 0.999 / d, s.centre.y + fy * s.radius * 0.999 / d};
    }
  }
  return s;
}

// Lays one row of paint over `px`, which points at the pixel of `x0`, while `cover` is indexed by
// `x` itself. With four channels the destination is premultiplied, and its alpha goes through the
// same formula as the colours.
template <int N>
void blend_row(std::uint8_t* px, int y, int x0, int x1, const float* cover, const Paint& p,
               const Shader* shader, float a) {
  if (shader == nullptr) {
    const float ca = float(p.colour.a);
    const float c[4] = {float(p.colour.r) * ca * 255, float(p.colour.g) * ca * 255,
                        float(p.colour.b) * ca * 255, ca * 255};
    const std::uint8_t solid[4] = {std::uint8_t(c[0] + 0.5f), std::uint8_t(c[1] + 0.5f),
                                   std::uint8_t(c[2] + 0.5f), 255};
    for (int x = x0; x < x1; ++x, px += N) {
      const float k = cover[x] * a;
      // Nothing of the old pixel would remain, so it is overwritten without being read. `solid`
      // may hold a fixed alpha of 255 because it is used only for opaque colours.
      if (k >= 1 && ca >= 1) {  // covered by an opaque colour
        std::memcpy(px, solid, N);
        continue;
      }
      // Black at half coverage over white keeps 255 * 0.5 = 127.5, which rounds to 128.
      const float keep = 1 - ca * k;
      for (int i = 0; i < N; ++i)
        px[i] = std::uint8_t(std::min(c[i] * k + float(px[i]) * keep, 255.0f) + 0.5f);
    }
    return;
  }
  for (int x = x0; x < x1; ++x, px += N) {
    const float k = cover[x] * a;
    // Uncovered pixels are skipped before the costly `shade`.
    if (k <= 0) continue;
    // Sampled at the centre of the pixel.
    const std::array<float, 4> c = shade(*shader, x + 0.5, y + 0.5);
    const float keep = 1 - c[3] * k;
    for (int i = 0; i < N; ++i) {
      const float v = c[std::size_t(i)] * k * 255 + float(px[i]) * keep;
      px[i] = std::uint8_t(std::min(v, 255.0f) + 0.5f);
    }
  }
}

// The template's body is in this source file, so each channel count used elsewhere must be
// instantiated here or linking fails: three for the RGB canvas, four for the layers.
template void blend_row<3>(std::uint8_t* px, int y, int x0, int x1, const float* cover,
                           const Paint& p, const Shader* shader, float a);
template void blend_row<4>(std::uint8_t* px, int y, int x0, int x1, const float* cover,
                           const Paint& p, const Shader* shader, float a);

}  // namespace korvessa::images::svg
