#include "images/svg/css.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessa::images::svg {
namespace {

// Parses `name: value; ...` declarations (a style attribute).
Declarations parse_declarations(std::string_view s) {
  Declarations out;
  while (!s.empty()) {
    const std::size_t end = s.find(';');
    std::string_view declaration = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : s.substr(end + 1);
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = trim(declaration.substr(0, colon));
    std::string_view value = trim(declaration.substr(colon + 1));
    if (const std::size_t bang = value.find('!'); bang != std::string_view::npos)
      value = trim(value.substr(0, bang));
    if (key.empty()) continue;
    out.emplace_back(std::string(key), std::string(value));
  }
  return out;
}

struct Rule {
  std::string type;  // empty for any
  std::vector<std::string> classes;
  std::string id;
  int specificity = 0;
  std::size_t order = 0;
  Declarations declarations;
};

constexpr std::size_t k_max_rules = 10'000;

bool ident_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// One compound selector, or nothing when it is one of the kinds not drawn here.
std::optional<Rule> parse_selector(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  Rule rule;
  std::size_t at = 0;
  auto ident = [&] {
    const std::size_t start = at;
    while (at < s.size() && ident_char(s[at])) ++at;
    return std::string(s.substr(start, at - start));
  };
  if (s[0] == '*') {
    at = 1;
  } else if (ident_char(s[0])) {
    rule.type = ident();
    rule.specificity += 1;
  }
  while (at < s.size()) {
    const char c = s[at++];
    const std::string name = ident();
    if (name.empty()) return std::nullopt;
    if (c == '.') {
      rule.classes.push_back(name);
      rule.specificity += 100;
    } else if (c == '#') {
      rule.id = name;
      rule.specificity += 10000;
    } else {
      return std::nullopt;
    }
  }
  return rule;
}

void parse_sheet(std::string_view css, std::vector<Rule>& rules) {
  // Comments out first.
  std::string text;
  for (std::size_t i = 0; i < css.size();) {
    if (css.substr(i, 2) == "/*") {
      const std::size_t end = css.find("*/", i + 2);
      i = end == std::string_view::npos ? css.size() : end + 2;
    } else {
      text += css[i++];
    }
  }
  std::string_view rest = text;
  while (!rest.empty() && rules.size() < k_max_rules) {
    rest = trim(rest);
    if (rest.starts_with("@")) {
      // An at-rule: to its semicolon, or its whole block.
      const std::size_t semi = rest.find(';'), open = rest.find('{');
      if (open == std::string_view::npos || (semi != std::string_view::npos && semi < open)) {
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        continue;
      }
      int depth = 0;
      std::size_t i = open;
      for (; i < rest.size(); ++i) {
        if (rest[i] == '{') ++depth;
        if (rest[i] == '}' && --depth == 0) break;
      }
      rest = i < rest.size() ? rest.substr(i + 1) : std::string_view{};
      continue;
    }
    const std::size_t open = rest.find('{');
    if (open == std::string_view::npos) break;
    const std::size_t close = rest.find('}', open);
    if (close == std::string_view::npos) break;
    const auto declarations = parse_declarations(rest.substr(open + 1, close - open - 1));
    std::string_view selectors = rest.substr(0, open);
    rest = rest.substr(close + 1);
    while (!selectors.empty()) {
      const std::size_t comma = selectors.find(',');
      if (auto rule = parse_selector(selectors.substr(0, comma))) {
        rule->order = rules.size();
        rule->declarations = declarations;
        rules.push_back(std::move(*rule));
      }
      selectors =
          comma == std::string_view::npos ? std::string_view{} : selectors.substr(comma + 1);
    }
  }
}

void gather_sheets(const Node& node, std::vector<Rule>& rules) {
  if (local_name(node) == "style") {
    const std::string* type = node.attribute("type");
    if (type == nullptr || trim(*type).empty() || trim(*type) == "text/css") {
      std::string css;
      for (const Node& child : node.children) css += child.text;
      parse_sheet(css, rules);
    }
    return;
  }
  for (const Node& child : node.children) gather_sheets(child, rules);
}

// The rules by the one part of their selector an element is looked up by: its id, else its
// first class, else its type.
struct Sheet {
  std::map<std::string, std::vector<const Rule*>, std::less<>> by_id, by_class, by_type;
  std::vector<const Rule*> any;

