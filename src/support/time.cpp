#include "support/time.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "support/paths.hpp"

namespace korvessa::support {

namespace {

constexpr std::int64_t k_ms_per_day = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned k_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : k_days[m - 1];
}

// Floor division, so that times before 1970 fall on the right day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

EpochMs SystemClock::now_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string iso_utc_ms(EpochMs ms) {
  const std::int64_t days = floor_div(ms, k_ms_per_day);
  const std::int64_t in_day = ms - days * k_ms_per_day;
  const Civil c = civil_from_days(days);
  const auto h = static_cast<int>(in_day / 3'600'000);
  const auto min = static_cast<int>(in_day / 60'000 % 60);
  const auto sec = static_cast<int>(in_day / 1000 % 60);
  const auto milli = static_cast<int>(in_day % 1000);
  char year[32];
  if (c.year >= 0 && c.year <= 9999) {
    std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(c.year));
  } else {  // the expanded form: sign and six digits
    std::snprintf(year, sizeof year, "%c%06lld", c.year < 0 ? '-' : '+',
                  static_cast<long long>(c.year < 0 ? -c.year : c.year));
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s-%02u-%02uT%02d:%02d:%02d.%03dZ", year, c.month, c.day, h, min,
                sec, milli);
  return buf;
}

namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view s) : m_s(s) {}
  [[nodiscard]] bool done() const { return m_i == m_s.size(); }
  [[nodiscard]] char peek() const { return done() ? '\0' : m_s[m_i]; }
  bool accept(char c) {
    if (peek() != c) return false;
    ++m_i;
    return true;
  }
  // Exactly `n` decimal digits.
  bool digits(int n, std::int64_t& value) {
    value = 0;
    for (int k = 0; k < n; ++k) {
      const char c = peek();
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
      ++m_i;
    }
    return true;
  }

 private:
  std::string_view m_s;
  std::size_t m_i = 0;
};

}  // namespace

std::optional<EpochMs> parse_iso(std::string_view text) {
  Scanner in(text);
  std::int64_t year = 0;
  if (in.peek() == '+' || in.peek() == '-') {
    const bool negative = in.accept('-');
    if (!negative) in.accept('+');
    if (!in.digits(6, year)) return std::nullopt;
    if (negative) {
      if (year == 0) return std::nullopt;  // "-000000" is not a year
      year = -year;
    }
  } else if (!in.digits(4, year)) {
    return std::nullopt;
  }
  std::int64_t month = 1;
  std::int64_t day = 1;
  if (in.accept('-')) {
    if (!in.digits(2, month) || month < 1 || month > 12) return std::nullopt;
    if (in.accept('-')) {
      if (!in.digits(2, day) || day < 1 ||
          day > days_in_month(year, static_cast<unsigned>(month))) {
        return std::nullopt;
      }
    }
  }
  std::int64_t hour = 0, minute = 0, second = 0, milli = 0, offset_min = 0;
  if (in.accept('T')) {
    if (!in.digits(2, hour) || !in.accept(':') || !in.digits(2, minute)) return std::nullopt;
    if (in.accept(':')) {
      if (!in.digits(2, second)) return std::nullopt;
      if (in.accept('.')) {
        // At least one digit; only milliseconds count, further digits are dropped.
        int count = 0;
        while (in.peek() >= '0' && in.peek() <= '9') {
          std::int64_t d = 0;
          (void)in.digits(1, d);
          if (count < 3) milli = milli * 10 + d;
          ++count;
        }
        if (count == 0) return std::nullopt;
        for (; count < 3; ++count) milli *= 10;
      }
    }
    if (hour > 24 || minute > 59 || second > 59) return std::nullopt;
    if (hour == 24 && (minute != 0 || second != 0 || milli != 0)) return std::nullopt;
    if (in.accept('Z')) {
    } else if (in.peek() == '+' || in.peek() == '-') {
      const bool negative = in.accept('-');
      if (!negative) in.accept('+');
      std::int64_t oh = 0, om = 0;
      if (!in.digits(2, oh) || !in.accept(':') || !in.digits(2, om) || oh > 23 || om > 59) {
        return std::nullopt;
      }
      offset_min = (negative ? -1 : 1) * (oh * 60 + om);
    }
    // A time without zone is read as UTC: the program keeps every time in UTC.
  }
  if (!in.done()) return std::nullopt;
  const std::int64_t days =
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return days * k_ms_per_day + hour * 3'600'000 + minute * 60'000 + second * 1000 + milli -
         offset_min * 60'000;
}

std::optional<EpochMs> source_date_epoch_ms() {
  const std::optional<std::string> raw = environment_text("SOURCE_DATE_EPOCH");
  if (!raw) return std::nullopt;
  std::string_view s(*raw);
  if (s.empty() || s.size() > 15) return std::nullopt;  // 15 digits of seconds fit in ms
  std::int64_t seconds = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds * 1000;
}

}  // namespace korvessa::support
