// Cost of the project operations that run on every redraw and every save: the readiness
// review over a wide scope, and reading and writing a project that carries large images.
#include <benchmark/benchmark.h>

#include <string>

#include "model/project_file.hpp"
#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "review/readiness.hpp"
#include "support/json.hpp"

namespace {

using namespace korvessa;

// Times two project operations on the demo project with extra copies of its first picture. The
// copies get a data URL of a chosen length, so one benchmark varies the number of pictures and the
// other their size. Projects, scope and JSON text are prepared before the loops.
model::Project project_with_images(int images, std::size_t url_bytes) {
  support::FixedClock clock(1'800'000'000'000);
  model::Project p = model::make_demo_project(clock);
  for (int i = 0; i < images; ++i) {
    // A copy, not a reference, because push_back may move the vector's storage.
    model::ProjectImage image = p.images.front();
    image.id = "img-" + std::to_string(i);
    image.data_url = "data:image/jpeg;base64," + std::string(url_bytes, 'A');
    p.images.push_back(std::move(image));
  }
  return p;
}

void BM_review_all_marketplaces(benchmark::State& state) {
  // With 16 characters of data per picture, the count is what varies.
  model::Project p = project_with_images(static_cast<int>(state.range(0)), 16);
  p.scope_mode = "all";
  const auto scope = model::platform_scope(p);
  for (auto _ : state) benchmark::DoNotOptimize(review::review_readiness(p, scope));
}
BENCHMARK(BM_review_all_marketplaces)->Arg(1)->Arg(30);

void BM_project_round_trip(benchmark::State& state) {
  const model::Project p = project_with_images(12, static_cast<std::size_t>(state.range(0)));
  const std::string text = support::stringify(model::to_json(p));
  for (auto _ : state) {
    auto parsed = support::parse_json(text);
    benchmark::DoNotOptimize(support::stringify(model::to_json(model::project_from_json(*parsed))));
  }
  // The text is counted once per pass, although each pass both reads and writes it.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_project_round_trip)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
