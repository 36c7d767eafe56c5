#include "shell/router.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/scratch.hpp"
#include "support/strings.hpp"
#include "support/wait.hpp"

namespace korvessa::shell {
namespace {

HttpRequest get(std::string path) { return {.method = "GET", .path = std::move(path)}; }

std::string builtin(std::string_view path) { return *ResourceTable::builtin().read(path); }

// Records what reaches the core and answers with a fixed body.
class RecordingApi : public ApiHandler {
 public:
  HttpResponse handle(const HttpRequest& request) override {
    if (request.path == "/api/throw") throw std::runtime_error("core \"failed\"");
    last = request;
    return HttpResponse::json(200, R"({"ok":true})");
  }
  std::optional<std::string> leave_warning() override { return warning; }

  HttpRequest last;
  std::optional<std::string> warning;
};

struct RouterTest : ::testing::Test {
  FileShelf files;
  RecordingApi core;
  Router router{ResourceTable::builtin(), files, &core};
};

TEST_F(RouterTest, ServesEveryResourceAndTheStartPageForAnyOtherPath) {
  struct Case {
    std::string path;
    std::string served;  // which resource's bytes come back
    std::string type;
  };
  const Case cases[] = {
      {"/", "/index.html", "text/html; charset=utf-8"},
      {"/index.html", "/index.html", "text/html; charset=utf-8"},
      {"/assets/index-DxxQKsFD.js", "/assets/index-DxxQKsFD.js", "text/javascript; charset=utf-8"},
      {"/assets/index-HiwiHXNX.css", "/assets/index-HiwiHXNX.css", "text/css; charset=utf-8"},
      {"/icon.svg", "/icon.svg", "image/svg+xml"},
      {"/manifest.webmanifest", "/manifest.webmanifest", "application/manifest+json"},
      {"/sw.js", "/sw.js", "text/javascript; charset=utf-8"},
      // Unknown paths: in-app addresses, missing assets, traversal attempts, odd spellings.
      {"/workspace/42", "/index.html", "text/html; charset=utf-8"},
      {"/assets/index-OLD.js", "/index.html", "text/html; charset=utf-8"},
      {"/../../etc/passwd", "/index.html", "text/html; charset=utf-8"},
      {"/ICON.SVG", "/index.html", "text/html; charset=utf-8"},
      {"/icon.svg/", "/index.html", "text/html; charset=utf-8"},
      {"/files", "/index.html", "text/html; charset=utf-8"},
      {"/apiary", "/index.html", "text/html; charset=utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    for (const char* method : {"GET", "HEAD"}) {
      HttpResponse r = router.handle({.method = method, .path = c.path});
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(r.content_type, c.type);
      EXPECT_EQ(r.body, builtin(c.served));
      EXPECT_TRUE(r.download_name.empty());
    }
  }
}

TEST_F(RouterTest, RefusesWritesOutsideTheApi) {
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    for (const char* path : {"/", "/index.html", "/files/abc/x.zip"}) {
      HttpResponse r = router.handle({.method = method, .path = path});
      EXPECT_EQ(r.status, 405) << method << " " << path;
      EXPECT_EQ(HttpRequest{.headers = r.headers}.header("allow"), "GET, HEAD");
    }
  }
}

TEST_F(RouterTest, ForwardsApiCallsWhole) {
  HttpRequest request{.method = "POST",
                      .path = "/api/action",
                      .query = "lang=en",
                      .headers = {{"Content-Type", "application/json"}},
                      .body = R"({"type":"newProject"})"};
  HttpResponse r = router.handle(request);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"ok":true})");
  EXPECT_EQ(core.last.method, "POST");
  EXPECT_EQ(core.last.path, "/api/action");
  EXPECT_EQ(core.last.query, "lang=en");
  EXPECT_EQ(core.last.header("content-type"), "application/json");
  EXPECT_EQ(core.last.body, R"({"type":"newProject"})");

  // GET under /api never falls back to the start page.
  HttpResponse view = router.handle(get("/api/view"));
  EXPECT_EQ(view.content_type, "application/json");
  EXPECT_EQ(core.last.path, "/api/view");
}

