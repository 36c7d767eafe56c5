#include "support/ids.hpp"

#include <sys/random.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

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
  std::size_t filled = 0;
  while (filled < b.size()) {
    const ssize_t got = getrandom(b.data() + filled, b.size() - filled, 0);
    if (got <= 0) return {};
    filled += static_cast<std::size_t>(got);
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char k_hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += k_hex[b[i] >> 4];
    out += k_hex[b[i] & 0x0F];
  }
  return out;
}

std::string fallback_id(std::string_view prefix, EpochMs now, double fraction) {
  static constexpr char k_digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out(prefix);
  out += '-';
  out += to_base36(now);
  out += '-';
  if (!(fraction > 0.0 && fraction < 1.0)) return out;  // zero or nonsense: no random part
  // The first base-36 digits after the point, as (fraction).toString(36) writes them.
  for (int k = 0; k < 8 && fraction > 0.0; ++k) {
    fraction *= 36;
    const int digit = static_cast<int>(fraction);
    out += k_digits[digit];
    fraction -= digit;
  }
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