  explicit Sheet(const std::vector<Rule>& rules) {
    for (const Rule& rule : rules) {
      if (!rule.id.empty()) {
        by_id[rule.id].push_back(&rule);
      } else if (!rule.classes.empty()) {
        by_class[rule.classes.front()].push_back(&rule);
      } else if (!rule.type.empty()) {
        by_type[rule.type].push_back(&rule);
      } else {
        any.push_back(&rule);
      }
    }
  }
};

// Puts the declarations of the rules that match each element before its style attribute's,
// ordered by specificity and then by place, so that the style attribute wins over the sheet
// and the sheet over presentation attributes.
void apply_sheet(Node& node, const Sheet& sheet) {
  if (!node.name.empty()) {
    std::vector<std::string_view> classes;
    if (const std::string* c = node.attribute("class")) {
      std::string_view list = *c;
      while (!list.empty()) {
        while (!list.empty() && is_space(list.front())) list.remove_prefix(1);
        std::size_t end = 0;
        while (end < list.size() && !is_space(list[end])) ++end;
        if (end > 0 &&
            std::find(classes.begin(), classes.end(), list.substr(0, end)) == classes.end())
          classes.push_back(list.substr(0, end));
        list.remove_prefix(end);
      }
    }
    const std::string* id = node.attribute("id");
    const std::string_view type = local_name(node);
    std::vector<const Rule*> matched;
    auto consider = [&](const std::vector<const Rule*>& candidates) {
      for (const Rule* rule : candidates) {
        if (!rule->type.empty() && rule->type != type) continue;
        if (!rule->id.empty() && (id == nullptr || *id != rule->id)) continue;
        const bool all =
            std::all_of(rule->classes.begin(), rule->classes.end(), [&](const auto& k) {
              return std::find(classes.begin(), classes.end(), k) != classes.end();
            });
        if (all) matched.push_back(rule);
      }
    };
    auto bucket = [&](const auto& map, std::string_view key) {
      const auto found = map.find(key);
      if (found != map.end()) consider(found->second);
    };
    if (id != nullptr) bucket(sheet.by_id, *id);
    for (std::string_view c : classes) bucket(sheet.by_class, c);
    bucket(sheet.by_type, type);
    consider(sheet.any);
    if (!matched.empty()) {
      std::sort(matched.begin(), matched.end(), [](const Rule* a, const Rule* b) {
        return a->specificity != b->specificity ? a->specificity < b->specificity
                                                : a->order < b->order;
      });
      Declarations style;
      for (const Rule* rule : matched)
        style.insert(style.end(), rule->declarations.begin(), rule->declarations.end());
      style.insert(style.end(), node.style.begin(), node.style.end());
      node.style = std::move(style);
    }
  }
  for (Node& child : node.children) apply_sheet(child, sheet);
}

// The style attribute's declarations, the last attribute of that name winning.
void read_style_attributes(Node& node) {
  for (const auto& [key, value] : node.attributes)
    if (key == "style") node.style = parse_declarations(value);
  for (Node& child : node.children) read_style_attributes(child);
}

}  // namespace

void apply_styles(Node& root) {
  read_style_attributes(root);
  std::vector<Rule> rules;
  gather_sheets(root, rules);
  if (!rules.empty()) apply_sheet(root, Sheet(rules));
}

void inherit(const Node& node, Style& s, const Viewport& viewport) {
  auto get = [&](std::string_view key) -> const std::string* {
    const std::string* v = node.property(key);
    return v && trim(*v) != "inherit" ? v : nullptr;
  };
  if (const auto* v = get("color")) {
    if (auto c = parse_colour(*v, s.colour)) s.colour = *c;
  }
  if (const auto* v = get("fill")) s.fill = trim(*v);
  if (const auto* v = get("stroke")) s.stroke = trim(*v);
  if (const auto* v = get("fill-opacity")) s.fill_opacity = opacity_value(*v);
  if (const auto* v = get("stroke-opacity")) s.stroke_opacity = opacity_value(*v);
  if (const auto* v = get("fill-rule"))
    s.fill_rule = trim(*v) == "evenodd" ? FillRule::even_odd : FillRule::non_zero;
  if (const auto* v = get("stroke-width")) {
    if (auto w = length(*v, Axis::other, viewport, s.font_size); w && *w >= 0)
      s.stroke_style.width = *w;
  }
  if (const auto* v = get("stroke-linejoin")) {
    const std::string_view j = trim(*v);
    s.stroke_style.join = j == "round" ? Join::round : j == "bevel" ? Join::bevel : Join::miter;
  }
  if (const auto* v = get("stroke-linecap")) {
    const std::string_view c = trim(*v);
    s.stroke_style.cap = c == "round" ? Cap::round : c == "square" ? Cap::square : Cap::butt;
  }
  if (const auto* v = get("stroke-miterlimit")) {
    std::string_view t = *v;
    double limit = 4;
    if (read_number(t, limit) && limit >= 1) s.stroke_style.miter_limit = limit;
  }
  if (const auto* v = get("visibility")) s.visible = trim(*v) == "visible";
  if (const auto* v = get("font-family")) s.font_family = *v;
  if (const auto* v = get("font-size")) {
    // clang-format off
    struct Keyword { std::string_view name; double size; };
    static constexpr Keyword k_sizes[] = {
        {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16},
        {"large", 18},   {"x-large", 24}, {"xx-large", 32},
    };
    // clang-format on
    const std::string_view f = trim(*v);
    bool keyword = false;
    for (const Keyword& k : k_sizes) {
      if (f == k.name) s.font_size = k.size, keyword = true;
    }
    if (!keyword) {
      std::string_view t = f;
      double number = 0;
      if (read_number(t, number) && trim(t) == "%") {
        s.font_size = s.font_size * number / 100;
      } else if (auto size = length(f, Axis::other, viewport, s.font_size); size && *size >= 0) {
        s.font_size = *size;
      }
    }
  }
  if (const auto* v = get("font-weight")) {
    const std::string_view w = trim(*v);
    std::string_view t = w;
    double number = 0;
    if (w == "normal") {
      s.font_weight = 400;
    } else if (w == "bold") {
      s.font_weight = 700;
    } else if (w == "bolder") {
      s.font_weight = s.font_weight < 400 ? 400 : s.font_weight < 600 ? 700 : 900;
    } else if (w == "lighter") {
      s.font_weight = s.font_weight < 600 ? 100 : s.font_weight < 800 ? 400 : 700;
    } else if (read_number(t, number) && number >= 1 && number <= 1000) {
      s.font_weight = int(number);
    }
  }
  if (const auto* v = get("font-style")) s.italic = trim(*v) != "normal";
  if (const auto* v = get("text-anchor")) {
    const std::string_view a = trim(*v);
    s.anchor = a == "middle" ? Anchor::middle : a == "end" ? Anchor::end : Anchor::start;
  }
}

}  // namespace korvessa::images::svg
