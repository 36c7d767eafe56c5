#pragma once
// Decoding and encoding pictures. Pictures are handled as a web view draws them: the EXIF
// orientation is applied, colours are converted to sRGB from any embedded profile, and
// transparent parts are laid onto white. Encoded pictures carry no metadata (no GPS
// position, camera data or profile leaves with them). Every function is thread-safe.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "images/pixels.hpp"
#include "support/result.hpp"

namespace korvessa::images {

// Limits for untrusted pictures. A picture whose decoding would need more memory than
// k_max_decoded_bytes (its decoded pixels, and what its format's reader holds besides) is
// refused from its header alone, before any pixel memory is taken; a JPEG counts at the size
// it is decoded to (see DrawScale). A GIF or PNG over k_reduce_from_pixels whose data cannot
// fill its canvas is refused as unreadable the same way. On Linux SVG is drawn in a child
// process held to k_svg_cpu_seconds of CPU, k_svg_wall_seconds of waiting and
// k_max_decoded_bytes of extra memory; the reader of the other platforms (svg.hpp) bounds its
// own work.
inline constexpr std::uint64_t k_max_decoded_bytes = std::uint64_t(512) * 1024 * 1024;
inline constexpr std::size_t k_max_file_bytes = std::size_t(200) * 1024 * 1024;
inline constexpr int k_svg_cpu_seconds = 5;
inline constexpr int k_svg_wall_seconds = 20;
// Slot sizes a profile may ask for.
inline constexpr std::int64_t k_max_pixels = 100'000'000;
inline constexpr int k_max_side = 16384;
// Pictures up to this many pixels are always decoded whole.
inline constexpr std::int64_t k_reduce_from_pixels = 16'000'000;

// The largest scale at which the caller will draw a picture of `width` x `height` pixels
// (upright): 0.25 when its largest use is a quarter of its size, 1 or more when it is drawn
// at full size or larger. A picture over k_reduce_from_pixels is then decoded reduced, JPEG
// by its DCT scaling and other formats by a box filter while they load, never below that
// scale; an SVG is drawn at that scale when it is below 1.
using DrawScale = std::function<double(int width, int height)>;

// A decoded picture: opaque sRGB pixels, ready to be rendered to any number of slots. A
// picture decoded reduced keeps its own size in `full_width` and `full_height`.
using DecodedImage = PixelBuffer;

enum class OutputFormat { jpg, png, webp };

// Decodes the bytes of any picture that the image library reads (JPEG, PNG, WebP, GIF, SVG,
// TIFF, HEIF/AVIF...). SVG never loads external files or addresses. `scale` lets a large
// picture be decoded reduced (see DrawScale); without it pictures are decoded whole. Errors:
// `invalid_input` for a picture over the limits (its message says so), `decode` for data
// that is not a readable picture or an SVG over its budget; a damaged file's message says what
// is wrong with it ("not a readable picture: the file ends early", decoding_rules.hpp).
// `reduce_from` is the size in pixels above which a picture may be decoded reduced: intake, which
// keeps every picture at most 1000 pixels on its longer side, reduces from any size.
[[nodiscard]] Result<DecodedImage> decode_image(std::string_view bytes, const DrawScale& scale = {},
                                                std::int64_t reduce_from = k_reduce_from_pixels);

// The same, reusing `out`'s memory (a worker decoding many pictures keeps one buffer).
[[nodiscard]] Status decode_image_into(std::string_view bytes, DecodedImage& out,
                                       const DrawScale& scale = {},
                                       std::int64_t reduce_from = k_reduce_from_pixels);

// Decodes the picture held in a data URL (base64 or percent-encoded).
[[nodiscard]] Result<DecodedImage> decode_data_url(std::string_view data_url,
                                                   const DrawScale& scale = {});

// Keeps the image library's and the JPEG library's warnings off the terminal: they are
// dropped, and a picture they concern fails with the program's own message when it cannot be
// read. Called by every decoder; hosts may call it early.
void quiet_image_libraries();

// Encodes `pixels` (rows tightly packed or not) without metadata. JPEG uses 4:2:0 chroma
// subsampling at every quality, like a web view's encoder; `quality` is 1..100 and is
// ignored for PNG, which is lossless with adaptive row filtering.
[[nodiscard]] Result<std::string> encode_image(ImageView pixels, OutputFormat format, int quality);

// Names the encoders in use and their versions. Another version may encode the same pixels
// into other bytes, so whatever keeps encoded pictures keys them by this too.
[[nodiscard]] const std::string& encoder_identity();

}  // namespace korvessa::images
