#pragma once
// Separable Lanczos3 resampling of RGB pictures to an exact size, with separate horizontal
// and vertical scales. Only the visible window of the scaled picture is computed, so a
// "cover" placement that crops half of the drawn picture costs half as much.

#include <cstdint>
#include <vector>

#include "images/pixels.hpp"

namespace korvessa::images {

// Scratch memory for resampling. Keep one per worker thread and pass it to every call:
// first writes to fresh memory are expensive, so the buffers are grown but never shrunk.
class ResampleWorkspace {
 public:
  struct Axis {
    std::vector<int> start;      // first source index of each output index
    std::vector<float> weights;  // `taps` weights per output index, summing to 1
    int taps = 0;
  };

 private:
  friend void resample_lanczos3(ImageView, int, int, int, int, MutableImageView,
                                ResampleWorkspace&);
  Axis m_x, m_y;
  std::vector<std::uint8_t> m_between;  // result of the first pass
  std::vector<float> m_row;             // one row widened to floats for the horizontal pass
  std::vector<float> m_sums;            // one row of sums of the vertical pass
};

// Scales `source` to `drawn_width` x `drawn_height` and writes the part of the scaled picture
// that starts at (`window_x`, `window_y`) and has the size of `out` into `out`. The window
// must lie within the scaled picture. Example: a 1000x750 source drawn 2667x2000 for a
// 2000x2000 cover slot at x = -333 is written with window_x 333, window_y 0.
void resample_lanczos3(ImageView source, int drawn_width, int drawn_height, int window_x,
                       int window_y, MutableImageView out, ResampleWorkspace& workspace);

}  // namespace korvessa::images
