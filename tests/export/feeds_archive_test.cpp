// The import-file folder in an export archive: there with an offer, named in the archive's
// language, absent without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "export/builder.hpp"
#include "feed_fixture.hpp"
#include "model/project_ops.hpp"
#include "support/data_url.hpp"
#include "support/scratch.hpp"
#include "support/time.hpp"
#include "zip_reading.hpp"

namespace korvessa::export_ {
namespace {

using test_support::read_with_libzip;
using test_support::ReadEntry;

class FeedsArchiveTest : public support::testing::ScratchTest {
 protected:
  std::vector<ReadEntry> export_of(const model::Project& project, const std::string& file) {
    const std::vector<const catalogue::PlatformProfile*> scope = {
        catalogue::find_platform("shopify")};
    ExportOptions options;
    options.destination = dir() / file;
    options.clock = &m_clock;
    options.ids = &m_ids;
    options.threads = 1;
    auto outcome = build_export(project, scope, options);
    EXPECT_TRUE(outcome.ok()) << (outcome.ok() ? "" : outcome.error().message);
    return read_with_libzip(dir() / file);
  }

  support::FixedClock m_clock{1797307409123};
  support::SequenceIdGenerator m_ids;
};

std::vector<std::string> names_under(const std::vector<ReadEntry>& entries,
                                     std::string_view folder) {
  std::vector<std::string> out;
  for (const ReadEntry& e : entries)
    if (e.name.starts_with(folder)) out.push_back(e.name);
  return out;
}

TEST_F(FeedsArchiveTest, FolderInTheArchiveLanguageOnlyWithAnOffer) {
  model::Project project = catalogue_project();
  for (std::string_view lang : {"en", "tr"}) {
    project.app_language = std::string(lang);
    const std::vector<ReadEntry> entries = export_of(project, std::string(lang) + ".zip");
    const std::string folder = lang == "tr" ? "Beslemeler/" : "Feeds/";
    const std::string readme = lang == "tr" ? "Beni Oku.txt" : "README.txt";
    EXPECT_EQ(names_under(entries, folder),
              (std::vector<std::string>{folder, folder + readme, folder + "shopify-products.csv",
                                        folder + "woocommerce-products.csv",
                                        folder + "google-merchant-products.tsv"}));
    for (const ReadEntry& e : entries) {
      if (e.name == folder + readme) {
        EXPECT_NE(e.data.find("Shopify/"), std::string::npos) << "names the pictures' folder";
        EXPECT_NE(e.data.find("Meta"), std::string::npos);
        EXPECT_NE(e.data.find("Pinterest"), std::string::npos);
      }
    }
  }
  project.offer.reset();
  project.app_language = "en";
  EXPECT_TRUE(names_under(export_of(project, "none.zip"), "Feeds/").empty());
}

// The picture addresses of the files name the kit's own picture files: a renamed picture
// would leave the store with addresses of files that are not there.
TEST_F(FeedsArchiveTest, PictureAddressesNameTheKitsPictures) {
  model::Project project = catalogue_project();
  model::ProjectImage picture;
  picture.id = "cover";
  picture.name = "cover.svg";
  picture.media_type = "image/svg+xml";
  picture.data_url = support::build_data_url_base64("image/svg+xml", model::demo_cover_svg());
  picture.roles = {"cover", "gallery"};
  project.images = {picture};
  const std::vector<ReadEntry> entries = export_of(project, "pictures.zip");
  std::string csv;
  for (const ReadEntry& e : entries)
    if (e.name == "Feeds/shopify-products.csv") csv = e.data;
  const std::string base = "https://cdn.example/kit/";
  std::vector<std::string> named;
  for (std::size_t at = csv.find(base); at != std::string::npos; at = csv.find(base, at + 1)) {
    const std::size_t end = csv.find_first_of(",\r\n", at);
    named.push_back(csv.substr(at + base.size(), end - at - base.size()));
  }
  // The cover is the gallery picture too: the kit holds it once, and the file names it once.
  ASSERT_EQ(named.size(), 1u) << csv;
  for (const std::string& file : named) {
    const bool in_kit = std::any_of(entries.begin(), entries.end(), [&](const ReadEntry& e) {
      return e.name == "Shopify/Images/" + file;
    });
    EXPECT_TRUE(in_kit) << file;
  }
}

}  // namespace
}  // namespace korvessa::export_
