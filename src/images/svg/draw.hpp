#pragma once
// The drawing: the tree walked with its inherited properties, each shape's path flattened,
// stroked and filled by the rasteriser straight onto a white canvas in the paint of its fill
// and stroke, groups with an opacity drawn as one layer, `use` drawing the element it names,
// texts handed to the text painter and their coverage composited. Compositing onto white as
// it goes is the same as drawing onto a clear canvas and laying the result onto white at the
// end, without the extra memory.

#include "images/codec.hpp"
#include "images/svg.hpp"
#include "images/svg/values.hpp"
#include "images/svg/xml.hpp"
#include "support/result.hpp"

namespace korvessa::images::svg {

// Draws the children of `root` (its own properties applied, not its position or transform)
// onto the RGB `canvas`, user space mapped to pixels by `to_canvas`, lengths in `viewport`;
// texts go to `paint_text`, and are left out without one. Stops at the first limit it meets:
// elements (copies made by `use` included) over `k_max_elements` or nesting over twice
// `k_max_depth`, or the work of drawing over its budget (`k_work_per_pixel` times the canvas,
// at least `k_min_work`), and says which; the canvas is then half drawn.
[[nodiscard]] Status draw_document(const Node& root, MutableImageView canvas,
                                   const Affine& to_canvas, const Viewport& viewport,
                                   const TextPainter& paint_text);

}  // namespace korvessa::images::svg
