#pragma once
// JSON in and out. Values are nlohmann ordered_json (keys keep their insertion order).
// The writer prints exactly what JavaScript's JSON.stringify(value, null, 2) prints.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace korvessa::support {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that parse_json accepts.
inline constexpr int k_max_json_depth = 256;

// JSON.stringify(value, null, indent): two-space indentation by default, "[]" and "{}" for
// empty containers, numbers in JavaScript's shortest round-trip form (2 not 2.0, 1e+21,
// 1e-7), JavaScript's string escapes; null for NaN and infinities. `indent` 0 prints
// the compact form.
[[nodiscard]] std::string stringify(const Json& value, int indent = 2);

// Parses JSON text. Errors (syntax, nesting deeper than `max_depth`) are values naming
// what went wrong; never throws.
[[nodiscard]] Result<Json> parse_json(std::string_view text, int max_depth = k_max_json_depth);

// Typed reads that treat a missing key or a value of the wrong type as absent.
[[nodiscard]] const Json* find(const Json& object, std::string_view key);
[[nodiscard]] std::string get_string(const Json& object, std::string_view key,
                                     std::string_view fallback = "");
[[nodiscard]] bool has_string(const Json& object, std::string_view key);

}  // namespace korvessa::support
