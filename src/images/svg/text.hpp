#pragma once
// Texts laid out into runs for the text painter: a `text` element's character data span by
// span (each `tspan` with its own properties, placed by the first of its x, y, dx and dy or
// after the span before), its white space collapsed as xml:space="default" does.

#include <optional>
#include <string>
#include <vector>

#include "images/svg.hpp"
#include "images/svg/css.hpp"
#include "images/svg/values.hpp"
#include "images/svg/xml.hpp"

namespace korvessa::images::svg {

// A piece of a text: its characters, its properties, and where it starts when its element
// says so (the first values of x, y, dx and dy).
struct TextPiece {
  std::string text;
  Style style;
  std::optional<double> x, y;
  double dx = 0, dy = 0;
};

// The pieces of text element `node` drawn with `style`, in order: white space over the whole
// text as xml:space="default" (new lines dropped, tabs as spaces, runs of spaces as one, none
// at either end).
[[nodiscard]] std::vector<TextPiece> text_pieces(const Node& node, const Style& style,
                                                 const Viewport& viewport);

// The run that draws `piece` from `x`, `y` on its baseline; nothing when it draws nothing (no
// characters, hidden, or of no size).
[[nodiscard]] std::optional<TextRun> text_run(const TextPiece& piece, double x, double y);

}  // namespace korvessa::images::svg