TEST_F(RouterTest, ApiFailuresAnswerJson) {
  HttpResponse thrown = router.handle(get("/api/throw"));
  EXPECT_EQ(thrown.status, 500);
  EXPECT_EQ(thrown.content_type, "application/json");
  EXPECT_EQ(thrown.body, R"({"error":"core \"failed\""})");

  FileShelf shelf;
  Router bare(ResourceTable::builtin(), shelf, nullptr);
  HttpResponse missing = bare.handle(get("/api/view"));
  EXPECT_EQ(missing.status, 503);
  EXPECT_EQ(missing.content_type, "application/json");
  EXPECT_EQ(missing.body, R"({"error":"the application core is not attached"})");
  EXPECT_EQ(bare.leave_warning(), std::nullopt);
}

TEST_F(RouterTest, ServesOfferedFilesAsAttachments) {
  std::string zip("PK\x03\x04 archive bytes\0with nul", 28);
  std::string path =
      files.offer({.name = "Yaz Koleksiyonu ğ.zip", .mime = "application/zip", .bytes = zip});
  ASSERT_TRUE(path.starts_with("/files/"));
  EXPECT_TRUE(path.ends_with("/Yaz%20Koleksiyonu%20%C4%9F.zip"));

  HttpResponse r = router.handle(get(path));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, zip);
  EXPECT_EQ(r.content_type, "application/zip");
  EXPECT_EQ(r.download_name, "Yaz Koleksiyonu ğ.zip");

  // The address serves one download; the name part is decoration, the id finds the file.
  std::string id = path.substr(7, path.find('/', 7) - 7);
  EXPECT_EQ(router.handle(get(path)).status, 404);
  const std::string second =
      files.offer({.name = "b.zip", .mime = "application/zip", .bytes = zip});
  const std::string second_id = second.substr(7, second.find('/', 7) - 7);
  EXPECT_EQ(router.handle(get("/files/" + second_id)).body, zip);
  for (const std::string& unknown :
       std::vector<std::string>{"/files/", "/files/0000/x.zip", "/files/" + id + "0/x.zip",
                                "/files/" + id.substr(1) + "/x.zip"}) {
    EXPECT_EQ(router.handle(get(unknown)).status, 404) << unknown;
  }
}

TEST(FileShelf, KeepsOnlyTheLatestOffers) {
  FileShelf shelf(2);
  auto id_of = [](const std::string& path) { return path.substr(7, path.find('/', 7) - 7); };
  std::string a = id_of(shelf.offer({.name = "a", .mime = "text/plain", .bytes = "1"}));
  std::string b = id_of(shelf.offer({.name = "b", .mime = "text/plain", .bytes = "2"}));
  EXPECT_NE(a, b);
  std::string c = id_of(shelf.offer({.name = "c", .mime = "text/plain", .bytes = "3"}));
  EXPECT_EQ(shelf.find(a), nullptr);
  ASSERT_NE(shelf.find(b), nullptr);
  EXPECT_EQ(shelf.find(b)->bytes, "2");
  EXPECT_EQ(shelf.find(c)->name, "c");
}

// A pack stays until it is downloaded, however many other files are offered meanwhile.
TEST(FileShelf, APackStaysUntilTakenOrWithdrawn) {
  FileShelf shelf(1);
  auto id_of = [](const std::string& path) { return path.substr(7, path.find('/', 7) - 7); };
  const std::string pack = shelf.offer(
      {.name = "pack.zip", .mime = "application/zip", .bytes = "zip"}, Keep::until_taken);
  const std::string first = shelf.offer({.name = "a", .mime = "text/plain", .bytes = "1"});
  const std::string second = shelf.offer({.name = "b", .mime = "text/plain", .bytes = "2"});
  EXPECT_FALSE(shelf.holds(first));
  EXPECT_TRUE(shelf.holds(second));
  ASSERT_TRUE(shelf.holds(pack));
  ASSERT_NE(shelf.take(id_of(pack)), nullptr);
  EXPECT_FALSE(shelf.holds(pack));
  EXPECT_EQ(shelf.take(id_of(pack)), nullptr);

  const std::string other =
      shelf.offer({.name = "next.zip", .mime = "application/zip", .bytes = "z"}, Keep::until_taken);
  shelf.withdraw(other);
  EXPECT_FALSE(shelf.holds(other));
  EXPECT_TRUE(shelf.holds(second));
}

