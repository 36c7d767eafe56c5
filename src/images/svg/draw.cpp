/*
 * Walks the element tree and paints it onto the canvas, carrying transform, style and opacity down
 * by value. Shapes are flattened to pixel outlines and rasterised, texts arrive as coverage masks,
 * and both end in `composite_row`, which writes to the canvas or to the innermost open layer.
 * Budgets of elements, points and work run down over the whole walk. The first to run out is kept
 * in `m_limit`, which makes the recursion unwind, and `outcome` turns it into the status once the
 * walk is over.
 */
#include "images/svg/draw.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "images/svg/css.hpp"
#include "images/svg/errors.hpp"
#include "images/svg/paint.hpp"
#include "images/svg/path.hpp"
#include "images/svg/raster.hpp"
#include "images/svg/stroke.hpp"
#include "images/svg/text.hpp"

namespace korvessa::images::svg {
namespace {

// Serves one drawing: its budgets only run down and its limit is never reset. It holds the text
// painter by reference, so the painter must outlive it.
class Drawer {
 public:
  Drawer(const Node& root, MutableImageView canvas, const TextPainter& paint_text)
      : m_canvas(canvas), m_paint_text(paint_text), m_ids(root) {
    // Each side is widened to 64 bits before multiplying, so a large canvas cannot overflow an
    // int.
    m_work = std::max(
        k_min_work, k_work_per_pixel * std::uint64_t(canvas.width) * std::uint64_t(canvas.height));
  }

  // The drawing's outcome: done, or the limit it ran into.
  [[nodiscard]] Status outcome() const {
    switch (m_limit) {
      case Limit::none:
        return Ok{};
      case Limit::elements:
        return too_large("it holds over 100000 elements");
      case Limit::depth:
        return too_large("its elements nest over 64 deep");
      case Limit::work:
        return over_budget();
    }
    return over_budget();
  }

  // The root's own properties, then its children (its x, y and transform do not apply).
  void draw_document(const Node& root, const Affine& m, const Viewport& viewport) {
    Style style;
    inherit(root, style, viewport);
    double opacity = 1;
    if (const std::string* o = root.property("opacity")) opacity = opacity_value(*o);
    if (!style.visible || opacity <= 0) return;
    // Inside the layer the children are drawn at 1.0, because `close_layer` applies the opacity
    // once for the whole group. When no layer can be opened, the opacity is handed down to the
    // children instead.
    if (opacity < 1 && open_layer()) {
      draw_children(root, m, style, 1.0, viewport, 1);
      close_layer(opacity);
      return;
    }
    draw_children(root, m, style, opacity, viewport, 1);
  }

  void draw_children(const Node& node, const Affine& m, const Style& style, double opacity,
                     Viewport viewport, int depth) {
    for (const Node& child : node.children) {
      // Checked before each child, so once a limit is met every level of the recursion returns
      // without drawing more.
      if (m_limit != Limit::none) return;
      if (!child.name.empty()) draw(child, m, style, opacity, viewport, depth);
    }
  }

