// Drafting on the interface thread: the quality check runs on every keystroke in a product
// field, the category draft on every category, scope or language change.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "drafting/dictionaries.hpp"
#include "drafting/drafts.hpp"
#include "drafting/quality.hpp"

namespace {

using namespace korvessa;

// Listing texts of a few kilobytes, mixed scripts, as a busy product step holds them.
drafting::QualityFields busy_fields() {
  // Filled once before the timed loop, so building these strings costs the benchmark nothing.
  drafting::QualityFields f;
  f.product_name = "Duva Rurerav Çocuk Duvar Posteri";
  f.title = "Duva Rurerav 儿童墙面海报 | Kids wall poster for calm rooms";
  // In UTF-8 one round adds 82 bytes to summary and 70 to included, so 40 rounds give 3,280 and
  // 2,800 bytes. Chinese characters take three bytes and Arabic letters two, so byte counts and
  // character counts differ.
  for (int i = 0; i < 40; ++i) {
    f.summary += "A printable poster with soft colours, kedi and köpek shapes, 适合儿童房间. ";
    f.included += "Twelve A4 pages, PDF and PNG files, ملصق حائط للأطفال. ";
  }
  f.target = "Parents, teachers, preschool classrooms";
  f.keywords = "kids poster, wall art, nursery, printable, pdf, png, cat, dog, gift, decor";
  f.license = "Personal use only; no resale of the files.";
  return f;
}

void BM_QualityCheck(benchmark::State& state) {
  const drafting::QualityFields fields = busy_fields();
  for (auto _ : state) {
    benchmark::DoNotOptimize(drafting::translation_quality_check("en", "zh", fields));
  }
  // The rate counts just the two long fields. The short ones are passed to the check too, so the
  // true amount of text is slightly higher than reported.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(fields.summary.size() + fields.included.size()));
}
BENCHMARK(BM_QualityCheck);

void BM_CategoryDraft(benchmark::State& state) {
  model::Project project;
  project.output_language = "en";
  project.category_id = "digital";
  project.subcategory = "Planner";
  project.product.name = "Budget Planner";
  project.product.keywords = "budget, planner, monthly, finance, savings, printable";
  std::vector<const catalogue::PlatformProfile*> scope;
  for (const catalogue::PlatformProfile& p : catalogue::platform_list()) {
    // Only pointers are collected; the profiles stay in the catalogue's list.
    if (p.group == "marketplace") scope.push_back(&p);
  }
  for (auto _ : state) {
    // The request is built again on each pass, so the time covers turning the project into a
    // request as well as drafting from it.
    benchmark::DoNotOptimize(drafting::category_draft(
        drafting::draft_request_from_project(project, catalogue::categories(), scope)));
  }
}
BENCHMARK(BM_CategoryDraft);

void BM_TranslateForSalesLanguage(benchmark::State& state) {
  // Turkish text; the call names the target language but not the source language.
  const std::string text = "Kedi Magneti ve Çocuk Duvar Posterleri dijital baskı sayfası";
  for (auto _ : state) {
    benchmark::DoNotOptimize(drafting::translate_for_sales_language(text, "es"));
  }
}
BENCHMARK(BM_TranslateForSalesLanguage);

}  // namespace

BENCHMARK_MAIN();
