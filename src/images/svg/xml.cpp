#include "images/svg/xml.hpp"

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>

#include "images/svg.hpp"
#include "images/svg/errors.hpp"
#include "images/svg/values.hpp"

// Expat reads the XML; its handlers build the tree and refuse what the reader does not take.
// Expat never loads an external entity or DTD unless given a handler for it, and none is set;
// parameter entities stay unparsed (its default); its protection against entities that expand
// exponentially stays on, though no declaration is taken at all: a document type with an
// internal subset is refused as it starts, any entity declaration (there is nowhere else one
// could come from) as it is read, and a reference in character data to an entity nobody
// declared is not read even where XML would let it pass (after a document type naming an outside
// definition; in an attribute value there, Expat drops it without calling any handler).

namespace korvessa::images::svg {
namespace {

struct FreeParser {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserHandle = std::unique_ptr<XML_ParserStruct, FreeParser>;

bool keeps_text(std::string_view name) {
  return name == "text" || name == "tspan" || name == "style" || name == "svg:style";
}

// The tree as the handlers build it, and the refusal or limit that stopped the parser.
class TreeBuilder {
 public:
  explicit TreeBuilder(XML_Parser parser) : m_parser(parser) {
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &TreeBuilder::on_start, &TreeBuilder::on_end);
    XML_SetCharacterDataHandler(parser, &TreeBuilder::on_text);
    XML_SetCommentHandler(parser, &TreeBuilder::on_comment);
    XML_SetProcessingInstructionHandler(parser, &TreeBuilder::on_instruction);
    XML_SetCdataSectionHandler(parser, &TreeBuilder::on_cdata_start, &TreeBuilder::on_cdata_end);
    XML_SetStartDoctypeDeclHandler(parser, &TreeBuilder::on_document_type);
    XML_SetEntityDeclHandler(parser, &TreeBuilder::on_entity_declaration);
    XML_SetSkippedEntityHandler(parser, &TreeBuilder::on_skipped_entity);
  }

  [[nodiscard]] const std::optional<Error>& error() const { return m_error; }
  [[nodiscard]] Node take_root() { return std::move(m_root); }

 private:
  // Expat may still call a handler or two after the parser is stopped (the end of the element
  // whose start stopped it): those are not taken.
  static TreeBuilder* self(void* data) {
    auto* b = static_cast<TreeBuilder*>(data);
    return b->m_error ? nullptr : b;
  }

  void stop(Error error) {
    if (!m_error) m_error = std::move(error);
    XML_StopParser(m_parser, XML_FALSE);
  }

  static void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    TreeBuilder* b = self(data);
    if (b == nullptr) return;
    if (int(b->m_open.size()) + 1 > k_max_depth)
      return b->stop(too_large("its elements nest over 64 deep"));
    if (++b->m_elements > k_max_elements)
      return b->stop(too_large("it holds over 100000 elements"));
    Node* node = &b->m_root;
    if (!b->m_open.empty()) {
      Node& parent = *b->m_open.back();
      node = &parent.children.emplace_back();
    }
    node->name = name;
    for (const XML_Char** a = attributes; a[0] != nullptr; a += 2)
      node->attributes.emplace_back(a[0], a[1]);
    b->m_open.push_back(node);
    b->m_text_run = false;
  }

  static void XMLCALL on_end(void* data, const XML_Char*) {
    TreeBuilder* b = self(data);
    if (b == nullptr) return;
    b->m_open.pop_back();
    b->m_text_run = false;
  }

  // Character data comes in pieces (at references and line ends); a run between tags,
  // comments and CDATA sections is one node.
  static void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    TreeBuilder* b = self(data);
    if (b == nullptr) return;
    if (b->m_open.empty() || !keeps_text(b->m_open.back()->name)) return;
    std::vector<Node>& children = b->m_open.back()->children;
    if (!b->m_text_run) {
      children.emplace_back();
      b->m_text_run = true;
    }
    children.back().text.append(text, std::size_t(length));
  }

  static void XMLCALL on_comment(void* data, const XML_Char*) { end_text_run(data); }

  static void XMLCALL on_instruction(void* data, const XML_Char*, const XML_Char*) {
    end_text_run(data);
  }

  static void end_text_run(void* data) {
    if (TreeBuilder* b = self(data)) b->m_text_run = false;
  }

  // A CDATA section is a node of its own, even when empty.
  static void XMLCALL on_cdata_start(void* data) {
    TreeBuilder* b = self(data);
    if (b == nullptr) return;
    b->m_text_run = false;
    if (b->m_open.empty() || !keeps_text(b->m_open.back()->name)) return;
    b->m_open.back()->children.emplace_back();
    b->m_text_run = true;
  }

  static void XMLCALL on_cdata_end(void* data) { end_text_run(data); }

  // A document type that only names its definition, as drawing programs write it, is passed
  // over: the definition is never fetched. One with declarations of its own is refused.
  static void XMLCALL on_document_type(void* data, const XML_Char*, const XML_Char*,
                                       const XML_Char*, int has_internal_subset) {
    TreeBuilder* b = self(data);
    if (b != nullptr && has_internal_subset != 0) b->stop(refused_declarations());
  }

  static void XMLCALL on_entity_declaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                            const XML_Char*, const XML_Char*, const XML_Char*,
                                            const XML_Char*) {
    if (TreeBuilder* b = self(data)) b->stop(refused_declarations());
  }

  static void XMLCALL on_skipped_entity(void* data, const XML_Char*, int) {
    if (TreeBuilder* b = self(data)) b->stop(not_a_picture());
  }

  XML_Parser m_parser;
  Node m_root;
  std::vector<Node*> m_open;  // the elements open, the root first
  int m_elements = 0;
  bool m_text_run = false;  // the last child of the open element is the text being read
  std::optional<Error> m_error;
};

// Whether expat stopped at markup that starts a declaration (`<!ENTITY`, `<!ELEMENT`, a
// second `<!DOCTYPE`...) outside a document type: refused like declarations, not taken for
// damage. Expat reports the error at or just after the `<!`.
bool at_declaration(std::string_view bytes, XML_Index at) {
  if (at < 0 || std::size_t(at) > bytes.size()) return false;
  const std::size_t open = bytes.rfind('<', std::size_t(at));
  if (open == std::string_view::npos || std::size_t(at) - open > 2) return false;
  const std::string_view markup = bytes.substr(open);
  return markup.starts_with("<!") && !markup.starts_with("<!--") &&
         !markup.starts_with("<![CDATA[");
}

}  // namespace

Result<Node> read_xml(std::string_view bytes) {
  const ParserHandle parser(XML_ParserCreate(nullptr));
  if (!parser) return make_error(ErrorCategory::internal, "the XML reader could not start");
  TreeBuilder builder(parser.get());
  // Fed in pieces that an int can count.
  constexpr std::size_t k_piece = std::size_t(1) << 30;
  XML_Status status = XML_STATUS_OK;
  std::size_t at = 0;
  do {
    const std::size_t size = std::min(k_piece, bytes.size() - at);
    const bool last = at + size == bytes.size();
    status = XML_Parse(parser.get(), bytes.data() + at, int(size), last ? XML_TRUE : XML_FALSE);
    at += size;
  } while (status == XML_STATUS_OK && at < bytes.size());
  if (builder.error()) return *builder.error();
  if (status != XML_STATUS_OK) {
    if (at_declaration(bytes, XML_GetCurrentByteIndex(parser.get()))) return refused_declarations();
    return not_a_picture();
  }
  return builder.take_root();
}

// Element names without the svg: prefix some editors write.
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

}  // namespace korvessa::images::svg
