/*
 * Checks rounding of halves toward positive infinity, with the double and the integer form run
 * over one table.
 */
#include "support/rounding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvessa::support {
namespace {

TEST(RoundHalfUp, HalvesGoTowardPositiveInfinity) {
  struct Case {
    double in;
    double out;
  };
  // Two entries defeat floor(x + 0.5): 0.49999999999999994 + 0.5 is rounded to 1.0 in a double,
  // and 4503599627370497 + 0.5 becomes 4503599627370498.
  const Case cases[] = {
      {0.5, 1},        {-0.5, 0},
      {1.5, 2},        {2.5, 3},
      {-2.5, -2},      {-333.5, -333},
      {112.5, 113},    {112.49, 112},
      {-112.51, -113}, {0.49999999999999994, 0},
      {-0.2, 0},       {7, 7},
      {-7, -7},        {4503599627370497.0, 4503599627370497.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round_half_up(c.in), c.out) << c.in;
    EXPECT_EQ(round_half_up_int(c.in), static_cast<long long>(c.out)) << c.in;
  }
}

TEST(RoundHalfUp, NonFiniteValuesPassThrough) {
  EXPECT_TRUE(std::isnan(round_half_up(std::nan(""))));
  EXPECT_EQ(round_half_up(std::numeric_limits<double>::infinity()),
            std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace korvessa::support
