#pragma once
// The size a picture file declares in its header, read without decoding it: cheap enough for
// a review that runs on every redraw to ask how much detail a picture has.

#include <optional>
#include <string_view>

#include "images/render.hpp"

namespace korvessa::images {

// The width and height that the header of a JPEG (its frame), PNG, GIF or WebP file declares,
// as stored (an EXIF turn would swap them); nothing for any other format or a damaged header.
[[nodiscard]] std::optional<Size> declared_size(std::string_view bytes);

// The same for the picture in a data URL, decoding only as much of it as the header needs.
[[nodiscard]] std::optional<Size> data_url_declared_size(std::string_view data_url);

}  // namespace korvessa::images