  // The matrix, style and viewport are copies: what an element changes reaches its descendants but
  // not its siblings.
  void draw(const Node& node, Affine m, Style style, double opacity, Viewport viewport, int depth) {
    // Copies made by use count as elements, and add to the depth.
    if (--m_elements < 0) return stop(Limit::elements);
    // Depth grows by one for each container and for each `use` followed: a `g` at 1 holding a
    // `use` at 2 draws the target at 3.
    if (depth > 2 * k_max_depth) return stop(Limit::depth);
    const std::string_view name = local_name(node);
    // `display: none` drops the whole subtree here. Hidden visibility is only carried in the style
    // and tested where something is painted, so a visible child of a hidden group still shows.
    if (const std::string* display = node.property("display"); display && trim(*display) == "none")
      return;
    // Elements that hold nothing drawn by themselves, or that are not drawn here, are skipped
    // whole (with their children), as a browser skips what it does not know.
    const bool container = name == "g" || name == "a" || name == "svg" || name == "switch" ||
                           (name == "symbol" && m_using > 0);
    const bool shape = name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
                       name == "polyline" || name == "polygon" || name == "path";
    if (!container && !shape && name != "text" && name != "use") return;
    inherit(node, style, viewport);
    // The element's own transform goes on the right, so it acts on a point before those of its
    // ancestors.
    if (const std::string* t = node.attribute("transform")) m = multiply(m, parse_transform(*t));
    double own_opacity = 1;
    if (const std::string* o = node.property("opacity")) own_opacity = opacity_value(*o);
    if (name == "svg") {
      // A nested viewport: placed at x, y (no clipping).
      const double x = length(value_or(node, "x"), Axis::x, viewport).value_or(0);
      const double y = length(value_or(node, "y"), Axis::y, viewport).value_or(0);
      m = multiply(m, Affine{1, 0, 0, 1, x, y});
    }
    if (container && own_opacity < 1) {
      if (own_opacity <= 0) return;
      // `opacity` holds what ancestors handed down instead of applying through a layer, so it is
      // settled here too: 0.5 from above and 0.5 of its own lay the layer down at 0.25.
      if (open_layer()) {
        draw_children(node, m, style, 1.0, viewport, depth + 1);
        close_layer(opacity * own_opacity);
      } else {
        draw_children(node, m, style, opacity * own_opacity, viewport, depth + 1);
      }
      return;
    }
    opacity *= own_opacity;
    if (container) {
      draw_children(node, m, style, opacity, viewport, depth + 1);
    } else if (name == "use") {
      // The nesting count ends a `use` that leads back to itself, and it is also what lets a
      // `symbol` be drawn. The target is drawn with the style of the `use`, not that of its own
      // parent in the tree.
      const Node* target = m_ids.referenced(node);
      if (target == nullptr || m_using >= k_max_use_nesting) return;
      const double x = length(value_or(node, "x"), Axis::x, viewport).value_or(0);
      const double y = length(value_or(node, "y"), Axis::y, viewport).value_or(0);
      ++m_using;
      draw(*target, multiply(m, Affine{1, 0, 0, 1, x, y}), style, opacity, viewport, depth + 1);
      --m_using;
    } else if (name == "text") {
      if (style.visible) draw_text(node, m, style, opacity, viewport);
    } else if (style.visible) {
      draw_shape(node, name, m, style, opacity, viewport);
    }
  }

 private:
  // The view points into the node's own string, so it is good only while the node lives. A missing
  // property gives an empty view.
  static std::string_view value_or(const Node& node, std::string_view key) {
    const std::string* v = node.property(key);
    return v ? std::string_view(*v) : std::string_view{};
  }

  // Composites `paint` at `alpha` through a row of coverage onto the canvas, or onto the group
  // being drawn as one layer.
  void composite_row(int y, int x0, int x1, const float* cover, const Paint& p,
                     const Shader* shader, double alpha) {
    // The pointer is moved to the pixel at `x0`, while `cover` is indexed by the absolute column.
    if (m_open_layers == 0) {
      blend_row<k_channels>(m_canvas.row(y) + std::size_t(x0) * k_channels, y, x0, x1, cover, p,
                            shader, float(alpha));
      return;
    }
    Layer& layer = m_layers[std::size_t(m_open_layers - 1)];
    blend_row<4>(layer.pixel(x0, y, m_canvas.width), y, x0, x1, cover, p, shader, float(alpha));
    layer.touch(x0, x1, y);
  }

  // A group with an opacity is drawn into a layer of its own and laid over what is below at
  // that opacity, so its shapes do not show through one another. Layers are kept from group to
  // group and cleared where they were drawn on; deeper than a few, or when their memory would
  // pass the budget, the opacity goes to each shape instead.
  struct Layer {
    std::vector<std::uint8_t> rgba;      // premultiplied
    // Half-open on both axes, and empty while `x0 >= x1`.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the rectangle drawn on

    std::uint8_t* pixel(int x, int y, int width) {
      return rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    }
    void touch(int from, int to, int y) {
      // The first span sets the rectangle outright; a minimum taken against the zeros of an empty
      // one would stretch it to the canvas corner.
      if (x0 >= x1) {
        x0 = from, x1 = to, y0 = y, y1 = y + 1;
        return;
      }
      x0 = std::min(x0, from), x1 = std::max(x1, to);
      y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
    }
  };
  static constexpr int k_max_layers = 4;

