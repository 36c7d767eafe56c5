#pragma once
// The render cache's file format and names, shared by its platform parts
// (render_cache_posix.cpp, render_cache_windows.cpp): a kept picture is a header (magic,
// quality, source size, CRC-32 and length of the bytes, little-endian) and then the encoded
// bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "export/render_cache.hpp"

namespace korvessa::export_::detail {

inline constexpr std::string_view k_kept_suffix = ".pic";
inline constexpr std::size_t k_kept_header_size = 6 + 4 * 4 + 8;
inline constexpr std::string_view k_temporary_suffix = ".tmp";

// The file content that keeps `picture`.
[[nodiscard]] std::string encode_kept(const RenderCache::Picture& picture);

// The picture in `content`; none when it is damaged or of another format.
[[nodiscard]] std::optional<RenderCache::Picture> decode_kept(std::string_view content);

}  // namespace korvessa::export_::detail
