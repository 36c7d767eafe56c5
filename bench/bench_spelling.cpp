// Spelling: loading a dictionary happens once per language and run; checking runs whenever
// product texts settle, so a check of a long text must stay well under a frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "drafting/spelling.hpp"
#include "support/text.hpp"

namespace {

using namespace korvessa;

struct Sample {
  std::string_view language;
  std::string_view sentence;  // one misspelled word each
};

// clang-format off
constexpr Sample k_samples[] = {
    {"tr", "Bu yazdırılabilir bütçe defteri aylık sayfalarla gelir ve ürünn hemen indirilir. "},
    {"en", "This printable budget planner comes with monthly pages and you recieve it at once. "},
    {"es", "Este planificador de presupuesto trae páginas mensuales y es dificil de olvidar. "},
    {"ar", "هذا دفتر جميلل للتخطيط الشهري مع صفحات كثيرة للميزانية والعائلة والعمل اليومي. "},
    {"hi", "यह एक अच्छी कितााब है और इसमें हर महीने के लिए पन्ने हैं जो आप तुरंत पा सकते हैं। "},
};
// clang-format on

// About 2,000 UTF-16 units of `sentence` repeated.
std::string long_text(std::string_view sentence) {
  std::string text;
  while (support::utf16_length(text) < 2000) text += sentence;
  return text;
}

void BM_LoadDictionary(benchmark::State& state) {
  const auto& source = drafting::dictionary_sources()[static_cast<std::size_t>(state.range(0))];
  const auto folders = drafting::dictionary_folders();
  for (auto _ : state) {
    auto loaded = drafting::Dictionary::load(source, folders);
    if (!loaded.ok()) {
      state.SkipWithError(loaded.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(loaded);
    // The program keeps a dictionary for the whole run: letting it go is not loading.
    state.PauseTiming();
    loaded = make_error(ErrorCategory::internal, "let go");
    state.ResumeTiming();
  }
  state.SetLabel(std::string(source.language));
}
BENCHMARK(BM_LoadDictionary)->DenseRange(0, 4)->Iterations(3)->Unit(benchmark::kMillisecond);

// A 2,000-unit text with the dictionary loaded: finding the words to check; and the whole
// report once the suggestions of its misspelled words are remembered.
void check(benchmark::State& state, drafting::Suggestions suggestions) {
  const Sample& sample = k_samples[state.range(0)];
  auto dictionary = drafting::dictionary_for(sample.language);
  if (!dictionary.ok()) {
    state.SkipWithError(dictionary.error().message.c_str());
    return;
  }
  const std::vector<drafting::SpellingField> fields = {{"summary", long_text(sample.sentence)}};
  const drafting::SpellingAccepted accepted{{"Zorblat Planner"}, {"planner", "budget"}, {}};
  (void)drafting::check_spelling(sample.language, fields, accepted);  // remembers suggestions
  std::size_t words = 0;
  for (auto _ : state) {
    auto report = drafting::check_spelling(sample.language, fields, accepted, suggestions);
    words = report.words.size();
    benchmark::DoNotOptimize(report);
  }
  state.SetLabel(std::string(sample.language) + ", " + std::to_string(words) + " words to check");
}

void BM_Check2000(benchmark::State& state) { check(state, drafting::Suggestions::no); }
void BM_Check2000WithRememberedSuggestions(benchmark::State& state) {
  check(state, drafting::Suggestions::yes);
}
BENCHMARK(BM_Check2000)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check2000WithRememberedSuggestions)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Hunspell's suggestions for a word it has not seen: the slow part, paid once per word.
void BM_SuggestionsColdOneWord(benchmark::State& state) {
  auto dictionary = drafting::dictionary_for("en");
  if (!dictionary.ok()) {
    state.SkipWithError(dictionary.error().message.c_str());
    return;
  }
  int n = 0;
  for (auto _ : state) {
    // A new word each time, so nothing is remembered.
    std::string word = "recieve" + std::string(static_cast<std::size_t>(n++ % 20 + 1), 'q');
    benchmark::DoNotOptimize((*dictionary)->suggest(word));
  }
}
BENCHMARK(BM_SuggestionsColdOneWord)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
