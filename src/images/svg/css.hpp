#pragma once
// The properties each element is drawn with. Declarations come from the style attribute and
// from the rules of `<style>` sheets whose selectors are a type, a class, an id, or these
// joined (`rect.logo`), in comma lists, as design programs write them; rules with other
// selectors (descendants, attributes, pseudo-classes) and at-rules are skipped, and nothing is
// ever imported. The style attribute wins over the sheet, the sheet over presentation
// attributes; the properties are then inherited down the tree as the drawing walks it.

#include <string>

#include "images/svg.hpp"
#include "images/svg/paint.hpp"
#include "images/svg/stroke.hpp"
#include "images/svg/values.hpp"
#include "images/svg/xml.hpp"

namespace korvessa::images::svg {

// Fills the `style` of every element under `root` (and its own): the declarations of the
// sheets' rules that match it, by specificity and then by place, then those of its style
// attribute.
void apply_styles(Node& root);

// The inherited properties, as an element's children start with them.
struct Style {
  std::string fill = "black";
  std::string stroke = "none";
  double stroke_width = 1;
  double fill_opacity = 1;
  double stroke_opacity = 1;
  FillRule fill_rule = FillRule::non_zero;
  StrokeStyle stroke_style;
  Rgba colour{0, 0, 0, 1};
  std::string font_family = "serif";
  double font_size = 12;
  int font_weight = 400;
  bool italic = false;
  Anchor anchor = Anchor::start;
  bool visible = true;
};

// Takes into `style` the properties `node` sets (`inherit` keeps the parent's), its lengths
// in `viewport`.
void inherit(const Node& node, Style& style, const Viewport& viewport);

}  // namespace korvessa::images::svg
