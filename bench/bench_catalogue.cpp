// Catalogue lookups: profiles and categories by id, the platform list, combined limits.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"

namespace {

using namespace korvessa::catalogue;

// Times the catalogue's lookup calls one at a time. The platform benchmarks share a list of ids
// made before the clock starts, each listed platform plus one extra id, and walk round it so that
// the reported time is a mean over positions in the list. The limits and label benchmarks prepare
// their arguments once as well. Results go to DoNotOptimize, which keeps the compiler from
// dropping a call whose answer nobody reads.
std::vector<std::string> all_platform_ids() {
  std::vector<std::string> ids;
  for (const PlatformProfile& p : platform_list()) ids.push_back(p.id);
  ids.push_back("unknown-platform");
  return ids;
}

void BM_FindPlatform(benchmark::State& state) {
  const std::vector<std::string> ids = all_platform_ids();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_platform(ids[i]));
    i = (i + 1) % ids.size();
  }
}
BENCHMARK(BM_FindPlatform);

void BM_PlatformOrFirst(benchmark::State& state) {
  const std::vector<std::string> ids = all_platform_ids();
  std::size_t i = 0;
  for (auto _ : state) {
    // The call yields a reference; passing its address keeps the lookup alive without copying a
    // profile.
    benchmark::DoNotOptimize(&platform_or_first(ids[i]));
    i = (i + 1) % ids.size();
  }
}
BENCHMARK(BM_PlatformOrFirst);

void BM_FindCategory(benchmark::State& state) {
  const std::vector<std::string> ids = {"digital", "webContent", "homeLiving", "digital-product"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&find_category(ids[i]));
    i = (i + 1) % ids.size();
  }
}
BENCHMARK(BM_FindCategory);

void BM_CombinedLimitsOfAll(benchmark::State& state) {
  std::vector<const PlatformProfile*> profiles;
  for (const PlatformProfile& p : platform_list()) profiles.push_back(&p);
  for (auto _ : state) benchmark::DoNotOptimize(combined_limits(profiles));
}
BENCHMARK(BM_CombinedLimitsOfAll);

void BM_ShortCategoryLabel(benchmark::State& state) {
  const ProductCategory& pet = find_category("pet");
  for (auto _ : state) benchmark::DoNotOptimize(short_category_label(pet, "en"));
}
BENCHMARK(BM_ShortCategoryLabel);

}  // namespace

BENCHMARK_MAIN();
