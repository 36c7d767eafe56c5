#include "support/ids.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

#include "support/strings.hpp"
#include "support/system_random.hpp"

namespace korvessa::support {

std::string to_base36(std::int64_t value) {
  static constexpr char k_digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const bool negative = value < 0;
  // Through unsigned arithmetic so that the most negative value has a magnitude too.
  std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  std::string out;
  do {
    out.insert(out.begin(), k_digits[magnitude % 36]);
    magnitude /= 36;
  } while (magnitude != 0);
  if (negative) out.insert(out.begin(), '-');
  return out;
}

std::string random_uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (!detail::fill_random(b.data(), b.size())) return {};
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    append_hex(out, b[i]);
  }
  return out;
}

namespace {

// The digits after the point of `fraction` in base 36, as Number.prototype.toString(36)
// writes them: digits stop once they identify the double, and the last one is rounded.
// Empty when the rounding carries into the integer part.
std::string base36_fraction_digits(double fraction) {
  static constexpr char k_digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  constexpr int k_radix = 36;
  std::string out;
  double delta = 0.5 * (std::nextafter(fraction, 2.0) - fraction);
  delta = std::max(std::nextafter(0.0, 1.0), delta);
  if (fraction < delta) return out;
  do {
    fraction *= k_radix;
    delta *= k_radix;
    const int digit = static_cast<int>(fraction);
    out += k_digits[digit];
    fraction -= digit;
    if (fraction > 0.5 || (fraction == 0.5 && (digit & 1))) {
      if (fraction + delta > 1) {
        // Round up, carrying through trailing 'z's.
        while (true) {
          if (out.empty()) return out;  // carried into the integer part
          const char c = out.back();
          out.pop_back();
          const int d = c > '9' ? c - 'a' + 10 : c - '0';
          if (d + 1 < k_radix) {
            out += k_digits[d + 1];
            break;
          }
        }
        break;
      }
    }
  } while (fraction >= delta);
  return out;
}

}  // namespace

std::string fallback_id(std::string_view prefix, EpochMs now, double fraction) {
  std::string out(prefix);
  out += '-';
  out += to_base36(now);
  out += '-';
  if (!(fraction > 0.0 && fraction < 1.0)) return out;  // zero or nonsense: no random part
  out += base36_fraction_digits(fraction).substr(0, 8);
  return out;
}

namespace {

// A random fraction in [0, 1) when the OS source has failed: a generator seeded from the
// clock and a counter, good enough to keep ids apart within one run.
double weak_fraction() {
  static std::atomic<std::uint64_t> counter{0};
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  std::mt19937_64 engine(ticks ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL));
  return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

}  // namespace

std::string RandomIdGenerator::generate(std::string_view prefix) {
  std::string uuid = random_uuid_v4();
  if (!uuid.empty()) return uuid;
  return fallback_id(prefix, m_clock.now_ms(), weak_fraction());
}

std::string SequenceIdGenerator::generate(std::string_view prefix) {
  return std::string(prefix) + "-test-" + std::to_string(m_next++);
}

}  // namespace korvessa::support
