#pragma once
// Pixel buffers: 8-bit sRGB, three interleaved channels (R, G, B), opaque. Every decoded
// picture is brought into this one form, so resampling and encoding have a single layout.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvessa::images {

inline constexpr int k_channels = 3;

// A read-only window onto RGB rows; `stride` is the distance between rows in bytes.
struct ImageView {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;

  [[nodiscard]] const std::uint8_t* row(int y) const { return data + stride * std::size_t(y); }
};

// A writable window onto RGB rows.
struct MutableImageView {
  std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;

  [[nodiscard]] std::uint8_t* row(int y) const { return data + stride * std::size_t(y); }
  [[nodiscard]] operator ImageView() const { return {data, width, height, stride}; }
};

// An owned RGB picture with tightly packed rows. Decoded once, it can be rendered to any
// number of slots.
struct PixelBuffer {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
  // The picture's own size when it was decoded reduced; 0 when the pixels are full size.
  int full_width = 0;
  int full_height = 0;

  [[nodiscard]] int own_width() const { return full_width > 0 ? full_width : width; }
  [[nodiscard]] int own_height() const { return full_height > 0 ? full_height : height; }

  [[nodiscard]] std::size_t stride() const { return std::size_t(width) * k_channels; }
  [[nodiscard]] ImageView view() const { return {rgb.data(), width, height, stride()}; }
  [[nodiscard]] MutableImageView mutable_view() { return {rgb.data(), width, height, stride()}; }
};

}  // namespace korvessa::images
