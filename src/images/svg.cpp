#include "images/svg.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <utility>

#include "support/utf8.hpp"

// The reader in four steps: the XML into a tree of elements (refusing declarations, bounded in
// depth and count); the tree walked with the inherited properties into shapes, each a path in
// user space with its map to the canvas; each path flattened into polygons in pixels (strokes
// turned into polygons of their own); and the polygons filled by a coverage rasteriser straight
// onto a white canvas. Compositing onto white as it goes is the same as drawing onto a clear
// canvas and laying the result onto white at the end, without the extra memory.

namespace korvessa::images::svg {
namespace {

Error too_large(std::string what) {
  return make_error(ErrorCategory::invalid_input, "picture too large: " + std::move(what));
}

Error not_a_picture() { return make_error(ErrorCategory::decode, "not a readable picture"); }

Error over_budget() {
  return make_error(ErrorCategory::decode,
                    "not a readable picture: drawing it needs more time than allowed");
}

// ---------------------------------------------------------------------------------------------
// XML

struct Node {
  std::string name;  // empty for character data
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::pair<std::string, std::string>> style;  // from the style attribute
  std::vector<Node> children;
  std::string text;  // character data (only kept inside texts)

  [[nodiscard]] const std::string* attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes)
      if (k == key) return &v;
    return nullptr;
  }
  // A presentation property: the style attribute wins over the attribute of the same name.
  [[nodiscard]] const std::string* property(std::string_view key) const {
    for (auto it = style.rbegin(); it != style.rend(); ++it)
      if (it->first == key) return &it->second;
    return attribute(key);
  }
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Parses `name: value; ...` declarations (a style attribute).
std::vector<std::pair<std::string, std::string>> parse_declarations(std::string_view s) {
  std::vector<std::pair<std::string, std::string>> out;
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

class XmlReader {
 public:
  explicit XmlReader(std::string_view s) : m_s(s) {}

  Result<Node> read() {
    if (m_s.substr(0, 3) == "\xEF\xBB\xBF") m_at = 3;
    KORVESSA_TRY(skip_misc());
    if (!at("<")) return not_a_picture();
    Node root;
    KORVESSA_TRY(element(root, 1));
    KORVESSA_TRY(skip_misc());
    if (m_at != m_s.size()) return not_a_picture();
    return root;
  }

 private:
  bool at(std::string_view prefix) const { return m_s.substr(m_at, prefix.size()) == prefix; }

  // Comments, processing instructions and white space between elements.
  Status skip_misc() {
    for (;;) {
      while (m_at < m_s.size() && is_space(m_s[m_at])) ++m_at;
      if (at("<?")) {
        KORVESSA_TRY(skip_past("?>"));
      } else if (at("<!--")) {
        KORVESSA_TRY(skip_past("-->"));
      } else if (at("<!DOCTYPE")) {
        KORVESSA_TRY(document_type());
      } else if (at("<!")) {
        return declaration();
      } else {
        return Ok{};
      }
    }
  }

  // A document type that only names its definition, as drawing programs write it, is passed
  // over: the definition is never fetched.
  Status document_type() {
    char quote = 0;
    for (std::size_t i = m_at + 9; i < m_s.size(); ++i) {
      const char c = m_s[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        return declaration();  // declarations of its own
      } else if (c == '>') {
        m_at = i + 1;
        return Ok{};
      }
    }
    return not_a_picture();
  }

  // Declarations inside the document could define entities that expand to anything or name
  // outside files: such documents are not read at all.
  Status declaration() const {
    return make_error(ErrorCategory::invalid_input,
                      "picture refused: SVG with a document type or entity declarations");
  }

  Status skip_past(std::string_view end) {
    const std::size_t found = m_s.find(end, m_at);
    if (found == std::string_view::npos) return not_a_picture();
    m_at = found + end.size();
    return Ok{};
  }

  static bool name_char(char c) {
    return !is_space(c) && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\'';
  }

  std::string_view name() {
    const std::size_t start = m_at;
    while (m_at < m_s.size() && name_char(m_s[m_at])) ++m_at;
    return m_s.substr(start, m_at - start);
  }

  // Replaces the five named and the numeric character references.
  Result<std::string> unescape(std::string_view s) const {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
      if (s[i] != '&') {
        out += s[i++];
        continue;
      }
      const std::size_t semi = s.find(';', i);
      if (semi == std::string_view::npos || semi - i > 12) return not_a_picture();
      const std::string_view ref = s.substr(i + 1, semi - i - 1);
      i = semi + 1;
      if (ref == "lt") {
        out += '<';
      } else if (ref == "gt") {
        out += '>';
      } else if (ref == "amp") {
        out += '&';
      } else if (ref == "quot") {
        out += '"';
      } else if (ref == "apos") {
        out += '\'';
      } else if (ref.size() > 1 && ref[0] == '#') {
        const bool hex = ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        unsigned long cp = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (ec != std::errc{} || end != digits.data() + digits.size() || cp == 0 || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
          return not_a_picture();
        support::detail::append_utf8(out, char32_t(cp));
      } else {
        return not_a_picture();  // an entity nobody declared
      }
    }
    return out;
  }

  Status element(Node& node, int depth) {
    if (depth > k_max_depth) return too_large("its elements nest over 64 deep");
    if (++m_elements > k_max_elements) return too_large("it holds over 100000 elements");
    ++m_at;  // '<'
    node.name = std::string(name());
    if (node.name.empty()) return not_a_picture();
    for (;;) {
      while (m_at < m_s.size() && is_space(m_s[m_at])) ++m_at;
      if (m_at >= m_s.size()) return not_a_picture();
      if (at("/>")) {
        m_at += 2;
        return Ok{};
      }
      if (at(">")) {
        ++m_at;
        break;
      }
      std::string key(name());
      if (key.empty()) return not_a_picture();
      while (m_at < m_s.size() && is_space(m_s[m_at])) ++m_at;
      if (!at("=")) return not_a_picture();
      ++m_at;
      while (m_at < m_s.size() && is_space(m_s[m_at])) ++m_at;
      if (m_at >= m_s.size() || (m_s[m_at] != '"' && m_s[m_at] != '\'')) return not_a_picture();
      const char quote = m_s[m_at++];
      const std::size_t end = m_s.find(quote, m_at);
      if (end == std::string_view::npos) return not_a_picture();
      std::string value = KORVESSA_TRY_VALUE(unescape(m_s.substr(m_at, end - m_at)));
      m_at = end + 1;
      if (key == "style") node.style = parse_declarations(value);
      node.attributes.emplace_back(std::move(key), std::move(value));
    }
    const bool keeps_text = node.name == "text" || node.name == "tspan" || node.name == "style" ||
                            node.name == "svg:style";
    for (;;) {
      const std::size_t lt = m_s.find('<', m_at);
      if (lt == std::string_view::npos) return not_a_picture();
      if (keeps_text && lt > m_at) {
        Node text;
        text.text = KORVESSA_TRY_VALUE(unescape(m_s.substr(m_at, lt - m_at)));
        node.children.push_back(std::move(text));
      }
      m_at = lt;
      if (at("</")) {
        m_at += 2;
        if (name() != node.name) return not_a_picture();
        while (m_at < m_s.size() && is_space(m_s[m_at])) ++m_at;
        if (!at(">")) return not_a_picture();
        ++m_at;
        return Ok{};
      }
      if (at("<!--")) {
        KORVESSA_TRY(skip_past("-->"));
      } else if (at("<![CDATA[")) {
        const std::size_t start = m_at + 9;
        KORVESSA_TRY(skip_past("]]>"));
        if (keeps_text) {
          Node text;
          text.text = std::string(m_s.substr(start, m_at - 3 - start));
          node.children.push_back(std::move(text));
        }
      } else if (at("<!")) {
        return declaration();
      } else if (at("<?")) {
        KORVESSA_TRY(skip_past("?>"));
      } else {
        node.children.emplace_back();
        KORVESSA_TRY(element(node.children.back(), depth + 1));
      }
    }
  }

  std::string_view m_s;
  std::size_t m_at = 0;
  int m_elements = 0;
};

// Element names without the svg: prefix some editors write.
std::string_view local_name(const Node& node) {
  std::string_view n = node.name;
  if (n.starts_with("svg:")) n.remove_prefix(4);
  return n;
}

// ---------------------------------------------------------------------------------------------
// Style sheets: the rules of `<style>` elements whose selectors are a type, a class, an id, or
// these joined (`rect.logo`), in comma lists, as design programs write them. Rules with other
// selectors (descendants, attributes, pseudo-classes) and at-rules are skipped; nothing is
// ever imported.

struct Rule {
  std::string type;  // empty for any
  std::vector<std::string> classes;
  std::string id;
  int specificity = 0;
  std::size_t order = 0;
  std::vector<std::pair<std::string, std::string>> declarations;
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
      std::vector<std::pair<std::string, std::string>> style;
      for (const Rule* rule : matched)
        style.insert(style.end(), rule->declarations.begin(), rule->declarations.end());
      style.insert(style.end(), node.style.begin(), node.style.end());
      node.style = std::move(style);
    }
  }
  for (Node& child : node.children) apply_sheet(child, sheet);
}

