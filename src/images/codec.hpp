#pragma once
// Decoding and encoding pictures. Pictures are handled as a web view draws them: the EXIF
// orientation is applied, colours are converted to sRGB from any embedded profile, and
// transparent parts are laid onto white. Encoded pictures carry no metadata (no GPS
// position, camera data or profile leaves with them). Every function is thread-safe.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "images/pixels.hpp"
#include "support/result.hpp"

namespace korvessa::images {

// Limits for untrusted pictures. A picture above them is refused from its header alone,
// before any pixel memory is taken.
inline constexpr std::int64_t k_max_pixels = 100'000'000;
inline constexpr int k_max_side = 16384;
inline constexpr std::size_t k_max_file_bytes = std::size_t(200) * 1024 * 1024;

// A decoded picture: opaque sRGB pixels, ready to be rendered to any number of slots.
using DecodedImage = PixelBuffer;

enum class OutputFormat { jpg, png, webp };

// Decodes the bytes of any picture that the image library reads (JPEG, PNG, WebP, GIF, SVG,
// TIFF, HEIF/AVIF...). SVG is rendered at its own size and never loads external files or
// addresses. Errors: `invalid_input` for a picture over the size limits (its message says
// so), `decode` for data that is not a readable picture.
[[nodiscard]] Result<DecodedImage> decode_image(std::string_view bytes);

// The same, reusing `out`'s memory (a worker decoding many pictures keeps one buffer).
[[nodiscard]] Status decode_image_into(std::string_view bytes, DecodedImage& out);

// Decodes the picture held in a data URL (base64 or percent-encoded).
[[nodiscard]] Result<DecodedImage> decode_data_url(std::string_view data_url);

// Encodes `pixels` (rows tightly packed or not) without metadata. JPEG uses 4:2:0 chroma
// subsampling at every quality, like a web view's encoder; `quality` is 1..100 and is
// ignored for PNG, which is lossless with adaptive row filtering.
[[nodiscard]] Result<std::string> encode_image(ImageView pixels, OutputFormat format, int quality);

}  // namespace korvessa::images
