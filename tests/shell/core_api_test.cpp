#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/file_shelf.hpp"
#include "shell/hosts.hpp"
#include "support/json.hpp"
#include "support/scratch.hpp"

namespace korvessa::shell {
namespace {

namespace fs = std::filesystem;
using support::Json;

class CoreApiTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  // A core over the test's data folder, started as the page starts it.
  void start(LongWorkRunner runner = {}) {
    m_api.reset();
    ApiContext context{m_dir, m_files};
    auto made = core_api_factory(std::move(runner))(context);
    ASSERT_TRUE(made.ok()) << made.error().message;
    m_api = std::move(*made);
    ASSERT_EQ(m_api->handle({.method = "POST", .path = "/api/start", .body = "{}"}).status, 200);
  }
  void TearDown() override { m_api.reset(); }

  Json act(const Json& action, const std::string& query = "") {
    HttpResponse response = m_api->handle({.method = "POST",
                                           .path = "/api/action",
                                           .query = query,
                                           .body = support::stringify(action)});
    EXPECT_EQ(response.status, 200) << response.body;
    return *support::parse_json(response.body);
  }
  Json view() { return *support::parse_json(m_api->handle({.path = "/api/view"}).body); }
  Json progress() { return *support::parse_json(m_api->handle({.path = "/api/progress"}).body); }

  support::testing::ScratchFolder m_scratch;
  fs::path m_dir = m_scratch / "data";
  FileShelf m_files;
  std::unique_ptr<ApiHandler> m_api;
};

// The routes that read answer GET and HEAD only; methods differ by letter case, so "get" is
// not GET.
TEST_F(CoreApiTest, ReadingRoutesRefuseOtherMethods) {
  for (const char* path :
       {"/api/view", "/api/progress", "/api/version", "/api/image/x", "/api/document/x"}) {
    for (const char* method : {"POST", "PUT", "DELETE", "get"}) {
      HttpResponse response = m_api->handle({.method = method, .path = path});
      EXPECT_EQ(response.status, 405) << method << " " << path;
    }
    EXPECT_NE(m_api->handle({.method = "HEAD", .path = path}).status, 405) << path;
  }
}

// A page that holds the last view gets only its changes; applied, they give the view the
// core shows now. A page that holds another view, or none, gets the whole view.
TEST_F(CoreApiTest, AnActionAnswersTheChangesToTheViewThePageHolds) {
  Json first = act({{"type", "newProject"}});
  ASSERT_TRUE(first.contains("view"));
  const auto serial = first["viewSerial"].get<std::uint64_t>();

  Json typed = act({{"type", "setProductField"}, {"field", "title"}, {"text", "Cat planner"}},
                   "view=" + std::to_string(serial));
  ASSERT_TRUE(typed.contains("viewPatch")) << typed.dump();
  EXPECT_FALSE(typed.contains("view"));
  EXPECT_EQ(typed["base"], serial);
  EXPECT_GT(typed["viewPatch"].size(), 0u);
  EXPECT_LT(typed.dump().size(), first.dump().size() / 4);
  const Json patched = first["view"].patch(typed["viewPatch"]);
  EXPECT_EQ(patched, view());

  // The page holds an older view, a view the core never sent, or says nothing sensible.
  for (const std::string& query : {"view=" + std::to_string(serial), std::string("view=999"),
                                   std::string("view=x"), std::string()}) {
    Json whole =
        act({{"type", "setProductField"}, {"field", "title"}, {"text", "Dog planner"}}, query);
    EXPECT_TRUE(whole.contains("view")) << query;
    EXPECT_FALSE(whole.contains("viewPatch")) << query;
    EXPECT_EQ(whole["view"], view()) << query;
  }
}

// Every answer to an action carries the change count, so that a page knows its own changes;
// the count a page sees on /api/version moves after any page's action, and only then.
TEST_F(CoreApiTest, TheChangeCountMovesWithEveryPagesActions) {
  auto version = [this] {
    return support::parse_json(m_api->handle({.path = "/api/version"}).body)
        ->at("version")
        .get<std::uint64_t>();
  };
  const auto before = version();
  EXPECT_EQ(version(), before);
  (void)view();
  EXPECT_EQ(version(), before);
  Json created = act({{"type", "newProject"}});
  EXPECT_GT(created["version"].get<std::uint64_t>(), before);
  EXPECT_EQ(version(), created["version"].get<std::uint64_t>());
  Json typed = act({{"type", "setProductField"}, {"field", "title"}, {"text", "Cat planner"}});
  EXPECT_GT(typed["version"].get<std::uint64_t>(), created["version"].get<std::uint64_t>());
  EXPECT_EQ(version(), typed["version"].get<std::uint64_t>());
}

// Finished long work is counted, so that a view fetched meanwhile (by another page, or the
// page's own refresh) does not hide from a page that its work is done.
TEST_F(CoreApiTest, FinishedWorkIsCountedAndItsDownloadWaitsForTheNextAnswer) {
  // The long work waits until the test runs it, as if it finished between two requests.
  std::vector<std::function<void()>> held;
  start([&held](std::function<void()> work) { held.push_back(std::move(work)); });
  act({{"type", "newProject"}});
  const auto before = progress()["finished"].get<std::uint64_t>();
  Json started = act({{"type", "export"}});
  EXPECT_TRUE(started["effects"].empty());
  ASSERT_EQ(held.size(), 1u);
  ASSERT_FALSE(progress()["longWork"].empty());
  held.front()();

  (void)view();  // another page's look, or this page's refresh
  Json now = progress();
  EXPECT_TRUE(now["longWork"].empty());
  EXPECT_GT(now["finished"].get<std::uint64_t>(), before);
  EXPECT_TRUE(now["changed"].get<bool>());  // the archive waits to be handed over

  Json collected = act({{"type", "collectWork"}});
  ASSERT_EQ(collected["effects"].size(), 1u) << collected.dump();
  EXPECT_EQ(collected["effects"][0]["kind"], "download");
  EXPECT_FALSE(progress()["changed"].get<bool>());
}

}  // namespace
}  // namespace korvessa::shell
