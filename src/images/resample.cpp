#include "images/resample.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

namespace korvessa::images {
namespace {

// The hot loops are compiled twice, a baseline build and one for AVX2/FMA machines: chosen
// at load time where the toolchain can (target_clones, through the loader's ifuncs), or at the
// first call on Windows, so that both platforms compute the same pixels on the same machine.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(__clang__)
#define KORVESSA_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define KORVESSA_VECTOR_CLONES
#endif
#if defined(__GNUC__) && defined(__x86_64__) && defined(_WIN32) && !defined(__clang__)
#define KORVESSA_DISPATCH_BY_HAND 1
#else
#define KORVESSA_DISPATCH_BY_HAND 0
#endif

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

constexpr double k_lobes = 3.0;

double lanczos3(double x) {
  if (x == 0.0) return 1.0;
  if (x <= -k_lobes || x >= k_lobes) return 0.0;
  const double px = std::numbers::pi * x;
  return k_lobes * std::sin(px) * std::sin(px / k_lobes) / (px * px);
}

// Weights for output indices [first, first + count) of an axis scaled from `in_size` to
// `out_size`. Every output index gets the same number of taps; taps that fall outside the
// source are moved inside it (with zero weight), so the loops need no edge cases.
void compute_axis(ResampleWorkspace::Axis& axis, int in_size, int out_size, int first, int count) {
  const double ratio = double(in_size) / double(out_size);
  const double filter_scale = std::max(1.0, ratio);
  const double support = k_lobes * filter_scale;
  const int taps = std::min(in_size, int(std::ceil(2.0 * support)) + 1);
  axis.taps = taps;
  axis.start.resize(std::size_t(count));
  axis.weights.resize(std::size_t(count) * std::size_t(taps));

  std::vector<double> w(std::size_t(taps), 0.0);
  for (int i = 0; i < count; ++i) {
    const double center = (double(first + i) + 0.5) * ratio - 0.5;
    const int lowest = int(std::floor(center - support)) + 1;
    const int start = std::clamp(lowest, 0, in_size - taps);
    double sum = 0.0;
    for (int k = 0; k < taps; ++k) {
      w[std::size_t(k)] = lanczos3((double(start + k) - center) / filter_scale);
      sum += w[std::size_t(k)];
    }
    if (sum == 0.0) {
      // Unreachable for Lanczos3 windows, but keeps a degenerate axis well defined.
      std::fill(w.begin(), w.end(), 0.0);
      w[std::size_t(std::clamp(int(std::lround(center)) - start, 0, taps - 1))] = 1.0;
      sum = 1.0;
    }
    axis.start[std::size_t(i)] = start;
    float* weights = &axis.weights[std::size_t(i) * std::size_t(taps)];
    for (int k = 0; k < taps; ++k) weights[k] = float(w[std::size_t(k)] / sum);
  }
}

#if KORVESSA_DISPATCH_BY_HAND
namespace x86_64_v3 {
#define KORVESSA_LOOP_ATTRIBUTES __attribute__((target("arch=x86-64-v3")))
#include "images/resample_loops.inc"
#undef KORVESSA_LOOP_ATTRIBUTES
}  // namespace x86_64_v3
namespace baseline {
#define KORVESSA_LOOP_ATTRIBUTES
#include "images/resample_loops.inc"
#undef KORVESSA_LOOP_ATTRIBUTES
}  // namespace baseline

bool use_x86_64_v3() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("x86-64-v3");
  }();
  return supported;
}

void horizontal_row(const float* row, const int* start, const float* weights, int taps, int count,
                    std::uint8_t* out) {
  if (use_x86_64_v3()) return x86_64_v3::horizontal_row(row, start, weights, taps, count, out);
  baseline::horizontal_row(row, start, weights, taps, count, out);
}

void widen_row(const std::uint8_t* in, std::size_t bytes, float* out) {
  if (use_x86_64_v3()) return x86_64_v3::widen_row(in, bytes, out);
  baseline::widen_row(in, bytes, out);
}

