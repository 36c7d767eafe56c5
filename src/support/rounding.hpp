#pragma once
// Rounding as JavaScript's Math.round does it: halves go toward positive infinity
// (2.5 -> 3, -2.5 -> -2, -333.5 -> -333).

#include <cmath>
#include <limits>

namespace korvessa::support {

[[nodiscard]] inline double round_half_up(double x) {
  if (!std::isfinite(x)) return x;
  double r = std::floor(x);
  if (x - r >= 0.5) r += 1.0;
  return r;
}

// NaN gives 0 and values beyond the range of long long are clamped, so no input is undefined.
[[nodiscard]] inline long long round_half_up_int(double x) {
  if (std::isnan(x)) return 0;
  const double r = round_half_up(x);
  if (r >= 9223372036854775807.0) return std::numeric_limits<long long>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
  return static_cast<long long>(r);
}

}  // namespace korvessa::support
