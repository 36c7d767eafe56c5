#include <windows.h>

#include "support/system_random.hpp"
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <algorithm>

namespace korvessa::support::detail {

bool fill_random(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  constexpr std::size_t k_chunk = 1u << 30;  // the size is a ULONG
  for (std::size_t filled = 0; filled < size;) {
    const std::size_t part = std::min(k_chunk, size - filled);
    if (BCryptGenRandom(nullptr, bytes + filled, static_cast<ULONG>(part),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
      return false;
    }
    filled += part;
  }
  return true;
}

}  // namespace korvessa::support::detail
