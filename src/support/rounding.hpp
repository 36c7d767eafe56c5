#pragma once
// Rounding as JavaScript's Math.round does it: halves go toward positive infinity
// (2.5 -> 3, -2.5 -> -2, -333.5 -> -333).

#include <cmath>

namespace korvessa::support {

[[nodiscard]] inline double round_half_up(double x) {
  if (!std::isfinite(x)) return x;
  double r = std::floor(x);
  if (x - r >= 0.5) r += 1.0;
  return r;
}

[[nodiscard]] inline long long round_half_up_int(double x) {
  return static_cast<long long>(round_half_up(x));
}

}  // namespace korvessa::support
