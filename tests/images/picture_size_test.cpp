#include "images/picture_size.hpp"

#include <gtest/gtest.h>

#include "images/codec.hpp"
#include "support/data_url.hpp"
#include "test_pictures.hpp"

namespace korvessa::images {
namespace {

TEST(DeclaredSize, ReadsTheHeaderOfEachFormat) {
  const auto px = testing::solid(37, 23, {10, 20, 30});
  const std::string jpeg = encode_image(px.view(), OutputFormat::jpg, 80).value();
  // A large block before the frame header, as a camera's EXIF thumbnail or a profile is.
  const std::string block(60000, 'x');
  const std::string jpeg_with_block =
      jpeg.substr(0, 2) + "\xff\xe2" + char(0xea) + char(0x62) + block + jpeg.substr(2);
  const std::string gif = std::string("GIF89a") + char(37) + char(0) + char(23) + char(0) + "....";
  struct Case {
    std::string_view what;
    std::string bytes;
    std::optional<Size> size;
  };
  const Case cases[] = {
      {"jpeg", jpeg, Size{37, 23}},
      {"jpeg with a large block first", jpeg_with_block, Size{37, 23}},
      {"png", encode_image(px.view(), OutputFormat::png, 0).value(), Size{37, 23}},
      {"webp", encode_image(px.view(), OutputFormat::webp, 80).value(), Size{37, 23}},
      {"gif", gif, Size{37, 23}},
      {"jpeg cut before its frame", jpeg.substr(0, 20), std::nullopt},
      {"not a picture", "<svg width='10' height='10'/>", std::nullopt},
      {"png claiming no pixels", testing::png_header_only(0, 5), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(declared_size(c.bytes), c.size) << c.what;
    EXPECT_EQ(data_url_declared_size(support::build_data_url_base64("image/x", c.bytes)), c.size)
        << c.what << " as a data URL";
  }
  EXPECT_EQ(data_url_declared_size(support::build_data_url_percent("image/gif", gif)),
            (Size{37, 23}));
  EXPECT_EQ(data_url_declared_size("not a data URL"), std::nullopt);
}

}  // namespace
}  // namespace korvessa::images
