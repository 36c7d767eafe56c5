#pragma once
// How the store keeps an array element in a row: its compact JSON text with each large
// image data URL cut out, and a list of where each goes back, by the hash it is stored under.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "support/shared_text.hpp"
#include "support/strings.hpp"

namespace korvessa::store {

// Strings at least this long are stored once, by content, and shared between rows.
inline constexpr std::size_t k_blob_min_bytes = 4096;

// An order of rows as stored: their ids, joined by commas.
[[nodiscard]] std::string join_ids(const std::vector<std::int64_t>& ids);
// The ids of a stored order; a piece that is no number reads as 0.
[[nodiscard]] std::vector<std::int64_t> split_ids(std::string_view text);

// Where each large string goes back into an element's body: "offset:hash,offset:hash", the
// offsets in order and within the body.
struct Slot {
  std::size_t offset = 0;
  std::string_view hash;
};
// The slots of `slots` for a body of `body_size` bytes; nothing when the list is broken.
[[nodiscard]] std::optional<std::vector<Slot>> parse_slots(std::string_view slots,
                                                           std::size_t body_size);

// The large image data URLs of an element: `images[i].dataUrl` of a project, or of the
// `snapshot` of a history entry.
[[nodiscard]] std::vector<support::Json*> large_image_strings(support::Json& element);

// An array element ready for its row: compact JSON text with the large strings cut out,
// and where each goes back.
struct SplitElement {
  std::string body;
  std::string slots;  // "offset:hash,offset:hash"
  std::vector<std::string> hashes;
  // The large strings, for blobs not yet stored: in `owned`, or in the record written.
  std::vector<std::string_view> contents;
  std::vector<std::string> owned;
  // Per large string, the deferred text it stands for when it was not read (`contents`
  // is then empty); read only if its picture must be stored again.
  std::vector<const support::SharedText*> unread;
};

// The marks that hold the place of large strings while an element goes between its row and
// its JSON form, and of pictures not read yet. Each store has a random nonce of its own in
// them, so that no text the user wrote is taken for one.
class RowMarks {
 public:
  // The text before every mark of this store: "\x01kz:<nonce>:".
  [[nodiscard]] std::string prefix() const;
  // The mark that holds the place of the i-th large string in an element's text.
  [[nodiscard]] std::string marker(std::size_t i) const;
  // What stands for a picture that cannot be read until mark_unreadable() finds it.
  [[nodiscard]] std::string unreadable_mark() const;
  // Every item of `element` (a project, or a history entry's snapshot) whose data URL is
  // unreadable_mark() gets an empty one and the mark `unreadable`.
  void mark_unreadable(support::Json& element) const;
  // The mark that stands for the picture stored under `hash` until it is read.
  [[nodiscard]] std::string deferred_mark(std::string_view hash) const;
  // The hash a mark of deferred_mark() names; nothing for any other text.
  [[nodiscard]] std::optional<std::string> deferred_hash(const std::string& text) const;
  // How this store names a picture it holds, in a deferred text's tag.
  [[nodiscard]] std::string picture_tag(std::string_view hash) const;
  // The hash of a deferred text this store handed out; nothing for any other text.
  [[nodiscard]] std::optional<std::string> own_hash(const support::SharedText& text) const;

  // May name the hash of the i-th large string, `content`, without hashing it again.
  using KnownHash = std::function<std::optional<std::string>(std::size_t, std::string_view)>;
  // Cuts the marks of `out.contents` out of `text` into out.body, out.slots and out.hashes.
  // False when a mark is not found exactly once (it cannot happen unless a text holds this
  // run's nonce): the strings must then stay inline.
  bool cut_out_marks(const std::string& text, SplitElement& out, const KnownHash& known_hash) const;

 private:
  std::string m_nonce = support::random_hex(8);
};

}  // namespace korvessa::store
