// Runs the built program's platforms and categories subcommands.

#include <gtest/gtest.h>

#include <string>

#include "support/json.hpp"
#include "support/lines.hpp"
#include "support/program_run.hpp"

namespace korvessa {
namespace {

using support::testing::lines_of;
using support::testing::ProgramRun;

// Runs the program with `args` (already quoted for the shell).
ProgramRun run(const std::string& args) {
  return support::testing::run_shell("'" + std::string(KORVESSA_BINARY) + "' " + args);
}

TEST(CatalogueCli, PlatformsOneLinePerProfile) {
  const ProgramRun r = run("platforms");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(lines.front().rfind("alibaba ", 0), 0u) << lines.front();
  EXPECT_NE(lines.front().find("Alibaba"), std::string::npos);
  EXPECT_NE(lines.front().find("marketplace"), std::string::npos);
  EXPECT_NE(lines[7].find("129"), std::string::npos) << "etsy with its safe title: " << lines[7];
  EXPECT_EQ(lines.back().rfind("youtube ", 0), 0u);
}

TEST(CatalogueCli, JsonForms) {
  struct Case {
    const char* args;
    std::size_t count;
    const char* first_id;
  };
  for (const Case& c :
       {Case{"platforms --json", 36, "alibaba"}, Case{"categories --json", 11, "digital"}}) {
    const ProgramRun r = run(c.args);
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    auto parsed = support::parse_json(r.out);
    ASSERT_TRUE(parsed.ok()) << c.args;
    ASSERT_TRUE(parsed->is_array());
    EXPECT_EQ(parsed->size(), c.count) << c.args;
    EXPECT_EQ((*parsed)[0]["id"], c.first_id);
    EXPECT_EQ(support::stringify(*parsed) + "\n", r.out) << "two-space JSON ending in a newline";
  }
}

TEST(CatalogueCli, PlatformsJsonShowsTheRulesWithSourceAndDate) {
  const ProgramRun r = run("platforms --json");
  ASSERT_EQ(r.status, 0) << r.err;
  auto parsed = support::parse_json(r.out);
  ASSERT_TRUE(parsed.ok());
  std::size_t with_rules = 0;
  for (const auto& platform : *parsed) {
    const auto& rules = platform["rules"];
    ASSERT_TRUE(rules.is_array()) << platform["id"];
    const std::string status = platform["rulesStatus"];
    EXPECT_EQ(status == "rules", !rules.empty()) << platform["id"];
    for (const auto& rule : rules) {
      EXPECT_FALSE(rule["source"]["title"].get<std::string>().empty());
      EXPECT_TRUE(rule["source"]["url"].get<std::string>().starts_with("https://"));
      EXPECT_TRUE(rule["read"] == "2026-12" || rule["read"] == "2027-01") << rule["read"];
    }
    if (status == "rules") ++with_rules;
    if (platform["id"] == "instagram") {
      EXPECT_EQ(platform["hashtagMax"], 5);  // the effective profile
      EXPECT_EQ(rules[0]["governs"], "hashtagMax");
      EXPECT_EQ(rules[0]["value"], "5");
    }
  }
  EXPECT_EQ(with_rules, 20u);
}

TEST(CatalogueCli, CategoriesOneLinePerCategory) {
  const ProgramRun r = run("categories");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.front().rfind("digital ", 0), 0u);
  EXPECT_NE(lines.front().find("fileType"), std::string::npos);
  EXPECT_NE(lines.front().find("compatibility"), std::string::npos);
}

TEST(CatalogueCli, UsageErrorsExitTwoWithOneLine) {
  for (const char* args : {"platforms --jsn", "categories extra", "platfroms"}) {
    const ProgramRun r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_TRUE(r.out.empty()) << args;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << args << ": " << r.err;
  }
}

}  // namespace
}  // namespace korvessa
