// The import-file folder in an export archive: there with an offer, named in the archive's
// language, absent without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "export/builder.hpp"
#include "feed_fixture.hpp"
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

}  // namespace
}  // namespace korvessa::export_
