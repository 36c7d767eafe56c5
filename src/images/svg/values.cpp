#include "images/svg/values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvessa::images::svg {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool read_number(std::string_view& s, double& value) {
  while (!s.empty() && (is_space(s.front()) || s.front() == ',')) s.remove_prefix(1);
  if (s.empty()) return false;
  std::size_t skip = s.front() == '+' ? 1 : 0;
  const char* begin = s.data() + skip;
  const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value);
  if (ec != std::errc{} || !std::isfinite(value)) return false;
  s.remove_prefix(std::size_t(end - s.data()));
  return true;
}

std::vector<double> number_list(std::string_view s) {
  std::vector<double> out;
  double v = 0;
  while (read_number(s, v)) out.push_back(v);
  return out;
}

double Viewport::of(Axis axis) const {
  if (axis == Axis::x) return width;
  if (axis == Axis::y) return height;
  return std::sqrt((width * width + height * height) / 2);
}

std::optional<double> length(std::string_view s, Axis axis, const Viewport& viewport,
                             double font_size) {
  s = trim(s);
  double v = 0;
  if (!read_number(s, v)) return std::nullopt;
  s = trim(s);
  // clang-format off
  struct Unit { std::string_view name; double factor; };
  // Physical units at 72 per inch, as librsvg takes them on the other platforms, so that a
  // picture has the same size everywhere.
  static constexpr Unit k_units[] = {
      {"",   1},          {"px", 1},          {"pt", 1},          {"pc", 12},
      {"in", 72},         {"cm", 72 / 2.54},  {"mm", 72 / 25.4},  {"q",  72 / 101.6},
  };
  // clang-format on
  if (s == "%") return v / 100 * viewport.of(axis);
  if (s == "em") return v * font_size;
  if (s == "ex") return v * font_size / 2;
  for (const Unit& unit : k_units)
    if (s == unit.name) return v * unit.factor;
  return std::nullopt;
}

std::optional<double> physical_size_in_css_pixels(std::string_view s) {
  s = trim(s);
  static constexpr std::string_view k_physical[] = {"in", "cm", "mm", "q", "pt", "pc"};
  const bool physical = std::any_of(std::begin(k_physical), std::end(k_physical),
                                    [&](std::string_view unit) { return s.ends_with(unit); });
  if (!physical) return std::nullopt;
  const auto pixels = length(s, Axis::other, Viewport{});
  if (!pixels) return std::nullopt;
  return *pixels * 96 / 72;
}

double opacity_value(std::string_view s) {
  s = trim(s);
  double v = 1;
  if (!read_number(s, v)) return 1;
  if (trim(s) == "%") v /= 100;
  return std::clamp(v, 0.0, 1.0);
}

}  // namespace korvessa::images::svg
