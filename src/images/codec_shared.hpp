#pragma once
// The parts of the codec that both platforms share: JPEG through libjpeg (decoding, with its
// DCT scaling, and encoding), WebP encoding through libwebp, and the choice of encoder by
// format. The platform's codec (codec_vips.cpp, codec_windows.cpp) reads every other format
// and writes PNG.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "images/codec.hpp"

namespace korvessa::images::detail {

// The reduction, 1, 2, 4 or 8, for a picture of `width` x `height` (upright) drawn at most at
// `scale` of its size: 1 for pictures small enough to decode whole.
[[nodiscard]] int reduction(std::int64_t width, std::int64_t height, const DrawScale& scale,
                            std::int64_t reduce_from);

// Whether a JPEG with marker blocks (EXIF, XMP, a colour profile) is decoded here:
// `refuse` leaves it to the general path, which converts profiles and turns by the EXIF
// orientation; `allow` decodes its pixels as they are (the caller turns them).
enum class JpegMarkers { refuse, allow };

// Turns one decoded row of `width` CMYK pixels (4 bytes each, as the file stores them) into
// RGB.
using CmykRow = std::function<void(const std::uint8_t* cmyk, std::uint8_t* rgb, int width)>;

// Decodes a YCbCr or grey JPEG straight into `out`, reduced by libjpeg's DCT scaling when
// `scale` allows (with `orientation` 5 to 8 the upright size is the other way round). What
// intake stores is such a plain JPEG, so every export render takes this path, at about a third
// of the cost of the general one. With `cmyk`, CMYK and YCCK pictures are decoded too, each
// row turned into RGB by it. Anything else, or any trouble, returns false; a file whose data
// ends before its picture does sets `cut_short` as well.
[[nodiscard]] bool decode_jpeg(std::string_view bytes, DecodedImage& out, const DrawScale& scale,
                               std::int64_t reduce_from, JpegMarkers markers, int orientation = 1,
                               const CmykRow* cmyk = nullptr, bool* cut_short = nullptr);

// Baseline JPEG with libjpeg's standard tables scaled to `quality`, 4:2:0 chroma, no JFIF or
// other marker: the same bytes the image library writes with metadata stripped.
[[nodiscard]] Result<std::string> encode_jpeg(const std::uint8_t* data, int width, int height,
                                              std::size_t stride, int quality);

// Lossy WebP at `quality` (0..100) with no metadata block.
[[nodiscard]] Result<std::string> encode_webp(ImageView pixels, int quality);

// PNG at zlib level 3 with every row filter tried, no metadata: the platform's writer (the
// image library on Linux, libpng on Windows).
[[nodiscard]] Result<std::string> encode_png(ImageView pixels);

// "jpeg <version>; webp <version>", the start of encoder_identity().
[[nodiscard]] std::string jpeg_and_webp_identity();

}  // namespace korvessa::images::detail
