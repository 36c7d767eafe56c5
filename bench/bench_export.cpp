// A whole export beside its floor.
//
// The project: five photo-like 1000x750 pictures holding several roles each, all 17
// marketplace platforms in scope, sales selection "all". BM_Export builds the archive as
// the program does (wall and CPU time of every thread, rendered and distinct pictures, peak
// memory). BM_Floor renders only the distinct pictures the plainest way (libjpeg-turbo
// decode, the same Lanczos3, libjpeg-turbo or libpng encode, buffers reused) and reports its
// time spread over the cores; BM_WriteArchive writes the finished archive's entries again
// with the stored-ZIP writer. The goal: export time within 1.3x floor + archive write.
// BM_ExportAfterTextEdit exports again after a text edit with the render cache: at most
// 25 % of BM_Export.
//
//   build/bench_export --benchmark_filter=BM_Export   (alone, for a clean peak memory)
//   build/bench_export

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "export/builder.hpp"
#include "floor.hpp"
#include "images/codec.hpp"
#include "images/render.hpp"
#include "images/resample.hpp"
#include "model/project_ops.hpp"
#include "support/data_url.hpp"
#include "support/processors.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvessa;
using namespace korvessa::bench;

std::string photo_jpeg(unsigned seed) {
  constexpr int w = 1000, h = 750;
  images::PixelBuffer px{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 6.0);
  const double a = 3.0 + seed, c = 1.0 + seed * 0.7;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double fx = x / double(w), fy = y / double(h);
      double r = 120 + 90 * std::sin(fx * a + fy * 2.3) + 30 * std::cos(fy * 23.0);
      double g = 110 + 80 * std::cos(fx * 4.7 - fy * c) + 25 * std::sin(fx * 31.0 * fy);
      double b = 100 + 70 * std::sin((fx + fy) * 9.3) + 40 * ((x / 90 + y / 70) % 2);
      const double cx = x - 300.0 - seed * 60, cy = y - 360.0;
      if (cx * cx + cy * cy < 170.0 * 170.0) r = 240 - fy * 80, g = 200 - fx * 60, b = 60;
      auto* p = &px.rgb[(std::size_t(y) * w + x) * 3];
      p[0] = std::uint8_t(std::clamp(r + noise(rng), 0.0, 255.0));
      p[1] = std::uint8_t(std::clamp(g + noise(rng), 0.0, 255.0));
      p[2] = std::uint8_t(std::clamp(b + noise(rng), 0.0, 255.0));
    }
  }
  auto encoded = images::encode_image(px.view(), images::OutputFormat::jpg, 76);
  if (!encoded) std::abort();
  return *encoded;
}

const model::Project& bench_project() {
  static const model::Project project = [] {
    support::FixedClock clock(1797307409000);
    support::SequenceIdGenerator ids;
    model::Project p = model::make_new_project("en", ids, clock);
    p.name = "Cat Care Planner";
    p.group = "marketplace";
    p.scope_mode = "all";
    p.sales_language_selection = "all";
    p.product.name = "Cat Care Planner";
    p.product.title = "Cat Care Planner | Printable";
    p.product.summary = "A printable planner for cat owners.";
    p.product.keywords = "cat care, planner, printable, pet, organizer";
    p.product.included = "1 PDF planner";
    const std::vector<std::vector<std::string>> roles = {
        {"productMain", "cover", "gallery"},
        {"gallery", "thumbnail"},
        {"gallery", "banner"},
        {"gallery", "post"},
        {"gallery", "story", "profile"},
    };
    for (std::size_t i = 0; i < roles.size(); ++i) {
      model::ProjectImage image;
      image.id = "img" + std::to_string(i);
      image.name = "photo-" + std::to_string(i + 1) + ".jpg";
      image.media_type = "image/jpeg";
      image.roles = roles[i];
      image.data_url = support::build_data_url_base64("image/jpeg", photo_jpeg(unsigned(i + 1)));
      p.images.push_back(std::move(image));
    }
    return p;
  }();
  return project;
}

