#pragma once
// The rules both platforms' codecs follow where their libraries would answer differently, so
// that a picture gives the same pixels on Linux and Windows, the ones a web view shows: which
// damage refuses a file and what its message says, how a PNG's gAMA chunk changes its colours,
// and how a CMYK JPEG without a colour profile is turned into RGB. docs/decoding.md lists them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace korvessa::images {

// Whether `error` refuses a damaged file (its message names the damage): such a picture is
// refused when it is added, where one that is merely of a format the program does not draw is
// kept as read.
[[nodiscard]] bool is_damaged(const Error& error);

}  // namespace korvessa::images

namespace korvessa::images::detail {

// What is wrong with a damaged file, after "not a readable picture: " in its message.
inline constexpr std::string_view k_ends_early = "the file ends early";
inline constexpr std::string_view k_checksum_wrong = "a checksum does not match";
inline constexpr std::string_view k_data_damaged = "its data is damaged";

// The `decode` error for a file with that damage.
[[nodiscard]] Error damaged(std::string_view reason);

// Checks a PNG's structure before any reader takes it: every chunk within the file. A chunk
// declaring more bytes than follow it, whatever its type, is a file cut short, and is refused
// without any of it being read or allocated. Not a PNG at all: Ok (the caller decides).
[[nodiscard]] Status check_png_chunks(std::string_view bytes);

// Checks a PNG's image data, once the header allows it to be decoded: a complete deflate
// stream whose Adler checksum holds, and that inflates to every row the header declares. Chunk CRCs
// are not checked: a web view draws a file with a wrong one, and so does the program. Data after
// the end of the deflate stream, or a missing IEND after it, is left alone as a web view leaves it.
[[nodiscard]] Status check_png_data(std::string_view bytes);

// Checks that a GIF holds its first frame whole (every block up to the end of that frame's
// data, and codes for every pixel of it), and that a WebP holds the bytes its RIFF header
// declares: Ok, or "the file ends early". Other files: Ok.
[[nodiscard]] Status check_gif(std::string_view bytes);
[[nodiscard]] Status check_webp(std::string_view bytes);

// What a PNG's chunks before its image data say of its colours.
struct PngColours {
  bool profile = false;         // iCCP
  bool srgb = false;            // sRGB
  bool chromaticities = false;  // cHRM
  std::uint32_t gamma = 0;      // gAMA times 100000; 0 without one
};
[[nodiscard]] PngColours png_colours(std::string_view bytes);

// Whether the gAMA chunk changes the pixels, as Chromium decides: not when an iCCP or sRGB
// chunk says what the colours are, nor, without a cHRM chunk, when it is within 2000 of sRGB's
// 45455 (Chromium then takes the file as sRGB).
[[nodiscard]] bool gamma_applies(const PngColours& colours);

// The sRGB value of every stored value 0..`max` (255 or 65535) of a file with that gAMA:
// the stored value raised to 1 / gamma gives the light, which is then encoded by sRGB's
// curve. Grey and colour channels take the table; alpha does not.
[[nodiscard]] std::vector<std::uint16_t> gamma_table(std::uint32_t gamma, std::uint32_t max);

// What a JPEG's header says of its colours: the ICC profile its APP2 "ICC_PROFILE" markers
// carry (split over several when large, each numbered, all needed), whether an Adobe APP14
// marker is there, and the number of components of its frame.
struct JpegColours {
  std::string icc;
  bool adobe = false;
  int components = 0;
};
[[nodiscard]] JpegColours jpeg_colours(std::string_view bytes);

// How a CMYK JPEG stores its inks: as they are, or inverted (255 is no ink), as Adobe's
// writers store them where an Adobe APP14 marker says so.
enum class CmykBytes { ink, inverted };

// A CMYK row (as libjpeg hands a CMYK or YCCK picture over: four bytes a pixel) as a web view
// turns it into RGB without a profile: each channel is (255 - ink) * (255 - black) / 255.
void cmyk_to_rgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int width, CmykBytes stored);

}  // namespace korvessa::images::detail
