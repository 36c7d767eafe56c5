#pragma once
// Clock and ISO-8601 UTC times with milliseconds (YYYY-MM-DDTHH:MM:SS.sssZ).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvessa::support {

// Milliseconds since the Unix epoch.
using EpochMs = std::int64_t;

// Injected wherever "now" is needed, so tests can fix or advance time.
class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual EpochMs now_ms() const = 0;
};

// The system clock.
class SystemClock final : public Clock {
 public:
  [[nodiscard]] EpochMs now_ms() const override;
};

// A clock that stands still until told to move; for tests and reproducible exports.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(EpochMs ms) : m_ms(ms) {}
  [[nodiscard]] EpochMs now_ms() const override { return m_ms; }
  void set(EpochMs ms) { m_ms = ms; }
  void advance(EpochMs ms) { m_ms += ms; }

 private:
  EpochMs m_ms;
};

// "2026-12-15T04:03:29.123Z" (like JavaScript's Date.prototype.toISOString).
[[nodiscard]] std::string iso_utc_ms(EpochMs ms);

// Parses what Date.parse accepts of the ISO form (date, date-time with optional seconds,
// fraction and Z or offset). Empty when it is not such a time.
[[nodiscard]] std::optional<EpochMs> parse_iso(std::string_view text);

// The SOURCE_DATE_EPOCH environment value in milliseconds, when set to a whole number.
[[nodiscard]] std::optional<EpochMs> source_date_epoch_ms();

}  // namespace korvessa::support
