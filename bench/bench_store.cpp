// Saving after a one-character edit, with a store of 100 projects holding three images of
// 150,000-character data URLs each: the cost must not grow with the size of the store.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/project.hpp"
#include "sample_store.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "support/ids.hpp"
#include "support/time.hpp"

namespace {

using namespace korvessa;
using namespace korvessa::bench;

constexpr int k_projects = 100;
model::Project sample_project(int n) {
  model::Project p;
  p.id = "project-" + std::to_string(n);
  p.name = "Project " + std::to_string(n);
  p.created_at = p.updated_at = "2026-01-01T00:00:00.000Z";
  p.app_language = "en";
  p.output_language = "en";
  p.group = "marketplace";
  p.scope_mode = "selected";
  p.active_platform_id = "etsy";
  p.selected_platform_ids = {"etsy", "amazon"};
  p.category_id = "digital";
  p.subcategory = "Planner";
  p.product.name = "Minimal Budget Planner";
  p.product.title = "Minimal Budget Planner | Printable";
  p.product.summary = "A printable budget planner with monthly and weekly pages.";
  p.product.keywords = "budget planner, printable, finance";
  add_sample_images(p, n);
  return p;
}

struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<store::SqliteStore> db;
  support::FixedClock clock{1765000000000};
  support::SequenceIdGenerator ids;
  store::ProjectList list;

  Fixture() {
    dir = std::filesystem::temp_directory_path() /
          ("korvessa-bench-store-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    db = std::move(store::open_store_in(dir).value());
    for (int i = k_projects - 1; i >= 0; --i) {
      list.push_back(std::make_shared<const model::Project>(sample_project(i)));
    }
    (void)store::write_projects(*db, list);
  }
  ~Fixture() {
    db.reset();
    std::filesystem::remove_all(dir);
  }
};

// A run that loaded the store at start, then saves after every keystroke in one project.
void BM_SaveAfterOneCharacterEdit(benchmark::State& state) {
  Fixture f;
  f.db.reset();
  f.db = std::move(store::open_store_in(f.dir).value());
  f.list = store::load_projects(*f.db, f.clock, f.ids).list;
  store::Autosave autosave(*f.db, f.clock, f.ids);
  // The first edit of a run hashes the project's images once; typing goes on from there.
  model::Project open = *f.list[10];
  open.product.title += "x";
  (void)autosave.save_project(f.list, open, store::Manual::no);
  char c = 'a';
  for (auto _ : state) {
    model::Project edited = *f.list.front();
    edited.product.title.push_back(c);
    c = c == 'z' ? 'a' : static_cast<char>(c + 1);
    f.clock.advance(200);  // typing speed; a snapshot is due every 90 s
    auto outcome = autosave.save_project(f.list, std::move(edited), store::Manual::no);
    if (!outcome.saved) state.SkipWithError(outcome.error.c_str());
  }
}
BENCHMARK(BM_SaveAfterOneCharacterEdit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Pressing Save: the edit plus a history snapshot every time.
void BM_ManualSave(benchmark::State& state) {
  Fixture f;
  store::Autosave autosave(*f.db, f.clock, f.ids);
  for (auto _ : state) {
    model::Project edited = *f.list.front();
    edited.product.summary.push_back('.');
    f.clock.advance(1000);
    auto outcome = autosave.save_project(f.list, std::move(edited), store::Manual::yes);
    if (!outcome.saved) state.SkipWithError(outcome.error.c_str());
  }
}
BENCHMARK(BM_ManualSave)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Start-up: reading the whole list back.
void BM_LoadProjects(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    auto list = store::load_projects(*f.db, f.clock, f.ids).list;
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_LoadProjects)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the file, with the check that finds a damaged one before anything is written.
void BM_OpenStore(benchmark::State& state) {
  Fixture f;
  f.db.reset();
  for (auto _ : state) {
    auto opened = store::open_store_in(f.dir);
    if (!opened.ok()) state.SkipWithError(opened.error().message.c_str());
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
