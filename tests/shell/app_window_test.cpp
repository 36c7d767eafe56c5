// `korvessa serve --app-window`: the browser is started on the program's address with a
// profile of its own, the program ends when that window closes, and a signal closes both.
// A small script stands in for the browser and tells the test what it was given.

#include "shell/app_window.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch.hpp"
#include "support/wait.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using korvessa::shell::app_window_arguments;
using korvessa::shell::WindowSettings;

TEST(AppWindow, TheLauncherSendsTheBrowserOnFromAFileAddress) {
  using korvessa::shell::file_address;
  using korvessa::shell::launcher_page;
  EXPECT_NE(
      launcher_page("http://127.0.0.1:5000/#token=ab")
          .find(R"re(<script>location.replace("http://127.0.0.1:5000/#token=ab")</script>)re"),
      std::string::npos);
  struct Case {
    fs::path file;
    std::string address;
  } cases[] = {
      {fs::path(u8"/home/ayşe/.local/share/korvessa-zidazir/korvessa-open.html"),
       "file:///home/ay%C5%9Fe/.local/share/korvessa-zidazir/korvessa-open.html"},
      {"/tmp/a b#c/korvessa-open.html", "file:///tmp/a%20b%23c/korvessa-open.html"},
  };
  // Bytes outside the plain set are percent-encoded one by one: "ş" is C5 9F in UTF-8 and becomes
  // %C5%9F. An unescaped "#" would start the fragment and cut the path short.
  for (const Case& c : cases) EXPECT_EQ(file_address(c.file), c.address);
}

TEST(AppWindow, ArgumentsOpenTheAddressInAWindowOfItsOwn) {
  WindowSettings window;
  // Default settings give the 1180,820 size. The whole vector is compared, so order counts and an
  // added flag fails the test.
  EXPECT_EQ(
      app_window_arguments("http://127.0.0.1:5000/#token=ab", "/data/browser-profile", window),
      (std::vector<std::string>{"--app=http://127.0.0.1:5000/#token=ab",
                                "--user-data-dir=/data/browser-profile", "--window-size=1180,820",
                                "--no-first-run", "--no-default-browser-check"}));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits up to ten seconds for `ready`.
bool eventually(const std::function<bool()>& ready) {
  return korvessa::support::testing::wait_until(ready, std::chrono::seconds(10));
}

// Holds the spawned child. A `status` of -1 means it has not been collected yet, since a
// successful waitpid overwrites it.
struct Program {
  pid_t pid = -1;
  int status = -1;

  // Waits for the program to end; false when it does not within ten seconds.
  bool ended() {
    // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended. That
    // collects the child, so a second call would not succeed.
    return eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  }
  ~Program() {
    // Reached with a live child when a test stops early. A collected child is left alone because
    // its pid may already belong to another process; the blocking waitpid keeps a killed one from
    // staying a zombie.
    if (pid > 0 && status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

class AppWindowServe : public ::testing::Test {
 protected:
  void SetUp() override {
    // The browser: writes its arguments and its process id, then stays open until the test
    // makes the file "close".
    browser = dir / "browser";
    // The arguments go to a temporary name and are then renamed, so "args" appears only when
    // complete. The pid is written earlier, so it is ready by then too.
    std::ofstream(browser) << "#!/bin/sh\n"
                           << "dir=$(dirname \"$0\")\n"
                           << "echo $$ > \"$dir/pid\"\n"
                           << "for a in \"$@\"; do echo \"$a\"; done > \"$dir/args.part\"\n"
                           << "mv \"$dir/args.part\" \"$dir/args\"\n"
                           << "while [ ! -e \"$dir/close\" ]; do sleep 0.05; done\n";
    // The script must be executable to be started as a program.
    fs::permissions(browser, fs::perms::owner_all);
  }

  void start(const std::string& browser_setting) {
    std::vector<std::string> env_text{"KORVESSA_BROWSER=" + browser_setting};
    for (char** e = environ; *e != nullptr; ++e) {
      // Drops a KORVESSA_BROWSER inherited from the test's own environment, so the value given
      // here is the only one.
      if (!std::string_view(*e).starts_with("KORVESSA_BROWSER=")) env_text.emplace_back(*e);
    }
    std::vector<char*> env;
    // Pointers are taken only after `env_text` is full, because growing the vector would move its
    // strings and leave them dangling. posix_spawn needs the closing null.
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    const std::string data = (dir / "data").string();
    const char* argv[] = {KORVESSA_BINARY, "serve",      "--app-window",
                          "--data-dir",    data.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (dir / "out").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the redirection of standard output: done first, it would send errors to the
    // test's own output instead of the file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn returns an error number directly, with 0 for success.
    EXPECT_EQ(posix_spawn(&program.pid, KORVESSA_BINARY, &actions, nullptr,
                          const_cast<char**>(argv), env.data()),
              0);
    posix_spawn_file_actions_destroy(&actions);
  }

  korvessa::support::testing::ScratchFolder scratch;
  fs::path dir = scratch.path(), browser;
  // Declared last so that it is destroyed first: the child is gone before its scratch folder is.
  Program program;
};

TEST_F(AppWindowServe, TheProgramServesTheWindowAndEndsWhenItCloses) {
  start(browser.string());
  ASSERT_TRUE(eventually([&] { return fs::exists(dir / "args"); })) << read_file(dir / "out");

  // The browser's command line, which every user of the computer can read, names the
  // launcher page and holds no token; the page, its owner's alone, sends it on.
  const std::string args = read_file(dir / "args");
  const fs::path launcher = dir / "data" / "korvessa-open.html";
  // The script prints one argument per line, so the newline proves that the address ends at the
  // file name with nothing, such as a token, after it.
  EXPECT_NE(args.find("--app=file://" + launcher.string() + "\n"), std::string::npos) << args;
  const std::string window_pid = read_file(dir / "pid");
  // The pid file ends in a newline, which is cut off to form the /proc path. Arguments there are
  // separated by NUL bytes, turned into spaces below for readable failure messages.
  std::string cmdline =
      read_file("/proc/" + window_pid.substr(0, window_pid.find('\n')) + "/cmdline");
  std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
  EXPECT_NE(cmdline.find("korvessa-open.html"), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.find("token"), std::string::npos) << cmdline;
  struct stat launcher_info {};
  ASSERT_EQ(stat(launcher.c_str(), &launcher_info), 0);
  EXPECT_EQ(launcher_info.st_mode & 0777, 0600u);
  const std::string page = read_file(launcher);
  std::smatch match;
  // The groups capture the port and the 48-digit hexadecimal token. `match` points into `page`, so
  // `page` must outlive it.
  ASSERT_TRUE(std::regex_search(
      page, match,
      std::regex(R"re(location\.replace\("http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{48})"\))re")))
      << page;
  const fs::path profile = dir / "data" / "browser-profile";
  EXPECT_NE(args.find("--user-data-dir=" + profile.string() + "\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--window-size=1180,820\n"), std::string::npos) << args;
  struct stat info {};
  ASSERT_EQ(stat(profile.c_str(), &info), 0);
  // The mask removes the file type bits, leaving 0700: the profile folder is open to its owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The window's page reaches the core through the token, as a page in any browser does.
  httplib::Client client("127.0.0.1", std::stoi(match[1]));
  auto started =
      client.Post("/api/start", {{"X-Korvessa-Token", match[2]}}, "{}", "application/json");
  // The result is empty when no response arrived, so this must stop the test before the status is
  // read.
  ASSERT_TRUE(started);
  EXPECT_EQ(started->status, 200);

  // Ends the script's polling loop, so the browser exits as if its window had been closed.
  std::ofstream(dir / "close") << "";
  ASSERT_TRUE(program.ended()) << "the program did not end with its window";
  ASSERT_TRUE(WIFEXITED(program.status));
  EXPECT_EQ(WEXITSTATUS(program.status), 0);
  EXPECT_FALSE(fs::exists(launcher)) << "the launcher goes with the window";
}

TEST_F(AppWindowServe, ASignalClosesTheWindowToo) {
  start(browser.string());
  ASSERT_TRUE(eventually([&] { return fs::exists(dir / "args"); })) << read_file(dir / "out");
  const pid_t window = std::stoi(read_file(dir / "pid"));

  kill(program.pid, SIGTERM);
  ASSERT_TRUE(program.ended());
  // False if the signal itself killed the program, so this shows that SIGTERM led to an orderly
  // exit.
  ASSERT_TRUE(WIFEXITED(program.status));
  EXPECT_EQ(WEXITSTATUS(program.status), 0);
  // Signal 0 delivers nothing and only tests whether the process exists; -1 is expected once it
  // has gone.
  EXPECT_EQ(kill(window, 0), -1) << "the window's process outlived the program";
}

TEST_F(AppWindowServe, WithoutABrowserItSaysWhatToDo) {
  start((dir / "no-such-browser").string());
  ASSERT_TRUE(program.ended());
  ASSERT_TRUE(WIFEXITED(program.status));
  EXPECT_EQ(WEXITSTATUS(program.status), 1);
  const std::string out = read_file(dir / "out");
  EXPECT_NE(out.find("KORVESSA_BROWSER"), std::string::npos) << out;
  EXPECT_NE(out.find("korvessa serve"), std::string::npos) << out;
}

TEST_F(AppWindowServe, ABrowserThatFailsAtOnceIsReported) {
  const fs::path failing = dir / "failing-browser";
  // This script leaves no "args" file, so the test waits for the program's end instead.
  std::ofstream(failing) << "#!/bin/sh\nexit 3\n";
  fs::permissions(failing, fs::perms::owner_all);
  start(failing.string());
  ASSERT_TRUE(program.ended());
  ASSERT_TRUE(WIFEXITED(program.status));
  // The program's own status is 1; the browser's 3 appears only in the message.
  EXPECT_EQ(WEXITSTATUS(program.status), 1);
  const std::string out = read_file(dir / "out");
  EXPECT_NE(out.find("the window's browser ended with status 3"), std::string::npos) << out;
}

}  // namespace
