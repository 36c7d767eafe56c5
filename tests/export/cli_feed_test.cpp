// korvessa feed: one import file for many projects.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/project_file.hpp"
#include "model/project_ops.hpp"
#include "support/ids.hpp"
#include "support/program_run.hpp"
#include "support/scratch.hpp"
#include "support/time.hpp"

namespace korvessa::export_ {
namespace {

namespace fs = std::filesystem;

class CliFeedTest : public support::testing::ScratchTest {
 protected:
  support::testing::ProgramRun korvessa(const std::string& arguments) {
    return support::testing::run_shell("'" KORVESSA_BINARY "' " + arguments, {.folder = dir()});
  }

  // Project `n`: a Shopify listing with three variants of its own SKUs.
  void write_project(int n, const std::string& file) {
    support::FixedClock clock(1797307409000);
    support::SequenceIdGenerator ids;
    model::Project p = model::make_new_project("en", ids, clock);
    p.id = "p" + std::to_string(n);
    p.active_platform_id = "shopify";
    p.product.title = "Çay bardağı " + std::to_string(n);
    p.offer = model::Offer{.price = "9.50", .currency = "EUR", .sku = "B" + std::to_string(n)};
    model::Variants variants;
    variants.options = {"Renk"};
    for (const char* colour : {"Kırmızı", "Mavi", "綠色"}) {
      variants.rows.push_back(
          {.values = {colour}, .sku = "B" + std::to_string(n) + "-" + colour, .quantity = n});
    }
    p.variants = variants;
    std::ofstream(dir() / file) << model::project_file_content(p, "en", 1797307409000);
  }

  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

TEST_F(CliFeedTest, FiftyStoredProjectsInOneFileAndABrokenOneNamed) {
  constexpr int k_projects = 50;
  for (int n = 1; n <= k_projects; ++n) {
    const std::string file = "p" + std::to_string(n) + ".kpublish";
    write_project(n, file);
    ASSERT_EQ(korvessa("import " + file + " --data-dir store").status, 0) << file;
  }
  auto run = korvessa("feed --format shopify --all --data-dir store --out catalogue.csv");
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(dir() / "catalogue.csv", std::ios::binary);
  const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The header, then three rows for each project with an offer; the demo the store started
  // with sells nothing and is skipped.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 3 * k_projects);
  for (int n = 1; n <= k_projects; ++n) {
    for (const char* colour : {"Kırmızı", "Mavi", "綠色"})
      EXPECT_NE(csv.find("B" + std::to_string(n) + "-" + colour + ","), std::string::npos) << n;
  }
  const std::vector<std::string> out = lines_of(run.out);
  ASSERT_EQ(out.size(), k_projects + 2u) << run.out;
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [](const std::string& l) { return l.starts_with("added     "); }),
            k_projects);
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [](const std::string& l) { return l.starts_with("skipped   "); }),
            1);
  EXPECT_EQ(out.back(), "50 of 51 projects in catalogue.csv");

  // Files: a broken one among them is named, the others still go in, the exit says so.
  std::ofstream(dir() / "broken.kpublish") << "{ not json";
  std::string files;
  for (int n = 1; n <= k_projects; ++n) {
    files += " p" + std::to_string(n) + ".kpublish";
    if (n == 25) files += " broken.kpublish";
  }
  run = korvessa("feed --format merchant" + files + " --out feed.tsv");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
  // Named once, as the line of the summary names it.
  EXPECT_TRUE(run.err.starts_with("korvessa: 'broken.kpublish': ")) << run.err;
  EXPECT_EQ(run.err.find("broken.kpublish", 12), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("failed    " + run.err.substr(10)), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("50 of 51 projects in feed.tsv, 1 failed\n")) << run.out;
  std::ifstream tsv(dir() / "feed.tsv", std::ios::binary);
  const std::string feed((std::istreambuf_iterator<char>(tsv)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::count(feed.begin(), feed.end(), '\n'), 1 + 3 * k_projects);

  // The file is never replaced unless asked.
  run = korvessa("feed --format merchant p1.kpublish --out feed.tsv");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "korvessa: feed.tsv exists already; use --force to replace it\n");
  EXPECT_EQ(korvessa("feed --format merchant p1.kpublish --out feed.tsv --force").status, 0);
}

TEST_F(CliFeedTest, UsageErrors) {
  write_project(1, "p1.kpublish");
  struct Case {
    std::string arguments;
    std::string err;
  };
  const Case cases[] = {
      {"feed --format etsy p1.kpublish --out x.csv",
       "korvessa: unknown feed format 'etsy' (shopify, woocommerce, merchant)\n"},
      {"feed --format shopify --out x.csv",
       "korvessa: feed needs FILE... or --all (one of them)\n"},
      {"feed --format shopify p1.kpublish --all --out x.csv",
       "korvessa: feed needs FILE... or --all (one of them)\n"},
      {"feed --format shopify p1.kpublish --include-archived --out x.csv",
       "korvessa: --include-archived goes with --all\n"},
  };
  for (const Case& c : cases) {
    auto run = korvessa(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.err, c.err) << c.arguments;
    EXPECT_FALSE(fs::exists(dir() / "x.csv"));
  }
}

}  // namespace
}  // namespace korvessa::export_
