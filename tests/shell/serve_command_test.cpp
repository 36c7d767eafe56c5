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

#include "support/scratch.hpp"

extern char** environ;

namespace {

TEST(ServeCommand, PrintsAWorkingAddressAndStopsOnSigterm) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const korvessa::support::testing::ScratchFolder scratch;
  const std::string data_dir = (scratch / "data").string();
  const char* argv[] = {KORVESSA_BINARY, "serve",          "--port", "0",
                        "--data-dir",    data_dir.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(
      posix_spawn(&pid, KORVESSA_BINARY, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  std::string printed;
  char buffer[256];
  std::smatch match;
  const std::regex address(R"(http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{48}))");
  while (!std::regex_search(printed, match, address)) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_TRUE(std::regex_search(printed, match, address)) << printed;
  const int port = std::stoi(match[1]);
  const std::string token = match[2];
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

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(out[0]);
}

TEST(ServeCommand, RejectsAPortOutOfRange) {
  std::string command = fmt::format("{} serve --port 70000 2>/dev/null", KORVESSA_BINARY);
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
