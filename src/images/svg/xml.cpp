#include "images/svg/xml.hpp"

#include <charconv>

#include "images/svg.hpp"
#include "images/svg/errors.hpp"
#include "images/svg/values.hpp"
#include "support/utf8.hpp"

namespace korvessa::images::svg {
namespace {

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

  Status declaration() const { return refused_declarations(); }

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
}  // namespace

std::string_view local_name(const Node& node) {
  std::string_view n = node.name;
  if (n.starts_with("svg:")) n.remove_prefix(4);
  return n;
}

Ids::Ids(const Node& root) { index(root, 0); }

void Ids::index(const Node& node, int depth) {
  if (depth > k_max_depth) return;
  if (const std::string* id = node.attribute("id")) m_ids.emplace(*id, &node);
  for (const Node& child : node.children) index(child, depth + 1);
}

const Node* Ids::find(std::string_view id) const {
  const auto found = m_ids.find(id);
  return found == m_ids.end() ? nullptr : found->second;
}

const Node* Ids::referenced(const Node& node) const {
  const std::string* href = node.attribute("href");
  if (href == nullptr) href = node.attribute("xlink:href");
  if (href == nullptr) return nullptr;
  const std::string_view h = trim(*href);
  if (!h.starts_with("#")) return nullptr;
  return find(h.substr(1));
}

Result<Node> read_xml(std::string_view bytes) { return XmlReader(bytes).read(); }

}  // namespace korvessa::images::svg
