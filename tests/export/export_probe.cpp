// Exports one five-photo project for every platform and compares two such archives: the
// check that the Windows program writes what the Linux program writes, and the time each
// takes. Not a test suite: scripts/test-windows runs it on both platforms.
//
//   export_probe write ARCHIVE     writes the archive and prints the milliseconds it took
//   export_probe compare A B       reports how B differs from A; fails when names, texts or
//                                  picture sizes and formats differ

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "export/builder.hpp"
#include "images/codec.hpp"
#include "model/project_ops.hpp"
#include "support/data_url.hpp"
#include "support/ids.hpp"
#include "support/time.hpp"
#include "zip_reading.hpp"

namespace korvessa::export_ {
namespace {

constexpr support::EpochMs k_now = 1797307409123;  // 2026-12-15T04:03:29.123Z

// A photo-like picture: smooth light, a few edges and fine texture, so that every encoder
// and the resampler have something to do.
std::string photo(int width, int height, int seed, images::OutputFormat format) {
  images::PixelBuffer px;
  px.width = width;
  px.height = height;
  px.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
  std::uint32_t state = std::uint32_t(seed) * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = int(state >> 28) - 8;
      const bool block = ((x / (width / 5 + 1)) + (y / (height / 4 + 1)) + seed) % 3 == 0;
      std::uint8_t* p = &px.rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
      p[0] = std::uint8_t(std::clamp(x * 200 / width + (block ? 40 : 0) + noise, 0, 255));
      p[1] = std::uint8_t(std::clamp(y * 180 / height + seed * 10 + noise, 0, 255));
      p[2] = std::uint8_t(std::clamp(150 - x * 60 / width + (block ? -50 : 30) + noise, 0, 255));
    }
  }
  auto bytes = images::encode_image(px.view(), format, 92);
  if (!bytes.ok()) std::exit(2);
  return support::build_data_url_base64(
      format == images::OutputFormat::png ? "image/png" : "image/jpeg", *bytes);
}

model::Project five_photos() {
  support::FixedClock clock(k_now);
  support::SequenceIdGenerator ids;
  model::Project p = model::make_new_project("tr", ids, clock);
  p.id = "probe";
  p.name = "Seramik Kupa Seti";
  p.product.name = "Seramik Kupa Seti";
  p.product.title = "El Yapımı Seramik Kupa Seti | 4 Parça";
  p.product.summary = "Fırında pişirilmiş, bulaşık makinesine dayanıklı dört kupa.";
  p.product.target = "Kahve severler";
  p.product.included = "4 kupa, hediye kutusu";
  p.product.keywords = "seramik kupa, el yapımı, hediye";
  p.product.license = "Kişisel kullanım";
  struct Photo {
    const char* name;
    std::vector<std::string> roles;
    int width, height;
    images::OutputFormat format;
  };
  const Photo photos[] = {
      {"kupa-1.jpg", {"productMain", "cover", "gallery"}, 2400, 1800, images::OutputFormat::jpg},
      {"kupa-2.jpg", {"gallery"}, 1800, 2400, images::OutputFormat::jpg},
      {"kupa-3.jpg", {"gallery", "banner"}, 3000, 1000, images::OutputFormat::jpg},
      {"kupa-4.png", {"gallery", "profile", "pin"}, 1000, 1000, images::OutputFormat::png},
      {"kupa-5.jpg", {"gallery", "story", "thumbnail"}, 640, 480, images::OutputFormat::jpg},
  };
  int seed = 1;
  for (const Photo& ph : photos) {
    model::ProjectImage image;
    image.id = ph.name;
    image.name = ph.name;
    image.roles = ph.roles;
    image.data_url = photo(ph.width, ph.height, seed++, ph.format);
    image.media_type = ph.format == images::OutputFormat::png ? "image/png" : "image/jpeg";
    p.images.push_back(std::move(image));
  }
  return p;
}

int write(const char* archive) {
  const model::Project project = five_photos();
  std::vector<const catalogue::PlatformProfile*> platforms;
  for (const auto& profile : catalogue::platform_list()) platforms.push_back(&profile);
  support::FixedClock clock(k_now);
  support::SequenceIdGenerator ids;
  ExportOptions options;
  options.destination = archive;
  options.existing = support::Existing::replace;
  options.clock = &clock;
  options.ids = &ids;
  const auto started = std::chrono::steady_clock::now();
  auto outcome = build_export(project, platforms, options);
  const auto took = std::chrono::steady_clock::now() - started;
  if (!outcome.ok()) {
    std::fprintf(stderr, "export failed: %s\n", outcome.error().message.c_str());
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  return 0;
}

bool is_picture(std::string_view name) {
  for (std::string_view ext : {".jpg", ".png", ".webp"}) {
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return true;
  }
  return false;
}

std::string_view format_of(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xff\xd8\xff") return "jpeg";
  if (bytes.substr(0, 4) == "\x89PNG") return "png";
  if (bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") return "webp";
  return "other";
}

int compare(const char* first, const char* second) {
  const auto a = test_support::read_with_libzip(first);
  const auto b = test_support::read_with_libzip(second);
  int faults = 0;
  if (a.size() != b.size()) {
    std::printf("entries: %zu and %zu\n", a.size(), b.size());
    ++faults;
  }
  std::size_t pictures = 0, identical_pictures = 0;
  std::uint64_t samples = 0, differing = 0, total_difference = 0;
  int largest = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    if (x.name != y.name) {
      std::printf("entry %zu: %s and %s\n", i, x.name.c_str(), y.name.c_str());
      ++faults;
      continue;
    }
    if (!is_picture(x.name)) {
      if (x.data != y.data) {
        std::printf("text differs: %s\n", x.name.c_str());
        ++faults;
      }
      continue;
    }
    ++pictures;
    if (x.data == y.data) ++identical_pictures;
    auto px = images::decode_image(x.data);
    auto py = images::decode_image(y.data);
    if (format_of(x.data) != format_of(y.data) || !px.ok() || !py.ok() || px->width != py->width ||
        px->height != py->height) {
      std::printf("picture differs in size or format: %s\n", x.name.c_str());
      ++faults;
      continue;
    }
    for (std::size_t k = 0; k < px->rgb.size(); ++k) {
      const int d = std::abs(int(px->rgb[k]) - int(py->rgb[k]));
      samples += 1;
      differing += d != 0;
      total_difference += std::uint64_t(d);
      largest = std::max(largest, d);
    }
  }
  std::printf("entries %zu, pictures %zu (byte-identical %zu)\n", a.size(), pictures,
              identical_pictures);
  std::printf("pixel samples differing %.4f%%, mean difference %.4f, largest %d\n",
              samples ? 100.0 * double(differing) / double(samples) : 0.0,
              samples ? double(total_difference) / double(samples) : 0.0, largest);
  std::printf("%s\n", faults == 0 ? "names, texts, sizes and formats: identical" : "DIFFERENT");
  return faults == 0 ? 0 : 1;
}

}  // namespace
}  // namespace korvessa::export_

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "write" && argc == 3) return korvessa::export_::write(argv[2]);
  if (command == "compare" && argc == 4) return korvessa::export_::compare(argv[2], argv[3]);
  std::fprintf(stderr, "usage: export_probe write ARCHIVE | compare A B\n");
  return 2;
}
