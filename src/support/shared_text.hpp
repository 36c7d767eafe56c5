#pragma once
// A text that every copy shares: copying a project copies its pictures' data URLs by
// reference, never their bytes. The text itself never changes; assigning gives a new one.
//
// A text may also be deferred: its source names it by a tag and reads it on first use, so
// that a list of projects can be held without reading every picture. Reading happens once,
// whichever copy asks first, from any thread.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvessa::support {

class SharedText {
 public:
  // Reads a deferred text; nothing when it cannot be had (the text then reads as empty).
  using Reader = std::function<std::optional<std::string>()>;

  SharedText() = default;
  SharedText(std::string text)  // NOLINT(google-explicit-constructor): a text is a text
      : m_body(text.empty() ? nullptr : std::make_shared<const Body>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT

  // A text that `read` gives when it is first needed. `tag` lets its source know it again
  // without reading it (a store, the hash it keeps the text under).
  [[nodiscard]] static SharedText deferred(std::string tag, Reader read) {
    SharedText out;
    out.m_body = std::make_shared<const Body>(std::move(tag), std::move(read));
    return out;
  }

  [[nodiscard]] const std::string& str() const { return m_body ? m_body->text() : empty_text(); }
  operator const std::string&() const { return str(); }  // NOLINT
  operator std::string_view() const { return str(); }    // NOLINT

  [[nodiscard]] std::size_t size() const { return str().size(); }
  [[nodiscard]] bool empty() const { return str().empty(); }
  [[nodiscard]] const char* data() const { return str().data(); }
  [[nodiscard]] bool starts_with(std::string_view prefix) const {
    return str().starts_with(prefix);
  }
  void clear() { m_body.reset(); }

  // The tag of a deferred text (read or not); empty for any other.
  [[nodiscard]] const std::string& tag() const { return m_body ? m_body->tag : empty_text(); }
  // False only for a deferred text nobody has asked for yet.
  [[nodiscard]] bool ready() const { return !m_body || m_body->ready(); }

  // True when both are copies of one text: equal without a look at the bytes.
  [[nodiscard]] bool shares(const SharedText& other) const { return m_body == other.m_body; }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.m_body == b.m_body || a.str() == b.str();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }

 private:
  struct Body {
    explicit Body(std::string text) : value(std::move(text)) {}
    Body(std::string tag_text, Reader read) : tag(std::move(tag_text)), reader(std::move(read)) {}

    const std::string& text() const {
      if (reader) {
        std::call_once(once, [this] {
          if (auto read = reader()) value = std::move(*read);
          done.store(true, std::memory_order_release);
        });
      }
      return value;
    }
    bool ready() const { return !reader || done.load(std::memory_order_acquire); }

    const std::string tag;
    const Reader reader;
    mutable std::string value;
    mutable std::once_flag once;
    mutable std::atomic<bool> done{false};
  };

  static const std::string& empty_text() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const Body> m_body;
};

}  // namespace korvessa::support
