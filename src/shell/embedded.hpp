#pragma once
// One built-in resource as the build embeds it: Brotli-compressed bytes under a path.

#include <cstddef>
#include <span>
#include <string_view>

namespace korvessa::shell {

struct EmbeddedResource {
  std::string_view path;      // "/index.html", always beginning with "/"
  const unsigned char* data;  // Brotli stream (RFC 7932)
  std::size_t size;           // bytes of `data`
  std::size_t raw_size;       // bytes once decompressed
};

// The resources compiled into this executable, sorted by path. Generated at build time from
// resources/ and the interface bundle built into the build folder.
std::span<const EmbeddedResource> builtin_resources();

}  // namespace korvessa::shell
