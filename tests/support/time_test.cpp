/*
 * Checks the conversion between epoch milliseconds and ISO 8601 text, the reading of
 * SOURCE_DATE_EPOCH, and the two clocks. Fixed tables pin exact results and edge cases, while
 * seeded random values cover wide ranges and repeat on every run. Formatting and parsing are
 * tested separately, then against each other, then against JavaScript's Date evaluated by Node.
 * The environment test changes state shared by the whole process, so it saves the variable first
 * and puts it back at the end.
 */
#include "support/time.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "node.hpp"

namespace korvessa::support {
namespace {

using testing::js_text;
using testing::node_eval;

// Sets the environment variable `name`, or removes it when `value` is null (on Windows an
// empty value removes it too).
void set_env(const char* name, const char* value) {
#ifdef _WIN32
  (void)_putenv_s(name, value != nullptr ? value : "");
#else
  // setenv needs a real string, so null takes the unsetenv path; the final 1 makes setenv replace
  // an existing value.
  if (value == nullptr) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value, 1);
  }
#endif
}

TEST(IsoTime, FormatsUtcWithMilliseconds) {
  struct Case {
    EpochMs ms;
    std::string text;
  };
  // Negative times must round down, not toward zero: -1 belongs to the last millisecond of 1969.
  // Years outside 0000 to 9999 take a sign and six digits, so one millisecond after
  // 9999-12-31T23:59:59.999Z the text starts with +010000.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1797328800123, "2026-12-15T10:00:00.123Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {253402300800000, "+010000-01-01T00:00:00.000Z"},
      {-62167219200000, "0000-01-01T00:00:00.000Z"},
      {-62167219200001, "-000001-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(iso_utc_ms(c.ms), c.text) << c.ms;
}

TEST(IsoTime, ParsesTheIsoForms) {
  struct Case {
    std::string text;
    std::optional<EpochMs> ms;
  };
  // A zone offset is subtracted to reach UTC: 11:30 at +01:30 is 10:00Z. Hour 24 is accepted only
  // as exact midnight ending the day, so 2026-12-14T24:00 equals the start of 2026-12-15, while
  // 24:01 fails.
  const Case cases[] = {
      {"2026-12-15T10:00:00.123Z", 1797328800123},
      {"2026-12-15T10:00:00.123456Z", 1797328800123},  // digits past milliseconds drop
      {"2026-12-15T10:00:00.1Z", 1797328800100},
      {"2026-12-15T10:00Z", 1797328800000},
      {"2026-12-15T11:30:00+01:30", 1797328800000},
      {"2026-12-15T08:00:00-02:00", 1797328800000},
      {"2026-12-15T10:00:00", 1797328800000},  // no zone: read as UTC
      {"2026-12-15", 1797292800000},
      {"2026-12", 1796083200000},
      {"2026", 1767225600000},
      {"2026-12-14T24:00:00Z", 1797292800000},
      {"+002026-12-15", 1797292800000},
      {"1969-12-31T23:59:59.999Z", -1},
      {"", std::nullopt},
      {"yesterday", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-02-29", std::nullopt},  // not a leap year
      {"2026-12-15T25:00Z", std::nullopt},
      {"2026-12-15T24:01Z", std::nullopt},
      {"2026-12-15T10:00:00.Z", std::nullopt},
      {"2026-12-15T10Z", std::nullopt},
      {"2026-12-15T10:00:00Z ", std::nullopt},
      {"20261215", std::nullopt},
      {"-000000-01-01", std::nullopt},
      {"2026-12-15T10:00+0100", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_iso(c.text), c.ms) << c.text;
}

TEST(IsoTime, FormatAndParseRoundTrip) {
  std::mt19937_64 random(7);
  for (int k = 0; k < 2000; ++k) {
    // The remainder is shifted down by half its range, giving times from -10^13 up to 10^13 - 1
    // ms, roughly 317 years either side of 1970.
    const EpochMs ms = static_cast<EpochMs>(random() % 20'000'000'000'000ULL) - 10'000'000'000'000;
    EXPECT_EQ(parse_iso(iso_utc_ms(ms)), ms) << iso_utc_ms(ms);
  }
}

TEST(NodeDifferential, IsoTimesMatchDate) {
  KORVESSA_REQUIRE_NODE();
  // The last two values are the limits of a JavaScript Date; beyond them toISOString throws.
  std::vector<EpochMs> times = {0,
                                -1,
                                1,
                                1797328800123,
                                951782400000,
                                -62167219200001,
                                8'640'000'000'000'000,
                                -8'640'000'000'000'000};
  std::mt19937_64 random(11);
  for (int k = 0; k < 300; ++k) {
    times.push_back(static_cast<EpochMs>(random() % 17'280'000'000'000'000ULL) -
                    8'640'000'000'000'000);
  }
  // A date and time without a zone must stay out of this list: Date.parse reads it as local time,
  // whereas parse_iso reads it as UTC.
  const std::vector<std::string> texts = {
      "2026-12-15T10:00:00.123Z",
      "2026-12-15T11:30:00+01:30",
      "2026-12-15",
      "2026-12",
      "2026",
      "2026-12-14T24:00:00Z",
      "+002026-12-15T00:00:00.000Z",
      "0001-01-01T00:00Z",
      "2026-12-15T10:00:00.98765Z",
      "2024-02-29T12:00:00-11:59",
  };
  std::vector<std::string> exprs;
  for (EpochMs t : times) exprs.push_back("new Date(" + std::to_string(t) + ").toISOString()");
  for (const auto& s : texts) exprs.push_back("Date.parse(" + js_text(s) + ")");
  const auto js = node_eval(exprs);
  // Stops the test on a short reply, since the loops below index js without a bounds check.
  ASSERT_EQ(js.size(), exprs.size());
  // One index runs through both loops, so they must follow the order in which exprs was filled:
  // times first, then texts.
  std::size_t k = 0;
  for (EpochMs t : times) EXPECT_EQ(iso_utc_ms(t), js[k++]) << t;
  for (const auto& s : texts) {
    const auto ours = parse_iso(s);
    ASSERT_TRUE(ours.has_value()) << s;
    EXPECT_EQ(std::to_string(*ours), js[k++]) << s;
  }
}

TEST(SourceDateEpoch, OnlyWholeNumbersOfSeconds) {
  struct Case {
    const char* value;  // nullptr: unset
    std::optional<EpochMs> ms;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"1700000000", 1700000000000},
      {"0", 0},
      {"", std::nullopt},
      {"12a", std::nullopt},
      {"-5", std::nullopt},
      {" 5", std::nullopt},
      {"1.5", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  const char* saved = std::getenv("SOURCE_DATE_EPOCH");
  // Copied before the first set_env, because changing the environment can invalidate the pointer
  // from getenv.
  const std::string saved_value = saved != nullptr ? saved : "";
  for (const auto& c : cases) {
    set_env("SOURCE_DATE_EPOCH", c.value);
    EXPECT_EQ(source_date_epoch_ms(), c.ms) << (c.value ? c.value : "(unset)");
  }
  // The saved pointer is only compared with null here, which keeps a variable that was unset apart
  // from one that was empty.
  set_env("SOURCE_DATE_EPOCH", saved != nullptr ? saved_value.c_str() : nullptr);
}

TEST(Clocks, SystemClockIsNowAndFixedClockMovesOnlyWhenTold) {
  // std::time counts whole seconds, so this can lag the real time by almost 1000 ms; the bounds
  // below leave room for that and for a slow run.
  const EpochMs before = static_cast<EpochMs>(std::time(nullptr)) * 1000;
  const EpochMs now = SystemClock{}.now_ms();
  EXPECT_GE(now, before - 1000);
  EXPECT_LE(now, before + 5000);
  FixedClock clock(1000);
  EXPECT_EQ(clock.now_ms(), 1000);
  clock.advance(250);
  EXPECT_EQ(clock.now_ms(), 1250);
  clock.set(7);
  EXPECT_EQ(clock.now_ms(), 7);
}

}  // namespace
}  // namespace korvessa::support
