#pragma once
// A quick look at the top level of a JSON object: a few string fields of a large record,
// found without building it.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

namespace korvessa::support {

// The string values of `keys` at the top level of the JSON object `text`, in the order of
// `keys` (nullopt for a key that is absent or holds no string). Nothing when `text` is not
// a JSON object that parse_json reads, nests deeper than `max_depth`, or names one of `keys`
// twice. Strings are decoded as parse_json decodes them.
[[nodiscard]] std::optional<std::vector<std::optional<std::string>>> top_level_strings(
    std::string_view text, std::span<const std::string_view> keys,
    int max_depth = k_max_json_depth);

}  // namespace korvessa::support
