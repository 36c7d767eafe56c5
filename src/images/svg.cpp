#include "images/svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "images/svg/css.hpp"
#include "images/svg/draw.hpp"
#include "images/svg/errors.hpp"
#include "images/svg/path.hpp"
#include "images/svg/raster.hpp"
#include "images/svg/values.hpp"
#include "images/svg/xml.hpp"

// The reader in four steps, each in a file of svg/: the XML into a tree of elements (xml.hpp,
// refusing declarations, bounded in depth and count) and the declarations that apply to each
// (css.hpp); the tree walked with the inherited properties into shapes, each a path in user
// space with its map to the canvas (draw.hpp, path.hpp, text.hpp); each path flattened into
// polygons in pixels, strokes turned into polygons of their own (stroke.hpp); and the polygons
// filled by a coverage rasteriser (raster.hpp) in their paint (paint.hpp) straight onto a white
// canvas. Here: the document's size and viewBox, and the canvas they give.

namespace korvessa::images::svg {
namespace {

// The size an SVG is drawn at, in pixels: its width and height, or its viewBox's.
struct Size {
  double width = 0;
  double height = 0;
};

// The viewBox: x, y, width, height; nothing when absent or unusable.
std::optional<std::array<double, 4>> view_box(const Node& root) {
  const std::string* v = root.attribute("viewBox");
  if (v == nullptr) return std::nullopt;
  const std::vector<double> n = number_list(*v);
  if (n.size() != 4 || !(n[2] > 0) || !(n[3] > 0)) return std::nullopt;
  return std::array<double, 4>{n[0], n[1], n[2], n[3]};
}

// The document's size in pixels: its width and height, a missing or relative one taken from
// the viewBox (keeping its proportions when only one side is given).
std::optional<Size> document_size(const Node& root) {
  const auto box = view_box(root);
  auto side = [&](std::string_view key) -> std::optional<double> {
    const std::string* v = root.attribute(key);
    if (v == nullptr || trim(*v).ends_with("%") || trim(*v) == "auto") return std::nullopt;
    if (const auto css = physical_size_in_css_pixels(*v)) return css;
    return length(*v, Axis::other, Viewport{});
  };
  auto w = side("width");
  auto h = side("height");
  if (box) {
    if (!w && h) w = *h * (*box)[2] / (*box)[3];
    if (!h && w) h = *w * (*box)[3] / (*box)[2];
    if (!w) w = (*box)[2];
    if (!h) h = (*box)[3];
  }
  if (!w || !h || !(*w > 0) || !(*h > 0)) return std::nullopt;
  return Size{*w, *h};
}

}  // namespace

bool looks_like_svg(std::string_view bytes) {
  std::string_view head = bytes.substr(0, 4096);
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  head = trim(head);
  return head.starts_with("<") && head.find("<svg") != std::string_view::npos;
}

std::vector<float> coverage(const std::vector<std::vector<Point>>& contours, FillRule rule,
                            int width, int height) {
  std::vector<float> out(std::size_t(width) * std::size_t(height), 0.0f);
  std::uint64_t budget = k_min_work;
  std::vector<float> cells;
  (void)rasterise(
      contours, rule, width, height, budget, cells, [&](int y, int x0, int x1, const float* cover) {
        std::copy(
            cover + x0, cover + x1,
            out.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(width) + std::size_t(x0)));
      });
  return out;
}

Status decode(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
              std::int64_t reduce_from, const TextPainter& paint_text) {
  Node root = KORVESSA_TRY_VALUE(read_xml(bytes));
  apply_styles(root);
  if (local_name(root) != "svg") return not_a_picture();
  const auto size = document_size(root);
  if (!size) return not_a_picture();
  // The size in whole pixels, rounded as the image library does on the other platforms.
  const double full_w = std::floor(size->width + 0.5), full_h = std::floor(size->height + 0.5);
  if (full_w > 1e9 || full_h > 1e9) return too_large("it needs over 512 MB of memory to open");
  const std::int64_t width = std::int64_t(full_w), height = std::int64_t(full_h);
  double factor = scale && width * height > reduce_from ? scale(int(width), int(height)) : 1.0;
  if (!(factor > 0) || factor >= 1.0) factor = 1.0;
  const double w = std::floor(size->width * factor + 0.5);
  const double h = std::floor(size->height * factor + 0.5);
  if (!(w >= 1) || !(h >= 1)) return not_a_picture();
  if (w * h * 4 > double(k_max_decoded_bytes))
    return too_large("it needs over 512 MB of memory to open");

  // User space to pixels: the viewBox fitted whole and centred (xMidYMid meet, or stretched
  // with preserveAspectRatio="none"), then the drawing scale.
  Affine m{factor, 0, 0, factor, 0, 0};
  Viewport viewport{size->width, size->height};
  if (const auto box = view_box(root)) {
    double sx = size->width / (*box)[2], sy = size->height / (*box)[3];
    const std::string* aspect = root.attribute("preserveAspectRatio");
    const bool stretch = aspect && trim(*aspect).starts_with("none");
    double tx = 0, ty = 0;
    if (!stretch) {
      const bool slice = aspect && aspect->find("slice") != std::string::npos;
      const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
      std::string_view align = aspect ? trim(*aspect) : "xMidYMid";
      const double free_x = size->width - (*box)[2] * s, free_y = size->height - (*box)[3] * s;
      tx = align.find("xMin") != std::string_view::npos   ? 0
           : align.find("xMax") != std::string_view::npos ? free_x
                                                          : free_x / 2;
      ty = align.find("YMin") != std::string_view::npos   ? 0
           : align.find("YMax") != std::string_view::npos ? free_y
                                                          : free_y / 2;
      sx = sy = s;
    }
    m = multiply(m, Affine{sx, 0, 0, sy, tx - (*box)[0] * sx, ty - (*box)[1] * sy});
    viewport = {(*box)[2], (*box)[3]};
  }

  out.width = int(w);
  out.height = int(h);
  out.full_width = factor < 1.0 ? int(width) : 0;
  out.full_height = factor < 1.0 ? int(height) : 0;
  out.rgb.assign(out.stride() * std::size_t(out.height), 255);
  const Status drawn = draw_document(root, out.mutable_view(), m, viewport, paint_text);
  if (!drawn.ok()) out.rgb.clear();
  return drawn;
}

}  // namespace korvessa::images::svg
