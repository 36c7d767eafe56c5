// Exports one five-photo project for every platform and compares two such archives: the
// check that the Windows program writes what the Linux program writes, and the time each
// takes. Not a test suite: scripts/test-windows runs it on both platforms.
//
//   export_probe write ARCHIVE     writes the archive and prints the milliseconds it took
//   export_probe compare A B [MAX_MEAN MAX_PERCENT]
//                                  reports how B differs from A; fails when names, texts or
//                                  picture sizes and formats differ, or when pictures whose
//                                  bytes differ differ by more than MAX_MEAN per channel on
//                                  average or in more than MAX_PERCENT % of their pixels by
//                                  over 32 in a channel (reported only, without bounds). Texts
//                                  that differ only in the sizes of such pictures are allowed.
//   export_probe cover RUNS        decodes the demo project's cover RUNS times and prints the
//                                  middle time in milliseconds
//   export_probe profile RUNS      decodes a 12-MP photo RUNS times as it is and with a
//                                  Display P3 profile embedded; prints the two middle times in
//                                  milliseconds

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "export/builder.hpp"
#include "images/codec.hpp"
#include "images/render.hpp"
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

// A pixel differs visibly when one of its channels differs by more than this.
constexpr int k_visible_difference = 32;

// The bounds a comparison holds pictures whose bytes differ to: the mean difference per
// channel sample, and the share of pixels that differ visibly.
struct Bounds {
  double max_mean = HUGE_VAL;
  double max_share = HUGE_VAL;
};

// `text` with every whole-number `number` replaced by `mask`.
std::string mask_number(std::string text, const std::string& number, std::string_view mask) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = text.find(number); at != std::string::npos;
       at = text.find(number, at + 1)) {
    const std::size_t end = at + number.size();
    if ((at > 0 && digit(text[at - 1])) || (end < text.size() && digit(text[end]))) continue;
    text.replace(at, number.size(), mask);
  }
  return text;
}

// `text` with the sizes of `pictures` (in bytes, and as the reports write them) masked.
std::string mask_sizes(std::string text, const std::vector<std::uint64_t>& pictures) {
  for (const std::uint64_t bytes : pictures) {
    const std::string written = images::size_text(bytes);
    for (std::size_t at = text.find(written); at != std::string::npos; at = text.find(written))
      text.replace(at, written.size(), "<size>");
    text = mask_number(std::move(text), std::to_string(bytes), "<bytes>");
  }
  return text;
}

