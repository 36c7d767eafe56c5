#include "images/intake.hpp"

#include <gtest/gtest.h>

#include "images/codec.hpp"
#include "support/data_url.hpp"
#include "test_pictures.hpp"

namespace korvessa::images {
namespace {

using testing::at;
using testing::near;

PickedFile picture_file(std::string name, std::string mime, int width, int height,
                        OutputFormat format = OutputFormat::png) {
  auto px = testing::solid(width, height, {30, 120, 220});
  return {std::move(name), std::move(mime), encode_image(px.view(), format, 95).value()};
}

support::DataUrl parsed(const std::string& url) {
  auto p = support::parse_data_url(url);
  EXPECT_TRUE(p.ok()) << url.substr(0, 60);
  return p.ok() ? *p : support::DataUrl{};
}

TEST(ReadMediaFile, ReducesPicturesToJpegOfAtMost1000Pixels) {
  struct Case {
    int width, height;
    int stored_width, stored_height;
  };
  const Case cases[] = {
      {4000, 3000, 1000, 750}, {800, 600, 800, 600},     {3000, 500, 1000, 167},
      {500, 3000, 167, 1000},  {1000, 1000, 1000, 1000}, {5000, 2, 1000, 1},
  };
  for (const auto& c : cases) {
    const auto file = picture_file("p.png", "image/png", c.width, c.height);
    auto url = read_media_file(file);
    ASSERT_TRUE(url.ok()) << url.error().message;
    const auto data = parsed(*url);
    EXPECT_EQ(data.mime_type, "image/jpeg");
    EXPECT_EQ(data.bytes.substr(0, 3), "\xff\xd8\xff");
    auto stored = decode_image(data.bytes);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->width, c.stored_width) << c.width << "x" << c.height;
    EXPECT_EQ(stored->height, c.stored_height) << c.width << "x" << c.height;
    EXPECT_TRUE(near(at(*stored, 0, 0), {30, 120, 220}, 6)) << c.width << "x" << c.height;
  }
}

TEST(ReadMediaFile, TransparencyTurnsWhiteAndMetadataIsDropped) {
  auto url = read_media_file({"logo.png", "image/png", testing::fixture("transparent.png")});
  ASSERT_TRUE(url.ok());
  auto logo = decode_image(parsed(*url).bytes);
  ASSERT_TRUE(logo.ok());
  EXPECT_TRUE(near(at(*logo, 17, 5), {255, 255, 255}, 4)) << at(*logo, 17, 5);
  EXPECT_TRUE(near(at(*logo, 2, 5), {255, 0, 0}, 40)) << at(*logo, 2, 5);

  // An upright copy of an EXIF-rotated photo, with no EXIF block left.
  url = read_media_file({"phone.jpg", "image/jpeg", testing::fixture("orientation-6.jpg")});
  ASSERT_TRUE(url.ok());
  const auto bytes = parsed(*url).bytes;
  EXPECT_EQ(bytes.find("Exif"), std::string::npos);
  auto photo = decode_image(bytes);
  ASSERT_TRUE(photo.ok());
  EXPECT_EQ(photo->width, 20);
  EXPECT_EQ(photo->height, 40);
}

TEST(ReadMediaFile, TurnedPhotosAreReducedLikeUprightOnes) {
  // A large photo that the camera tagged as turned a quarter (orientation 6): upright and
  // reduced, the same as the one without the tag, only the other way round.
  auto px = testing::solid(2400, 1600, {200, 40, 40});
  testing::paint(px, 0, 0, 240, 160, {20, 20, 200});  // top left, before the turn
  const std::string plain = encode_image(px.view(), OutputFormat::jpg, 90).value();
  const std::string turned = testing::with_exif_of(plain, testing::fixture("orientation-6.jpg"));
  ASSERT_NE(turned.size(), plain.size());
  struct Case {
    std::string_view name;
    const std::string& bytes;
    int width, height;
    int blue_x, blue_y;  // where the corner lands
  };
  const Case cases[] = {{"untagged", plain, 1000, 667, 10, 10},
                        {"orientation 6", turned, 667, 1000, 656, 10}};
  for (const auto& c : cases) {
    auto url = read_media_file({"phone.jpg", "image/jpeg", c.bytes});
    ASSERT_TRUE(url.ok()) << c.name;
    const auto data = parsed(*url);
    auto stored = decode_image(data.bytes);
    ASSERT_TRUE(stored.ok()) << c.name;
    EXPECT_EQ(stored->width, c.width) << c.name;
    EXPECT_EQ(stored->height, c.height) << c.name;
    EXPECT_TRUE(near(at(*stored, c.blue_x, c.blue_y), {20, 20, 200}, 30)) << c.name;
    EXPECT_LT(data.bytes.size(), plain.size() / 2) << c.name;
  }
}

TEST(ReadMediaFiles, TellsWhichFilesArePicturesWorthKeeping) {
  const std::vector<PickedFile> files = {
      picture_file("a.png", "image/png", 40, 30),
      {"clip.mp4", "video/mp4", "not a picture"},
      {"broken.jpg", "image/jpeg", "\xff\xd8\xff broken"},
  };
  std::vector<std::size_t> pictures;
  const auto read = read_media_files(files, 1, {}, [&](std::size_t i) { pictures.push_back(i); });
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(pictures, (std::vector<std::size_t>{0}));

  support::SequenceIdGenerator ids;
  const std::vector<std::string> hashes = {"abc", "", ""};
  const ReadFiles items = make_items(files, read, ids, hashes);
  ASSERT_EQ(items.images.size(), 3u);
  EXPECT_EQ(items.images[0].original_hash, "abc");
  EXPECT_FALSE(items.images[1].has_original());
  EXPECT_FALSE(items.images[2].has_original());
}

TEST(ReadMediaFile, StoresOtherFilesAndUndecodablePicturesAsRead) {
  struct Case {
    PickedFile file;
    std::string_view mime;
  };
  const std::string video(
      "\0\0\0\x18"
      "ftypmp42 video bytes",
      24);
  const Case cases[] = {
      {{"clip.mp4", "video/mp4", video}, "video/mp4"},
      {{"notes.txt", "text/plain", "hello"}, "text/plain"},
      {{"blob", "", "xyz"}, "application/octet-stream"},
      {{"broken.png", "image/png", "not a png at all"}, "image/png"},
      {{"page.svg", "image/svg+xml", "<svg"}, "image/svg+xml"},
  };
  for (const auto& c : cases) {
    auto url = read_media_file(c.file);
    ASSERT_TRUE(url.ok()) << c.file.name;
    const auto data = parsed(*url);
    EXPECT_EQ(data.mime_type, c.mime) << c.file.name;
    EXPECT_EQ(data.bytes, c.file.bytes) << c.file.name;
  }
}

TEST(ReadPickedFiles, TakesTheFirst50AndReportsUnreadableFiles) {
  std::vector<PickedFile> files;
  for (int i = 0; i < 60; ++i)
    files.push_back({"f" + std::to_string(i) + ".txt", "text/plain", "x"});
  support::SequenceIdGenerator ids;
  auto read = read_picked_files(files, ids);
  ASSERT_EQ(read.images.size(), 50u);
  EXPECT_EQ(read.images.front().name, "f0.txt");
  EXPECT_EQ(read.images.back().name, "f49.txt");
  EXPECT_EQ(read.message, "");

  // A decompression bomb and a damaged picture among good files: refused, the last named, the
  // others still read.
  const std::string bomb = testing::png_header_only(100000, 100000);
  const std::string cut = picture_file("cut.png", "image/png", 10, 10).bytes.substr(0, 60);
  std::vector<PickedFile> pick{picture_file("a.png", "image/png", 10, 10),
                               {"bomb1.png", "image/png", bomb},
                               {"clip.mp4", "video/mp4", "vvvv"},
                               {"bomb2.png", "image/png", bomb},
                               {"cut.png", "image/png", cut}};
  auto refused = read_media_file(pick.back());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "not a readable picture: the file ends early");
  read = read_picked_files(pick, ids);
  ASSERT_EQ(read.images.size(), 2u);
  EXPECT_EQ(read.message, "Bazı dosyalar okunamadı: cut.png");
  EXPECT_EQ(read.damage, "the file ends early");
  const auto& a = read.images[0];
  EXPECT_EQ(a.name, "a.png");
  EXPECT_EQ(a.media_type, "image/png");  // the picked type, although the data is now JPEG
  EXPECT_EQ(a.roles, std::vector<std::string>{"gallery"});
  EXPECT_EQ(a.data_url.str().rfind("data:image/jpeg;base64,", 0), 0u);
  EXPECT_FALSE(a.id.empty());
  EXPECT_NE(a.id, read.images[1].id);
  EXPECT_EQ(read.images[1].media_type, "video/mp4");
  EXPECT_TRUE(read.images[1].is_video());
}

}  // namespace
}  // namespace korvessa::images
