#pragma once
// The EXIF orientation of a picture, read from its bytes, and the turn that makes it upright.
// A web view draws every picture upright, so the program does too.

#include <string_view>

#include "images/pixels.hpp"

namespace korvessa::images {

// The EXIF orientation (1 to 8) in the bytes of a JPEG (APP1 "Exif"), PNG (eXIf chunk) or
// WebP (EXIF chunk) picture; 1 (upright) when there is none or it cannot be read. The EXIF
// block is read with bounds on every offset: a damaged one gives 1.
[[nodiscard]] int exif_orientation(std::string_view bytes);

// `image` turned and mirrored from `orientation` (1 to 8) to upright. Orientations 5 to 8
// swap width and height; 1 and values outside 1..8 leave the picture as it is.
void make_upright(PixelBuffer& image, int orientation);

}  // namespace korvessa::images
