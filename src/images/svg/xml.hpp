#pragma once
// The XML of an SVG read into a tree of elements, by Expat. Nothing outside the document is ever
// read: a document type that only names its definition is passed over, one with declarations of its
// own and any entity declaration are refused (`invalid_input`), as are elements nesting over
// `k_max_depth` or numbering over `k_max_elements`; anything that is not well-formed XML is
// not a readable picture (`decode`).

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.hpp"

namespace korvessa::images::svg {

using Declarations = std::vector<std::pair<std::string, std::string>>;

// An element, or a run of character data (a node without a name).
struct Node {
  std::string name;  // empty for character data
  Declarations attributes;
  Declarations style;  // the declarations of style sheets and the style attribute (css.hpp)
  std::vector<Node> children;
  std::string text;  // character data (only kept inside texts and style sheets)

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

// The document `bytes` (UTF-8, a byte order mark allowed, or the encoding it declares among
// ISO-8859-1, US-ASCII and UTF-16) as its root element, names and texts in UTF-8. Character data
// is kept only inside `text`, `tspan` and `style` elements: one node for each run between
// tags, comments and CDATA sections, references replaced.
[[nodiscard]] Result<Node> read_xml(std::string_view bytes);

// The element's name without the svg: prefix some editors write.
[[nodiscard]] std::string_view local_name(const Node& node);

// The document's elements by id (the first of each id), for `#id` references.
class Ids {
 public:
  explicit Ids(const Node& root);

  [[nodiscard]] const Node* find(std::string_view id) const;
  // The element that `node`'s href (or xlink:href) names as `#id`; a reference to anything
  // else is never followed.
  [[nodiscard]] const Node* referenced(const Node& node) const;

 private:
  void index(const Node& node, int depth);

  std::map<std::string, const Node*, std::less<>> m_ids;
};

}  // namespace korvessa::images::svg
