// Typing into the product step's variant table: one character per action, JSON action in,
// JSON answer (view and effects) out, as the host answers it, with the open project holding
// 0 or 100 variants of three options. The median and 99th percentile of each keystroke are
// reported; the 0-variant run is the peer the 100-variant one is read against (its
// `vs_none` ratio).
//
//   build/bench_offer

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/actions.hpp"
#include "app/app_core.hpp"
#include "app/view_model.hpp"
#include "model/project_json.hpp"
#include "store/local_store.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

namespace {

using namespace korvessa;
using Clock = std::chrono::steady_clock;

double g_none_p50 = 0;

std::string numbered(std::string_view prefix, int n) {
  std::string out(prefix);
  out.append(std::to_string(n));
  return out;
}

void BM_VariantKeystroke(benchmark::State& state) {
  const int variants = int(state.range(0));
  store::MemoryStore db;
  support::SystemClock clock;
  support::RandomIdGenerator ids{clock};
  app::AppCore core(app::AppCore::Dependencies{db, clock, ids, "/tmp"});
  (void)core.start("en");
  const auto act = [&](const support::Json& action) {
    auto effects = app::dispatch_action(core, action);
    if (!effects.ok()) std::abort();
    support::Json body{{"view", app::build_view_model(core)}, {"effects", support::Json::array()}};
    return support::stringify(body, 0);
  };
  act({{"type", "newProject"}});
  act({{"type", "setStep"}, {"step", 1}});
  act({{"type", "setOfferField"}, {"field", "price"}, {"text", "12.90"}});
  for (int k = 0; k < 3; ++k)
    act({{"type", "setVariantOption"}, {"index", k}, {"text", numbered("Option ", k)}});
  // The table filled once through the project, not timed.
  if (variants > 0) {
    model::Variants table = core.open()->variants.value();
    for (int r = 0; r < variants; ++r) {
      table.rows.push_back({.values = {numbered("S", r), "Red", "Cotton"},
                            .sku = numbered("SKU-", r),
                            .price = "13.50",
                            .quantity = r});
    }
    (void)core.change_project(
        [&table](model::Project& project) { project.variants = std::move(table); });
  }
  act({{"type", "addVariantRow"}});
  const int row = variants;  // the row typed into: the last
  std::string sku = "NEW";
  std::vector<double> ms;
  for (auto _ : state) {
    sku.push_back(char('A' + sku.size() % 26));
    const auto started = Clock::now();
    auto answer = act({{"type", "setVariantCell"}, {"row", row}, {"column", "sku"}, {"text", sku}});
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    benchmark::DoNotOptimize(answer);
  }
  if (core.open()->variants->rows.size() != std::size_t(variants + 1)) state.SkipWithError("rows");
  std::sort(ms.begin(), ms.end());
  const double p50 = ms[ms.size() / 2];
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  if (variants == 0) g_none_p50 = p50;
  if (variants > 0 && g_none_p50 > 0) state.counters["vs_none"] = p50 / g_none_p50;
}
BENCHMARK(BM_VariantKeystroke)
    ->ArgName("variants")
    ->Arg(0)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