std::vector<const catalogue::PlatformProfile*> marketplaces() {
  std::vector<const catalogue::PlatformProfile*> list;
  for (const catalogue::PlatformProfile& p : catalogue::platform_list())
    if (p.group == "marketplace") list.push_back(&p);
  return list;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peak_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

fs::path scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("korvessa-bench-export-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

const fs::path& archive_path() {
  static const fs::path path = scratch() / "bench.zip";
  return path;
}

// Options of a bench export: to the bench's archive, replacing it.
export_::ExportOptions bench_options(const support::Clock& clock, support::IdGenerator& ids,
                                     export_::RenderCache* cache) {
  export_::ExportOptions options;
  options.destination = archive_path();
  options.existing = support::Existing::replace;
  options.clock = &clock;
  options.ids = &ids;
  options.render_cache = cache;
  return options;
}

// Exports `project` once per iteration, `before_each` run first (outside the timing of the
// export's CPU, inside its wall time); the last outcome, or nullopt after a failure.
std::optional<export_::ExportOutcome> export_each_iteration(
    benchmark::State& state, model::Project& project, export_::RenderCache* cache,
    const std::function<void(model::Project&)>& before_each) {
  const auto platforms = marketplaces();
  support::FixedClock clock(1797307409000);
  support::SequenceIdGenerator ids;
  const export_::ExportOptions options = bench_options(clock, ids, cache);
  std::optional<export_::ExportOutcome> last;
  double cpu = 0;
  for (auto _ : state) {
    before_each(project);
    const double before = cpu_seconds();
    auto outcome = export_::build_export(project, platforms, options);
    cpu += cpu_seconds() - before;
    if (!outcome) {
      state.SkipWithError(outcome.error().message.c_str());
      return std::nullopt;
    }
    last = std::move(*outcome);
  }
  state.counters["cpu_s"] = cpu / double(state.iterations());
  return last;
}

void BM_Export(benchmark::State& state) {
  model::Project project = bench_project();
  auto last = export_each_iteration(state, project, nullptr, [](model::Project&) {
    std::error_code ignored;
    fs::remove(archive_path(), ignored);
  });
  if (!last) return;
  state.counters["pictures"] = double(last->pictures);
  state.counters["distinct"] = double(last->distinct_pictures);
  state.counters["archive_mb"] = double(fs::file_size(archive_path())) / 1048576.0;
  state.counters["peak_mb"] = peak_mb();
}

// The export again after a text edit, its pictures kept by the render cache of an export
// before (filled by a first export, untimed). The goal: at most 25 % of BM_Export.
void BM_ExportAfterTextEdit(benchmark::State& state) {
  const fs::path cache_dir = scratch() / "render-cache";
  std::error_code ignored;
  fs::remove_all(cache_dir, ignored);
  export_::RenderCache cache(cache_dir);
  model::Project project = bench_project();
  {
    support::FixedClock clock(1797307409000);
    support::SequenceIdGenerator ids;
    if (!export_::build_export(project, marketplaces(), bench_options(clock, ids, &cache))) {
      state.SkipWithError("the first export failed");
      return;
    }
  }
  int edit = 0;
  auto last = export_each_iteration(state, project, &cache, [&edit](model::Project& p) {
    p.product.summary = "A printable planner for cat owners, edition ";
    p.product.summary += std::to_string(++edit);
  });
  if (!last) return;
  state.counters["distinct"] = double(last->distinct_pictures);
  state.counters["reused"] = double(last->reused_pictures);
}

// --- the floor: the distinct pictures rendered the plainest way ---

struct DistinctPicture {
  std::size_t image;
  const catalogue::ImageSlot* slot;
};

// The distinct pictures of the export: same source, size, fit, format and limit once.
std::vector<DistinctPicture> distinct_pictures() {
  const model::Project& project = bench_project();
  std::map<std::tuple<std::size_t, int, int, int, int, double>, bool> seen;
  std::vector<DistinctPicture> out;
  for (const catalogue::PlatformProfile* p : marketplaces()) {
    for (const catalogue::ImageSlot& slot : p->slots) {
      for (std::size_t i = 0; i < project.images.size(); ++i) {
        const auto& roles = project.images[i].roles;
        if (std::find(roles.begin(), roles.end(), slot.role) == roles.end()) continue;
        images::Size size = images::target_size(slot);
        auto key = std::make_tuple(i, size.width, size.height, int(images::fit_mode(slot)),
                                   int(images::output_format(slot)), images::max_mb(slot));
        if (seen.emplace(key, true).second) out.push_back({i, &slot});
      }
    }
  }
  return out;
}

void render_floor(const std::string& jpeg, const catalogue::ImageSlot& slot,
                  images::PixelBuffer& source, images::PixelBuffer& canvas,
                  images::ResampleWorkspace& workspace, std::vector<unsigned char>& jpeg_out) {
  floor_decode(jpeg, source);
  const images::Size target = images::target_size(slot);
  const images::Placement p = images::placement(source.width, source.height, target.width,
                                                target.height, images::fit_mode(slot));
  canvas.width = target.width;
  canvas.height = target.height;
  canvas.rgb.resize(std::size_t(target.width) * target.height * 3);
  std::fill(canvas.rgb.begin(), canvas.rgb.end(), 255);
  const int x0 = std::max(0, p.x), y0 = std::max(0, p.y);
  const int x1 = std::min(target.width, p.x + p.width);
  const int y1 = std::min(target.height, p.y + p.height);
  images::MutableImageView window{canvas.rgb.data() + canvas.stride() * y0 + std::size_t(x0) * 3,
                                  x1 - x0, y1 - y0, canvas.stride()};
  images::resample_lanczos3(source.view(), p.width, p.height, x0 - p.x, y0 - p.y, window,
                            workspace);
  std::size_t bytes = images::output_format(slot) == images::OutputFormat::png
                          ? floor_encode_png(canvas, jpeg_out)
                          : floor_encode_jpeg(canvas, jpeg_out);
  benchmark::DoNotOptimize(bytes);
}

void BM_Floor(benchmark::State& state) {
  const auto pictures = distinct_pictures();
  std::vector<std::string> sources;
  for (const model::ProjectImage& image : bench_project().images) {
    auto data = support::parse_data_url(image.data_url);
    sources.push_back(data->bytes);
  }
  images::PixelBuffer source, canvas;
  images::ResampleWorkspace workspace;
  std::vector<unsigned char> jpeg_out(8u << 20);
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const DistinctPicture& d : pictures)
      render_floor(sources[d.image], *d.slot, source, canvas, workspace, jpeg_out);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const unsigned cores = support::usable_processors();
  state.counters["distinct"] = double(pictures.size());
  state.counters["cores"] = cores;
  // One core did all the work here; spread over every core the floor is this much.
  state.counters["floor_spread_ms"] = seconds * 1000.0 / double(state.iterations()) / cores;
}

// --- writing the finished archive's entries again: the cost of the stored archive ---

void BM_WriteArchive(benchmark::State& state) {
  if (!fs::exists(archive_path())) {
    state.SkipWithError("run BM_Export first");
    return;
  }
  struct Entry {
    std::string name, data;
  };
  std::vector<Entry> entries;
  {
    int error = 0;
    zip_t* archive = zip_open(archive_path().c_str(), ZIP_RDONLY, &error);
    if (!archive) {
      state.SkipWithError("cannot read the archive");
      return;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
      zip_stat_t st;
      zip_stat_index(archive, zip_uint64_t(i), 0, &st);
      Entry e{st.name, std::string(st.size, '\0')};
      if (st.size) {
        zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(f, e.data.data(), st.size);
        zip_fclose(f);
      }
      entries.push_back(std::move(e));
    }
    zip_discard(archive);
  }
  const fs::path target = scratch() / "rewrite.zip";
  for (auto _ : state) {
    auto zip = export_::ZipWriter::create(target);
    if (!zip) {
      state.SkipWithError(zip.error().message.c_str());
      return;
    }
    for (const Entry& e : entries) {
      Status status = e.name.ends_with("/") ? (*zip)->add_directory(e.name, {})
                                            : (*zip)->add_file(e.name, e.data, {});
      if (!status) state.SkipWithError(status.error().message.c_str());
    }
    if (!(*zip)->finish(support::Existing::replace)) state.SkipWithError("finish failed");
  }
  state.counters["entries"] = double(entries.size());
}

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ExportAfterTextEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(scratch(), ignored);
  return 0;
}
