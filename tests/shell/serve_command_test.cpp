// `korvessa serve` as a user runs it: the printed address works, SIGTERM ends it cleanly.

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "support/scratch.hpp"

extern char** environ;

namespace {

// A running `korvessa serve` and the address it printed.
struct Served {
  pid_t pid = 0;
  int out = -1;
  int port = 0;
  std::string token;
};

// Starts `korvessa serve` on `data_dir` with `args` (nullptr-ended) after it; fails the test
// when no address is printed.
Served serve(const std::string& data_dir, std::vector<const char*> args) {
  Served served;
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<const char*> argv = {KORVESSA_BINARY, "serve", "--data-dir", data_dir.c_str()};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(nullptr);
  EXPECT_EQ(posix_spawn(&served.pid, KORVESSA_BINARY, &actions, nullptr,
                        const_cast<char**>(argv.data()), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  served.out = out[0];

  std::string printed;
  char buffer[256];
  std::smatch match;
  const std::regex address(R"(http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{48}))");
  while (!std::regex_search(printed, match, address)) {
    ssize_t n = read(served.out, buffer, sizeof buffer);
    if (n <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(std::regex_search(printed, match, address)) << printed;
  if (!match.empty()) {
    served.port = std::stoi(match[1]);
    served.token = match[2];
  }
  return served;
}

// Stops `served` with SIGTERM; its exit status (-1 when a signal ended it).
int stop(const Served& served) {
  kill(served.pid, SIGTERM);
  int status = 0;
  EXPECT_EQ(waitpid(served.pid, &status, 0), served.pid);
  close(served.out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServeCommand, PrintsAWorkingAddressAndStopsOnSigterm) {
  const korvessa::support::testing::ScratchFolder scratch;
  const Served served = serve((scratch / "data").string(), {"--port", "0"});
  const int port = served.port;
  const std::string& token = served.token;
  EXPECT_NE(port, 0);

  httplib::Client client("127.0.0.1", port);
  auto refused = client.Post("/api/start", "{}", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<div id=\"root\"></div>"), std::string::npos);
  auto started = client.Post("/api/start", {{"X-Korvessa-Token", token}}, "{}", "application/json");
  ASSERT_TRUE(started);
  EXPECT_EQ(started->status, 200);

  EXPECT_EQ(stop(served), 0);
}

// Started again on the same folder without a port named, the program listens where it did
// before (a tab left open keeps its origin and what it kept there), with a new token; when
// that port is taken meanwhile, on another one.
TEST(ServeCommand, ARunWithoutAPortTakesTheLastRunsPortWhenFree) {
  const korvessa::support::testing::ScratchFolder scratch;
  const std::string data_dir = (scratch / "data").string();
  const Served first = serve(data_dir, {});
  ASSERT_NE(first.port, 0);
  EXPECT_EQ(stop(first), 0);

  const Served second = serve(data_dir, {});
  EXPECT_EQ(second.port, first.port);
  EXPECT_NE(second.token, first.token);
  EXPECT_EQ(stop(second), 0);

  httplib::Server holder;
  ASSERT_TRUE(holder.bind_to_port("127.0.0.1", first.port));
  const Served third = serve(data_dir, {});
  EXPECT_NE(third.port, 0);
  EXPECT_NE(third.port, first.port);
  httplib::Client client("127.0.0.1", third.port);
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(stop(third), 0);
}

TEST(ServeCommand, RejectsAPortOutOfRange) {
  // 70000 is above 65535, the highest port number.
  std::string command = fmt::format("{} serve --port 70000 2>/dev/null", KORVESSA_BINARY);
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
