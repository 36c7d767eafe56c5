#pragma once
// Content digests: the name under which the same bytes are found again.

#include <string>
#include <string_view>

namespace korvessa::support {

// SHA-256 of `data` as 64 lower-case hex digits.
[[nodiscard]] std::string sha256_hex(std::string_view data);

}  // namespace korvessa::support