// ---------------------------------------------------------------------------------------------
// Numbers, lengths, transforms

// Reads a number at the start of `s` and advances past it (and a following comma or spaces).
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

// What a percentage of a length is taken of.
enum class Axis { x, y, other };

struct Viewport {
  double width = 0;
  double height = 0;
  [[nodiscard]] double of(Axis axis) const {
    if (axis == Axis::x) return width;
    if (axis == Axis::y) return height;
    return std::sqrt((width * width + height * height) / 2);
  }
};

// A length in user units: numbers with an optional unit, percentages of the viewport.
std::optional<double> length(std::string_view s, Axis axis, const Viewport& viewport,
                             double font_size = 12) {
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

Affine multiply(const Affine& m, const Affine& n) {  // m after n
  return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
          m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

Point apply(const Affine& m, Point p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

std::optional<Affine> invert(const Affine& m) {
  const double det = m.a * m.d - m.b * m.c;
  if (!(std::abs(det) > 1e-12)) return std::nullopt;
  const double a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
  return Affine{a, b, c, d, -(a * m.e + c * m.f), -(b * m.e + d * m.f)};
}

double scale_of(const Affine& m) { return std::sqrt(std::abs(m.a * m.d - m.b * m.c)); }

// A transform list: matrix, translate, scale, rotate, skewX, skewY. A list with an error is
// ignored whole, as browsers do.
Affine parse_transform(std::string_view s) {
  Affine out;
  for (;;) {
    while (!s.empty() && (is_space(s.front()) || s.front() == ',')) s.remove_prefix(1);
    if (s.empty()) return out;
    const std::size_t open = s.find('(');
    const std::size_t close = s.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
      return {};
    const std::string_view kind = trim(s.substr(0, open));
    const std::vector<double> v = number_list(s.substr(open + 1, close - open - 1));
    s.remove_prefix(close + 1);
    const double pi = std::numbers::pi;
    Affine t;
    if (kind == "matrix" && v.size() == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (kind == "translate" && (v.size() == 1 || v.size() == 2)) {
      t = {1, 0, 0, 1, v[0], v.size() == 2 ? v[1] : 0};
    } else if (kind == "scale" && (v.size() == 1 || v.size() == 2)) {
      t = {v[0], 0, 0, v.size() == 2 ? v[1] : v[0], 0, 0};
    } else if (kind == "rotate" && (v.size() == 1 || v.size() == 3)) {
      const double r = v[0] * pi / 180, cs = std::cos(r), sn = std::sin(r);
      t = {cs, sn, -sn, cs, 0, 0};
      if (v.size() == 3)
        t = multiply(Affine{1, 0, 0, 1, v[1], v[2]}, multiply(t, Affine{1, 0, 0, 1, -v[1], -v[2]}));
    } else if (kind == "skewX" && v.size() == 1) {
      t = {1, 0, std::tan(v[0] * pi / 180), 1, 0, 0};
    } else if (kind == "skewY" && v.size() == 1) {
      t = {1, std::tan(v[0] * pi / 180), 0, 1, 0, 0};
    } else {
      return {};
    }
    out = multiply(out, t);
  }
}

// ---------------------------------------------------------------------------------------------
// Colours

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;  // straight sRGB, 0..1
};

struct NamedColour {
  std::string_view name;
  std::uint32_t rgb;
};
// clang-format off
constexpr NamedColour k_named_colours[] = {
    {"aliceblue", 0xf0f8ff},      {"antiquewhite", 0xfaebd7},    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},     {"azure", 0xf0ffff},           {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},         {"black", 0x000000},           {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},           {"blueviolet", 0x8a2be2},      {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},      {"cadetblue", 0x5f9ea0},       {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},      {"coral", 0xff7f50},           {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},       {"crimson", 0xdc143c},         {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},       {"darkcyan", 0x008b8b},        {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},       {"darkgreen", 0x006400},       {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},      {"darkmagenta", 0x8b008b},     {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},     {"darkorchid", 0x9932cc},      {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},     {"darkseagreen", 0x8fbc8f},    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},  {"darkslategrey", 0x2f4f4f},   {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},     {"deeppink", 0xff1493},        {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},        {"dimgrey", 0x696969},         {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},      {"floralwhite", 0xfffaf0},     {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},        {"gainsboro", 0xdcdcdc},       {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},           {"goldenrod", 0xdaa520},       {"gray", 0x808080},
    {"green", 0x008000},          {"greenyellow", 0xadff2f},     {"grey", 0x808080},
    {"honeydew", 0xf0fff0},       {"hotpink", 0xff69b4},         {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},         {"ivory", 0xfffff0},           {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},       {"lavenderblush", 0xfff0f5},   {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},   {"lightblue", 0xadd8e6},       {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},      {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},     {"lightgrey", 0xd3d3d3},       {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},    {"lightseagreen", 0x20b2aa},   {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},  {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},    {"lime", 0x00ff00},            {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},          {"magenta", 0xff00ff},         {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd},    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},   {"mediumseagreen", 0x3cb371},  {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},   {"mintcream", 0xf5fffa},       {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},       {"navajowhite", 0xffdead},     {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},        {"olive", 0x808000},           {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},         {"orangered", 0xff4500},       {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},  {"palegreen", 0x98fb98},       {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},  {"papayawhip", 0xffefd5},      {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},           {"pink", 0xffc0cb},            {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},     {"purple", 0x800080},          {"rebeccapurple", 0x663399},
    {"red", 0xff0000},            {"rosybrown", 0xbc8f8f},       {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},    {"salmon", 0xfa8072},          {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},       {"seashell", 0xfff5ee},        {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},         {"skyblue", 0x87ceeb},         {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},      {"slategrey", 0x708090},       {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},    {"steelblue", 0x4682b4},       {"tan", 0xd2b48c},
    {"teal", 0x008080},           {"thistle", 0xd8bfd8},         {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},      {"violet", 0xee82ee},          {"wheat", 0xf5deb3},
    {"white", 0xffffff},          {"whitesmoke", 0xf5f5f5},      {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};
// clang-format on

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// A colour: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba() with numbers or percentages, a
// named colour, `transparent`; `currentColor` is `current`.
std::optional<Rgba> parse_colour(std::string_view s, const Rgba& current) {
  const std::string v = lower(trim(s));
  if (v == "currentcolor") return current;
  if (v == "transparent") return Rgba{0, 0, 0, 0};
  if (v.starts_with("#")) {
    const std::string_view hex = std::string_view(v).substr(1);
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), n, 16);
    if (ec != std::errc{} || end != hex.data() + hex.size()) return std::nullopt;
    auto nibble = [&](int shift) { return double((n >> shift) & 0xF) * 17 / 255; };
    auto byte = [&](int shift) { return double((n >> shift) & 0xFF) / 255; };
    switch (hex.size()) {
      case 3:
        return Rgba{nibble(8), nibble(4), nibble(0), 1};
      case 4:
        return Rgba{nibble(12), nibble(8), nibble(4), nibble(0)};
      case 6:
        return Rgba{byte(16), byte(8), byte(0), 1};
      case 8:
        return Rgba{byte(24), byte(16), byte(8), byte(0)};
      default:
        return std::nullopt;
    }
  }
  if (v.starts_with("rgb(") || v.starts_with("rgba(")) {
    const std::size_t open = v.find('(');
    const std::size_t close = v.find(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view args = std::string_view(v).substr(open + 1, close - open - 1);
    double channel[4] = {0, 0, 0, 1};
    int count = 0;
    while (count < 4) {
      while (!args.empty() &&
             (is_space(args.front()) || args.front() == ',' || args.front() == '/'))
        args.remove_prefix(1);
      if (args.empty()) break;
      double x = 0;
      if (!read_number(args, x)) return std::nullopt;
      const bool percent = !args.empty() && args.front() == '%';
      if (percent) args.remove_prefix(1);
      channel[count] = count < 3 ? (percent ? x / 100 : x / 255) : (percent ? x / 100 : x);
      ++count;
    }
    if (count < 3) return std::nullopt;
    for (double& c : channel) c = std::clamp(c, 0.0, 1.0);
    return Rgba{channel[0], channel[1], channel[2], channel[3]};
  }
  for (const NamedColour& named : k_named_colours) {
    if (named.name == v)
      return Rgba{double(named.rgb >> 16) / 255, double((named.rgb >> 8) & 0xFF) / 255,
                  double(named.rgb & 0xFF) / 255, 1};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Paths

struct Segment {
  enum class Kind { move, line, cubic, close } kind;
  Point p[3];
};
using Path = std::vector<Segment>;

// Appends the arc from `from` to `to` (the endpoint form of SVG's path data) as cubics.
void arc_to(Path& path, Point from, double rx, double ry, double angle, bool large, bool sweep,
            Point to) {
  if (from.x == to.x && from.y == to.y) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) {
    path.push_back({Segment::Kind::line, {to}});
    return;
  }
  const double phi = angle * std::numbers::pi / 180, cs = std::cos(phi), sn = std::sin(phi);
  const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
  const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  if (large == sweep) k = -k;
  const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
  const double cx = cs * cx1 - sn * cy1 + (from.x + to.x) / 2;
  const double cy = sn * cx1 + cs * cy1 + (from.y + to.y) / 2;
  auto angle_of = [](double ux, double uy) { return std::atan2(uy, ux); };
  const double start = angle_of((x1 - cx1) / rx, (y1 - cy1) / ry);
  double delta = angle_of((-x1 - cx1) / rx, (-y1 - cy1) / ry) - start;
  const double two_pi = 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += two_pi;
  if (!sweep && delta > 0) delta -= two_pi;
  const int pieces = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
  const double step = delta / pieces;
  const double t = 4.0 / 3 * std::tan(step / 4);
  auto point_at = [&](double a) {
    const double ex = rx * std::cos(a), ey = ry * std::sin(a);
    return Point{cs * ex - sn * ey + cx, sn * ex + cs * ey + cy};
  };
  auto tangent_at = [&](double a) {
    const double ex = -rx * std::sin(a), ey = ry * std::cos(a);
    return Point{cs * ex - sn * ey, sn * ex + cs * ey};
  };
  double a0 = start;
  for (int i = 0; i < pieces; ++i) {
    const double a1 = a0 + step;
    const Point p0 = point_at(a0), p3 = i + 1 == pieces ? to : point_at(a1);
    const Point d0 = tangent_at(a0), d1 = tangent_at(a1);
    path.push_back({Segment::Kind::cubic,
                    {{p0.x + t * d0.x, p0.y + t * d0.y}, {p3.x - t * d1.x, p3.y - t * d1.y}, p3}});
    a0 = a1;
  }
}

// SVG path data; drawn up to the first error, as browsers do.
Path parse_path(std::string_view s) {
  Path path;
  Point current, start, control;  // control: the last curve's second control point
  char previous = 0;
  char command = 0;
  for (;;) {
    while (!s.empty() && (is_space(s.front()) || s.front() == ',')) s.remove_prefix(1);
    if (s.empty()) break;
    const char c = s.front();
    if (std::isalpha(static_cast<unsigned char>(c))) {
      command = c;
      s.remove_prefix(1);
      if (command == 'Z' || command == 'z') {
        path.push_back({Segment::Kind::close, {}});
        current = start;
        previous = 'Z';
        continue;
      }
    } else if (command == 0 || command == 'Z' || command == 'z') {
      break;
    }
    if (path.empty() && command != 'M' && command != 'm') break;  // data must start with a move
    const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
    const char upper = char(std::toupper(static_cast<unsigned char>(command)));
    const Point base = relative ? current : Point{};
    double v[7];
    auto numbers = [&](int n, int from = 0) {
      for (int i = from; i < from + n; ++i)
        if (!read_number(s, v[i])) return false;
      return true;
    };
    auto flag = [&](double& out) {
      while (!s.empty() && (is_space(s.front()) || s.front() == ',')) s.remove_prefix(1);
      if (s.empty() || (s.front() != '0' && s.front() != '1')) return false;
      out = s.front() == '1';
      s.remove_prefix(1);
      return true;
    };
    if (upper == 'M') {
      if (!numbers(2)) break;
      current = start = {base.x + v[0], base.y + v[1]};
      path.push_back({Segment::Kind::move, {current}});
      command = relative ? 'l' : 'L';  // further pairs are lines
    } else if (upper == 'L' || upper == 'H' || upper == 'V') {
      if (!numbers(upper == 'L' ? 2 : 1)) break;
      if (upper == 'L') current = {base.x + v[0], base.y + v[1]};
      if (upper == 'H') current.x = (relative ? current.x : 0) + v[0];
      if (upper == 'V') current.y = (relative ? current.y : 0) + v[0];
      path.push_back({Segment::Kind::line, {current}});
    } else if (upper == 'C' || upper == 'S') {
      Point c1, c2, end;
      if (upper == 'C') {
        if (!numbers(6)) break;
        c1 = {base.x + v[0], base.y + v[1]};
        c2 = {base.x + v[2], base.y + v[3]};
        end = {base.x + v[4], base.y + v[5]};
      } else {
        if (!numbers(4)) break;
        const bool smooth = previous == 'C' || previous == 'S';
        c1 = smooth ? Point{2 * current.x - control.x, 2 * current.y - control.y} : current;
        c2 = {base.x + v[0], base.y + v[1]};
        end = {base.x + v[2], base.y + v[3]};
      }
      path.push_back({Segment::Kind::cubic, {c1, c2, end}});
      control = c2;
      current = end;
    } else if (upper == 'Q' || upper == 'T') {
      Point q, end;
      if (upper == 'Q') {
        if (!numbers(4)) break;
        q = {base.x + v[0], base.y + v[1]};
        end = {base.x + v[2], base.y + v[3]};
      } else {
        if (!numbers(2)) break;
        const bool smooth = previous == 'Q' || previous == 'T';
        q = smooth ? Point{2 * current.x - control.x, 2 * current.y - control.y} : current;
        end = {base.x + v[0], base.y + v[1]};
      }
      path.push_back(
          {Segment::Kind::cubic,
           {{current.x + 2.0 / 3 * (q.x - current.x), current.y + 2.0 / 3 * (q.y - current.y)},
            {end.x + 2.0 / 3 * (q.x - end.x), end.y + 2.0 / 3 * (q.y - end.y)},
            end}});
      control = q;
      current = end;
    } else if (upper == 'A') {
      if (!numbers(3) || !flag(v[3]) || !flag(v[4]) || !numbers(2, 5)) break;
      const Point end{base.x + v[5], base.y + v[6]};
      arc_to(path, current, v[0], v[1], v[2], v[3] != 0, v[4] != 0, end);
      current = end;
    } else {
      break;
    }
    previous = upper;
  }
  return path;
}

constexpr double k_kappa = 0.5522847498307936;

Path ellipse_path(double cx, double cy, double rx, double ry) {
  const double kx = rx * k_kappa, ky = ry * k_kappa;
  using K = Segment::Kind;
  return {
      {K::move, {{cx + rx, cy}}},
      {K::cubic, {{cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}}},
      {K::cubic, {{cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}}},
      {K::cubic, {{cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}}},
      {K::cubic, {{cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}}},
      {K::close, {}},
  };
}

Path rect_path(double x, double y, double w, double h, double rx, double ry) {
  using K = Segment::Kind;
  if (rx <= 0 || ry <= 0) {
    return {{K::move, {{x, y}}},
            {K::line, {{x + w, y}}},
            {K::line, {{x + w, y + h}}},
            {K::line, {{x, y + h}}},
            {K::close, {}}};
  }
  const double kx = rx * (1 - k_kappa), ky = ry * (1 - k_kappa);
  const double r = x + w, b = y + h;
  return {
      {K::move, {{x + rx, y}}},
      {K::line, {{r - rx, y}}},
      {K::cubic, {{r - kx, y}, {r, y + ky}, {r, y + ry}}},
      {K::line, {{r, b - ry}}},
      {K::cubic, {{r, b - ky}, {r - kx, b}, {r - rx, b}}},
      {K::line, {{x + rx, b}}},
      {K::cubic, {{x + kx, b}, {x, b - ky}, {x, b - ry}}},
      {K::line, {{x, y + ry}}},
      {K::cubic, {{x, y + ky}, {x + kx, y}, {x + rx, y}}},
      {K::close, {}},
  };
}

struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};