void vertical_row(const std::uint8_t* const* rows, const float* weights, int taps,
                  std::size_t bytes, float* __restrict acc, std::uint8_t* __restrict out) {
  if (use_x86_64_v3()) return x86_64_v3::vertical_row(rows, weights, taps, bytes, acc, out);
  baseline::vertical_row(rows, weights, taps, bytes, acc, out);
}
#else
#define KORVESSA_LOOP_ATTRIBUTES KORVESSA_VECTOR_CLONES
#include "images/resample_loops.inc"
#undef KORVESSA_LOOP_ATTRIBUTES
#endif

}  // namespace

void resample_lanczos3(ImageView source, int drawn_width, int drawn_height, int window_x,
                       int window_y, MutableImageView out, ResampleWorkspace& ws) {
  assert(source.width > 0 && source.height > 0 && drawn_width > 0 && drawn_height > 0);
  assert(window_x >= 0 && window_y >= 0 && window_x + out.width <= drawn_width &&
         window_y + out.height <= drawn_height);
  if (out.width <= 0 || out.height <= 0) return;

  auto& ax = ws.m_x;
  auto& ay = ws.m_y;
  compute_axis(ax, source.width, drawn_width, window_x, out.width);
  compute_axis(ay, source.height, drawn_height, window_y, out.height);

  // Source columns and rows that the window reads.
  const int col0 = ax.start.front();
  const int col1 = ax.start.back() + ax.taps;
  const int row0 = ay.start.front();
  const int row1 = ay.start.back() + ay.taps;

  // The horizontal pass costs about one vector operation per pixel and tap, the vertical one
  // about a third of that (it runs on contiguous bytes); run first whichever pass shrinks
  // the work of the second.
  const double h_first =
      double(row1 - row0) * out.width * ax.taps + 0.35 * double(out.height) * out.width * ay.taps;
  const double v_first = 0.35 * double(out.height) * (col1 - col0) * ay.taps +
                         double(out.height) * out.width * ax.taps;

  std::vector<const std::uint8_t*> rows(std::size_t(ay.taps));
  std::vector<int> start_x(ax.start.size());
  for (std::size_t i = 0; i < start_x.size(); ++i) start_x[i] = ax.start[i] - col0;
  const std::size_t in_bytes = std::size_t(col1 - col0) * k_channels;
  if (ws.m_row.size() < in_bytes + 1) ws.m_row.resize(in_bytes + 1);
  const std::size_t out_bytes = std::size_t(out.width) * k_channels;
  if (ws.m_sums.size() < std::max(in_bytes, out_bytes))
    ws.m_sums.resize(std::max(in_bytes, out_bytes));

  if (h_first <= v_first) {
    const std::size_t stride = std::size_t(out.width) * k_channels;
    const std::size_t needed = stride * std::size_t(row1 - row0);
    if (ws.m_between.size() < needed) ws.m_between.resize(needed);
    for (int y = row0; y < row1; ++y) {
      widen_row(source.row(y) + std::size_t(col0) * k_channels, in_bytes, ws.m_row.data());
      horizontal_row(ws.m_row.data(), start_x.data(), ax.weights.data(), ax.taps, out.width,
                     ws.m_between.data() + stride * std::size_t(y - row0));
    }
    for (int y = 0; y < out.height; ++y) {
      const int first = ay.start[std::size_t(y)] - row0;
      for (int k = 0; k < ay.taps; ++k)
        rows[std::size_t(k)] = ws.m_between.data() + stride * std::size_t(first + k);
      vertical_row(rows.data(), &ay.weights[std::size_t(y) * std::size_t(ay.taps)], ay.taps, stride,
                   ws.m_sums.data(), out.row(y));
    }
  } else {
    // One row at a time: each vertically filtered row is filtered horizontally at once.
    if (ws.m_between.size() < in_bytes) ws.m_between.resize(in_bytes);
    std::uint8_t* between = ws.m_between.data();
    for (int y = 0; y < out.height; ++y) {
      const int first = ay.start[std::size_t(y)];
      for (int k = 0; k < ay.taps; ++k)
        rows[std::size_t(k)] = source.row(first + k) + std::size_t(col0) * k_channels;
      vertical_row(rows.data(), &ay.weights[std::size_t(y) * std::size_t(ay.taps)], ay.taps,
                   in_bytes, ws.m_sums.data(), between);
      widen_row(between, in_bytes, ws.m_row.data());
      horizontal_row(ws.m_row.data(), start_x.data(), ax.weights.data(), ax.taps, out.width,
                     out.row(y));
    }
  }
}

}  // namespace korvessa::images
