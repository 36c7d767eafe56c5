#include "images/render.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "images/codec.hpp"
#include "model/project.hpp"
#include "support/data_url.hpp"
#include "support/json.hpp"
#include "test_pictures.hpp"

namespace korvessa::images {
namespace {

using catalogue::ImageSlot;
using testing::at;
using testing::near;
using testing::Rgb;

ImageSlot slot_of(std::string role, std::string preset, std::optional<int> width = {},
                  std::optional<int> height = {}, std::optional<std::string> format = {},
                  std::optional<std::string> fit = {}, std::optional<double> max_mb = {}) {
  ImageSlot slot;
  slot.role = std::move(role);
  slot.min = 0;
  slot.max = 1;
  slot.preset = std::move(preset);
  slot.width = width;
  slot.height = height;
  slot.format = std::move(format);
  slot.fit = std::move(fit);
  slot.max_mb = max_mb;
  return slot;
}

PixelBuffer noise(int width, int height, unsigned seed) {
  PixelBuffer px{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  std::mt19937 rng(seed);
  for (auto& b : px.rgb) b = std::uint8_t(rng());
  return px;
}

TEST(SlotRules, TargetSize) {
  struct Case {
    ImageSlot slot;
    Size expected;
  };
  const Case cases[] = {
      {slot_of("cover", "2000x2000 JPG", 2000, 2000), {2000, 2000}},
      {slot_of("cover", "1200x1200 JPG"), {1200, 1200}},
      {slot_of("cover", "616x353 JPG"), {616, 353}},
      {slot_of("cover", "Capsule 1920x1080 or 616x353"), {1920, 1080}},
      {slot_of("video", "MP4"), {1600, 1600}},
      {slot_of("video", "video"), {1600, 1600}},
      {slot_of("cover", "99x99 JPG"), {1600, 1600}},
      {slot_of("cover", "123456x700"), {23456, 700}},
      {slot_of("cover", "300X300 PNG"), {1600, 1600}},
      // Both size fields are needed, and zero is no size.
      {slot_of("cover", "800x450 JPG", 1280, std::nullopt), {800, 450}},
      {slot_of("cover", "800x450 JPG", 0, 720), {800, 450}},
      {slot_of("cover", "MP4", 1080, 1920), {1080, 1920}},
  };
  for (const auto& c : cases) EXPECT_EQ(target_size(c.slot), c.expected) << c.slot.preset;
}

TEST(SlotRules, FitMode) {
  struct Case {
    ImageSlot slot;
    FitMode expected;
  };
  const Case cases[] = {
      {slot_of("productMain", "2000x2000 JPG", {}, {}, {}, "cover"), FitMode::cover},
      {slot_of("pin", "1000x1500 JPG", {}, {}, {}, "contain"), FitMode::contain},
      {slot_of("productMain", "2000x2000 JPG"), FitMode::contain},
      {slot_of("reelCover", "1080x1920 JPG"), FitMode::cover},
      {slot_of("story", "1080x1920 JPG"), FitMode::cover},
      {slot_of("pin", "1000x1500 JPG"), FitMode::cover},
      {slot_of("banner", "1024x500 JPG"), FitMode::cover},
      {slot_of("cover", "1200x1200 JPG"), FitMode::contain},
      {slot_of("post", "1080x1080 JPG"), FitMode::contain},
      {slot_of("gallery", "Amazon 2000x2000"), FitMode::contain},
      {slot_of("banner", "MAIN banner"), FitMode::contain},
      {slot_of("gallery", "Spinner 800x800"), FitMode::cover},  // "pin" inside a word
      {slot_of("cover", "1200x630 JPG", {}, {}, {}, "fill"), FitMode::contain},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fit_mode(c.slot), c.expected) << c.slot.role << " " << c.slot.preset;
}

TEST(SlotRules, OutputFormatMimeAndLimit) {
  struct Case {
    ImageSlot slot;
    std::string_view name, mime;
    double limit;
  };
  const Case cases[] = {
      {slot_of("cover", "512x512 PNG", 512, 512, "png", {}, 1.0), "png", "image/png", 1},
      {slot_of("cover", "512x512", {}, {}, "webp"), "webp", "image/webp", 2},
      // Without a format a preset naming PNG gives PNG; any other preset gives JPEG.
      {slot_of("cover", "300x300 PNG"), "png", "image/png", 2},
      {slot_of("gallery", "1366x768 JPG"), "jpg", "image/jpeg", 2},
      {slot_of("video", "1080x1920 MP4", {}, {}, "mp4", {}, 100.0), "jpg", "image/jpeg", 100},
      {slot_of("cover", "300x300", {}, {}, "PNG", {}, 0.5), "jpg", "image/jpeg", 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_name(output_format(c.slot)), c.name) << c.slot.preset;
    EXPECT_EQ(mime_type(output_format(c.slot)), c.mime) << c.slot.preset;
    EXPECT_EQ(max_mb(c.slot), c.limit) << c.slot.preset;
  }
}

TEST(Placement, ContainAndCoverRoundHalvesUp) {
  struct Case {
    int sw, sh, tw, th;
    FitMode fit;
    int width, height, x, y;
  };
  const Case cases[] = {
      {1000, 750, 2000, 2000, FitMode::contain, 2000, 1500, 0, 250},
      {1000, 750, 2000, 2000, FitMode::cover, 2667, 2000, -333, 0},  // -333.5 -> -333
      {1000, 1000, 1000, 1500, FitMode::cover, 1500, 1500, -250, 0},
      {1000, 1000, 2000, 2000, FitMode::cover, 2000, 2000, 0, 0},
      {750, 1000, 2000, 2000, FitMode::cover, 2000, 2667, 0, -333},
      {1000, 750, 1080, 1920, FitMode::cover, 2560, 1920, -740, 0},
      {3, 1, 4, 4, FitMode::contain, 4, 1, 0, 2},            // 1.333 -> 1, y 1.5 -> 2
      {5000, 1, 100, 100, FitMode::contain, 100, 1, 0, 50},  // height 0.02 -> at least 1
      {1, 1, 5, 4, FitMode::contain, 4, 4, 1, 0},            // x 0.5 -> 1
      {2, 1, 3, 5, FitMode::cover, 10, 5, -3, 0},            // x -3.5 -> -3
  };
  for (const auto& c : cases) {
    const Placement p = placement(c.sw, c.sh, c.tw, c.th, c.fit);
    EXPECT_EQ(p.width, c.width) << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th;
    EXPECT_EQ(p.height, c.height) << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th;
    EXPECT_EQ(p.x, c.x) << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th;
    EXPECT_EQ(p.y, c.y) << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th;
  }
}

TEST(Texts, SizeText) {
  struct Case {
    std::uint64_t bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1535, "1 KB"},
      {1536, "2 KB"},
      {1048000, "1023 KB"},
      {1048570, "1024 KB"},
      {1048575, "1024 KB"},
      {1048576, "1.00 MB"},
      {2621440, "2.50 MB"},
      {1101005, "1.05 MB"},
      {4325376, "4.13 MB"},  // exactly 4.125: the half goes up
      {104857600, "100.00 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

TEST(Texts, FitDescriptionsAndComplianceByLanguage) {
  EXPECT_EQ(short_fit_description(FitMode::contain, "tr"), "tamamı görünür / taşmaz");
  EXPECT_EQ(short_fit_description(FitMode::cover, "zh"), "填满区域 / 可能裁剪");
  EXPECT_EQ(short_fit_description(FitMode::cover, "de"), "fills area / may crop");
  EXPECT_EQ(long_fit_description(FitMode::contain, "en"),
            "Full image visible; empty space may remain.");
  EXPECT_EQ(long_fit_description(FitMode::cover, "ar"), "تملأ المساحة وقد يتم قص الأطراف.");
  EXPECT_EQ(long_fit_description(FitMode::contain, "hi"), "पूरी छवि दिखेगी; खाली जगह रह सकती है।");
  EXPECT_EQ(long_fit_description(FitMode::cover, "xx"), "Area filled; edges may be cropped.");

  EXPECT_EQ(compliance_message(2 * k_megabyte, 2, "tr"), "Platform ölçüsü ve MB sınırı uygun.");
  EXPECT_EQ(compliance_message(2 * k_megabyte + 1, 2, "tr"), "Kontrol gerekli: MB sınırı yüksek.");
  EXPECT_EQ(compliance_message(100, 1, "es"), "Platform dimensions and MB limit are OK.");
  EXPECT_EQ(compliance_message(k_megabyte / 2 + 1, 0.5, "en"), "Needs review: over MB limit.");
}

struct RenderCase {
  const char* what;
  ImageSlot slot;
  int width, height;
  std::string_view mime;
};

TEST(Render, OutputHasExactlyTheTargetSizeAndFormat) {
  const auto source = testing::solid(1000, 750, {200, 30, 30});
  const RenderCase cases[] = {
      {"cover jpg", slot_of("cover", "2000x2000 JPG", 2000, 2000, "jpg", "cover", 2), 2000, 2000,
       "image/jpeg"},
      {"contain png", slot_of("cover", "512x512 PNG", 512, 512, "png", "contain", 1), 512, 512,
       "image/png"},
      {"webp", slot_of("post", "1080x1080", {}, {}, "webp"), 1080, 1080, "image/webp"},
      {"preset only", slot_of("capsule", "616x353 JPG"), 616, 353, "image/jpeg"},
      {"no size", slot_of("video", "MP4"), 1600, 1600, "image/jpeg"},
      {"odd sizes", slot_of("x", "101x999"), 101, 999, "image/jpeg"},
  };
  for (const auto& c : cases) {
    auto out = render_for_slot(source, "a.jpg", c.slot, "en");
    ASSERT_TRUE(out.ok()) << c.what << ": " << out.error().message;
    EXPECT_EQ(out->mime, c.mime) << c.what;
    EXPECT_EQ(out->width, c.width) << c.what;
    EXPECT_EQ(out->height, c.height) << c.what;
    auto back = decode_image(out->bytes);
    ASSERT_TRUE(back.ok()) << c.what;
    EXPECT_EQ(back->width, c.width) << c.what;
    EXPECT_EQ(back->height, c.height) << c.what;
    const std::string magic = c.mime == "image/png"    ? "\x89PNG"
                              : c.mime == "image/webp" ? "RIFF"
                                                       : "\xff\xd8";
    EXPECT_EQ(out->bytes.substr(0, magic.size()), magic) << c.what;
  }
}

TEST(Render, ContainLeavesWhiteBandsAndCoverCrops) {
  // A 1000x750 picture with a 100-pixel green stripe on its left edge, red elsewhere.
  auto source = testing::solid(1000, 750, {220, 20, 20});
  testing::paint(source, 0, 0, 100, 750, {20, 200, 20});
  const auto contain = slot_of("productMain", "2000x2000", 2000, 2000, "png", "contain", 8);
  const auto cover = slot_of("cover", "2000x2000", 2000, 2000, "png", "cover", 8);

  auto a = render_for_slot(source, "s.png", contain, "en");
  ASSERT_TRUE(a.ok());
  auto contained = decode_image(a->bytes);
  ASSERT_TRUE(contained.ok());
  // Drawn 2000x1500 at (0, 250): white bands of 250 rows above and below.
  for (auto [x, y] : {std::pair{1000, 0}, {1000, 249}, {1000, 1750}, {0, 1999}})
    EXPECT_TRUE(near(at(*contained, x, y), {255, 255, 255}, 0)) << x << "," << y;
  EXPECT_TRUE(near(at(*contained, 1000, 252), {220, 20, 20}, 3));
  EXPECT_TRUE(near(at(*contained, 1000, 1747), {220, 20, 20}, 3));
  EXPECT_TRUE(near(at(*contained, 50, 1000), {20, 200, 20}, 3)) << "stripe kept";

  auto b = render_for_slot(source, "s.png", cover, "en");
  ASSERT_TRUE(b.ok());
  auto covered = decode_image(b->bytes);
  ASSERT_TRUE(covered.ok());
  // Drawn 2667x2000 at (-333, 0): the stripe (267 drawn pixels) is cut off, no band.
  for (auto [x, y] : {std::pair{0, 0}, {0, 1999}, {1999, 0}, {1000, 1000}, {5, 1000}})
    EXPECT_TRUE(near(at(*covered, x, y), {220, 20, 20}, 3)) << x << "," << y;
}

TEST(Render, EnlargesSmallSourcesSmoothly) {
  // A 10x10 checkerboard of 5-pixel squares enlarged 20 times: the squares keep their place.
  auto source = testing::solid(10, 10, {0, 0, 0});
  testing::paint(source, 5, 0, 10, 5, {255, 255, 255});
  testing::paint(source, 0, 5, 5, 10, {255, 255, 255});
  auto out = render_for_slot(source, "c.png", slot_of("cover", "200x200", {}, {}, "png"), "en");
  ASSERT_TRUE(out.ok());
  EXPECT_TRUE(out->report.resized);
  auto big = decode_image(out->bytes);
  ASSERT_TRUE(big.ok());
  EXPECT_TRUE(near(at(*big, 50, 50), {0, 0, 0}, 2));
  EXPECT_TRUE(near(at(*big, 150, 50), {255, 255, 255}, 2));
  EXPECT_TRUE(near(at(*big, 50, 150), {255, 255, 255}, 2));
  EXPECT_TRUE(near(at(*big, 150, 150), {0, 0, 0}, 2));
  const Rgb edge = at(*big, 99, 50);  // next to the edge: between the two, not a hard step
  EXPECT_GT(edge.r, 20);
  EXPECT_LT(edge.r, 235);
}

TEST(Render, LowersJpegAndWebpQualityUntilTheFileFits) {
  const auto source = noise(400, 400, 3);
  for (const std::string format : {"jpg", "webp"}) {
    // The exact canvas, from a lossless render, and its size at every quality step.
    auto lossless = render_for_slot(
        source, "n", slot_of("gallery", "700x700", 700, 700, "png", "cover", 100), "en");
    ASSERT_TRUE(lossless.ok());
    const auto canvas = decode_image(lossless->bytes);
    ASSERT_TRUE(canvas.ok());
    const OutputFormat output = format == "jpg" ? OutputFormat::jpg : OutputFormat::webp;
    std::map<int, std::uint64_t> size_at;
    for (int q = 92; q >= 44; q -= 6) size_at[q] = encode_image(canvas->view(), output, q)->size();
    ASSERT_GT(size_at[92], size_at[74]);
    ASSERT_GT(size_at[74], size_at[44]);

    struct Case {
      std::uint64_t limit;
      double quality;
      bool fits;
    };
    const Case cases[] = {
        {size_at[92] * 2, 0.92, true},  {size_at[92], 0.92, true},
        {size_at[92] - 1, 0.86, true},  {size_at[74], 0.74, true},
        {size_at[74] - 1, 0.68, true},  {size_at[44], 0.44, true},
        {size_at[44] - 1, 0.44, false}, {1000, 0.44, false},
    };
    for (const auto& c : cases) {
      const auto slot = slot_of("gallery", "700x700", 700, 700, format, "cover",
                                double(c.limit) / double(k_megabyte));
      auto out = render_for_slot(source, "n.jpg", slot, "en");
      ASSERT_TRUE(out.ok());
      const auto& r = out->report;
      EXPECT_EQ(r.quality, c.quality) << format << " limit " << c.limit;
      EXPECT_EQ(r.meets_max_mb, c.fits) << format << " limit " << c.limit;
      EXPECT_EQ(r.output_bytes, out->bytes.size());
      EXPECT_EQ(out->bytes.size(), size_at[int(c.quality * 100 + 0.5)]);
      EXPECT_EQ(r.compliance_message, c.fits ? "Platform dimensions and MB limit are OK."
                                             : "Needs review: over MB limit.");
    }
  }
}

TEST(Render, PngIsEncodedOnceWhateverItsSize) {
  const auto source = noise(600, 600, 5);
  const auto slot = slot_of("cover", "1024x1024 PNG", 1024, 1024, "png", "contain", 0.1);
  auto out = render_for_slot(source, "icon.png", slot, "tr");
  ASSERT_TRUE(out.ok());
  EXPECT_GT(out->bytes.size(), std::size_t(0.1 * k_megabyte));
  EXPECT_EQ(out->report.quality, 0.92);
  EXPECT_FALSE(out->report.meets_max_mb);
  EXPECT_EQ(out->report.compliance_message, "Kontrol gerekli: MB sınırı yüksek.");
}

TEST(Render, ReportRecordFieldsInOrder) {
  const auto source = testing::solid(1000, 750, {90, 90, 90});
  const auto slot = slot_of("cover", "2000x2000 JPG", 2000, 2000, "jpg", "cover", 2);
  auto out = render_for_slot(source, "photo-1.jpg", slot, "en");
  ASSERT_TRUE(out.ok());
  const support::Json j = to_json(out->report);
  const std::vector<std::string> keys{"sourceName",
                                      "role",
                                      "sourceSize",
                                      "targetSize",
                                      "fit",
                                      "format",
                                      "maxMb",
                                      "outputBytes",
                                      "outputSize",
                                      "quality",
                                      "resized",
                                      "canvasSize",
                                      "meetsDimensions",
                                      "meetsMaxMb",
                                      "modeHint",
                                      "complianceMessage",
                                      "enlargedFrom"};
  std::vector<std::string> actual;
  for (auto it = j.begin(); it != j.end(); ++it) actual.push_back(it.key());
  EXPECT_EQ(actual, keys);
  EXPECT_EQ(j["sourceName"], "photo-1.jpg");
  EXPECT_EQ(j["role"], "cover");
  EXPECT_EQ(j["sourceSize"], "1000x750");
  EXPECT_EQ(j["targetSize"], "2000x2000");
  EXPECT_EQ(j["fit"], "cover");
  EXPECT_EQ(j["format"], "jpg");
  EXPECT_EQ(j["outputBytes"], out->bytes.size());
  EXPECT_EQ(j["outputSize"], size_text(out->bytes.size()));
  EXPECT_EQ(j["resized"], true);
  EXPECT_EQ(j["canvasSize"], "2000x2000");
  EXPECT_EQ(j["meetsDimensions"], true);
  EXPECT_EQ(j["meetsMaxMb"], true);
  EXPECT_EQ(j["modeHint"], "Area filled; edges may be cropped.");
  EXPECT_EQ(support::stringify(j["maxMb"]), "2");
  EXPECT_EQ(support::stringify(j["quality"]), "0.92");
  EXPECT_EQ(j["enlargedFrom"], "1000x750");

  auto same = render_for_slot(source, "s.jpg", slot_of("cover", "1000x750"), "en");
  ASSERT_TRUE(same.ok());
  EXPECT_FALSE(same->report.resized);
  EXPECT_EQ(same->report.fit, "contain");
}

TEST(Render, ReportSaysWhenThePictureIsDrawnLargerThanItsSource) {
  struct Case {
    int width, height;  // the source's own size
    const char* preset;
    const char* fit;
    std::string_view lang;
    std::string enlargement;  // empty: drawn at its size or smaller
  };
  const Case cases[] = {
      {4000, 3000, "2000x2000 JPG", "contain", "en", ""},
      {800, 600, "2000x2000 JPG", "contain", "en", "enlarged from 800 × 600"},
      {800, 600, "2000x2000 JPG", "contain", "tr", "800 × 600 boyutundan büyütüldü"},
      // Larger than the canvas one way, smaller the other: covering it enlarges.
      {3000, 500, "2000x2000 JPG", "cover", "en", "enlarged from 3000 × 500"},
      {3000, 500, "2000x2000 JPG", "contain", "en", ""},
      {1000, 1000, "1000x1000 JPG", "contain", "en", ""},
  };
  for (const auto& c : cases) {
    const auto slot = slot_of("gallery", c.preset, 0, 0, "jpg", c.fit);
    const RenderedImage out = rendered_image("x", 92, c.width, c.height, "p.jpg", slot, c.lang);
    EXPECT_EQ(out.report.enlargement, c.enlargement) << c.width << "x" << c.height << " " << c.fit;
    EXPECT_EQ(out.report.enlarged_from.empty(), c.enlargement.empty());
    EXPECT_EQ(to_json(out.report).contains("enlargedFrom"), !c.enlargement.empty());
  }
}

TEST(Render, ProjectImageFromDataUrl) {
  model::ProjectImage image;
  image.name = "logo.svg";
  image.data_url = support::build_data_url_percent(
      "image/svg+xml;utf8",
      "<svg xmlns='http://www.w3.org/2000/svg' width='1200' height='1200'>"
      "<rect width='1200' height='1200' rx='80' fill='#0f172a'/></svg>");
  const auto slot = slot_of("cover", "2000x2000 JPG", 2000, 2000, "jpg", "cover", 2);
  auto out = render_image(image, slot, "en");
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(out->report.source_size, "1200x1200");
  auto back = decode_image(out->bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(near(at(*back, 0, 0), {255, 255, 255}, 3)) << "transparent corner turns white";
  EXPECT_TRUE(near(at(*back, 1000, 1000), {15, 23, 42}, 4));

  image.data_url = "data:image/png;base64,AAAA";
  auto broken = render_image(image, slot, "en");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().category, ErrorCategory::decode);
}

TEST(Render, ThreadsRenderingAtOnceGetTheSameBytes) {
  const auto source = noise(300, 200, 9);
  const ImageSlot slots[] = {
      slot_of("cover", "900x900", 900, 900, "jpg", "cover", 2),
      slot_of("story", "540x960", 540, 960, "webp", "cover", 2),
      slot_of("cover", "256x256", 256, 256, "png", "contain", 1),
  };
  std::vector<std::string> expected;
  for (const auto& slot : slots)
    expected.push_back(render_for_slot(source, "t", slot, "en")->bytes);
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (const auto& slot : slots) {
          auto out = render_for_slot(source, "t", slot, "en");
          got[t].push_back(out.ok() ? out->bytes : std::string());
        }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& results : got)
    for (std::size_t i = 0; i < results.size(); ++i)
      EXPECT_TRUE(results[i] == expected[i % 3]) << "slot " << i % 3;
}

}  // namespace
}  // namespace korvessa::images
