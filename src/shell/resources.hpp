#pragma once
// The built-in resource table: the interface's files, stored Brotli-compressed and served
// decompressed with a content type chosen by extension.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/embedded.hpp"
#include "support/result.hpp"

namespace korvessa::shell {

// The content type for a resource path, chosen by its extension: "/index.html" gives
// "text/html; charset=utf-8"; an unknown extension gives "application/octet-stream".
[[nodiscard]] std::string_view content_type_for(std::string_view path);

// Decompresses a Brotli stream that must expand to exactly `expected_size` bytes.
[[nodiscard]] Result<std::string> brotli_decompress(std::span<const unsigned char> packed,
                                                    std::size_t expected_size);

class ResourceTable {
 public:
  // A table over `entries`, which must stay alive as long as the table; lookups need them
  // sorted by path, as the build writes them.
  explicit ResourceTable(std::span<const EmbeddedResource> entries);

  // The table compiled into this executable.
  [[nodiscard]] static const ResourceTable& builtin();

  // The entry stored under exactly `path`, or nullptr.
  [[nodiscard]] const EmbeddedResource* find(std::string_view path) const;

  // The decompressed bytes of `path`; not_found when the table has no such path, decode
  // when its stream is damaged.
  [[nodiscard]] Result<std::string> read(std::string_view path) const;

  [[nodiscard]] std::vector<std::string_view> paths() const;

 private:
  std::span<const EmbeddedResource> m_entries;
};

}  // namespace korvessa::shell
