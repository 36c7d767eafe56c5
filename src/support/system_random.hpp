#pragma once
// The system's secure random source (getrandom on Linux, BCryptGenRandom on Windows).

#include <cstddef>

namespace korvessa::support::detail {

// Fills `size` bytes at `out`; false when the source is not available.
[[nodiscard]] bool fill_random(void* out, std::size_t size);

}  // namespace korvessa::support::detail
