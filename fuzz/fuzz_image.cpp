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
  // Whole, and as intake takes it (reduced; the picked type only says "a picture").
  (void)decode_image(bytes);
  (void)read_media_file(PickedFile{"fuzz", "image/png", std::string(bytes)});
  return 0;
}
