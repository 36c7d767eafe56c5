#include "shell/resources.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace korvessa::shell {

namespace {

struct ContentType {
  std::string_view extension;
  std::string_view type;
};

// clang-format off
constexpr ContentType k_content_types[] = {
  {".html",        "text/html; charset=utf-8"},
  {".js",          "text/javascript; charset=utf-8"},
  {".mjs",         "text/javascript; charset=utf-8"},
  {".css",         "text/css; charset=utf-8"},
  {".svg",         "image/svg+xml"},
  {".webmanifest", "application/manifest+json"},
  {".json",        "application/json"},
  {".map",         "application/json"},
  {".txt",         "text/plain; charset=utf-8"},
  {".png",         "image/png"},
  {".jpg",         "image/jpeg"},
  {".jpeg",        "image/jpeg"},
  {".webp",        "image/webp"},
  {".gif",         "image/gif"},
  {".ico",         "image/x-icon"},
  {".woff2",       "font/woff2"},
  {".woff",        "font/woff"},
  {".ttf",         "font/ttf"},
  {".wasm",        "application/wasm"},
};
// clang-format on

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  return std::equal(text.begin(), text.end(), suffix.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  for (const auto& row : k_content_types) {
    if (ends_with_ignoring_case(path, row.extension)) return row.type;
  }
  return "application/octet-stream";
}

Result<std::string> brotli_decompress(std::span<const unsigned char> packed,
                                      std::size_t expected_size) {
  // One byte of room beyond the expected size lets an over-long stream show itself.
  std::string out(expected_size + 1, '\0');
  std::size_t out_size = out.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(packed.size(), packed.data(), &out_size,
                                                       reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != expected_size) {
    return make_error(ErrorCategory::decode, "damaged built-in resource");
  }
  out.resize(out_size);
  return out;
}

ResourceTable::ResourceTable(std::span<const EmbeddedResource> entries) : m_entries(entries) {}

const ResourceTable& ResourceTable::builtin() {
  static const ResourceTable table(builtin_resources());
  return table;
}

const EmbeddedResource* ResourceTable::find(std::string_view path) const {
  auto it =
      std::lower_bound(m_entries.begin(), m_entries.end(), path,
                       [](const EmbeddedResource& e, std::string_view p) { return e.path < p; });
  if (it == m_entries.end() || it->path != path) return nullptr;
  return &*it;
}

Result<std::string> ResourceTable::read(std::string_view path) const {
  const EmbeddedResource* entry = find(path);
  if (!entry)
    return make_error(ErrorCategory::not_found, "no built-in resource " + std::string(path));
  return brotli_decompress({entry->data, entry->size}, entry->raw_size);
}

std::vector<std::string_view> ResourceTable::paths() const {
  std::vector<std::string_view> out;
  out.reserve(m_entries.size());
  for (const auto& entry : m_entries) out.push_back(entry.path);
  return out;
}

}  // namespace korvessa::shell
