#include "support/json.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "support/strings.hpp"
#include "support/utf8.hpp"

namespace korvessa::support {

namespace {

// Number::toString: the shortest digits that read back as the same double, laid out as
// plain decimal for exponents up to 21 and as d.ddde±n beyond.
void write_double(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (v == 0) {  // also -0
    out += '0';
    return;
  }
  if (v < 0) {
    out += '-';
    v = -v;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // position of the decimal point after the first n digits
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(digits, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
}

constexpr std::int64_t k_max_safe = (std::int64_t{1} << 53);

void write_integer(std::string& out, std::int64_t v) {
  if (v > -k_max_safe && v < k_max_safe) {
    out += std::to_string(v);
  } else {
    write_double(out, static_cast<double>(v));  // what a JavaScript number holds
  }
}

void write_unsigned(std::string& out, std::uint64_t v) {
  if (v < static_cast<std::uint64_t>(k_max_safe)) {
    out += std::to_string(v);
  } else {
    write_double(out, static_cast<double>(v));
  }
}

void write_hex4(std::string& out, unsigned v) {
  out += "\\u";
  append_hex(out, static_cast<unsigned char>(v >> 8));
  append_hex(out, static_cast<unsigned char>(v & 0xFF));
}

// JSON.stringify's string form. Surrogate code points (WTF-8) print as \udxxx escapes, as
// JavaScript prints lone surrogates; other invalid bytes become U+FFFD.
void write_string(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    // A run of characters that need no escape goes in at once.
    std::size_t plain = i;
    while (plain < s.size()) {
      const unsigned char p = static_cast<unsigned char>(s[plain]);
      if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\') break;
      ++plain;
    }
    if (plain > i) {
      out.append(s.data() + i, plain - i);
      i = plain;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            write_hex4(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const auto d = detail::decode_utf8(s, i, /*allow_surrogates=*/true);
    if (!d.valid) {
      detail::append_utf8(out, detail::k_replacement);
    } else if (d.code_point >= 0xD800 && d.code_point <= 0xDFFF) {
      // A high and a low surrogate encoded one after the other still make one character.
      if (d.code_point <= 0xDBFF && i + d.size < s.size()) {
        const auto next = detail::decode_utf8(s, i + d.size, /*allow_surrogates=*/true);
        if (next.valid && next.code_point >= 0xDC00 && next.code_point <= 0xDFFF) {
          detail::append_utf8(
              out, 0x10000 + ((d.code_point - 0xD800) << 10) + (next.code_point - 0xDC00));
          i += d.size + next.size;
          continue;
        }
      }
      write_hex4(out, d.code_point);
    } else {
      out.append(s.substr(i, d.size));
    }
    i += d.size;
  }
  out += '"';
}

void newline(std::string& out, int indent, int level) {
  if (indent <= 0) return;
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

void write_value(std::string& out, const Json& v, int indent, int level) {
  switch (v.type()) {
    case Json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        if (!first) out += ',';
        first = false;
        newline(out, indent, level + 1);
        write_string(out, key);
        out += indent > 0 ? ": " : ":";
        write_value(out, item, indent, level + 1);
      }
      newline(out, indent, level);
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        newline(out, indent, level + 1);
        write_value(out, item, indent, level + 1);
      }
      newline(out, indent, level);
      out += ']';
      return;
    }
    case Json::value_t::string:
      write_string(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      write_integer(out, v.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      write_unsigned(out, v.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
      write_double(out, v.get<double>());
      return;
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
      out += "null";
      return;
  }
}

// Builds the document from parser events. Objects append their members directly and look
// keys up through an index once they grow, so that wide objects parse in linear time (the
// ordered map alone searches linearly on every insert); a repeated key keeps its first place
// and takes the last value, as JSON.parse does. Nesting beyond the limit stops the parse
// before anything deeper is built.
class Builder final : public nlohmann::json_sax<Json> {
 public:
  explicit Builder(int max_depth) : m_max_depth(max_depth) {}

  bool null() override { return value(Json()); }
  bool boolean(bool v) override { return value(Json(v)); }
  bool number_integer(number_integer_t v) override { return value(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return value(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return value(Json(v)); }
  bool string(string_t& v) override { return value(Json(std::move(v))); }
  bool binary(binary_t&) override { return value(Json()); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool key(string_t& k) override {
    m_key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    std::string message = e.what();
    // "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
    if (const auto pos = message.find("] ");
        message.starts_with("[json.") && pos != std::string::npos) {
      message.erase(0, pos + 2);
    }
    if (m_error.empty()) m_error = "invalid JSON: " + message;
    return false;
  }

  Json& root() { return m_root; }
  [[nodiscard]] const std::string& error() const { return m_error; }

 private:
  static constexpr std::size_t k_index_from = 16;  // members before an object gets an index

  struct Open {
    Json* value;
    std::unordered_map<std::string, std::size_t> index;
  };

  bool value(Json v) {
    add(std::move(v));
    return true;
  }

  Json* add(Json v) {
    if (m_stack.empty()) {
      m_root = std::move(v);
      return &m_root;
    }
    Open& top = m_stack.back();
    if (top.value->is_array()) {
      top.value->get_ref<Json::array_t&>().push_back(std::move(v));
      return &top.value->get_ref<Json::array_t&>().back();
    }
    Json::object_t::Container& members = top.value->get_ref<Json::object_t&>();
    if (const auto at = find_member(top, members); at < members.size()) {
      members[at].second = std::move(v);
      return &members[at].second;
    }
    members.emplace_back(m_key, std::move(v));
    if (!top.index.empty()) {
      top.index.emplace(m_key, members.size() - 1);
    } else if (members.size() >= k_index_from) {
      for (std::size_t i = 0; i < members.size(); ++i) top.index.emplace(members[i].first, i);
    }
    return &members.back().second;
  }

  std::size_t find_member(const Open& top, const Json::object_t::Container& members) const {
    if (!top.index.empty()) {
      const auto it = top.index.find(m_key);
      return it == top.index.end() ? members.size() : it->second;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == m_key) return i;
    }
    return members.size();
  }

  bool open(Json container) {
    if (static_cast<int>(m_stack.size()) >= m_max_depth) {
      m_error = "JSON nested deeper than " + std::to_string(m_max_depth) + " levels";
      return false;
    }
    Json* slot = add(std::move(container));
    m_stack.push_back(Open{slot, {}});
    return true;
  }

  bool close() {
    m_stack.pop_back();
    return true;
  }

  int m_max_depth;
  Json m_root;
  std::vector<Open> m_stack;
  std::string m_key;
  std::string m_error;
};

int hex4(std::string_view t, std::size_t at) {
  if (at + 4 > t.size()) return -1;
  int v = 0;
  for (std::size_t k = at; k < at + 4; ++k) {
    const char c = t[k];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// JSON.parse accepts "\ud800" escapes that pair with nothing (JSON.stringify writes them for
// a string cut inside an emoji), but they have no UTF-8 form. Each such escape becomes
// "\ufffd", six characters for six, so error positions stay true. Empty when the text needs
// no change.
std::string replace_lone_surrogate_escapes(std::string_view t) {
  std::string fixed;
  bool in_string = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (!in_string) {
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\' || i + 1 >= t.size()) continue;
    if (t[i + 1] != 'u') {
      ++i;  // a two-character escape
      continue;
    }
    const int v = hex4(t, i + 2);
    if (v < 0xD800 || v > 0xDFFF) {
      i += 1;
      continue;
    }
    if (v <= 0xDBFF && i + 11 < t.size() && t[i + 6] == '\\' && t[i + 7] == 'u') {
      const int low = hex4(t, i + 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i += 11;  // a proper pair
        continue;
      }
    }
    if (fixed.empty()) fixed.assign(t);
    fixed.replace(i, 6, "\\ufffd");
    i += 5;
  }
  return fixed;
}

}  // namespace

std::string stringify(const Json& value, int indent) {
  std::string out;
  write_value(out, value, indent < 0 ? 0 : (indent > 10 ? 10 : indent), 0);
  return out;
}

Result<Json> parse_json(std::string_view text, int max_depth) {
  const std::string fixed = replace_lone_surrogate_escapes(text);
  if (!fixed.empty()) text = fixed;
  Builder builder(max_depth);
  try {
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json,
                                    /*strict=*/true);
    if (!ok || !builder.error().empty()) {
      return make_error(ErrorCategory::decode,
                        builder.error().empty() ? "invalid JSON" : builder.error());
    }
  } catch (const std::exception& e) {  // out of memory
    return make_error(ErrorCategory::decode, std::string("invalid JSON: ") + e.what());
  }
  return std::move(builder.root());
}

const Json* find(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(std::string(key));
  if (it == object.end()) return nullptr;
  return &*it;
}

std::string get_string(const Json& object, std::string_view key, std::string_view fallback) {
  const Json* v = find(object, key);
  if (v == nullptr || !v->is_string()) return std::string(fallback);
  return v->get<std::string>();
}

bool has_string(const Json& object, std::string_view key) {
  const Json* v = find(object, key);
  return v != nullptr && v->is_string();
}

}  // namespace korvessa::support
