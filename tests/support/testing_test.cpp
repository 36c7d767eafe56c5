// The suites' own helpers: a fault here would hide faults everywhere else.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/lines.hpp"
#include "support/scratch.hpp"
#include "support/wait.hpp"
#ifndef _WIN32
#include "support/program_run.hpp"
#endif

namespace korvessa::support::testing {
namespace {

namespace fs = std::filesystem;

// Pins the difference between the two helpers: for "a\n\n" split_lines gives "a", "", "" and
// lines_of gives "a", "". Empty text is one empty piece for the first and no line for the second,
// and both keep a '\r'.
TEST(TestLines, SplitKeepsTheLastLineFeedAndLinesOfDoesNot) {
  struct Case {
    std::string text;
    std::vector<std::string> split, lines;
  };
  const Case cases[] = {
      {"", {""}, {}},
      {"a", {"a"}, {"a"}},
      {"a\nb\n", {"a", "b", ""}, {"a", "b"}},
      {"a\n\n", {"a", "", ""}, {"a", ""}},
      {"\nçiçek\r\n", {"", "çiçek\r", ""}, {"", "çiçek\r"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_lines(c.text), c.split) << c.text;
    EXPECT_EQ(lines_of(c.text), c.lines) << c.text;
  }
}

TEST(TestScratch, EachFolderIsFreshAndGoesWithItsOwner) {
  // Copied out of the block so the path can be checked after the folder's owner is gone.
  fs::path kept;
  {
    const ScratchFolder first, second("label");
    ASSERT_TRUE(fs::is_directory(first.path()));
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(fs::is_empty(second.path()));
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // folder is removed.
    std::ofstream(first / "a.txt") << "x";
    fs::create_directories(first / "deep/er");
    kept = first.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TestWait, AConditionIsSeenAsSoonAsItHoldsAndNotPastTheDeadline) {
  const auto start = std::chrono::steady_clock::now();
  // A condition that stays false makes wait_until use its whole deadline, which the elapsed time
  // then confirms.
  EXPECT_FALSE(wait_until([] { return false; }, std::chrono::milliseconds(100)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

  int looks = 0;
  // The 60 seconds are only an upper bound: the third look succeeds after rests of about 1 and 2
  // ms.
  EXPECT_TRUE(wait_until([&] { return ++looks == 3; }, std::chrono::seconds(60)));
  EXPECT_EQ(looks, 3);

  Signal signal;
  EXPECT_FALSE(signal.wait(std::chrono::milliseconds(1)));
  std::thread raiser([&] { signal.raise(); });
  // Passes whether the raise comes before or during the wait, since the flag stays up once raised.
  EXPECT_TRUE(signal.wait(std::chrono::seconds(60)));
  raiser.join();
  EXPECT_TRUE(signal.raised());
}

#ifndef _WIN32
TEST(TestProgramRun, TakesBothOutputsWholeAndGivesTheInput) {
  // Input and errors well past a pipe's buffer: a harness that wrote the input first, or read
  // stdout to its end before stderr, would stall with the program.
  const std::string big(300000, 'x');
  // cat sends the input back on stderr, so one run loads both directions; stdout and the exit
  // status follow once the input has ended.
  const ProgramRun run = run_shell("cat >&2; printf out; exit 3", {.input = big});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, big);
  EXPECT_EQ(run.out, "out");
}

TEST(TestProgramRun, RunsInItsFolderWithTheEnvironmentChanged) {
  const ScratchFolder scratch;
  setenv("KORVESSA_TEST_GONE", "here", 1);
  // `${KORVESSA_TEST_GONE-unset}` prints "unset" only if the variable is absent, not merely empty.
  // `pwd -P` prints the folder with symbolic links resolved, hence the canonical path below.
  const ProgramRun run =
      run_program({.argv = {"/bin/sh", "-c", "pwd -P; echo \"$A|${KORVESSA_TEST_GONE-unset}\""},
                   .folder = scratch.path(),
                   .set = {"A=ü b"},
                   .unset = {"KORVESSA_TEST_GONE"}});
  unsetenv("KORVESSA_TEST_GONE");
  EXPECT_EQ(run.status, 0) << run.err;
  // The final "" comes from the line feed that echo writes last.
  EXPECT_EQ(split_lines(run.out),
            (std::vector<std::string>{fs::canonical(scratch.path()).string(), "ü b|unset", ""}));
  EXPECT_EQ(run_program({.argv = {"/no/such/program"}}).status, -1);
}
#endif

}  // namespace
}  // namespace korvessa::support::testing
