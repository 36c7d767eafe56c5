// The application core as the page meets it, with a store of 100 projects holding three
// pictures of 150,000-character data URLs each:
//
// - BM_Start: opening the store and starting the core up to its first view (JSON text),
//   with 1 project and with 100, and with 100 that hold no pictures; also with an original
//   kept for every picture;
// - BM_Keystroke: one field edit, JSON action in, JSON answer (view and effects) out; also
//   with a 100 MB video and 50 pictures in the open project;
// - BM_KeystrokeDuringExport: the same while a 17-platform, all-language export runs on
//   its worker.
//
// The keystroke benchmarks time every edit and report the median and the 99th percentile.
//
//   build/bench_core

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/actions.hpp"
#include "app/app_core.hpp"
#include "app/view_model.hpp"
#include "images/codec.hpp"
#include "model/project_ops.hpp"
#include "sample_store.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "store/originals.hpp"
#include "support/data_url.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

namespace {

using namespace korvessa;
using namespace korvessa::bench;
using Clock = std::chrono::steady_clock;

// A real picture, for the export to render.
std::string photo_data_url(unsigned seed) {
  constexpr int w = 1000, h = 750;
  images::PixelBuffer px{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-8, 8);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      auto* p = &px.rgb[(std::size_t(y) * w + x) * 3];
      p[0] = std::uint8_t(std::clamp(((x * 255) / w) + noise(rng), 0, 255));
      p[1] = std::uint8_t(std::clamp(((y * 255) / h) + noise(rng), 0, 255));
      p[2] = std::uint8_t(std::clamp(int(seed * 40 % 255) + noise(rng), 0, 255));
    }
  }
  auto jpeg = images::encode_image(px.view(), images::OutputFormat::jpg, 76);
  if (!jpeg) std::abort();
  return support::build_data_url_base64("image/jpeg", *jpeg);
}

model::Project sample_project(int n, bool pictures = true) {
  support::FixedClock clock(1765000000000);
  support::SequenceIdGenerator ids;
  model::Project p = model::make_new_project("en", ids, clock);
  p.id = "project-" + std::to_string(n);
  p.name = "Project " + std::to_string(n);
  p.selected_platform_ids = {"etsy", "amazon"};
  p.product.name = "Minimal Budget Planner";
  p.product.title = "Minimal Budget Planner | Printable";
  p.product.summary = "A printable budget planner with monthly and weekly pages.";
  p.product.keywords = "budget planner, printable, finance";
  if (pictures) add_sample_images(p, n);
  return p;
}

enum class OpenProject { plain, heavy, exporting };

// A store folder with `count` projects, the first one as `open` makes it.
struct StoreFolder {
  std::filesystem::path dir;

  // With `originals`, each picture also has a 1 MB original in the store's originals.
  StoreFolder(int count, OpenProject open, bool pictures = true, bool originals = false) {
    dir = std::filesystem::temp_directory_path() /
          ("korvessa-bench-core-" + std::to_string(getpid()) + "-" + std::to_string(count));
    std::filesystem::remove_all(dir);
    auto db = std::move(store::open_store_in(dir).value());
    store::ProjectList list;
    for (int i = count - 1; i >= 0; --i) {
      model::Project p = sample_project(i, pictures);
      if (i == 0 && open == OpenProject::heavy) {
        // A 100 MB video and 50 pictures.
        model::ProjectImage video;
        video.id = "video";
        video.name = "clip.mp4";
        video.media_type = "video/mp4";
        video.data_url = "data:video/mp4;base64," + std::string(100u << 20, 'A');
        p.images.push_back(std::move(video));
        for (int k = 0; k < 50; ++k) {
          model::ProjectImage image = p.images.front();
          image.id = "extra-" + std::to_string(k);
          image.data_url = image_data(1000 + k, 0);
          image.roles = {"gallery"};
          p.images.push_back(std::move(image));
        }
      }
      if (i == 0 && open == OpenProject::exporting) {
        p.group = "marketplace";
        p.scope_mode = "all";
        p.sales_language_selection = "all";
        for (unsigned k = 0; k < p.images.size(); ++k) p.images[k].data_url = photo_data_url(k + 1);
      }
      if (originals) {
        auto kept = store::sqlite_originals(dir / store::k_store_file_name);
        for (auto& image : p.images) {
          const std::string bytes = image.id + std::to_string(i) + std::string(1u << 20, 'o');
          image.original_hash = store::original_hash(bytes);
          if (!kept->put(image.original_hash, bytes, 4000).ok()) std::abort();
        }
      }
      list.push_back(std::make_shared<const model::Project>(std::move(p)));
    }
    if (!store::write_projects(*db, list).ok()) std::abort();
  }
  ~StoreFolder() { std::filesystem::remove_all(dir); }
};

