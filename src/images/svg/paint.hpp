#pragma once
// What shapes are painted with: colours (CSS's forms and names) and linear and radial
// gradients (in either unit system, with their transform, spread and the stops and attributes
// they take from the gradients they refer to), made ready to shade pixels.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "images/svg.hpp"
#include "images/svg/values.hpp"
#include "images/svg/xml.hpp"

namespace korvessa::images::svg {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;  // straight sRGB, 0..1
};

// A colour: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba() with numbers or percentages, a
// named colour, `transparent`; `currentColor` is `current`. Nothing when it is none of these.
[[nodiscard]] std::optional<Rgba> parse_colour(std::string_view s, const Rgba& current);

enum class Spread { pad, reflect, repeat };

// A gradient ready to shade: canvas pixels map to its space by `inverse`, where it runs along
// x from 0 to 1 (linear) or is the circle setup below (radial); `table` holds its colours,
// premultiplied, at 1024 steps.
struct Shader {
  bool radial = false;
  Affine inverse;
  Point from, to;       // linear: the vector
  Point centre, focus;  // radial
  double radius = 0;
  Spread spread = Spread::pad;
  std::vector<std::array<float, 4>> table;
};

struct Paint {
  enum class Kind { none, colour, gradient } kind = Kind::none;
  Rgba colour;
  const Node* gradient = nullptr;
};

// The paint a fill or stroke `value` names: `none`, a colour (`currentColor` as `current`),
// or `url(#id)` of a gradient in `ids`, whose fallback colour after it is taken when the
// gradient is missing. A reference outside the document paints nothing.
[[nodiscard]] Paint paint(std::string_view value, const Rgba& current, const Ids& ids);

// The shader for gradient `g` on a shape with bounding box `box` (user space: x, y, width,
// height) drawn by `m` in `viewport`; nothing when the gradient draws nothing (no stops, or an
// empty box in box units).
[[nodiscard]] std::optional<Shader> shader(const Node* g, const Affine& m,
                                           const std::array<double, 4>& box,
                                           const Viewport& viewport, const Ids& ids);

// Lays paint `p` at opacity `a` through coverage `cover[x]` (0..1) over the pixels from `x0`
// to `x1` exclusive of row `y`, `px` pointing at that of `x0`: `N` 3 for RGB on white (the
// canvas), 4 for premultiplied RGBA (a layer). A gradient's colours come from `shader`, which
// is null for a colour. Defined for 3 and 4 channels.
template <int N>
void blend_row(std::uint8_t* px, int y, int x0, int x1, const float* cover, const Paint& p,
               const Shader* shader, float a);

}  // namespace korvessa::images::svg
