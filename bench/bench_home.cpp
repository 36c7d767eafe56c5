// The home screen with a catalogue: a store of 1,000 projects (and 100, the peer that shows how
// it grows), each with a name, a product name, a brand and one picture of 150,000 characters.
//
// - BM_HomeStart: opening the store as the hosts do, starting the core and drawing the first
//   view (JSON text) of the home screen;
// - BM_HomeSearch: one keystroke in the search field, JSON action in, view text out;
// - BM_WorkStart: the same when the last run left a project open (the session names it): the
//   project is opened, and the list is read whole today;
// - BM_ColumnsFloor: the floor of both, the plainest read of what the list shows: one SQL
//   select of the list columns of every row, with sqlite3 alone.
//
// The figures to hold (see docs/store.md): at 1,000 projects BM_HomeStart under 100 ms and
// BM_HomeSearch under 16 ms, each read as a ratio to BM_ColumnsFloor of the same run.
//
//   build/bench_home

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/actions.hpp"
#include "app/app_core.hpp"
#include "app/view_model.hpp"
#include "sample_store.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

namespace {

using namespace korvessa;
using namespace korvessa::bench;

const char* const k_products[] = {"Brass desk lamp", "Ceramic mug", "Budget planner",
                                  "Linen tote bag", "Oak cutting board"};
const char* const k_brands[] = {"Işık Atölyesi", "Çarşı", "Paper & Co", "", "Nordwood"};

// A store folder with `count` projects, made once per size for the whole run.
struct StoreFolder {
  std::filesystem::path dir;

  StoreFolder(int count, bool open) {
    dir = std::filesystem::temp_directory_path() /
          ("korvessa-bench-home-" + std::to_string(getpid()) + "-" + std::to_string(count) +
           (open ? "-open" : ""));
    std::filesystem::remove_all(dir);
    auto db = std::move(store::open_store_in(dir).value());
    store::ProjectList list;
    for (int i = 0; i < count; ++i) {
      model::Project p;
      p.id = "project-" + std::to_string(i);
      p.name = "Project " + std::to_string(i);
      p.created_at = "2026-01-01T00:00:00.000Z";
      p.updated_at = support::iso_utc_ms(1765000000000 - std::int64_t(i) * 60000);
      p.app_language = p.output_language = "en";
      p.product.name = std::string(k_products[i % 5]) + " " + std::to_string(i);
      p.product.brand_name = k_brands[i % 5];
      model::ProjectImage image;
      image.id = p.id + "-cover";
      image.name = "cover.jpg";
      image.data_url = image_data(i, 0);
      image.roles = {"productMain"};
      image.media_type = "image/jpeg";
      p.images.push_back(std::move(image));
      list.push_back(std::make_shared<const model::Project>(std::move(p)));
    }
    if (!store::write_projects(*db, list).ok()) std::abort();
    if (open) {
      store::write_session(*db, std::string("project-0"), "work", support::SystemClock());
    } else {
      store::write_session(*db, std::nullopt, "home", support::SystemClock());
    }
  }
  ~StoreFolder() { std::filesystem::remove_all(dir); }
};

const StoreFolder& folder(int count, bool open = false) {
  static const StoreFolder hundred(100, false), thousand(1000, false);
  if (open) {
    static const StoreFolder open_hundred(100, true), open_thousand(1000, true);
    return count == 100 ? open_hundred : open_thousand;
  }
  return count == 100 ? hundred : thousand;
}

struct Core {
  std::unique_ptr<store::SqliteStore> db;
  support::SystemClock clock;
  support::RandomIdGenerator ids{clock};
  std::unique_ptr<app::AppCore> core;

  explicit Core(const StoreFolder& folder) {
    db = std::move(store::open_store_in(folder.dir, store::k_host_store_options).value());
    core = std::make_unique<app::AppCore>(
        app::AppCore::Dependencies{*db, clock, ids, folder.dir / "work"});
  }
};

void BM_HomeStart(benchmark::State& state) {
  const StoreFolder& f = folder(int(state.range(0)));
  for (auto _ : state) {
    Core core(f);
    core.core->start("en");
    std::string text = support::stringify(app::build_view_model(*core.core), 0);
    if (core.core->screen() != "home") state.SkipWithError("not the home screen");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_HomeStart)->ArgName("projects")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WorkStart(benchmark::State& state) {
  const StoreFolder& f = folder(int(state.range(0)), true);
  for (auto _ : state) {
    Core core(f);
    core.core->start("en");
    std::string text = support::stringify(app::build_view_model(*core.core), 0);
    if (core.core->screen() != "work") state.SkipWithError("not the workspace");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WorkStart)->ArgName("projects")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Typing "lamp 1" letter by letter, then deleting it again: every keystroke searches anew.
void BM_HomeSearch(benchmark::State& state) {
  Core core(folder(int(state.range(0))));
  core.core->start("en");
  const std::string typed = "lamp 1";
  std::size_t step = 0;
  for (auto _ : state) {
    const std::size_t length = step % (2 * typed.size());
    const std::string query =
        typed.substr(0, length < typed.size() ? length + 1 : 2 * typed.size() - length - 1);
    ++step;
    auto done = app::dispatch_action(*core.core, {{"type", "searchProjects"}, {"query", query}});
    if (!done.ok()) state.SkipWithError(done.error().message.c_str());
    std::string text = support::stringify(app::build_view_model(*core.core), 0);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_HomeSearch)->ArgName("projects")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ColumnsFloor(benchmark::State& state) {
  const StoreFolder& f = folder(int(state.range(0)));
  const std::string file = (f.dir / store::k_store_file_name).string();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      state.SkipWithError("cannot open");
    }
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT project_id, name, updated_at, product_name, brand FROM items "
                       "WHERE key = 'korvessa.publish.s14.state'",
                       -1, &select, nullptr);
    std::size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int c = 0; c < 5; ++c)
        bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, c))).size();
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ColumnsFloor)->ArgName("projects")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
