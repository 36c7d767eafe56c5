// The SVG reader of the platforms without librsvg: any document is drawn within its limits or
// refused, with a text painter that covers a small box for every text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "images/svg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvessa::images;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const svg::TextPainter painter = [](const svg::TextRun& run, const svg::Affine& m, int width,
                                      int height) -> std::optional<svg::TextMask> {
    // The place, as any painter must take it: within the canvas, whatever the transform.
    const auto place = [](double at, int side) {
      if (!std::isfinite(at)) return 0;
      return int(std::fmod(std::fabs(at), double(side > 0 ? side : 1)));
    };
    svg::TextMask mask;
    mask.left = place(m.e, width);
    mask.top = place(m.f, height);
    mask.width = 8;
    mask.height = 8;
    mask.coverage.assign(64, static_cast<std::uint8_t>(run.text.size()));
    return mask;
  };
  DecodedImage out;
  (void)svg::decode(
      bytes, out, [](int, int) { return 0.5; }, 100'000, painter);
  return 0;
}
