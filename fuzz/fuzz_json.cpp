// The JSON reader: any text gives a value or an error, never a crash, and a value read
// back from its own output is the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = korvessa::support::parse_json(text);
  if (!value.ok()) return 0;
  const std::string written = korvessa::support::stringify(*value);
  auto again = korvessa::support::parse_json(written);
  if (!again.ok() || korvessa::support::stringify(*again) != written) std::abort();
  return 0;
}
