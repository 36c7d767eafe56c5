#pragma once
// How many pixels a picture file can describe at most, read from its own structure.
//
// A GIF or PNG file cannot describe more pixels than its compressed data expands to: deflate
// makes at most 1032 bytes of one byte, and a GIF code of at least two bits stands for at most
// 4096 pixels. A file that claims more (a few dozen bytes declaring a canvas of a hundred
// million pixels, the rest left to the reader to fill with background) is cut short or built
// to make the reader fill memory for nothing; the decoder refuses it before it allocates.

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvessa::images {

// The most pixels the data of `bytes` can fill: for a GIF, those of its first frame's
// compressed data; for a PNG, those of its image data at its bit depth and colour type.
// nullopt for other formats and for files too damaged to tell (the decoder then decides).
// Pixels outside the first frame of a GIF count as unfilled, since nothing describes them.
[[nodiscard]] std::optional<std::uint64_t> max_pixels_described(std::string_view bytes);

}  // namespace korvessa::images
