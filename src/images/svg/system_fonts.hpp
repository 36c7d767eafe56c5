#pragma once
// Texts of an SVG drawn with the system's fonts: the text painter of the platforms whose SVG
// reader is svg.hpp's (GDI on Windows).

#include <optional>

#include "images/svg.hpp"

namespace korvessa::images::svg {

// Draws `run` antialiased with the first of its families the system has (generic names taken
// as the usual fonts: sans-serif as Arial, serif as Times New Roman, monospace as Courier New),
// mapped to the canvas by `to_canvas`. See TextPainter.
[[nodiscard]] std::optional<TextMask> paint_text_with_system_fonts(const TextRun& run,
                                                                   const Affine& to_canvas,
                                                                   int canvas_width,
                                                                   int canvas_height);

}  // namespace korvessa::images::svg
