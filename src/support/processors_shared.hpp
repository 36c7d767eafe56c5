#pragma once
// The KORVESSA_WORKERS override, read the same way on every platform.

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "support/paths.hpp"

namespace korvessa::support::detail {

inline std::optional<unsigned> workers_override() {
  const std::optional<std::string> value = environment_text("KORVESSA_WORKERS");
  if (!value) return std::nullopt;
  const std::string_view text(*value);
  unsigned count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size() || count < 1 || count > 256)
    return std::nullopt;
  return count;
}

}  // namespace korvessa::support::detail
