#pragma once
// Identifier generation: a version-4 UUID from the OS's random source, or the fallback
// form "<prefix>-<time in base 36>-<up to 8 random base-36 chars>".

#include <string>
#include <string_view>

#include "support/time.hpp"

namespace korvessa::support {

class IdGenerator {
 public:
  virtual ~IdGenerator() = default;
  // A fresh identifier; `prefix` is used only by the fallback form.
  [[nodiscard]] virtual std::string generate(std::string_view prefix = "dp") = 0;
};

// UUIDs from getrandom(); falls back to the prefixed form when the random source fails.
class RandomIdGenerator final : public IdGenerator {
 public:
  explicit RandomIdGenerator(const Clock& clock) : m_clock(clock) {}
  [[nodiscard]] std::string generate(std::string_view prefix = "dp") override;

 private:
  const Clock& m_clock;
};

// Deterministic ids for tests: "<prefix>-test-1", "<prefix>-test-2", ...
class SequenceIdGenerator final : public IdGenerator {
 public:
  [[nodiscard]] std::string generate(std::string_view prefix = "dp") override;

 private:
  int m_next = 1;
};

// A version-4 UUID in its 36-character form, or empty when the random source fails.
[[nodiscard]] std::string random_uuid_v4();

// The fallback form for `prefix` at time `now`, with `fraction` in [0, 1) as random part.
[[nodiscard]] std::string fallback_id(std::string_view prefix, EpochMs now, double fraction);

// Writes `value` in base 36 with lowercase digits (as Number.prototype.toString(36)).
[[nodiscard]] std::string to_base36(std::int64_t value);

}  // namespace korvessa::support
