/*
 * Checks a Lanczos resizer for exact results on flat colour, on an unchanged size and on partial
 * output, and for averaging when it shrinks. The helper draws a whole picture into a tightly
 * packed buffer; two tests call the resizer directly, one to draw an offset window and one to draw
 * through a strided view into a larger canvas. Where the tolerance is 0, a rounding difference of
 * a single level fails the test.
 */
#include "images/resample.hpp"

#include <gtest/gtest.h>

#include <random>

#include "test_pictures.hpp"

namespace korvessa::images {
namespace {

using testing::at;

PixelBuffer resampled(const PixelBuffer& source, int width, int height) {
  PixelBuffer out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  ResampleWorkspace ws;
  // The output has the drawn size and the offset is 0, 0, so the window is the whole picture.
  resample_lanczos3(source.view(), width, height, 0, 0, out.mutable_view(), ws);
  return out;
}

TEST(Resample, FlatPicturesStayExactlyFlat) {
  const auto source = testing::solid(37, 23, {255, 7, 128});
  // Sides are kept, enlarged and reduced, down to a single pixel; filter weights that did not add
  // up to one after rounding would shift the colour.
  const std::pair<int, int> sizes[] = {{37, 23}, {100, 23}, {37, 90}, {2000, 3},
                                       {1, 1},   {5, 200},  {12, 8}};
  for (auto [w, h] : sizes) {
    const auto out = resampled(source, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_TRUE(testing::near(at(out, x, y), {255, 7, 128}, 0)) << w << "x" << h;
  }
}

TEST(Resample, SameSizeIsACopy) {
  PixelBuffer source{31, 17, std::vector<std::uint8_t>(31 * 17 * 3)};
  std::mt19937 rng(1);
  for (auto& b : source.rgb) b = std::uint8_t(rng());
  EXPECT_EQ(resampled(source, 31, 17).rgb, source.rgb);
}

TEST(Resample, AWindowEqualsThatPartOfTheWholePicture) {
  PixelBuffer source{60, 45, std::vector<std::uint8_t>(60 * 45 * 3)};
  std::mt19937 rng(2);
  for (auto& b : source.rgb) b = std::uint8_t(rng());
  struct Case {
    int drawn_w, drawn_h, x, y, w, h;
  };
  // The window is given in drawn coordinates, not source ones: the first case draws 60x45 as
  // 160x120 and takes columns 20 to 139.
  const Case cases[] = {{160, 120, 20, 0, 120, 120},
                        {40, 30, 5, 3, 30, 20},
                        {300, 45, 100, 10, 7, 30},
                        {61, 200, 0, 150, 61, 50}};
  for (const auto& c : cases) {
    const auto whole = resampled(source, c.drawn_w, c.drawn_h);
    PixelBuffer part{c.w, c.h, std::vector<std::uint8_t>(std::size_t(c.w) * c.h * 3)};
    ResampleWorkspace ws;
    resample_lanczos3(source.view(), c.drawn_w, c.drawn_h, c.x, c.y, part.mutable_view(), ws);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_TRUE(testing::near(at(part, x, y), at(whole, c.x + x, c.y + y), 0))
            << c.drawn_w << "x" << c.drawn_h << " at " << x << "," << y;
  }
}

TEST(Resample, WritesIntoAStridedWindowOnly) {
  // Drawing into the middle of a bigger canvas leaves the rest untouched.
  auto canvas = testing::solid(50, 40, {1, 2, 3});
  const auto source = testing::solid(10, 10, {200, 100, 50});
  // The start is five canvas rows plus seven 3-byte pixels in; with the canvas stride, rows step
  // over the 20 columns outside the window.
  MutableImageView window{canvas.rgb.data() + canvas.stride() * 5 + 7 * 3, 30, 20, canvas.stride()};
  ResampleWorkspace ws;
  resample_lanczos3(source.view(), 30, 20, 0, 0, window, ws);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) {
      const bool inside = x >= 7 && x < 37 && y >= 5 && y < 25;
      ASSERT_TRUE(testing::near(at(canvas, x, y),
                                inside ? testing::Rgb{200, 100, 50} : testing::Rgb{1, 2, 3}, 0))
          << x << "," << y;
    }
}

TEST(Resample, ReducingAveragesFineDetail) {
  // One-pixel black and white columns reduced four times read as mid grey.
  auto source = testing::solid(400, 40, {0, 0, 0});
  for (int x = 0; x < 400; x += 2) testing::paint(source, x, 0, x + 1, 40, {255, 255, 255});
  const auto out = resampled(source, 100, 10);
  // Half the columns are white, so the mean is 127.5. The five outer columns on either side are
  // not checked.
  for (int x = 5; x < 95; ++x) EXPECT_TRUE(testing::near(at(out, x, 5), {128, 128, 128}, 3)) << x;
}

}  // namespace
}  // namespace korvessa::images