// The path mapped by `m` and flattened into polylines within a tenth of a pixel. Fails when
// the points would pass `budget`.
bool flatten(const Path& path, const Affine& m, std::vector<Polyline>& out, std::uint64_t& budget) {
  out.clear();
  Point current;
  auto add = [&](Point p) {
    if (budget == 0) return false;
    --budget;
    std::vector<Point>& pts = out.back().points;
    if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
    return true;
  };
  for (const Segment& s : path) {
    switch (s.kind) {
      case Segment::Kind::move:
        current = apply(m, s.p[0]);
        out.emplace_back();
        if (!add(current)) return false;
        break;
      case Segment::Kind::line:
        if (out.empty()) return true;
        current = apply(m, s.p[0]);
        if (!add(current)) return false;
        break;
      case Segment::Kind::cubic: {
        if (out.empty()) return true;
        const Point p0 = current, p1 = apply(m, s.p[0]), p2 = apply(m, s.p[1]),
                    p3 = apply(m, s.p[2]);
        const double ddx =
            std::max(std::abs(p0.x - 2 * p1.x + p2.x), std::abs(p1.x - 2 * p2.x + p3.x));
        const double ddy =
            std::max(std::abs(p0.y - 2 * p1.y + p2.y), std::abs(p1.y - 2 * p2.y + p3.y));
        const double dd = std::hypot(ddx, ddy);
        // The chords stay within 0.1 pixel of the curve.
        const double pieces = std::ceil(std::sqrt(dd * 7.5));
        const int n = pieces >= 1 ? int(std::min(pieces, 1000.0)) : 1;
        for (int i = 1; i <= n; ++i) {
          const double t = double(i) / n, u = 1 - t;
          const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          if (!add({w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                    w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y}))
            return false;
        }
        current = p3;
        break;
      }
      case Segment::Kind::close:
        if (out.empty()) return true;
        out.back().closed = true;
        current = out.back().points.front();
        if (out.back().points.size() > 1 && out.back().points.back().x == current.x &&
            out.back().points.back().y == current.y)
          out.back().points.pop_back();
        // Drawing after a close starts a new polyline at the same point.
        out.emplace_back();
        if (!add(current)) return false;
        break;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Strokes

enum class Join { miter, round, bevel };
enum class Cap { butt, round, square };

struct StrokeStyle {
  double width = 1;
  Join join = Join::miter;
  Cap cap = Cap::butt;
  double miter_limit = 4;
};

double signed_area(const std::vector<Point>& polygon) {
  double area = 0;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    area += (polygon[j].x * polygon[i].y - polygon[i].x * polygon[j].y);
  return area / 2;
}

// All pieces of a stroke share one orientation, so that their union is what the non-zero
// rule fills.
void add_piece(std::vector<std::vector<Point>>& out, std::vector<Point> piece) {
  if (signed_area(piece) < 0) std::reverse(piece.begin(), piece.end());
  out.push_back(std::move(piece));
}

void add_disc(std::vector<std::vector<Point>>& out, Point c, double r) {
  // Sides within a tenth of a pixel of the circle.
  const double sides =
      std::ceil(std::numbers::pi / std::acos(std::max(-1.0, 1 - 0.1 / std::max(r, 0.1))));
  const int n = sides >= 8 ? int(std::min(sides, 256.0)) : 8;
  std::vector<Point> disc(std::size_t(n), Point{});
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    disc[std::size_t(i)] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  add_piece(out, std::move(disc));
}

// The outline of `lines` stroked in pixels: a quadrilateral per segment, a piece per join and
// cap.
std::vector<std::vector<Point>> stroke_outline(const std::vector<Polyline>& lines,
                                               const StrokeStyle& style) {
  std::vector<std::vector<Point>> out;
  const double h = style.width / 2;
  for (const Polyline& line : lines) {
    const std::vector<Point>& p = line.points;
    const std::size_t n = p.size();
    if (n < 2) continue;
    const bool closed = line.closed && n > 2;
    const std::size_t segments = closed ? n : n - 1;
    auto normal = [&](std::size_t i) {
      const Point a = p[i], b = p[(i + 1) % n];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      return Point{-(b.y - a.y) / len, (b.x - a.x) / len};
    };
    for (std::size_t i = 0; i < segments; ++i) {
      Point a = p[i], b = p[(i + 1) % n];
      const Point u = normal(i);
      if (!closed && style.cap == Cap::square) {
        const Point d{u.y * h, -u.x * h};  // along the segment
        if (i == 0) a = {a.x - d.x, a.y - d.y};
        if (i + 1 == segments) b = {b.x + d.x, b.y + d.y};
      }
      add_piece(out, {{a.x + u.x * h, a.y + u.y * h},
                      {b.x + u.x * h, b.y + u.y * h},
                      {b.x - u.x * h, b.y - u.y * h},
                      {a.x - u.x * h, a.y - u.y * h}});
    }
    // Joins at every inner vertex (every vertex of a closed line).
    for (std::size_t k = closed ? 0 : 1; k < (closed ? n : n - 1); ++k) {
      const std::size_t before = (k + n - 1) % n;
      const Point v = p[k];
      if (style.join == Join::round) {
        add_disc(out, v, h);
        continue;
      }
      const Point u0 = normal(before), u1 = normal(k);
      const Point d0{p[k].x - p[before].x, p[k].y - p[before].y};
      const Point d1{p[(k + 1) % n].x - v.x, p[(k + 1) % n].y - v.y};
      const double turn = d0.x * d1.y - d0.y * d1.x;
      if (turn == 0) continue;
      const double side = turn > 0 ? -1 : 1;  // the outer side of the turn
      const Point a{v.x + side * u0.x * h, v.y + side * u0.y * h};
      const Point b{v.x + side * u1.x * h, v.y + side * u1.y * h};
      const double cos_theta = u0.x * u1.x + u0.y * u1.y;
      const double ratio = 1 / std::sqrt(std::max(1e-12, (1 + cos_theta) / 2));
      if (style.join == Join::miter && ratio <= style.miter_limit) {
        const double k2 = h / (1 + cos_theta);
        const Point m{v.x + side * (u0.x + u1.x) * k2, v.y + side * (u0.y + u1.y) * k2};
        add_piece(out, {v, a, m, b});
      } else {
        add_piece(out, {v, a, b});
      }
    }
    if (!closed && style.cap == Cap::round) {
      add_disc(out, p.front(), h);
      add_disc(out, p.back(), h);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The coverage rasteriser

constexpr int k_sub_rows = 16;

struct Edge {
  double x0, y0, x1, y1;  // y0 < y1
  int direction;
};

// Fills `contours` with `rule` and hands each row's coverage (0..1, from x0 to x1 exclusive)
// to `row`. Fails when the work would pass `budget`.
template <typename RowFn>
bool rasterise(const std::vector<std::vector<Point>>& contours, FillRule rule, int width,
               int height, std::uint64_t& budget, std::vector<float>& cells, RowFn&& row) {
  // Coordinates far outside any canvas are brought nearer, so that no sum overflows; a shape
  // with a point that is not a number is not drawn.
  constexpr double k_far = 1e9;
  for (const auto& contour : contours) {
    for (const Point& p : contour)
      if (std::isnan(p.x) || std::isnan(p.y)) return true;
  }
  auto near_enough = [&](Point p) {
    return Point{std::clamp(p.x, -k_far, k_far), std::clamp(p.y, -k_far, k_far)};
  };
  std::vector<Edge> edges;
  double top = height, bottom = 0;
  for (const auto& contour : contours) {
    for (std::size_t i = 0, n = contour.size(); i < n; ++i) {
      const Point a = near_enough(contour[i]), b = near_enough(contour[(i + 1) % n]);
      if (a.y == b.y) continue;
      if (a.y < b.y) {
        edges.push_back({a.x, a.y, b.x, b.y, 1});
      } else {
        edges.push_back({b.x, b.y, a.x, a.y, -1});
      }
      top = std::min(top, std::min(a.y, b.y));
      bottom = std::max(bottom, std::max(a.y, b.y));
    }
  }
  if (edges.empty()) return true;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  const int first = int(std::clamp(std::floor(top), 0.0, double(height)));
  const int last = int(std::clamp(std::ceil(bottom), -1.0, double(height - 1)));
  cells.assign(std::size_t(width) + 2, 0.0f);
  std::vector<std::size_t> active;
  std::vector<std::pair<double, int>> crossings;
  std::size_t next = 0;
  const float weight = 1.0f / k_sub_rows;
  for (int y = first; y <= last; ++y) {
    // Edges that reach into this row.
    while (next < edges.size() && edges[next].y0 < y + 1) active.push_back(next++);
    std::erase_if(active, [&](std::size_t e) { return edges[e].y1 <= y; });
    if (active.empty()) continue;
    const std::uint64_t cost = active.size() * k_sub_rows;
    if (cost > budget) return false;
    budget -= cost;
    int lo = width, hi = 0, written = 0;
    for (int s = 0; s < k_sub_rows; ++s) {
      const double sy = y + (s + 0.5) / k_sub_rows;
      crossings.clear();
      for (std::size_t e : active) {
        const Edge& edge = edges[e];
        if (sy < edge.y0 || sy >= edge.y1) continue;
        const double x = edge.x0 + (sy - edge.y0) * (edge.x1 - edge.x0) / (edge.y1 - edge.y0);
        crossings.emplace_back(x, edge.direction);
      }
      std::sort(crossings.begin(), crossings.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      int winding = 0;
      for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].second;
        const bool inside = rule == FillRule::even_odd ? (winding & 1) != 0 : winding != 0;
        if (!inside) continue;
        const double x0 = std::clamp(crossings[i].first, 0.0, double(width));
        const double x1 = std::clamp(crossings[i + 1].first, 0.0, double(width));
        if (x1 <= x0) continue;
        // Coverage as differences: the prefix sum over the cells gives each pixel's share.
        const int i0 = int(x0), i1 = int(x1);
        const float f0 = float(x0 - i0), f1 = float(x1 - i1);
        cells[std::size_t(i0)] += weight * (1 - f0);
        cells[std::size_t(i0) + 1] += weight * f0;
        cells[std::size_t(i1)] -= weight * (1 - f1);
        cells[std::size_t(i1) + 1] -= weight * f1;
        lo = std::min(lo, i0);
        hi = std::max(hi, i1 + 1);
        written = std::max(written, i1 + 2);
      }
    }
    if (lo >= hi) continue;
    hi = std::min(hi, width);
    if (std::uint64_t(hi - lo) > budget) return false;
    budget -= std::uint64_t(hi - lo);
    float sum = 0;
    for (int x = lo; x < hi; ++x) {
      sum += cells[std::size_t(x)];
      cells[std::size_t(x)] = std::clamp(sum, 0.0f, 1.0f);
    }
    row(y, lo, hi, cells.data());
    std::fill(cells.begin() + lo, cells.begin() + written, 0.0f);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Paint

enum class Spread { pad, reflect, repeat };

// A gradient ready to shade: canvas pixels map to its space by `inverse`, where it runs along
// x from 0 to 1 (linear) or is the circle setup below (radial); `table` holds its colours,
// premultiplied, at 1024 steps.
struct Shader {
  bool radial = false;
  Affine inverse;
  Point from, to;       // linear: the vector
  Point centre, focus;  // radial
  double radius = 0;
  Spread spread = Spread::pad;
  std::vector<std::array<float, 4>> table;
};

constexpr int k_table_size = 1024;

struct Stop {
  double offset;
  Rgba colour;
};

std::vector<std::array<float, 4>> colour_table(const std::vector<Stop>& stops) {
  std::vector<std::array<float, 4>> table(k_table_size);
  for (int i = 0; i < k_table_size; ++i) {
    const double t = double(i) / (k_table_size - 1);
    std::size_t k = 0;
    while (k < stops.size() && stops[k].offset < t) ++k;
    Rgba c;
    if (k == 0) {
      c = stops.front().colour;
    } else if (k == stops.size()) {
      c = stops.back().colour;
    } else {
      const Stop& a = stops[k - 1];
      const Stop& b = stops[k];
      const double span = b.offset - a.offset;
      const double w = span > 0 ? (t - a.offset) / span : 1;
      // Mixed premultiplied, as browsers do, so a clear stop takes no colour in.
      const double alpha = a.colour.a + (b.colour.a - a.colour.a) * w;
      auto mix = [&](double x, double y) {
        return alpha > 0 ? (x * a.colour.a * (1 - w) + y * b.colour.a * w) / alpha : 0.0;
      };
      c = {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b),
           alpha};
    }
    table[std::size_t(i)] = {float(c.r * c.a), float(c.g * c.a), float(c.b * c.a), float(c.a)};
  }
  return table;
}

double spread_t(double t, Spread spread) {
  if (spread == Spread::repeat) return t - std::floor(t);
  if (spread == Spread::reflect) {
    const double m = t - 2 * std::floor(t / 2);
    return m > 1 ? 2 - m : m;
  }
  return std::clamp(t, 0.0, 1.0);
}

std::array<float, 4> shade(const Shader& s, double x, double y) {
  const Point p = apply(s.inverse, {x, y});
  double t = 0;
  if (!s.radial) {
    const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
    const double len2 = dx * dx + dy * dy;
    t = len2 > 0 ? ((p.x - s.from.x) * dx + (p.y - s.from.y) * dy) / len2 : 1;
  } else {
    // The circle through p among those from the focus (t = 0) to the outer circle (t = 1).
    const double dx = p.x - s.focus.x, dy = p.y - s.focus.y;
    const double ex = s.centre.x - s.focus.x, ey = s.centre.y - s.focus.y;
    const double a = ex * ex + ey * ey - s.radius * s.radius;
    const double b = dx * ex + dy * ey;
    const double c = dx * dx + dy * dy;
    if (std::abs(a) < 1e-12) {
      t = b != 0 ? c / (2 * b) : 0;
    } else {
      const double disc = b * b - a * c;
      t = disc >= 0 ? (b - std::sqrt(disc)) / a : 0;
      if (t < 0) t = (b + std::sqrt(std::max(0.0, disc))) / a;
    }
  }
  const double u = std::isfinite(t) ? spread_t(t, s.spread) : 0.0;
  return s.table[std::size_t(std::lround(u * (k_table_size - 1)))];
}

struct Paint {
  enum class Kind { none, colour, gradient } kind = Kind::none;
  Rgba colour;
  const Node* gradient = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The walk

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

double opacity_value(std::string_view s) {
  s = trim(s);
  double v = 1;
  if (!read_number(s, v)) return 1;
  if (trim(s) == "%") v /= 100;
  return std::clamp(v, 0.0, 1.0);
}

class Drawer {
 public:
  Drawer(const Node& root, MutableImageView canvas, const TextPainter& paint_text)
      : m_canvas(canvas), m_paint_text(paint_text) {
    m_work = std::max(
        k_min_work, k_work_per_pixel * std::uint64_t(canvas.width) * std::uint64_t(canvas.height));
    index(root, 0);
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
      if (m_limit != Limit::none) return;
      if (!child.name.empty()) draw(child, m, style, opacity, viewport, depth);
    }
  }

  void draw(const Node& node, Affine m, Style style, double opacity, Viewport viewport, int depth) {
    // Copies made by use count as elements, and add to the depth.
    if (--m_elements < 0) return stop(Limit::elements);
    if (depth > 2 * k_max_depth) return stop(Limit::depth);
    const std::string_view name = local_name(node);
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
      const Node* target = reference(node);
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
  void index(const Node& node, int depth) {
    if (depth > k_max_depth) return;
    if (const std::string* id = node.attribute("id")) m_ids.emplace(*id, &node);
    for (const Node& child : node.children) index(child, depth + 1);
  }

  static std::string_view value_or(const Node& node, std::string_view key) {
    const std::string* v = node.property(key);
    return v ? std::string_view(*v) : std::string_view{};
  }

  // The element a `#id` reference names; references to anything else are never followed.
  const Node* reference(const Node& node) const {
    const std::string* href = node.attribute("href");
    if (href == nullptr) href = node.attribute("xlink:href");
    if (href == nullptr) return nullptr;
    const std::string_view h = trim(*href);
    if (!h.starts_with("#")) return nullptr;
    const auto found = m_ids.find(std::string(h.substr(1)));
    return found == m_ids.end() ? nullptr : found->second;
  }

  void inherit(const Node& node, Style& s, const Viewport& viewport) const {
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

  Paint paint(std::string_view value, const Style& style) const {
    value = trim(value);
    Paint p;
    if (value.starts_with("url(")) {
      const std::size_t close = value.find(')');
      std::string_view id = trim(value.substr(4, close == std::string_view::npos ? 0 : close - 4));
      if (id.size() >= 2 && (id.front() == '\'' || id.front() == '"'))
        id = id.substr(1, id.size() - 2);
      if (id.starts_with("#")) {
        const auto found = m_ids.find(std::string(id.substr(1)));
        if (found != m_ids.end()) {
          const std::string_view n = local_name(*found->second);
          if (n == "linearGradient" || n == "radialGradient") {
            p.kind = Paint::Kind::gradient;
            p.gradient = found->second;
            return p;
          }
        }
      }
      // A missing paint server: the fallback colour after it, or nothing.
      value = close == std::string_view::npos ? std::string_view{} : trim(value.substr(close + 1));
    }
    if (value.empty() || value == "none") return p;
    if (auto c = parse_colour(value, style.colour)) {
      p.kind = Paint::Kind::colour;
      p.colour = *c;
    }
    return p;
  }

  // The gradient's own attribute, or that of the gradients it refers to.
  const std::string* gradient_attribute(const Node* g, std::string_view key) const {
    for (int hops = 0; g != nullptr && hops < 16; ++hops, g = reference(*g)) {
      if (const std::string* v = g->attribute(key)) return v;
    }
    return nullptr;
  }

  std::vector<Stop> gradient_stops(const Node* g) const {
    for (int hops = 0; g != nullptr && hops < 16; ++hops, g = reference(*g)) {
      std::vector<Stop> stops;
      for (const Node& child : g->children) {
        if (local_name(child) != "stop") continue;
        Stop stop{0, {0, 0, 0, 1}};
        if (const std::string* o = child.attribute("offset")) stop.offset = opacity_value(*o);
        if (const std::string* c = child.property("stop-color")) {
          if (auto colour = parse_colour(*c, Rgba{0, 0, 0, 1})) stop.colour = *colour;
        }
        if (const std::string* o = child.property("stop-opacity"))
          stop.colour.a *= opacity_value(*o);
        if (!stops.empty()) stop.offset = std::max(stop.offset, stops.back().offset);
        stops.push_back(stop);
      }
      if (!stops.empty()) return stops;
    }
    return {};
  }

  // The shader for gradient `g` on a shape with bounding box `box` (user space) drawn by `m`;
  // nothing when the gradient draws nothing (no stops, or an empty box in box units).
  std::optional<Shader> shader(const Node* g, const Affine& m, const std::array<double, 4>& box,
                               const Viewport& viewport) const {
    const std::vector<Stop> stops = gradient_stops(g);
    if (stops.empty()) return std::nullopt;
    Shader s;
    s.radial = local_name(*g) == "radialGradient";
    s.table = colour_table(stops);
    const std::string* units = gradient_attribute(g, "gradientUnits");
    const bool user_space = units && trim(*units) == "userSpaceOnUse";
    Affine to_user;
    if (!user_space) {
      if (!(box[2] > 0) || !(box[3] > 0)) return std::nullopt;
      to_user = {box[2], 0, 0, box[3], box[0], box[1]};
    }
    if (const std::string* t = gradient_attribute(g, "gradientTransform"))
      to_user = multiply(to_user, parse_transform(*t));
    const auto inverse = invert(multiply(m, to_user));
    if (!inverse) return std::nullopt;
    s.inverse = *inverse;
    // Lengths in box units are fractions of 1 (percentages of 1 too).
    const Viewport space = user_space ? viewport : Viewport{1, 1};
    auto coordinate = [&](std::string_view key, Axis axis, double fallback) {
      const std::string* v = gradient_attribute(g, key);
      if (v == nullptr) return fallback;
      return length(*v, axis, space).value_or(fallback);
    };
    if (const std::string* spread = gradient_attribute(g, "spreadMethod")) {
      const std::string_view sp = trim(*spread);
      s.spread = sp == "reflect" ? Spread::reflect : sp == "repeat" ? Spread::repeat : Spread::pad;
    }
    if (!s.radial) {
      s.from = {coordinate("x1", Axis::x, 0), coordinate("y1", Axis::y, 0)};
      s.to = {coordinate("x2", Axis::x, space.of(Axis::x)), coordinate("y2", Axis::y, 0)};
    } else {
      s.centre = {coordinate("cx", Axis::x, space.of(Axis::x) / 2),
                  coordinate("cy", Axis::y, space.of(Axis::y) / 2)};
      s.radius = coordinate("r", Axis::other, space.of(Axis::other) / 2);
      s.focus = {coordinate("fx", Axis::x, s.centre.x), coordinate("fy", Axis::y, s.centre.y)};
      if (!(s.radius > 0)) {
        // A circle of no size: its last colour everywhere.
        s.radial = false;
        s.from = {0, 0};
        s.to = {0, 0};
        return s;
      }
      // A focus on or outside the circle is drawn just inside it.
      const double fx = s.focus.x - s.centre.x, fy = s.focus.y - s.centre.y;
      const double d = std::hypot(fx, fy);
      if (d > s.radius * 0.999) {
        s.focus = {s.centre.x + fx * s.radius * 0.999 / d, s.centre.y + fy * s.radius * 0.999 / d};
      }
    }
    return s;
  }

  // Composites `paint` at `alpha` through a row of coverage onto the canvas, or onto the group
  // being drawn as one layer.
  void composite_row(int y, int x0, int x1, const float* cover, const Paint& p,
                     const Shader* shader, double alpha) {
    if (m_open_layers == 0) {
      blend_row<k_channels>(m_canvas.row(y) + std::size_t(x0) * k_channels, y, x0, x1, cover, p,
                            shader, float(alpha));
      return;
    }
    Layer& layer = m_layers[std::size_t(m_open_layers - 1)];
    blend_row<4>(layer.pixel(x0, y, m_canvas.width), y, x0, x1, cover, p, shader, float(alpha));
    layer.touch(x0, x1, y);
  }

  // Lays a colour or a gradient over `N`-channel pixels: RGB on white (the canvas), or
  // premultiplied RGBA (a layer).
  template <int N>
  static void blend_row(std::uint8_t* px, int y, int x0, int x1, const float* cover, const Paint& p,
                        const Shader* shader, float a) {
    if (shader == nullptr) {
      const float ca = float(p.colour.a);
      const float c[4] = {float(p.colour.r) * ca * 255, float(p.colour.g) * ca * 255,
                          float(p.colour.b) * ca * 255, ca * 255};
      const std::uint8_t solid[4] = {std::uint8_t(c[0] + 0.5f), std::uint8_t(c[1] + 0.5f),
                                     std::uint8_t(c[2] + 0.5f), 255};
      for (int x = x0; x < x1; ++x, px += N) {
        const float k = cover[x] * a;
        if (k >= 1 && ca >= 1) {  // covered by an opaque colour
          std::memcpy(px, solid, N);
          continue;
        }
        const float keep = 1 - ca * k;
        for (int i = 0; i < N; ++i)
          px[i] = std::uint8_t(std::min(c[i] * k + float(px[i]) * keep, 255.0f) + 0.5f);
      }
      return;
    }
    for (int x = x0; x < x1; ++x, px += N) {
      const float k = cover[x] * a;
      if (k <= 0) continue;
      const std::array<float, 4> c = shade(*shader, x + 0.5, y + 0.5);
      const float keep = 1 - c[3] * k;
      for (int i = 0; i < N; ++i) {
        const float v = c[std::size_t(i)] * k * 255 + float(px[i]) * keep;
        px[i] = std::uint8_t(std::min(v, 255.0f) + 0.5f);
      }
    }
  }

  // A group with an opacity is drawn into a layer of its own and laid over what is below at
  // that opacity, so its shapes do not show through one another. Layers are kept from group to
  // group and cleared where they were drawn on; deeper than a few, or when their memory would
  // pass the budget, the opacity goes to each shape instead.
  struct Layer {
    std::vector<std::uint8_t> rgba;      // premultiplied
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the rectangle drawn on

    std::uint8_t* pixel(int x, int y, int width) {
      return rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    }
    void touch(int from, int to, int y) {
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
    if (pixels * (k_channels + 4 * std::uint64_t(m_open_layers + 1)) > k_max_decoded_bytes)
      return false;
    if (m_layers.size() <= std::size_t(m_open_layers)) {
      m_layers.emplace_back();
      m_layers.back().rgba.assign(pixels * 4, 0);
    }
    ++m_open_layers;
    return true;
  }

  void close_layer(double alpha) {
    Layer& layer = m_layers[std::size_t(--m_open_layers)];
    if (layer.x0 >= layer.x1) return;
    const std::uint64_t area =
        std::uint64_t(layer.x1 - layer.x0) * std::uint64_t(layer.y1 - layer.y0);
    const bool affordable = area <= m_work;
    m_work = affordable ? m_work - area : 0;
    if (!affordable) stop(Limit::work);
    const float a = float(alpha);
    for (int y = layer.y0; y < layer.y1; ++y) {
      std::uint8_t* src = layer.pixel(layer.x0, y, m_canvas.width);
      const std::size_t count = std::size_t(layer.x1 - layer.x0);
      if (affordable && m_open_layers == 0) {
        std::uint8_t* dst = m_canvas.row(y) + std::size_t(layer.x0) * k_channels;
        for (std::size_t i = 0; i < count; ++i, dst += k_channels) {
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
    const Paint p = paint(value, style);
    if (p.kind == Paint::Kind::none) return;
    if (p.kind == Paint::Kind::colour) {
      fill(contours, rule, p, nullptr, alpha);
      return;
    }
    const auto s = shader(p.gradient, m, box, viewport);
    if (s) fill(contours, rule, p, &*s, alpha);
  }

  std::optional<Path> shape_path(const Node& node, std::string_view name, const Viewport& viewport,
                                 const Style& style) const {
    auto len = [&](std::string_view key, Axis axis) -> std::optional<double> {
      const std::string* v = node.attribute(key);
      if (v == nullptr) return std::nullopt;
      return length(*v, axis, viewport, style.font_size);
    };
    if (name == "path") {
      const std::string* d = node.attribute("d");
      if (d == nullptr) return std::nullopt;
      return parse_path(*d);
    }
    if (name == "rect") {
      const double x = len("x", Axis::x).value_or(0), y = len("y", Axis::y).value_or(0);
      const double w = len("width", Axis::x).value_or(0), h = len("height", Axis::y).value_or(0);
      if (!(w > 0) || !(h > 0)) return std::nullopt;
      auto rx = len("rx", Axis::x), ry = len("ry", Axis::y);
      if (rx && *rx < 0) rx.reset();
      if (ry && *ry < 0) ry.reset();
      if (rx && !ry) ry = rx;
      if (ry && !rx) rx = ry;
      return rect_path(x, y, w, h, std::min(rx.value_or(0), w / 2),
                       std::min(ry.value_or(0), h / 2));
    }
    if (name == "circle" || name == "ellipse") {
      const double cx = len("cx", Axis::x).value_or(0), cy = len("cy", Axis::y).value_or(0);
      double rx = 0, ry = 0;
      if (name == "circle") {
        rx = ry = len("r", Axis::other).value_or(0);
      } else {
        auto ex = len("rx", Axis::x), ey = len("ry", Axis::y);
        if (ex && !ey) ey = ex;
        if (ey && !ex) ex = ey;
        rx = ex.value_or(0);
        ry = ey.value_or(0);
      }
      if (!(rx > 0) || !(ry > 0)) return std::nullopt;
      return ellipse_path(cx, cy, rx, ry);
    }
    if (name == "line") {
      using K = Segment::Kind;
      return Path{{K::move, {{len("x1", Axis::x).value_or(0), len("y1", Axis::y).value_or(0)}}},
                  {K::line, {{len("x2", Axis::x).value_or(0), len("y2", Axis::y).value_or(0)}}}};
    }
    // polyline, polygon
    const std::string* points = node.attribute("points");
    if (points == nullptr) return std::nullopt;
    const std::vector<double> v = number_list(*points);
    Path path;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
      path.push_back(
          {path.empty() ? Segment::Kind::move : Segment::Kind::line, {{v[i], v[i + 1]}}});
    }
    if (path.empty()) return std::nullopt;
    if (name == "polygon") path.push_back({Segment::Kind::close, {}});
    return path;
  }

  void draw_shape(const Node& node, std::string_view name, const Affine& m, const Style& style,
                  double opacity, const Viewport& viewport) {
    const auto path = shape_path(node, name, viewport, style);
    if (!path || path->empty()) return;
    std::vector<Polyline> lines;
    if (!flatten(*path, m, lines, m_points)) return stop(Limit::work);
    // The bounding box in user space, from the flattened outline.
    std::array<double, 4> box{0, 0, 0, 0};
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
      for (const Polyline& line : lines)
        if (line.points.size() > 2) contours.push_back(line.points);
      fill_with(style.fill, contours, style.fill_rule, style, opacity * style.fill_opacity, m, box,
                viewport);
    }
    if (style.stroke_style.width > 0 && trim(style.stroke) != "none") {
      StrokeStyle stroke = style.stroke_style;
      stroke.width *= scale_of(m);
      // A quadrilateral and a join for each point.
      std::uint64_t pieces = 0;
      for (const Polyline& line : lines) pieces += 8 * line.points.size();
      if (pieces > m_points) return stop(Limit::work);
      m_points -= pieces;
      fill_with(style.stroke, stroke_outline(lines, stroke), FillRule::non_zero, style,
                opacity * style.stroke_opacity, m, box, viewport);
    }
  }

  static std::vector<std::string> families(std::string_view list) {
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

  // A piece of a text: its characters, its properties, and where it starts when its element
  // says so (the first values of x, y, dx and dy).
  struct Piece {
    std::string text;
    Style style;
    std::optional<double> x, y;
    double dx = 0, dy = 0;
  };

  // The pieces of `node` (a text or a span in it) in order, each span with its own properties.
  void gather_pieces(const Node& node, const Style& style, const Viewport& viewport,
                     std::vector<Piece>& out, Piece& pending, int depth) const {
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
        Piece piece = pending;
        piece.text = child.text;
        piece.style = style;
        out.push_back(std::move(piece));
        pending = Piece{};
      } else if (local_name(child) == "tspan" && depth < 8) {
        const std::string* display = child.property("display");
        if (display && trim(*display) == "none") continue;
        Style inner = style;
        inherit(child, inner, viewport);
        gather_pieces(child, inner, viewport, out, pending, depth + 1);
      }
    }
  }

  // Draws a text piece by piece: each starts where its element places it, or where the one
  // before it ended.
  void draw_text(const Node& node, const Affine& m, const Style& style, double opacity,
                 const Viewport& viewport) {
    if (!m_paint_text) return;
    std::vector<Piece> pieces;
    Piece pending;
    gather_pieces(node, style, viewport, pieces, pending, 0);
    // White space as xml:space="default", over the whole text: new lines dropped, tabs as
    // spaces, runs of spaces as one, none at either end.
    bool space = true;
    for (Piece& piece : pieces) {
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
    double x = 0, y = 0;
    for (const Piece& piece : pieces) {
      if (piece.x) x = *piece.x;
      if (piece.y) y = *piece.y;
      x += piece.dx;
      y += piece.dy;
      if (piece.text.empty() || !piece.style.visible) continue;
      TextRun run;
      run.text = piece.text;
      run.x = x;
      run.y = y;
      run.families = families(piece.style.font_family);
      run.font_size = piece.style.font_size;
      run.weight = piece.style.font_weight;
      run.italic = piece.style.italic;
      run.anchor = piece.style.anchor;
      if (!(run.font_size > 0)) continue;
      const std::optional<TextMask> mask = m_paint_text(run, m, m_canvas.width, m_canvas.height);
      if (!mask) continue;
      if (std::isfinite(mask->advance)) x += mask->advance;
      paint_mask(*mask, paint(piece.style.fill, piece.style), opacity * piece.style.fill_opacity);
    }
  }

  void paint_mask(const TextMask& mask, const Paint& p, double alpha) {
    if (p.kind == Paint::Kind::none || mask.width <= 0 || mask.height <= 0 ||
        mask.coverage.size() != std::size_t(mask.width) * std::size_t(mask.height))
      return;
    std::optional<Shader> s;
    if (p.kind == Paint::Kind::gradient) {
      // The gradient spans the glyphs' box.
      const Affine identity;
      s = shader(p.gradient, identity,
                 {double(mask.left), double(mask.top), double(mask.width), double(mask.height)},
                 Viewport{double(m_canvas.width), double(m_canvas.height)});
      if (!s) return;
    }
    std::vector<float> cover(std::size_t(m_canvas.width), 0.0f);
    for (int y = 0; y < mask.height; ++y) {
      const int cy = mask.top + y;
      if (cy < 0 || cy >= m_canvas.height) continue;
      int lo = m_canvas.width, hi = 0;
      for (int x = 0; x < mask.width; ++x) {
        const int cx = mask.left + x;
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
    if (m_limit == Limit::none) m_limit = limit;
  }

  // Uses within uses, at most.
  static constexpr int k_max_use_nesting = 16;
  // Points of flattened outlines and stroke pieces, over the whole drawing: their memory.
  static constexpr std::uint64_t k_max_points = 4'000'000;

  MutableImageView m_canvas;
  const TextPainter& m_paint_text;
  std::map<std::string, const Node*, std::less<>> m_ids;
  std::vector<float> m_cells;  // the rasteriser's row, kept from shape to shape
  std::vector<Layer> m_layers;
  int m_open_layers = 0;
  int m_using = 0;
  std::uint64_t m_work = 0;
  std::uint64_t m_points = k_max_points;
  int m_elements = k_max_elements;
  Limit m_limit = Limit::none;
};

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
  Node root = KORVESSA_TRY_VALUE(XmlReader(bytes).read());
  std::vector<Rule> rules;
  gather_sheets(root, rules);
  if (!rules.empty()) apply_sheet(root, Sheet(rules));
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
  Drawer drawer(root, out.mutable_view(), paint_text);
  drawer.draw_document(root, m, viewport);
  const Status drawn = drawer.outcome();
  if (!drawn.ok()) out.rgb.clear();
  return drawn;
}

}  // namespace korvessa::images::svg
