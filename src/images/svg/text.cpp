#include "images/svg/text.hpp"

#include <string_view>
#include <utility>

namespace korvessa::images::svg {
namespace {

// The families of a font-family list, quotes taken off.
std::vector<std::string> families(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view family = trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (family.size() >= 2 && (family.front() == '\'' || family.front() == '"'))
      family = family.substr(1, family.size() - 2);
    if (!family.empty()) out.emplace_back(family);
  }
  return out;
}

// The pieces of `node` (a text or a span in it) in order, each span with its own properties.
void gather_pieces(const Node& node, const Style& style, const Viewport& viewport,
                   std::vector<TextPiece>& out, TextPiece& pending, int depth) {
  auto first = [&](std::string_view key, Axis axis) -> std::optional<double> {
    const std::string* v = node.attribute(key);
    if (v == nullptr) return std::nullopt;
    std::string_view rest = *v;
    while (!rest.empty() && !is_space(rest.front()) && rest.front() != ',') rest.remove_prefix(1);
    const std::string_view head = std::string_view(*v).substr(0, v->size() - rest.size());
    return length(head, axis, viewport, style.font_size);
  };
  if (auto x = first("x", Axis::x)) pending.x = x;
  if (auto y = first("y", Axis::y)) pending.y = y;
  pending.dx += first("dx", Axis::x).value_or(0);
  pending.dy += first("dy", Axis::y).value_or(0);
  for (const Node& child : node.children) {
    if (child.name.empty()) {
      TextPiece piece = pending;
      piece.text = child.text;
      piece.style = style;
      out.push_back(std::move(piece));
      pending = TextPiece{};
    } else if (local_name(child) == "tspan" && depth < 8) {
      const std::string* display = child.property("display");
      if (display && trim(*display) == "none") continue;
      Style inner = style;
      inherit(child, inner, viewport);
      gather_pieces(child, inner, viewport, out, pending, depth + 1);
    }
  }
}

}  // namespace

std::vector<TextPiece> text_pieces(const Node& node, const Style& style, const Viewport& viewport) {
  std::vector<TextPiece> pieces;
  TextPiece pending;
  gather_pieces(node, style, viewport, pieces, pending, 0);
  bool space = true;
  for (TextPiece& piece : pieces) {
    std::string kept;
    for (char c : piece.text) {
      if (c == '\n' || c == '\r') continue;
      if (c == '\t') c = ' ';
      if (c == ' ' && space) continue;
      space = c == ' ';
      kept += c;
    }
    piece.text = std::move(kept);
  }
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    while (!it->text.empty() && it->text.back() == ' ') it->text.pop_back();
    if (!it->text.empty()) break;
  }
  return pieces;
}

std::optional<TextRun> text_run(const TextPiece& piece, double x, double y) {
  if (piece.text.empty() || !piece.style.visible) return std::nullopt;
  TextRun run;
  run.text = piece.text;
  run.x = x;
  run.y = y;
  run.families = families(piece.style.font_family);
  run.font_size = piece.style.font_size;
  run.weight = piece.style.font_weight;
  run.italic = piece.style.italic;
  run.anchor = piece.style.anchor;
  if (!(run.font_size > 0)) return std::nullopt;
  return run;
}

}  // namespace korvessa::images::svg
