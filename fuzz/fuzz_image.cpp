// Picture intake and decoding: the bytes of any file a user picks, in every format the
// program accepts, decoded whole and reduced, and taken in as intake takes them.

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
  (void)decode_image(bytes, [](int, int) { return 0.3; });
  for (const char* mime : {"image/jpeg", "image/png", "image/webp", "image/gif", "image/tiff"})
    (void)read_media_file(PickedFile{"fuzz", mime, std::string(bytes)});
  return 0;
}
