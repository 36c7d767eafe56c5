#pragma once
// The values of an SVG's attributes and properties: white space, numbers, lengths and
// opacities, read as browsers read them (a value that does not parse is no value, and the
// caller keeps its default).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessa::images::svg {

// XML's white space and CSS's form feed.
[[nodiscard]] bool is_space(char c);
[[nodiscard]] std::string_view trim(std::string_view s);
// ASCII letters in lower case; other bytes as they are.
[[nodiscard]] std::string lower(std::string_view s);

// Skips the commas and spaces at the start of `s`, reads a number and advances past it:
// `" +1.5e2, 3"` gives 150 and leaves `", 3"`. Infinities and NaN are not numbers.
[[nodiscard]] bool read_number(std::string_view& s, double& value);
// The numbers at the start of `s`, separated by commas or spaces, up to the first that is not.
[[nodiscard]] std::vector<double> number_list(std::string_view s);

// What a percentage of a length is taken of.
enum class Axis { x, y, other };

struct Viewport {
  double width = 0;
  double height = 0;
  [[nodiscard]] double of(Axis axis) const;
};

// A length in user units: numbers with an optional unit (physical units at 72 per inch, as
// librsvg takes them on the other platforms, `em` and `ex` of `font_size`), percentages of
// `viewport` along `axis`.
[[nodiscard]] std::optional<double> length(std::string_view s, Axis axis, const Viewport& viewport,
                                           double font_size = 12);

// A document's width or height given in a physical unit (in, cm, mm, q, pt, pc) in CSS pixels,
// 96 per inch, as a web view sizes a picture: length() times 96 / 72. nullopt for a length in
// any other unit. Lengths inside the document keep librsvg's 72 per inch.
[[nodiscard]] std::optional<double> physical_size_in_css_pixels(std::string_view s);

// An opacity (a number or a percentage) clamped to 0..1; 1 when it does not parse.
[[nodiscard]] double opacity_value(std::string_view s);

}  // namespace korvessa::images::svg
