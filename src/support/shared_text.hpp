#pragma once
// A text that every copy shares: copying a project copies its pictures' data URLs by
// reference, never their bytes. The text itself never changes; assigning gives a new one.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace korvessa::support {

class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text)  // NOLINT(google-explicit-constructor): a text is a text
      : m_text(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT

  [[nodiscard]] const std::string& str() const { return m_text ? *m_text : empty_text(); }
  operator const std::string&() const { return str(); }  // NOLINT
  operator std::string_view() const { return str(); }    // NOLINT

  [[nodiscard]] std::size_t size() const { return str().size(); }
  [[nodiscard]] bool empty() const { return str().empty(); }
  [[nodiscard]] const char* data() const { return str().data(); }
  [[nodiscard]] bool starts_with(std::string_view prefix) const {
    return str().starts_with(prefix);
  }
  void clear() { m_text.reset(); }

  // True when both are copies of one text: equal without a look at the bytes.
  [[nodiscard]] bool shares(const SharedText& other) const { return m_text == other.m_text; }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.m_text == b.m_text || a.str() == b.str();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }

 private:
  static const std::string& empty_text() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const std::string> m_text;
};

}  // namespace korvessa::support
