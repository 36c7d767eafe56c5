#pragma once
// How the store keeps an array element in a row: its compact JSON text with each large
// image data URL cut out, and a list of where each goes back, by the hash it is stored under.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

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

}  // namespace korvessa::store