int compare(const char* first, const char* second, const Bounds& bounds) {
  const auto a = test_support::read_with_libzip(first);
  const auto b = test_support::read_with_libzip(second);
  int faults = 0;
  if (a.size() != b.size()) {
    std::printf("entries: %zu and %zu\n", a.size(), b.size());
    ++faults;
  }
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i].name != b[i].name) {
      std::printf("entry %zu: %s and %s\n", i, a[i].name.c_str(), b[i].name.c_str());
      ++faults;
    }
  }
  if (faults > 0) {
    std::printf("DIFFERENT\n");
    return 1;
  }
  // Pictures first: those whose bytes differ have other sizes, which the reports state.
  std::size_t pictures = 0, identical_pictures = 0;
  std::uint64_t samples = 0, differing = 0, total_difference = 0, pixels = 0, visible = 0;
  int largest = 0;
  std::vector<std::uint64_t> sizes_a, sizes_b;
  for (std::size_t i = 0; i < common; ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    if (!is_picture(x.name)) continue;
    ++pictures;
    if (x.data == y.data) {
      ++identical_pictures;
      continue;
    }
    sizes_a.push_back(x.data.size());
    sizes_b.push_back(y.data.size());
    auto px = images::decode_image(x.data);
    auto py = images::decode_image(y.data);
    if (format_of(x.data) != format_of(y.data) || !px.ok() || !py.ok() || px->width != py->width ||
        px->height != py->height) {
      std::printf("picture differs in size or format: %s\n", x.name.c_str());
      ++faults;
      continue;
    }
    std::uint64_t own_total = 0, own_visible = 0;
    for (std::size_t k = 0; k < px->rgb.size(); k += images::k_channels) {
      int most = 0;
      for (std::size_t c = 0; c < std::size_t(images::k_channels); ++c) {
        const int d = std::abs(int(px->rgb[k + c]) - int(py->rgb[k + c]));
        samples += 1;
        differing += d != 0;
        own_total += std::uint64_t(d);
        most = std::max(most, d);
      }
      own_visible += most > k_visible_difference;
      largest = std::max(largest, most);
    }
    const std::uint64_t own_pixels = px->rgb.size() / images::k_channels;
    pixels += own_pixels;
    visible += own_visible;
    total_difference += own_total;
    std::printf("picture %s: mean difference %.4f, pixels differing by over %d: %.4f%%\n",
                x.name.c_str(), double(own_total) / double(own_pixels * images::k_channels),
                k_visible_difference, 100.0 * double(own_visible) / double(own_pixels));
  }
  std::size_t sized_texts = 0;
  for (std::size_t i = 0; i < common; ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    if (is_picture(x.name) || x.data == y.data) continue;
    if (!sizes_a.empty() && mask_sizes(x.data, sizes_a) == mask_sizes(y.data, sizes_b)) {
      ++sized_texts;
      continue;
    }
    std::printf("text differs: %s\n", x.name.c_str());
    ++faults;
  }
  const double mean = samples ? double(total_difference) / double(samples) : 0.0;
  const double share = pixels ? double(visible) / double(pixels) : 0.0;
  std::printf("entries %zu, pictures %zu (byte-identical %zu)\n", a.size(), pictures,
              identical_pictures);
  if (sized_texts > 0) {
    std::printf("texts differing only in the sizes of pictures whose bytes differ: %zu\n",
                sized_texts);
  }
  std::printf("pixel samples differing %.4f%%, mean difference %.4f, largest %d\n",
              samples ? 100.0 * double(differing) / double(samples) : 0.0, mean, largest);
  std::printf("pixels differing by over %d: %.4f%%\n", k_visible_difference, 100.0 * share);
  if (mean > bounds.max_mean || share > bounds.max_share) {
    std::printf("pictures differ beyond the bounds (mean %.4f, share %.4f%%)\n", bounds.max_mean,
                100.0 * bounds.max_share);
    ++faults;
  }
  std::printf("%s\n", faults == 0 ? "names, texts, sizes and formats: identical" : "DIFFERENT");
  return faults == 0 ? 0 : 1;
}

