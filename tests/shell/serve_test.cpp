#include <fmt/core.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <thread>

#include "shell/serve_host.hpp"

namespace korvessa::shell {
namespace {

constexpr int k_port = 41234;
constexpr std::string_view k_token = "3f9a0c";

HttpRequest with(Headers headers, std::string query = "") {
  return {.method = "GET", .path = "/", .query = std::move(query), .headers = std::move(headers)};
}

TEST(ServeAccess, ChecksHostOriginAndToken) {
  const std::string host = "127.0.0.1:41234";
  const std::string cookie = "korvessa_token_41234=3f9a0c";
  struct Case {
    const char* what;
    HttpRequest request;
    Access expected;
  };
  const Case cases[] = {
      {"cookie", with({{"Host", host}, {"Cookie", cookie}}), Access::allowed},
      {"cookie among others",
       with({{"Host", host}, {"Cookie", "a=1; korvessa_token_41234=3f9a0c; b=2"}}),
       Access::allowed},
      {"localhost name", with({{"host", "localhost:41234"}, {"cookie", cookie}}), Access::allowed},
      {"name case", with({{"Host", "LocalHost:41234"}, {"Cookie", cookie}}), Access::allowed},
      {"own origin",
       with({{"Host", host}, {"Origin", "http://127.0.0.1:41234"}, {"Cookie", cookie}}),
       Access::allowed},
      {"token in query", with({{"Host", host}}, "lang=en&token=3f9a0c"), Access::grant},

      {"no host", with({{"Cookie", cookie}}), Access::foreign_host},
      {"host without port", with({{"Host", "127.0.0.1"}, {"Cookie", cookie}}),
       Access::foreign_host},
      {"other port", with({{"Host", "127.0.0.1:41235"}, {"Cookie", cookie}}), Access::foreign_host},
      {"rebound name", with({{"Host", "attacker.example:41234"}, {"Cookie", cookie}}),
       Access::foreign_host},
      {"name ending in ours", with({{"Host", "x127.0.0.1:41234"}, {"Cookie", cookie}}),
       Access::foreign_host},
      {"any address", with({{"Host", "0.0.0.0:41234"}, {"Cookie", cookie}}), Access::foreign_host},
      {"foreign host even with the token",
       with({{"Host", "attacker.example:41234"}}, "token=3f9a0c"), Access::foreign_host},

      {"foreign origin",
       with({{"Host", host}, {"Origin", "http://attacker.example"}, {"Cookie", cookie}}),
       Access::foreign_origin},
      {"null origin", with({{"Host", host}, {"Origin", "null"}, {"Cookie", cookie}}),
       Access::foreign_origin},
      {"empty origin", with({{"Host", host}, {"Origin", ""}, {"Cookie", cookie}}),
       Access::foreign_origin},
      {"https origin",
       with({{"Host", host}, {"Origin", "https://127.0.0.1:41234"}, {"Cookie", cookie}}),
       Access::foreign_origin},
      {"other port origin",
       with({{"Host", host}, {"Origin", "http://127.0.0.1:41235"}, {"Cookie", cookie}}),
       Access::foreign_origin},

      {"nothing", with({{"Host", host}}), Access::no_token},
      {"wrong cookie", with({{"Host", host}, {"Cookie", "korvessa_token_41234=3f9a0d"}}),
       Access::no_token},
      {"cookie of another server",
       with({{"Host", host}, {"Cookie", "korvessa_token_41235=3f9a0c"}}), Access::no_token},
      {"token prefix", with({{"Host", host}}, "token=3f9a"), Access::no_token},
      {"token longer", with({{"Host", host}}, "token=3f9a0c0"), Access::no_token},
      {"empty token", with({{"Host", host}}, "token="), Access::no_token},
      {"token under another name", with({{"Host", host}}, "tok=3f9a0c"), Access::no_token},

      // Browsers fetch the manifest without cookies; nothing else is spared the token.
      {"manifest",
       {.method = "GET", .path = "/manifest.webmanifest", .headers = {{"Host", host}}},
       Access::allowed},
      {"manifest from a rebound name",
       {.method = "GET", .path = "/manifest.webmanifest", .headers = {{"Host", "a.example:41234"}}},
       Access::foreign_host},
      {"manifest by POST",
       {.method = "POST", .path = "/manifest.webmanifest", .headers = {{"Host", host}}},
       Access::no_token},
      {"icon",
       {.method = "GET", .path = "/icon.svg", .headers = {{"Host", host}}},
       Access::no_token},
      {"manifest-like path",
       {.method = "GET", .path = "/manifest.webmanifest/x", .headers = {{"Host", host}}},
       Access::no_token},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_access(c.request, k_port, k_token), c.expected) << c.what;
  }
}

TEST(ServeAccess, RedirectDropsOnlyTheToken) {
  struct Case {
    std::string_view path, query, expected;
  };
  const Case cases[] = {
      {"/", "token=abc", "/"},
      {"/", "lang=en&token=abc", "/?lang=en"},
      {"/", "token=abc&lang=en&x=1", "/?lang=en&x=1"},
      {"/work space/ğ", "token=abc", "/work%20space/%C4%9F"},
      {"", "token=abc", "/"},
      {"/", "t%6Fken=abc&lang=tr", "/?lang=tr"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(address_without_token(c.path, c.query), c.expected) << c.path << "?" << c.query;
  }
  EXPECT_EQ(token_cookie(41234, "abc"),
            "korvessa_token_41234=abc; Path=/; HttpOnly; SameSite=Strict");
}

// A core that counts what reaches it.
struct CountingCore : ApiHandler {
  int calls = 0;
  std::string last_body;
  HttpResponse handle(const HttpRequest& request) override {
    ++calls;
    last_body = request.body;
    return HttpResponse::json(200, R"({"seen":true})");
  }
};

class ServeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServeOptions options;
    options.max_body_bytes = 4096;
    host = std::make_unique<ServeHost>(router, options);
    ASSERT_TRUE(host->bind().ok());
    thread = std::thread([this] { host->run(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", host->port());
    // The server needs a moment to enter its accept loop after bind.
    for (int i = 0; i < 100 && !client->Get("/"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void TearDown() override {
    host->stop();
    thread.join();
  }

  httplib::Headers authorised(httplib::Headers extra = {}) const {
    extra.emplace("Cookie", fmt::format("{}={}", token_cookie_name(host->port()), host->token()));
    return extra;
  }

  FileShelf files;
  CountingCore core;
  Router router{ResourceTable::builtin(), files, &core};
  std::unique_ptr<ServeHost> host;
  std::thread thread;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(ServeHostTest, PrintedAddressGrantsACookieThatLaterRequestsCarry) {
  EXPECT_EQ(host->address(),
            fmt::format("http://127.0.0.1:{}/?token={}", host->port(), host->token()));
  EXPECT_EQ(host->token().size(), 48u);

  auto first = client->Get(fmt::format("/?token={}&lang=en", host->token()));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Location"), "/?lang=en");
  EXPECT_EQ(first->get_header_value("Set-Cookie"), token_cookie(host->port(), host->token()));

  auto page = client->Get("/?lang=en", authorised());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, *ResourceTable::builtin().read("/index.html"));
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");

  auto script = client->Get("/assets/index-DxxQKsFD.js", authorised());
  ASSERT_TRUE(script);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
}

TEST_F(ServeHostTest, RefusesWithoutTokenOrFromForeignSites) {
  struct Case {
    const char* what;
    httplib::Headers headers;
  };
  const std::string port = std::to_string(host->port());
  const Case cases[] = {
      {"no token", {}},
      {"wrong token", {{"Cookie", token_cookie_name(host->port()) + "=00"}}},
      {"rebound host", authorised({{"Host", "attacker.example:" + port}})},
      {"foreign origin", authorised({{"Origin", "http://attacker.example"}})},
  };
  for (const auto& c : cases) {
    for (const char* path : {"/", "/icon.svg", "/api/view"}) {
      auto get = client->Get(path, c.headers);
      ASSERT_TRUE(get) << c.what;
      EXPECT_EQ(get->status, 403) << c.what << " " << path;
      EXPECT_EQ(get->body.find("<div id=\"root\">"), std::string::npos);
    }
    auto post = client->Post("/api/action", c.headers, R"({"type":"x"})", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 403) << c.what;
  }
  EXPECT_EQ(core.calls, 0);
}

TEST_F(ServeHostTest, CarriesApiCallsAndBoundsTheirSize) {
  const std::string origin = fmt::format("http://127.0.0.1:{}", host->port());
  auto ok = client->Post("/api/action", authorised({{"Origin", origin}}), R"({"type":"x"})",
                         "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, R"({"seen":true})");
  EXPECT_EQ(core.last_body, R"({"type":"x"})");

  auto large =
      client->Post("/api/action", authorised(), std::string(5000, 'x'), "application/octet-stream");
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);

  httplib::MultipartFormDataItems form = {{"file", "bytes", "a.png", "image/png"}};
  auto multipart = client->Post("/api/files", authorised(), form);
  ASSERT_TRUE(multipart);
  EXPECT_EQ(multipart->status, 415);
  EXPECT_EQ(core.calls, 1);
}

TEST_F(ServeHostTest, OfferedFilesArriveAsAttachments) {
  std::string path = files.offer({.name = "ürün paketi.zip",
                                  .mime = "application/zip",
                                  .bytes = std::string("PK\x05\x06", 4)});
  auto file = client->Get(path, authorised());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, std::string("PK\x05\x06", 4));
  EXPECT_EQ(file->get_header_value("Content-Type"), "application/zip");
  // The client library percent-decodes header values as it reads them.
  EXPECT_EQ(file->get_header_value("Content-Disposition"),
            "attachment; filename=\"__r__n paketi.zip\"; filename*=UTF-8''ürün paketi.zip");
}

// Every listening socket on the server's port is bound to 127.0.0.1 (0100007F in /proc).
TEST_F(ServeHostTest, ListensOnLoopbackOnly) {
  std::ifstream table("/proc/net/tcp");
  ASSERT_TRUE(table) << "needs /proc/net/tcp";
  std::string line;
  std::getline(table, line);  // heading
  const std::string port = fmt::format("{:04X}", host->port());
  int listening = 0;
  while (std::getline(table, line)) {
    char local[64] = {}, remote[64] = {}, state[8] = {};
    if (std::sscanf(line.c_str(), "%*d: %63s %63s %7s", local, remote, state) != 3) continue;
    std::string address = local;
    if (address.substr(address.find(':') + 1) != port || std::string(state) != "0A") continue;
    ++listening;
    EXPECT_EQ(address.substr(0, address.find(':')), "0100007F");
  }
  EXPECT_EQ(listening, 1);
  std::ifstream table6("/proc/net/tcp6");
  while (std::getline(table6, line)) {
    EXPECT_EQ(line.find(":" + port + " 00000000000000000000000000000000:0000 0A"),
              std::string::npos);
  }
}

TEST_F(ServeHostTest, APortInUseIsAnError) {
  ServeOptions options;
  options.port = host->port();
  ServeHost second(router, options);
  Status bound = second.bind();
  ASSERT_FALSE(bound.ok());
  EXPECT_EQ(bound.error().message, fmt::format("cannot listen on 127.0.0.1:{}", host->port()));
}

}  // namespace
}  // namespace korvessa::shell
