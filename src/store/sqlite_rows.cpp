#include "store/sqlite_rows.hpp"

#include <charconv>

namespace korvessa::store {

std::string join_ids(const std::vector<std::int64_t>& ids) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(ids[i]);
  }
  return out;
}

std::vector<std::int64_t> split_ids(std::string_view text) {
  std::vector<std::int64_t> out;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    std::int64_t value = 0;
    std::from_chars(piece.data(), piece.data() + piece.size(), value);
    out.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

std::optional<std::vector<Slot>> parse_slots(std::string_view slots, std::size_t body_size) {
  std::vector<Slot> out;
  std::size_t position = 0;
  while (!slots.empty()) {
    const std::size_t comma = slots.find(',');
    const std::string_view slot = slots.substr(0, comma);
    const std::size_t colon = slot.find(':');
    std::size_t offset = 0;
    std::from_chars(slot.data(), slot.data() + colon, offset);
    if (colon == std::string_view::npos || offset < position || offset > body_size) {
      return std::nullopt;
    }
    out.push_back({offset, slot.substr(colon + 1)});
    position = offset;
    if (comma == std::string_view::npos) break;
    slots.remove_prefix(comma + 1);
  }
  return out;
}

std::vector<support::Json*> large_image_strings(support::Json& element) {
  std::vector<support::Json*> out;
  support::Json* holder = &element;
  if (auto it = element.find("snapshot"); it != element.end() && it->is_object()) holder = &*it;
  if (!holder->is_object()) return out;
  auto images = holder->find("images");
  if (images == holder->end() || !images->is_array()) return out;
  for (auto& image : *images) {
    if (!image.is_object()) continue;
    auto data = image.find("dataUrl");
    if (data != image.end() && data->is_string() &&
        data->get_ref<const std::string&>().size() >= k_blob_min_bytes) {
      out.push_back(&*data);
    }
  }
  return out;
}

}  // namespace korvessa::store