// The demo project's cover decoded `runs` times; prints the middle time in milliseconds.
int draw_cover(int runs) {
  const std::string url = model::demo_cover_data_url();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto started = std::chrono::steady_clock::now();
    auto image = images::decode_data_url(url);
    const auto took = std::chrono::steady_clock::now() - started;
    if (!image.ok()) {
      std::fprintf(stderr, "the demo cover failed: %s\n", image.error().message.c_str());
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(took).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.1f\n", times[times.size() / 2]);
  return 0;
}

// A Display P3 profile as phones embed it: a matrix of the P3 primaries (adapted to the
// profile connection space's white) and a gamma curve per channel.
std::string display_p3_profile() {
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto fixed = [&](double v) { return be32(std::uint32_t(std::int32_t(std::lround(v * 65536)))); };
  auto xyz = [&](double x, double y, double z) {
    return "XYZ " + be32(0) + fixed(x) + fixed(y) + fixed(z);
  };
  const std::string curve = "curv" + be32(0) + be32(1) + std::string{2, 51, 0, 0};  // 2.2
  const std::string desc = "desc" + be32(0) + be32(11) + std::string("Display P3", 11) +
                           std::string(4 + 4 + 2 + 1 + 67, '\0');
  const std::pair<const char*, std::string> tags[] = {
      {"desc", desc},
      {"wtpt", xyz(0.9642, 1.0, 0.8249)},
      {"rXYZ", xyz(0.515121, 0.241196, -0.001053)},
      {"gXYZ", xyz(0.291977, 0.692245, 0.041885)},
      {"bXYZ", xyz(0.157104, 0.066574, 0.784073)},
      {"rTRC", curve},
      {"gTRC", curve},
      {"bTRC", curve},
  };
  std::string table = be32(std::size(tags)), data;
  std::size_t offset = 128 + 4 + 12 * std::size(tags);
  for (const auto& [signature, body] : tags) {
    table += std::string(signature) + be32(std::uint32_t(offset + data.size())) +
             be32(std::uint32_t(body.size()));
    data += body;
    data.resize((data.size() + 3) / 4 * 4, '\0');
  }
  std::string header = be32(std::uint32_t(128 + table.size() + data.size())) + be32(0) +
                       be32(0x02100000) + "mntrRGB XYZ " + std::string(12, '\0') + "acsp" +
                       std::string(28, '\0') + be32(0) + fixed(0.9642) + fixed(1.0) + fixed(0.8249);
  header.resize(128, '\0');
  return header + table + data;
}

// A 4000 x 3000 photo decoded whole `runs` times as it is, then with a Display P3 profile in
// its APP2 marker; prints the middle time of each, then the mean difference per channel the
// profile made (0 would mean it was not applied).
int decode_with_profile(int runs) {
  const auto url = support::parse_data_url(photo(4000, 3000, 3, images::OutputFormat::jpg));
  if (!url.ok()) return 1;
  const std::string& plain = url->bytes;
  const std::string icc = display_p3_profile();
  const std::size_t length = 2 + 14 + icc.size();
  const std::string marker = std::string{'\xff', '\xe2', char(length >> 8), char(length & 0xff)} +
                             std::string("ICC_PROFILE\0\1\1", 14) + icc;
  const std::string tagged = plain.substr(0, 2) + marker + plain.substr(2);
  std::vector<images::DecodedImage> decoded;
  for (const std::string* bytes : {&plain, &tagged}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      const auto started = std::chrono::steady_clock::now();
      auto image = images::decode_image(*bytes);
      const auto took = std::chrono::steady_clock::now() - started;
      if (!image.ok()) {
        std::fprintf(stderr, "the photo failed: %s\n", image.error().message.c_str());
        return 1;
      }
      times.push_back(std::chrono::duration<double, std::milli>(took).count());
      if (i == 0) decoded.push_back(std::move(*image));
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f\n", times[times.size() / 2]);
  }
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < decoded[0].rgb.size(); ++k)
    total += std::uint64_t(std::abs(int(decoded[0].rgb[k]) - int(decoded[1].rgb[k])));
  std::printf("%.2f\n", double(total) / double(decoded[0].rgb.size()));
  return 0;
}

}  // namespace
}  // namespace korvessa::export_

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "write" && argc == 3) return korvessa::export_::write(argv[2]);
  if (command == "compare" && (argc == 4 || argc == 6)) {
    // Without bounds, the difference of pictures whose bytes differ is only reported.
    korvessa::export_::Bounds bounds;
    if (argc == 6) bounds = {std::strtod(argv[4], nullptr), std::strtod(argv[5], nullptr) / 100};
    return korvessa::export_::compare(argv[2], argv[3], bounds);
  }
  if (command == "cover" && argc == 3) return korvessa::export_::draw_cover(std::atoi(argv[2]));
  if (command == "profile" && argc == 3)
    return korvessa::export_::decode_with_profile(std::atoi(argv[2]));
  std::fprintf(stderr,
               "usage: export_probe write ARCHIVE | compare A B [MAX_MEAN MAX_PERCENT] | cover "
               "RUNS | profile RUNS\n");
  return 2;
}