struct Core {
  std::unique_ptr<store::SqliteStore> db;
  support::SystemClock clock;
  support::RandomIdGenerator ids{clock};
  app::LongWorkThreads threads;
  std::unique_ptr<app::AppCore> core;

  explicit Core(const StoreFolder& folder) {
    db = std::move(store::open_store_in(folder.dir, store::k_host_store_options).value());
    app::AppCore::Dependencies dependencies{*db, clock, ids, folder.dir / "work"};
    dependencies.originals = store::sqlite_originals(folder.dir / store::k_store_file_name);
    dependencies.run_long_work = threads.runner();
    core = std::make_unique<app::AppCore>(std::move(dependencies));
  }
  ~Core() { core.reset(); }

  // What the host does with an action: dispatch it, answer the view and the effects as text.
  std::string act(const support::Json& action) {
    auto effects = app::dispatch_action(*core, action);
    if (!effects.ok()) std::abort();
    support::Json body{{"view", app::build_view_model(*core)}, {"effects", support::Json::array()}};
    return support::stringify(body, 0);
  }
};

void BM_Start(benchmark::State& state) {
  StoreFolder folder(int(state.range(0)), OpenProject::plain, state.range(1) != 0,
                     state.range(2) != 0);
  for (auto _ : state) {
    Core core(folder);
    core.core->start("en");
    auto text = support::stringify(app::build_view_model(*core.core), 0);
    benchmark::DoNotOptimize(text);
  }
}
// The same 100 projects with their pictures and without, and with an original of each
// picture: start-up must not grow with them.
BENCHMARK(BM_Start)
    ->ArgNames({"projects", "pictures", "originals"})
    ->Args({1, 1, 0})
    ->Args({100, 1, 0})
    ->Args({100, 0, 0})
    ->Args({1, 1, 1})
    ->Args({100, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

void report_latency(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// Types into the title of the open project, one character per action, timing each.
void type_keys(benchmark::State& state, Core& core, std::vector<double>& ms) {
  std::string title = "Minimal Budget Planner";
  for (auto _ : state) {
    title.push_back(char('a' + title.size() % 26));
    const auto started = Clock::now();
    auto answer = core.act({{"type", "setProductField"}, {"field", "title"}, {"text", title}});
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    benchmark::DoNotOptimize(answer);
  }
}

void BM_Keystroke(benchmark::State& state) {
  const auto open = state.range(0) == 0 ? OpenProject::plain : OpenProject::heavy;
  StoreFolder folder(100, open);
  Core core(folder);
  core.core->start("en");
  core.act({{"type", "openProject"}, {"id", "project-0"}});
  core.act({{"type", "setStep"}, {"step", 1}});
  std::vector<double> ms;
  type_keys(state, core, ms);
  report_latency(state, ms);
}
BENCHMARK(BM_Keystroke)
    ->ArgName("heavy")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();

void BM_KeystrokeDuringExport(benchmark::State& state) {
  StoreFolder folder(100, OpenProject::exporting);
  Core core(folder);
  core.core->start("en");
  core.act({{"type", "openProject"}, {"id", "project-0"}});
  core.act({{"type", "setStep"}, {"step", 1}});
  std::vector<double> ms;
  std::string title = "Minimal Budget Planner";
  std::size_t exports = 0;
  for (auto _ : state) {
    // An export runs all the time: a new one starts whenever the last has been collected.
    if (core.core->long_work().empty()) {
      core.act({{"type", "export"}});
      ++exports;
    }
    title.push_back(char('a' + title.size() % 26));
    const auto started = Clock::now();
    auto answer = core.act({{"type", "setProductField"}, {"field", "title"}, {"text", title}});
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    (void)core.core->collect_long_work();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // typing speed
  }
  state.counters["exports"] = double(exports);
  report_latency(state, ms);
}
BENCHMARK(BM_KeystrokeDuringExport)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
