// Throughput of the shared helpers on inputs shaped like project data.
#include <benchmark/benchmark.h>

#include <string>

#include "support/json.hpp"
#include "support/text.hpp"

namespace {

using namespace korvessa::support;

std::string wide_object(int members) {
  std::string t = "{";
  for (int i = 0; i < members; ++i) {
    if (i > 0) t += ',';
    t += "\"key" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return t + "}";
}

void BM_parse_wide_object(benchmark::State& state) {
  const std::string text = wide_object(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(parse_json(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_parse_wide_object)->Range(64, 65536)->Complexity();

Json project_like() {
  Json projects = Json::array();
  for (int p = 0; p < 50; ++p) {
    Json project = {{"id", "3f2b8c1e-1d2a-4b6f-9c3d-" + std::to_string(100000000000 + p)},
                    {"name", "Çocuk Duvar Posteri " + std::to_string(p)},
                    {"price", 12.5 + p},
                    {"tags", Json::array({"poster", "duvar", "çocuk odası", "😀"})},
                    {"summary", std::string(400, 'x') + "\n\"quoted\"\t"}};
    projects.push_back(project);
  }
  return projects;
}

void BM_stringify(benchmark::State& state) {
  const Json doc = project_like();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = stringify(doc);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_stringify);

void BM_collapse_spaces(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "Çocuk \t duvar\u00A0posteri  \n";
  for (auto _ : state) benchmark::DoNotOptimize(collapse_spaces(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_collapse_spaces);

void BM_word_key_steps(benchmark::State& state) {
  const std::string word = "İSTANBUL Çiçekçisi ﬁyat Ｆｕｌｌ";
  for (auto _ : state) {
    benchmark::DoNotOptimize(strip_combining_marks(nfkd(to_lower_tr(collapse_spaces(word)))));
  }
}
BENCHMARK(BM_word_key_steps);

void BM_compare_case_insensitive(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(compare_case_insensitive("TikTok Shop", "tiktok", "en"));
  }
}
BENCHMARK(BM_compare_case_insensitive);

}  // namespace

BENCHMARK_MAIN();