  bool open_layer() {
    if (m_open_layers >= k_max_layers) return false;
    const std::uint64_t pixels = std::uint64_t(m_canvas.width) * std::uint64_t(m_canvas.height);
    // Counts the bytes per pixel of the canvas and of all layers with the new one: on an RGB
    // canvas with one layer open, 3 + 4 * 2 = 11.
    if (pixels * (k_channels + 4 * std::uint64_t(m_open_layers + 1)) > k_max_decoded_bytes)
      return false;
    // Growing the vector may move the layers, so a reference to one must not be held across this
    // call.
    if (m_layers.size() <= std::size_t(m_open_layers)) {
      m_layers.emplace_back();
      m_layers.back().rgba.assign(pixels * 4, 0);
    }
    ++m_open_layers;
    return true;
  }

  // Takes the innermost layer off the stack, blends its touched rectangle onto what lies below,
  // and leaves it zeroed and empty for the next group.
  void close_layer(double alpha) {
    Layer& layer = m_layers[std::size_t(--m_open_layers)];
    if (layer.x0 >= layer.x1) return;
    const std::uint64_t area =
        std::uint64_t(layer.x1 - layer.x0) * std::uint64_t(layer.y1 - layer.y0);
    const bool affordable = area <= m_work;
    m_work = affordable ? m_work - area : 0;
    // The loop below still runs when the area cannot be paid for: it then only clears, without
    // blending.
    if (!affordable) stop(Limit::work);
    const float a = float(alpha);
    for (int y = layer.y0; y < layer.y1; ++y) {
      std::uint8_t* src = layer.pixel(layer.x0, y, m_canvas.width);
      const std::size_t count = std::size_t(layer.x1 - layer.x0);
      if (affordable && m_open_layers == 0) {
        std::uint8_t* dst = m_canvas.row(y) + std::size_t(layer.x0) * k_channels;
        for (std::size_t i = 0; i < count; ++i, dst += k_channels) {
          // The source is premultiplied, so its colour is scaled by `a` alone. An opaque 200 at
          // 0.5 over 100 gives 200 * 0.5 + 100 * 0.5 = 150. The cap at 255 keeps rounding from
          // wrapping the byte.
          const float keep = 1 - float(src[4 * i + 3]) / 255 * a;
          for (int c = 0; c < k_channels; ++c)
            dst[c] = std::uint8_t(
                std::min(float(src[4 * i + std::size_t(c)]) * a + float(dst[c]) * keep, 255.0f) +
                0.5f);
        }
      } else if (affordable) {
        Layer& below = m_layers[std::size_t(m_open_layers - 1)];
        std::uint8_t* dst = below.pixel(layer.x0, y, m_canvas.width);
        for (std::size_t i = 0; i < 4 * count; i += 4) {
          const float keep = 1 - float(src[i + 3]) / 255 * a;
          for (std::size_t c = 0; c < 4; ++c)
            dst[i + c] = std::uint8_t(
                std::min(float(src[i + c]) * a + float(dst[i + c]) * keep, 255.0f) + 0.5f);
        }
        // The layer below must count these pixels as its own, or closing it would neither blend
        // nor clear them.
        below.touch(layer.x0, layer.x1, y);
      }
      std::memset(src, 0, 4 * count);
    }
    layer.x0 = layer.x1 = layer.y0 = layer.y1 = 0;
  }

  void fill(const std::vector<std::vector<Point>>& contours, FillRule rule, const Paint& p,
            const Shader* shader, double alpha) {
    if (m_limit != Limit::none || alpha <= 0) return;
    // A gradient's pixels cost a few times a colour's.
    constexpr std::uint64_t k_gradient_cost = 3;
    // The callback cannot halt the rasteriser, so once a span costs more than is left, this flag
    // skips the later ones and becomes the limit afterwards. A gradient span of 200 pixels costs
    // 600.
    bool over = false;
    const bool done = rasterise(contours, rule, m_canvas.width, m_canvas.height, m_work, m_cells,
                                [&](int y, int x0, int x1, const float* cover) {
                                  if (shader != nullptr) {
                                    const std::uint64_t cost = k_gradient_cost * (x1 - x0);
                                    over = over || cost > m_work;
                                    if (over) return;
                                    m_work -= cost;
                                  }
                                  composite_row(y, x0, x1, cover, p, shader, alpha);
                                });
    if (!done || over) stop(Limit::work);
  }

