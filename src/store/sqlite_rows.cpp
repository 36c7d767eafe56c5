#include "store/sqlite_rows.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "support/digest.hpp"
#include "support/strings.hpp"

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

std::string RowMarks::prefix() const {
  std::string out = "\x01kz:";
  out += m_nonce;
  out += ':';
  return out;
}

std::string RowMarks::marker(std::size_t i) const {
  std::string out = prefix();
  out += std::to_string(i);
  out += '\x01';
  return out;
}

std::string RowMarks::unreadable_mark() const { return prefix() + "unreadable\x01"; }

void RowMarks::mark_unreadable(support::Json& element) const {
  const std::string mark = unreadable_mark();
  support::Json* holder = &element;
  if (auto it = element.find("snapshot"); it != element.end() && it->is_object()) holder = &*it;
  if (!holder->is_object()) return;
  auto images = holder->find("images");
  if (images == holder->end() || !images->is_array()) return;
  for (auto& image : *images) {
    if (!image.is_object()) continue;
    auto data = image.find("dataUrl");
    if (data == image.end() || !data->is_string() || *data != mark) continue;
    *data = std::string();
    image["unreadable"] = true;
  }
}

std::string RowMarks::deferred_mark(std::string_view hash) const {
  std::string out = prefix();
  out += '#';
  out += hash;
  out += '\x01';
  return out;
}

std::optional<std::string> RowMarks::deferred_hash(const std::string& text) const {
  const std::string start = prefix() + "#";
  if (!text.starts_with(start) || text.back() != '\x01') return std::nullopt;
  return text.substr(start.size(), text.size() - start.size() - 1);
}

std::string RowMarks::picture_tag(std::string_view hash) const {
  std::string out = m_nonce;
  out += ':';
  out += hash;
  return out;
}

std::optional<std::string> RowMarks::own_hash(const support::SharedText& text) const {
  const std::string& tag = text.tag();
  if (tag.size() <= m_nonce.size() + 1 || !tag.starts_with(m_nonce) || tag[m_nonce.size()] != ':') {
    return std::nullopt;
  }
  return tag.substr(m_nonce.size() + 1);
}

bool RowMarks::cut_out_marks(const std::string& text, SplitElement& out,
                             const KnownHash& known_hash) const {
  std::vector<std::string> sentinels;
  std::vector<std::pair<std::size_t, std::size_t>> found;  // position, index
  for (std::size_t i = 0; i < out.contents.size(); ++i) {
    sentinels.push_back(support::stringify(support::Json(marker(i)), 0));
    const std::size_t at = text.find(sentinels[i]);
    if (at == std::string::npos || text.find(sentinels[i], at + 1) != std::string::npos) {
      return false;
    }
    found.emplace_back(at, i);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> hashes(out.contents.size());
  std::size_t position = 0;
  for (const auto& [at, index] : found) {
    out.body.append(text, position, at - position);
    std::optional<std::string> hash = known_hash(index, out.contents[index]);
    hashes[index] = hash ? std::move(*hash) : support::sha256_hex(out.contents[index]);
    if (!out.slots.empty()) out.slots += ',';
    out.slots += std::to_string(out.body.size());
    out.slots += ':';
    out.slots += hashes[index];
    position = at + sentinels[index].size();
  }
  out.body.append(text, position);
  out.hashes = std::move(hashes);
  return true;
}

}  // namespace korvessa::store