// An archive on disk is offered as its file, never read into memory; the program's own
// temporary file goes when the offer does: after its download, or pushed off the shelf.
TEST(FileShelf, FilesOnDiskLeaveWithTheirOffer) {
  const support::testing::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  auto make = [&](const std::string& name) {
    const auto path = folder / name;
    std::ofstream(path) << "PK";
    return std::make_shared<const BodyFile>(path, true);
  };
  FileShelf shelf(1);
  Router router(ResourceTable::builtin(), shelf, nullptr);
  const std::string first =
      shelf.offer({.name = "a.zip", .mime = "application/zip", .file = make("a")});
  {
    HttpResponse response = router.handle(get(first));
    ASSERT_TRUE(response.body_file);
    EXPECT_EQ(response.body_file->path(), folder / "a");
    EXPECT_TRUE(response.body.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "a")) << "kept while the answer is sent";
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "a"));
  (void)shelf.offer({.name = "b.zip", .mime = "application/zip", .file = make("b")});
  (void)shelf.offer({.name = "c.zip", .mime = "application/zip", .file = make("c")});
  EXPECT_FALSE(std::filesystem::exists(folder / "b"));
  EXPECT_TRUE(std::filesystem::exists(folder / "c"));
}

TEST_F(RouterTest, PassesTheLeaveWarningThrough) {
  EXPECT_EQ(router.leave_warning(), std::nullopt);
  core.warning = "You have unsaved changes.";
  EXPECT_EQ(router.leave_warning(), "You have unsaved changes.");
}

// The core is single-threaded; the serve host calls the router from a pool of threads.
TEST(Router, RunsOneApiCallAtATime) {
  struct OverlapDetector : ApiHandler {
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> calls{0};
    HttpResponse handle(const HttpRequest&) override {
      if (inside.fetch_add(1) != 0) ++overlaps;
      std::this_thread::yield();
      support::testing::pace(std::chrono::microseconds(50));  // long enough for another to come in
      inside.fetch_sub(1);
      ++calls;
      return HttpResponse::json(200, "{}");
    }
    std::optional<std::string> leave_warning() override {
      if (inside.fetch_add(1) != 0) ++overlaps;
      inside.fetch_sub(1);
      return std::nullopt;
    }
  } core;
  FileShelf shelf;
  Router router(ResourceTable::builtin(), shelf, &core);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&router, t] {
      for (int i = 0; i < 40; ++i) {
        if (t % 3 == 0) {
          (void)router.leave_warning();
        } else {
          (void)router.handle({.method = "POST", .path = "/api/action"});
        }
        (void)router.handle({.method = "GET", .path = "/index.html"});
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(core.overlaps.load(), 0);
  EXPECT_EQ(core.calls.load(), 160);
}

TEST(HttpHelpers, QueryValuesAndPercentCoding) {
  struct Case {
    std::string_view query;
    std::string_view name;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"token=abc", "token", "abc"},
      {"lang=en&token=abc", "token", "abc"},
      {"token=a%2Bb%20c&lang=en", "token", "a+b c"},
      {"tokenx=1&xtoken=2", "token", std::nullopt},
      {"token", "token", ""},
      {"token=", "token", ""},
      {"", "token", std::nullopt},
      {"lang=tr&lang=en", "lang", "tr"},
      {"t%6Fken=x", "token", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(query_value(c.query, c.name), c.value) << c.query;

  EXPECT_EQ(percent_decode("%41%zz%4"), "A%zz%4");
  EXPECT_EQ(percent_decode("a+b%2fc"), "a+b/c");
  EXPECT_EQ(support::percent_encode("a b/ç~-._"), "a%20b%2F%C3%A7~-._");
  EXPECT_EQ(percent_decode(support::percent_encode("\x01\xff 🦆 \"%")), "\x01\xff 🦆 \"%");

  EXPECT_EQ(content_disposition("pack.zip"),
            "attachment; filename=\"pack.zip\"; filename*=UTF-8''pack.zip");
  EXPECT_EQ(content_disposition("a\"b;c/ğ.zip"),
            "attachment; filename=\"a_b_c___.zip\"; filename*=UTF-8''a%22b%3Bc%2F%C4%9F.zip");
  EXPECT_EQ(content_disposition(""), "attachment; filename=\"download\"; filename*=UTF-8''");
}

}  // namespace
}  // namespace korvessa::shell
