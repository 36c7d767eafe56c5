// SVG intake: any document is drawn within the budget or refused, whole and at the size
// intake needs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "images/codec.hpp"
#include "images/intake.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvessa::images;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)decode_image(bytes);
  (void)read_media_file(PickedFile{"fuzz.svg", "image/svg+xml", std::string(bytes)});
  return 0;
}
