#include <gtest/gtest.h>

#include <vector>
#include <vips/vips8>

#include "model/project_ops.hpp"
#include "support/data_url.hpp"

// The demo cover drawn by libvips (through librsvg): a test of the picture itself, on the
// platforms that have a renderer for SVG.

namespace korvessa::model {
namespace {

// Draws the decoded cover and looks at the pixels each described element covers.
TEST(DemoProject, CoverRendersAsDescribed) {
  ASSERT_EQ(VIPS_INIT("model_test"), 0);
  auto decoded = support::parse_data_url(demo_cover_data_url());
  ASSERT_TRUE(decoded.ok());
  vips::VImage image =
      vips::VImage::new_from_buffer(decoded->bytes.data(), decoded->bytes.size(), "")
          .colourspace(VIPS_INTERPRETATION_sRGB);
  ASSERT_EQ(image.width(), 1200);
  ASSERT_EQ(image.height(), 1200);
  ASSERT_EQ(image.bands(), 4);

  struct Probe {
    const char* what;
    int x, y;
    double r, g, b, a;
  };
  // Expected colours: the diagonal gradient at t = (x + y) / 2400 from #0f172a to #38bdf8,
  // with white laid over at the element's opacity.
  const Probe probes[] = {
      {"rounded corner left empty", 4, 4, 0, 0, 0, 0},
      {"gradient near the top-left", 200, 200, 21.8, 50.7, 76.3, 255},
      {"gradient near the bottom-right", 1100, 1100, 52.6, 175.2, 230.8, 255},
      {"circle, white at 0.16", 900, 250, 69.9, 126.9, 159.0, 255},
      {"pill, white at 0.18", 640, 700, 76.4, 138.5, 171.9, 255},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.what);
    const std::vector<double> px = image.getpoint(probe.x, probe.y);
    EXPECT_NEAR(px[3], probe.a, 3);
    if (probe.a > 0) {
      EXPECT_NEAR(px[0], probe.r, 8);
      EXPECT_NEAR(px[1], probe.g, 8);
      EXPECT_NEAR(px[2], probe.b, 8);
    }
  }
  // The white heading covers part of its band; the light-blue slogan part of its own.
  const double heading_max = image.extract_area(110, 410, 700, 70).extract_band(2).max();
  EXPECT_GT(heading_max, 240);
  const vips::VImage slogan = image.extract_area(112, 535, 700, 40);
  EXPECT_GT(slogan.extract_band(1).max(), 225);  // #dbeafe has green 234
}

}  // namespace
}  // namespace korvessa::model