  // Paints `value` over `contours`, a shape of user-space bounding box `box` drawn by `m`.
  void fill_with(std::string_view value, const std::vector<std::vector<Point>>& contours,
                 FillRule rule, const Style& style, double alpha, const Affine& m,
                 const std::array<double, 4>& box, const Viewport& viewport) {
    const Paint p = paint(value, style.colour, m_ids);
    if (p.kind == Paint::Kind::none) return;
    if (p.kind == Paint::Kind::colour) {
      fill(contours, rule, p, nullptr, alpha);
      return;
    }
    // No shader means that nothing can be painted, for example with a gradient without stops. The
    // shader lives in this scope because `fill` takes only a pointer to it.
    const auto s = shader(p.gradient, m, box, viewport, m_ids);
    if (s) fill(contours, rule, p, &*s, alpha);
  }

  void draw_shape(const Node& node, std::string_view name, const Affine& m, const Style& style,
                  double opacity, const Viewport& viewport) {
    const auto path = shape_path(node, name, viewport, style.font_size);
    if (!path || path->empty()) return;
    std::vector<Polyline> lines;
    if (!flatten(*path, m, lines, m_points)) return stop(Limit::work);
    // The bounding box in user space, from the flattened outline.
    std::array<double, 4> box{0, 0, 0, 0};
    // The outline is already in pixels, so its points are taken back through the inverse; a box
    // measured in pixels would be wrong for a rotated shape. Without an inverse, or without
    // points, the box stays zero, and a gradient in box units then paints nothing.
    if (const auto inverse = invert(m)) {
      double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
      for (const Polyline& line : lines) {
        for (const Point& q : line.points) {
          const Point u = apply(*inverse, q);
          x0 = std::min(x0, u.x), y0 = std::min(y0, u.y);
          x1 = std::max(x1, u.x), y1 = std::max(y1, u.y);
        }
      }
      if (x0 <= x1) box = {x0, y0, x1 - x0, y1 - y0};
    }
    if (name != "line") {
      // Open subpaths are filled as if closed.
      std::vector<std::vector<Point>> contours;
      // Two points or fewer enclose no area.
      for (const Polyline& line : lines)
        if (line.points.size() > 2) contours.push_back(line.points);
      fill_with(style.fill, contours, style.fill_rule, style, opacity * style.fill_opacity, m, box,
                viewport);
    }
    if (style.stroke_style.width > 0 && trim(style.stroke) != "none") {
      StrokeStyle stroke = style.stroke_style;
      // The stroke is built around pixel outlines, so its width is brought to pixels as well: 2 at
      // a scale of 3 becomes 6.
      stroke.width *= scale_of(m);
      // A quadrilateral and a join for each point.
      std::uint64_t pieces = 0;
      for (const Polyline& line : lines) pieces += 8 * line.points.size();
      // Checked before the outline is built, so its memory is not taken when over the budget. A
      // path of 1000 points costs 8000.
      if (pieces > m_points) return stop(Limit::work);
      m_points -= pieces;
      // The pieces of a stroke overlap, and the even-odd rule would cut holes where they do.
      fill_with(style.stroke, stroke_outline(lines, stroke), FillRule::non_zero, style,
                opacity * style.stroke_opacity, m, box, viewport);
    }
  }

