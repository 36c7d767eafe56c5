// The JSON reader: any text gives a value or an error, never a crash, and a value read
// back from its own output is the same value. The quick look at a record's top-level
// strings never accepts what the reader refuses, and reads the same strings.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/json.hpp"
#include "support/json_fields.hpp"

namespace {

using korvessa::support::Json;

void check_top_level_strings(std::string_view text, const korvessa::Result<Json>& value) {
  static constexpr std::string_view keys[] = {"id", "name", "a", ""};
  const auto quick = korvessa::support::top_level_strings(text, keys);
  if (!quick) return;  // it may give up on what the reader takes
  if (!value.ok() || !value->is_object()) std::abort();
  for (std::size_t k = 0; k < std::size(keys); ++k) {
    const Json* found = korvessa::support::find(*value, keys[k]);
    const bool is_string = found && found->is_string();
    if ((*quick)[k].has_value() != is_string) std::abort();
    if (is_string && *(*quick)[k] != found->get<std::string>()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = korvessa::support::parse_json(text);
  check_top_level_strings(text, value);
  if (!value.ok()) return 0;
  const std::string written = korvessa::support::stringify(*value);
  auto again = korvessa::support::parse_json(written);
  if (!again.ok() || korvessa::support::stringify(*again) != written) std::abort();
  return 0;
}
