#pragma once
// Secrets of the hosts (the serve host's token, the ids of offered files) are made by
// support::random_hex and compared here.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvessa::shell {

// Compares two secrets in time that does not depend on where they differ.
[[nodiscard]] bool same_secret(std::string_view a, std::string_view b);

}  // namespace korvessa::shell
