#include <arpa/inet.h>
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "shell/serve_host.hpp"
#include "support/wait.hpp"

namespace korvessa::shell {
namespace {

// Port and token for the direct access checks; the servers started below have their own.
constexpr int k_port = 41234;
constexpr std::string_view k_token = "3f9a0c";

// The default request is a GET for /api/view, which needs the token, so a case states only what
// differs from that.
HttpRequest with(Headers headers, std::string path = "/api/view", std::string method = "GET") {
  return {.method = std::move(method), .path = std::move(path), .headers = std::move(headers)};
}

TEST(ServeAccess, ChecksHostOriginAndToken) {
  const std::string host = "127.0.0.1:41234";
  const std::pair<std::string, std::string> token = {"X-Korvessa-Token", "3f9a0c"};
  struct Case {
    const char* what;
    HttpRequest request;
    Access expected;
  };
  const Case cases[] = {
      {"token header", with({{"Host", host}, token}), Access::allowed},
      {"header name case", with({{"Host", host}, {"x-korvessa-token", "3f9a0c"}}), Access::allowed},
      {"localhost name", with({{"host", "localhost:41234"}, token}), Access::allowed},
      {"name case", with({{"Host", "LocalHost:41234"}, token}), Access::allowed},
      {"own origin", with({{"Host", host}, {"Origin", "http://127.0.0.1:41234"}, token}),
       Access::allowed},
      {"action by POST", with({{"Host", host}, token}, "/api/action", "POST"), Access::allowed},

      {"no host", with({token}), Access::foreign_host},
      {"host without port", with({{"Host", "127.0.0.1"}, token}), Access::foreign_host},
      {"other port", with({{"Host", "127.0.0.1:41235"}, token}), Access::foreign_host},
      {"rebound name", with({{"Host", "attacker.example:41234"}, token}), Access::foreign_host},
      {"name ending in ours", with({{"Host", "x127.0.0.1:41234"}, token}), Access::foreign_host},
      {"any address", with({{"Host", "0.0.0.0:41234"}, token}), Access::foreign_host},
      {"rebound name for the page", with({{"Host", "attacker.example:41234"}}, "/"),
       Access::foreign_host},

      {"foreign origin", with({{"Host", host}, {"Origin", "http://attacker.example"}, token}),
       Access::foreign_origin},
      {"null origin", with({{"Host", host}, {"Origin", "null"}, token}), Access::foreign_origin},
      {"empty origin", with({{"Host", host}, {"Origin", ""}, token}), Access::foreign_origin},
      {"https origin", with({{"Host", host}, {"Origin", "https://127.0.0.1:41234"}, token}),
       Access::foreign_origin},
      {"a second origin from another site",
       with({{"Host", host},
             {"Origin", "http://127.0.0.1:41234"},
             {"Origin", "http://x.example"},
             token}),
       Access::foreign_origin},
      {"other port origin", with({{"Host", host}, {"Origin", "http://127.0.0.1:41235"}, token}),
       Access::foreign_origin},
      {"another local server's page posting",
       with({{"Host", host}, {"Origin", "http://127.0.0.1:8000"}}, "/api/action", "POST"),
       Access::foreign_origin},

      {"nothing", with({{"Host", host}}), Access::no_token},
      {"wrong token", with({{"Host", host}, {"X-Korvessa-Token", "3f9a0d"}}), Access::no_token},
      {"token prefix", with({{"Host", host}, {"X-Korvessa-Token", "3f9a"}}), Access::no_token},
      {"token longer", with({{"Host", host}, {"X-Korvessa-Token", "3f9a0c0"}}), Access::no_token},
      {"empty token", with({{"Host", host}, {"X-Korvessa-Token", ""}}), Access::no_token},
      // The old ways no longer open anything.
      {"token in a cookie", with({{"Host", host}, {"Cookie", "korvessa_token_41234=3f9a0c"}}),
       Access::no_token},
      {"token in the query",
       {.method = "GET", .path = "/api/view", .query = "token=3f9a0c", .headers = {{"Host", host}}},
       Access::no_token},
      {"API root", with({{"Host", host}}, "/api"), Access::no_token},
      {"document by POST", with({{"Host", host}}, "/api/document/x", "POST"), Access::no_token},

      // The page and its files are the same public files in every copy of the program.
      {"page", with({{"Host", host}}, "/"), Access::allowed},
      {"script", with({{"Host", host}}, "/assets/index-DxxQKsFD.js"), Access::allowed},
      {"manifest", with({{"Host", host}}, "/manifest.webmanifest"), Access::allowed},
      // Offered files and opened documents carry a single-use secret in their address.
      {"offered file", with({{"Host", host}}, "/files/abc/x.zip"), Access::allowed},
      {"document", with({{"Host", host}}, "/api/document/abc"), Access::allowed},
  };
  // The token must match whole, so a prefix, a longer value and one wrong character are all
  // refused, and it counts only in its header. The page, its files and offered files need none. Of
  // the API cases here, only a GET under /api/document/ goes without it; a POST to the same place
  // does not.
  for (const auto& c : cases) {
    EXPECT_EQ(check_access(c.request, k_port, k_token), c.expected) << c.what;
  }
}

TEST(ServeAccess, BodiesAreBoundedPerRoute) {
  EXPECT_EQ(body_limit("GET", "/api/view"), 0u);
  EXPECT_EQ(body_limit("POST", "/api/start"), 1u << 20);
  EXPECT_EQ(body_limit("POST", "/api/upload"), 200u << 20);
  EXPECT_GT(body_limit("POST", "/api/action"), 1u << 30);
  EXPECT_EQ(body_limit("POST", "/api/anything"), 1u << 20);
  EXPECT_EQ(body_limit("POST", "/anything"), 0u) << "only the API takes bodies";
}

// A core that counts what reaches it.
struct CountingCore : ApiHandler {
  // Set on the server's side; the tests read it only after an answer has come back.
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
    options.http.head_deadline = std::chrono::milliseconds(1500);
    options.http.request_deadline = std::chrono::milliseconds(1000);
    host = std::make_unique<ServeHost>(router, options);
    ASSERT_TRUE(host->bind().ok());
    thread = std::thread([this] { host->run(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", host->port());
    // The server needs a moment to enter its accept loop after bind.
    ASSERT_TRUE(support::testing::wait_until([&] { return bool(client->Get("/")); },
                                             std::chrono::seconds(10)));
  }
  void TearDown() override {
    host->stop();
    thread.join();
  }

  // A logged-in look at the view gets its answer within a second.
  void expect_view_answered_at_once() {
    const auto before = std::chrono::steady_clock::now();
    auto view = client->Get("/api/view", authorised());
    const auto waited = std::chrono::steady_clock::now() - before;
    ASSERT_TRUE(view);
    EXPECT_EQ(view->status, 200);
    EXPECT_LT(waited, std::chrono::seconds(1));
  }

  httplib::Headers authorised(httplib::Headers extra = {}) const {
    // The token joins the caller's own headers, so a test can combine a valid token with a foreign
    // Host or Origin.
    extra.emplace("X-Korvessa-Token", host->token());
    return extra;
  }

  // The order matters: the router is built from the shelf and the core, and the host from the
  // router, so each is destroyed before what it was built from.
  FileShelf files;
  CountingCore core;
  Router router{ResourceTable::builtin(), files, &core};
  std::unique_ptr<ServeHost> host;
  std::thread thread;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(ServeHostTest, PrintedAddressCarriesTheTokenWhereNoServerSeesIt) {
  // The part of an address after # stays in the browser and is not sent with the request, so the
  // token never appears in a request line.
  EXPECT_EQ(host->address(),
            fmt::format("http://127.0.0.1:{}/#token={}", host->port(), host->token()));
  EXPECT_EQ(host->token().size(), 48u);

  // The query plays no part in choosing the resource: the body is the built-in start page byte for
  // byte.
  auto page = client->Get("/?lang=en");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, *ResourceTable::builtin().read("/index.html"));
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // Tells browsers to keep to the declared type and not guess one from the content.
  EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
  // No cookie is set here or on the API answer below; the token travels in its own header.
  EXPECT_FALSE(page->has_header("Set-Cookie"));

  auto script = client->Get("/assets/index-DxxQKsFD.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");

  auto view = client->Get("/api/view", authorised());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->status, 200);
  EXPECT_FALSE(view->has_header("Set-Cookie"));
}

TEST_F(ServeHostTest, RefusesWithoutTokenOrFromForeignSites) {
  struct Case {
    const char* what;
    httplib::Headers headers;
    bool page_too;  // also refused for the public page
  };
  const std::string port = std::to_string(host->port());
  // The first three cases lack only a valid token, so the public page still opens for them. The
  // last two carry the right token and are refused everywhere, because host and origin apply to
  // the page as well.
  const Case cases[] = {
      {"no token", {}, false},
      {"wrong token", {{"X-Korvessa-Token", "00"}}, false},
      {"token as a cookie", {{"Cookie", "korvessa_token_" + port + "=" + host->token()}}, false},
      {"rebound host", authorised({{"Host", "attacker.example:" + port}}), true},
      {"foreign origin", authorised({{"Origin", "http://attacker.example"}}), true},
  };
  for (const auto& c : cases) {
    auto api = client->Get("/api/view", c.headers);
    ASSERT_TRUE(api) << c.what;
    EXPECT_EQ(api->status, 403) << c.what;
    auto page = client->Get("/", c.headers);
    ASSERT_TRUE(page) << c.what;
    EXPECT_EQ(page->status, c.page_too ? 403 : 200) << c.what;
    auto post = client->Post("/api/action", c.headers, R"({"type":"x"})", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 403) << c.what;
  }
  // Five cases with three requests each were sent; the ten API calls were refused before the core,
  // and the page does not involve it.
  EXPECT_EQ(core.calls, 0);
}

// A tab whose address lost its token is sent to a page that says so in both interface
// languages and tells how to open the program again; the page asks nothing of the core, so
// it shows nothing of the data. A foreign site still gets nothing.
TEST_F(ServeHostTest, TheAddressWithoutItsTokenExplainsItselfInBothLanguages) {
  auto page = client->Get(std::string(k_incomplete_address_path));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  for (const char* said : {"The address is incomplete", "Adres eksik", "korvessa serve",
                           "#token=", "lang=\"tr\"", "lang=\"en\""}) {
    EXPECT_NE(page->body.find(said), std::string::npos) << said;
  }
  EXPECT_EQ(page->body.find("<script"), std::string::npos);
  EXPECT_EQ(core.calls, 0);

  auto foreign = client->Get(std::string(k_incomplete_address_path),
                             {{"Host", "attacker.example:" + std::to_string(host->port())}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  auto posted = client->Post(std::string(k_incomplete_address_path), "x", "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_NE(posted->status, 200);
}

TEST_F(ServeHostTest, CarriesApiCallsAndBoundsTheirSize) {
  // The page's own origin includes the port the server really got, so it is built at run time.
  const std::string origin = fmt::format("http://127.0.0.1:{}", host->port());
  auto ok = client->Post("/api/action", authorised({{"Origin", origin}}), R"({"type":"x"})",
                         "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, R"({"seen":true})");
  EXPECT_EQ(core.last_body, R"({"type":"x"})");

  httplib::MultipartFormDataItems form = {{"file", "bytes", "a.png", "image/png"}};
  auto multipart = client->Post("/api/files", authorised(), form);
  ASSERT_TRUE(multipart);
  // Form uploads are refused by their content type even with a valid token; the count below stays
  // at the one earlier call.
  EXPECT_EQ(multipart->status, 415);
  EXPECT_EQ(core.calls, 1);

  // A kept-alive connection goes on answering.
  for (int i = 0; i < 3; ++i) {
    auto again = client->Post("/api/action", authorised(), "{}", "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
  }
}

TEST_F(ServeHostTest, OfferedFilesArriveAsAttachments) {
  // Each ü is two bytes in UTF-8, so the plain filename expected below turns ürün into __r__n.
  std::string path = files.offer({.name = "ürün paketi.zip",
                                  .mime = "application/zip",
                                  .bytes = std::string("PK\x05\x06", 4)});
  auto file = client->Get(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  // The address serves one download.
  auto again = client->Get(path);
  // Both answers are already in hand here, so the second can be checked before the contents of the
  // first.
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 404);
  EXPECT_EQ(file->body, std::string("PK\x05\x06", 4));
  EXPECT_EQ(file->get_header_value("Content-Type"), "application/zip");
  // The client library percent-decodes header values as it reads them.
  EXPECT_EQ(file->get_header_value("Content-Disposition"),
            "attachment; filename=\"__r__n paketi.zip\"; filename*=UTF-8''ürün paketi.zip");
}

// A raw connection to the host, for clients that do not behave.
class RawClient {
 public:
  explicit RawClient(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(m_fd); }
  [[nodiscard]] bool connected() const { return m_connected; }
  bool send(std::string_view bytes) {
    return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes, or what came within `timeout`.
  std::string receive(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::string out;
    char buffer[4096];
    pollfd entry{m_fd, POLLIN, 0};
    while (::poll(&entry, 1, static_cast<int>(timeout.count())) > 0) {
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        m_closed = true;
        break;
      }
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  [[nodiscard]] bool closed() const { return m_closed; }
  [[nodiscard]] int fd() const { return m_fd; }

 private:
  int m_fd = -1;
  bool m_connected = false;
  bool m_closed = false;
};

// A huge body is refused from its head: the server answers before the client has sent a byte
// of it, and the core never sees it.
TEST_F(ServeHostTest, RefusesAHugeBodyBeforeReadingIt) {
  const std::string host_header = fmt::format("Host: 127.0.0.1:{}\r\n", host->port());
  struct Case {
    const char* what;
    std::string head;
    const char* status;
  };
  const Case cases[] = {
      {"no token",
       "POST /api/action HTTP/1.1\r\n" + host_header + "Content-Length: 524288000\r\n\r\n",
       "HTTP/1.1 403 "},
      {"token, over the route's limit",
       "POST /api/start HTTP/1.1\r\n" + host_header + "X-Korvessa-Token: " + host->token() +
           "\r\nContent-Length: 524288000\r\n\r\n",
       "HTTP/1.1 413 "},
      {"chunked",
       "POST /api/action HTTP/1.1\r\n" + host_header + "X-Korvessa-Token: " + host->token() +
           "\r\nTransfer-Encoding: chunked\r\n\r\n",
       "HTTP/1.1 411 "},
      {"a body off the API, without the token",
       "POST / HTTP/1.1\r\n" + host_header + "Content-Length: 1000\r\n\r\n", "HTTP/1.1 413 "},
      {"a body off the API, with the token",
       "PUT /index.html HTTP/1.1\r\n" + host_header + "X-Korvessa-Token: " + host->token() +
           "\r\nContent-Length: 10\r\n\r\n",
       "HTTP/1.1 413 "},
      {"malformed", "GET /x HTTP/1.1\r\nNo colon here\r\n\r\n", "HTTP/1.1 400 "},
      {"two hosts",
       "GET /api/view HTTP/1.1\r\n" + host_header + "Host: attacker.example\r\n" +
           "X-Korvessa-Token: " + host->token() + "\r\n\r\n",
       "HTTP/1.1 400 "},
  };
  for (const auto& c : cases) {
    RawClient raw(host->port());
    ASSERT_TRUE(raw.connected());
    ASSERT_TRUE(raw.send(c.head));
    const std::string answer = raw.receive();
    EXPECT_TRUE(answer.starts_with(c.status)) << c.what << ": " << answer.substr(0, 80);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.what;
    EXPECT_TRUE(raw.closed()) << c.what;
  }
  EXPECT_EQ(core.calls, 0);
}

// A head over the limit is refused whether it trickles in or arrives whole in one write.
TEST_F(ServeHostTest, AHeadOverTheLimitIsRefusedEvenWhenItArrivesWhole) {
  const std::string head =
      fmt::format("GET /api/version HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n", host->port());
  const std::string token = "X-Korvessa-Token: " + host->token() + "\r\n";
  RawClient near(host->port());
  ASSERT_TRUE(near.send(head + token + "X-Pad: " + std::string(60000, 'a') + "\r\n\r\n"));
  EXPECT_TRUE(near.receive().starts_with("HTTP/1.1 200 "));
  RawClient over(host->port());
  ASSERT_TRUE(over.send(head + token + "X-Pad: " + std::string(70000, 'a') + "\r\n\r\n"));
  EXPECT_TRUE(over.receive().starts_with("HTTP/1.1 431 "));
}

// Clients that send their heads a byte at a time hold no worker: a logged-in request goes
// through at once, and each slow one is cut off when its head's deadline passes.
TEST_F(ServeHostTest, SlowClientsDelayNobodyAndAreCutOff) {
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 12; ++i) {
    slow.push_back(std::make_unique<RawClient>(host->port()));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(slow.back()->send("G"));
  }
  std::atomic<bool> done{false};
  std::thread dribble([&] {
    const std::string head = "ET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ";
    for (std::size_t i = 0; !done && i < 200; ++i) {
      for (auto& client : slow) (void)client->send(std::string(1, head[i % head.size()]));
      support::testing::pace(std::chrono::milliseconds(50));
    }
  });
  expect_view_answered_at_once();
  // The fixture allows a head 1.5 s; each slow client is closed soon after.
  for (auto& client : slow) {
    (void)client->receive(std::chrono::seconds(10));
    EXPECT_TRUE(client->closed());
  }
  done = true;
  dribble.join();
}

// Clients without the token that trickle a body hold no worker: their heads are answered
// at once, and a logged-in request goes through meanwhile.
TEST_F(ServeHostTest, TrickledBodiesWithoutTheTokenHoldNoWorker) {
  const std::string head = fmt::format(
      "POST /index.html HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Length: 1048576\r\n\r\n",
      host->port());
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(std::make_unique<RawClient>(host->port()));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(slow.back()->send(head + "x"));
  }
  expect_view_answered_at_once();
  for (auto& client : slow) {
    EXPECT_TRUE(client->receive(std::chrono::seconds(10)).starts_with("HTTP/1.1 413 "));
  }
}

// Logged-in clients that send their bodies a byte at a time, each byte well within the wait
// for a piece, hold no worker: another logged-in request is answered meanwhile, and each is
// cut off when the request's total time is up.
TEST_F(ServeHostTest, TrickledBodiesWithTheTokenHoldNoWorkerAndAreCutOffInTime) {
  const std::string head = fmt::format(
      "POST /api/action HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Korvessa-Token: {}\r\n"
      "Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n",
      host->port(), host->token());
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 6; ++i) {  // more than the host's workers
    slow.push_back(std::make_unique<RawClient>(host->port()));
    ASSERT_TRUE(slow.back()->send(head));
  }
  const auto started = std::chrono::steady_clock::now();
  std::atomic<bool> done{false};
  std::thread dribble([&] {
    while (!done) {
      for (auto& client : slow) (void)client->send(" ");
      support::testing::pace(std::chrono::milliseconds(100));
    }
  });
  expect_view_answered_at_once();
  for (auto& client : slow) (void)client->receive(std::chrono::seconds(30));
  done = true;
  dribble.join();
  // Without a total, each would go on for 100 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  for (auto& client : slow) EXPECT_TRUE(client->closed());
  EXPECT_EQ(core.calls, 1);  // the view alone: no trickled body reached the core
  expect_view_answered_at_once();
}

// All the floods at once: bodies trickled without the token, heads sent a byte short and
// complete heads whose answers are never read. The host holds a bounded number of them and
// a logged-in request is answered meanwhile.
TEST_F(ServeHostTest, FloodsOfEveryKindLeaveTheLoggedInRequestAnswered) {
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, 12000);
  if (::setrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur < 10000) {
    GTEST_SKIP() << "needs 10,000 descriptors for the clients";
  }
  const std::string host_header = fmt::format("Host: 127.0.0.1:{}\r\n", host->port());
  struct Flood {
    int clients;
    std::string bytes;
  } floods[] = {
      {8, "POST /index.html HTTP/1.1\r\n" + host_header + "Content-Length: 1048576\r\n\r\nx"},
      {1500, "GET / HTTP/1.1\r\nHost: 1"},
      {3000, "GET /assets/ HTTP/1.1\r\n" + host_header + "\r\n"},
  };
  std::vector<std::unique_ptr<RawClient>> held;
  for (const Flood& flood : floods) {
    for (int i = 0; i < flood.clients; ++i) {
      held.push_back(std::make_unique<RawClient>(host->port()));
      (void)held.back()->send(flood.bytes);  // the host may have closed it: full
    }
  }
  expect_view_answered_at_once();
  std::size_t open = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++open;
  }
  // The clients' own descriptors and the host's, which stay near its limit of 512 (without
  // a limit the host would hold one for each client, twice as many in all).
  EXPECT_LT(open, held.size() + 1024);
  std::printf("descriptors beyond the clients: %zu\n", open - held.size());
}

// A process allowed few descriptors: the host keeps room for the program's own files below
// that limit, and a flood that reopens every connection the host closes still leaves the
// logged-in request answered. The flood runs in a process of its own with more descriptors.
TEST(ServeHostFewDescriptors, AFloodAtTheDescriptorLimitLeavesTheLoggedInRequestAnswered) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max < 4096) GTEST_SKIP() << "needs 4,096 descriptors for the flood";
  int port_pipe[2];
  ASSERT_EQ(::pipe(port_pipe), 0);
  const pid_t flood = ::fork();
  ASSERT_GE(flood, 0);
  if (flood == 0) {
    // The flood: 1,000 heads that never end, each reopened as soon as the host closes it.
    ::close(port_pipe[1]);
    rlimit more = saved;
    more.rlim_cur = std::min<rlim_t>(saved.rlim_max, 4096);
    (void)::setrlimit(RLIMIT_NOFILE, &more);
    int port = 0;
    if (::read(port_pipe[0], &port, sizeof port) != sizeof port) ::_exit(1);
    const auto open_one = [port] {
      auto client = std::make_unique<RawClient>(port);
      (void)client->send("GET / HTTP/1.1\r\nHost: 1");
      return client;
    };
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 1000; ++i) held.push_back(open_one());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      std::vector<pollfd> entries;
      for (const auto& client : held) entries.push_back({client->fd(), POLLIN, 0});
      if (::poll(entries.data(), entries.size(), 50) <= 0) continue;
      for (std::size_t i = 0; i < held.size(); ++i) {
        if (entries[i].revents) held[i] = open_one();  // answered or closed by the host
      }
    }
    ::_exit(0);
  }
  ::close(port_pipe[0]);
  rlimit few = saved;
  few.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  {
    FileShelf files;
    CountingCore core;
    Router router{ResourceTable::builtin(), files, &core};
    ServeHost host(router, ServeOptions{});
    ASSERT_TRUE(host.bind().ok());
    std::thread thread([&] { host.run(); });
    const int port = host.port();
    ASSERT_EQ(::write(port_pipe[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    // Until the flood has filled the host (most of its descriptors in use); a loaded machine
    // may take long to open the flood's connections.
    const auto open_descriptors = [] {
      return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                           std::filesystem::directory_iterator());
    };
    EXPECT_TRUE(support::testing::wait_until([&] { return open_descriptors() >= 180; },
                                             std::chrono::seconds(30)))
        << "the flood did not fill the host";
    // Each request is answered while the flood goes on (how fast depends on the machine's
    // load, so only the answer is checked). A failure still stops the host before the end.
    for (int i = 0; i < 5; ++i) {
      httplib::Client client("127.0.0.1", port);
      client.set_connection_timeout(std::chrono::seconds(10));
      client.set_read_timeout(std::chrono::seconds(10));
      auto view = client.Get("/api/view", {{"X-Korvessa-Token", host.token()}});
      EXPECT_TRUE(view) << "request " << i;
      if (!view) break;
      EXPECT_EQ(view->status, 200);
    }
    host.stop();
    thread.join();
  }
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(flood, &status, 0), flood);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(port_pipe[1]);
}

// Every listening socket on the server's port is bound to 127.0.0.1 (0100007F in /proc).
TEST_F(ServeHostTest, ListensOnLoopbackOnly) {
  std::ifstream table("/proc/net/tcp");
  ASSERT_TRUE(table) << "needs /proc/net/tcp";
  std::string line;
  std::getline(table, line);  // heading
  // The table writes ports as four uppercase hex digits; 41234, for example, would be A112.
  const std::string port = fmt::format("{:04X}", host->port());
  int listening = 0;
  while (std::getline(table, line)) {
    char local[64] = {}, remote[64] = {}, state[8] = {};
    // Skips the row number and reads the local address, the remote address and the state. Each
    // width is one less than its buffer, which leaves room for the terminator.
    if (std::sscanf(line.c_str(), "%*d: %63s %63s %7s", local, remote, state) != 3) continue;
    std::string address = local;
    // 0A is the listening state; this also drops the rows of ordinary connections on the same
    // port.
    if (address.substr(address.find(':') + 1) != port || std::string(state) != "0A") continue;
    ++listening;
    EXPECT_EQ(address.substr(0, address.find(':')), "0100007F");
  }
  // Exactly one is required, as with none the address check above would never have run.
  EXPECT_EQ(listening, 1);
  std::ifstream table6("/proc/net/tcp6");
  // Without IPv6 the file may be missing; the loop then does nothing and the test still passes.
  while (std::getline(table6, line)) {
    // A remote side of all zeros with state 0A marks a listening socket, whatever its local
    // address.
    EXPECT_EQ(line.find(":" + port + " 00000000000000000000000000000000:0000 0A"),
              std::string::npos);
  }
}

TEST_F(ServeHostTest, APortInUseIsAnError) {
  ServeOptions options;
  // The port on which the fixture's own host is already listening.
  options.port = host->port();
  ServeHost second(router, options);
  Status bound = second.bind();
  // The failure comes back as a Status whose message names the address.
  ASSERT_FALSE(bound.ok());
  EXPECT_EQ(bound.error().message, fmt::format("cannot listen on 127.0.0.1:{}", host->port()));
}

}  // namespace
}  // namespace korvessa::shell
