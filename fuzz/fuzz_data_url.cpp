// Data URLs and base64: any text is read or refused; what is read builds back to a URL
// that reads to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/data_url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvessa::support;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)base64_decode(text);
  auto url = parse_data_url(text);
  if (!url.ok()) return 0;
  auto again = parse_data_url(build_data_url_base64("application/octet-stream", url->bytes));
  if (!again.ok() || again->bytes != url->bytes) std::abort();
  return 0;
}
