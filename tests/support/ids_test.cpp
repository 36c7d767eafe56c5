#include "support/ids.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "node.hpp"

namespace korvessa::support {
namespace {

using testing::node_eval;

const std::regex k_uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST(Ids, RandomUuidsAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int k = 0; k < 2000; ++k) {
    const std::string id = random_uuid_v4();
    ASSERT_TRUE(std::regex_match(id, k_uuid)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 2000u);
  FixedClock clock(0);
  RandomIdGenerator generator(clock);
  EXPECT_TRUE(std::regex_match(generator.generate("dp"), k_uuid));
}

TEST(Ids, FallbackForm) {
  struct Case {
    std::string prefix;
    EpochMs now;
    double fraction;
    std::string id;
  };
  const Case cases[] = {
      {"dp", 0, 0.5, "dp-0-i"},
      {"dp", 1797328800123, 0.25, "dp-mxoj5tvf-9"},
      {"id", 36, 1.0 / 36, "id-10-1"},
      {"dp", 35, 0.0, "dp-z-"},  // no random digits to take
      {"dp", 35, 0.999999, "dp-z-zzzybj7u"},
  };
  for (const auto& c : cases) EXPECT_EQ(fallback_id(c.prefix, c.now, c.fraction), c.id);
  // At most eight random characters, whatever the fraction.
  std::mt19937_64 random(3);
  const std::regex form("dp-[0-9a-z]+-[0-9a-z]{0,8}");
  for (int k = 0; k < 500; ++k) {
    const double f = static_cast<double>(random() >> 11) * 0x1.0p-53;
    EXPECT_TRUE(std::regex_match(fallback_id("dp", 1797328800123, f), form)) << f;
  }
}

TEST(Ids, Base36) {
  struct Case {
    std::int64_t value;
    std::string text;
  };
  const Case cases[] = {
      {0, "0"},
      {35, "z"},
      {36, "10"},
      {-36, "-10"},
      {1797328800123, "mxoj5tvf"},
      {std::numeric_limits<std::int64_t>::max(), "1y2p0ij32e8e7"},
      {std::numeric_limits<std::int64_t>::min(), "-1y2p0ij32e8e8"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_base36(c.value), c.text) << c.value;
}

TEST(Ids, SequenceIsDeterministic) {
  SequenceIdGenerator generator;
  EXPECT_EQ(generator.generate(), "dp-test-1");
  EXPECT_EQ(generator.generate("img"), "img-test-2");
  EXPECT_EQ(generator.generate("dp"), "dp-test-3");
}

TEST(NodeDifferential, FallbackIdsMatchJavaScript) {
  KORVESSA_REQUIRE_NODE();
  std::vector<double> fractions = {0.5,    0.25,           1.0 / 3,       0.1,       1e-10,
                                   1e-300, 0.999999999999, 1 - 0x1.0p-53, 0x1.0p-53, 0.987654321};
  std::mt19937_64 random(5);
  for (int k = 0; k < 1000; ++k)
    fractions.push_back(static_cast<double>(random() >> 11) * 0x1.0p-53);
  std::vector<EpochMs> times = {0, 1797328800123, 8'640'000'000'000'000};
  std::vector<std::string> exprs;
  for (std::size_t i = 0; i < fractions.size(); ++i) {
    const EpochMs t = times[i % times.size()];
    exprs.push_back("'dp-' + (" + std::to_string(t) + ").toString(36) + '-' + " +
                    testing::js_double(fractions[i]) + ".toString(36).slice(2, 10)");
  }
  const auto js = node_eval(exprs);
  ASSERT_EQ(js.size(), exprs.size());
  for (std::size_t i = 0; i < fractions.size(); ++i) {
    EXPECT_EQ(fallback_id("dp", times[i % times.size()], fractions[i]), js[i])
        << testing::js_double(fractions[i]);
  }
}

}  // namespace
}  // namespace korvessa::support
