#pragma once
// Random secrets for the hosts: the serve host's access token and the ids of offered files.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvessa::shell {

// `bytes` bytes from the system's secure random source, as lower-case hex.
[[nodiscard]] std::string random_hex(std::size_t bytes);

// Compares two secrets in time that does not depend on where they differ.
[[nodiscard]] bool same_secret(std::string_view a, std::string_view b);

}  // namespace korvessa::shell