  // Draws a text piece by piece: each starts where its element places it, or where the one
  // before it ended.
  void draw_text(const Node& node, const Affine& m, const Style& style, double opacity,
                 const Viewport& viewport) {
    if (!m_paint_text) return;
    double x = 0, y = 0;
    for (const TextPiece& piece : text_pieces(node, style, viewport)) {
      // `x` and `y` are the pen. With x = 10, dx = 2 and an advance of 30, the next piece starts
      // at 42 unless it places itself.
      if (piece.x) x = *piece.x;
      if (piece.y) y = *piece.y;
      x += piece.dx;
      y += piece.dy;
      const std::optional<TextRun> run = text_run(piece, x, y);
      if (!run) continue;
      const std::optional<TextMask> mask = m_paint_text(*run, m, m_canvas.width, m_canvas.height);
      if (!mask) continue;
      // An advance that is not finite would spoil the position of the pieces after it.
      if (std::isfinite(mask->advance)) x += mask->advance;
      // The fill, colour and opacity are those of the piece, which may differ from the text
      // element's.
      paint_mask(*mask, paint(piece.style.fill, piece.style.colour, m_ids),
                 opacity * piece.style.fill_opacity);
    }
  }

  void paint_mask(const TextMask& mask, const Paint& p, double alpha) {
    // The size check keeps the indexing by row and column below inside the coverage.
    if (p.kind == Paint::Kind::none || mask.width <= 0 || mask.height <= 0 ||
        mask.coverage.size() != std::size_t(mask.width) * std::size_t(mask.height))
      return;
    std::optional<Shader> s;
    if (p.kind == Paint::Kind::gradient) {
      // The gradient spans the glyphs' box.
      const Affine identity;
      s = shader(p.gradient, identity,
                 {double(mask.left), double(mask.top), double(mask.width), double(mask.height)},
                 Viewport{double(m_canvas.width), double(m_canvas.height)}, m_ids);
      if (!s) return;
    }
    // Indexed by canvas column. The rows of a mask write the same columns, so nothing needs
    // clearing between them.
    std::vector<float> cover(std::size_t(m_canvas.width), 0.0f);
    for (int y = 0; y < mask.height; ++y) {
      const int cy = mask.top + y;
      if (cy < 0 || cy >= m_canvas.height) continue;
      int lo = m_canvas.width, hi = 0;
      for (int x = 0; x < mask.width; ++x) {
        const int cx = mask.left + x;
        // Columns off the canvas are dropped: a mask 10 wide at left -3 covers columns 0 to 6,
        // giving `lo` 0 and `hi` 7.
        if (cx < 0 || cx >= m_canvas.width) continue;
        cover[std::size_t(cx)] =
            float(mask.coverage[std::size_t(y) * std::size_t(mask.width) + std::size_t(x)]) / 255;
        lo = std::min(lo, cx);
        hi = std::max(hi, cx + 1);
      }
      if (lo < hi) composite_row(cy, lo, hi, cover.data(), p, s ? &*s : nullptr, alpha);
    }
  }

  enum class Limit { none, elements, depth, work };
  void stop(Limit limit) {
    // Later limits do not replace the first, which is the one reported.
    if (m_limit == Limit::none) m_limit = limit;
  }

  // Uses within uses, at most.
  static constexpr int k_max_use_nesting = 16;
  // Points of flattened outlines and stroke pieces, over the whole drawing: their memory.
  static constexpr std::uint64_t k_max_points = 4'000'000;

  MutableImageView m_canvas;
  const TextPainter& m_paint_text;
  Ids m_ids;
  std::vector<float> m_cells;  // the rasteriser's row, kept from shape to shape
  std::vector<Layer> m_layers;
  // Both the number of open layers and the index of the next one; buffers from here on are closed
  // and all zero.
  int m_open_layers = 0;
  int m_using = 0;
  std::uint64_t m_work = 0;
  std::uint64_t m_points = k_max_points;
  // Counted down before the test, so exactly `k_max_elements` elements pass.
  int m_elements = k_max_elements;
  Limit m_limit = Limit::none;
};

}  // namespace

Status draw_document(const Node& root, MutableImageView canvas, const Affine& to_canvas,
                     const Viewport& viewport, const TextPainter& paint_text) {
  Drawer drawer(root, canvas, paint_text);
  drawer.draw_document(root, to_canvas, viewport);
  return drawer.outcome();
}

}  // namespace korvessa::images::svg
