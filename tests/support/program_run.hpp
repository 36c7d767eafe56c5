#pragma once
// Runs a program as a test's subject: its arguments, environment and input given, its
// output, errors and exit status taken back whole.

#include <filesystem>
#include <string>
#include <vector>

namespace korvessa::support::testing {

// What a program left: its exit status (-1 when it was killed by a signal or could not be
// started) and all it wrote to stdout and stderr.
struct ProgramRun {
  int status = -1;
  std::string out, err;
};

struct Command {
  // The program's path, then its arguments: no shell reads them.
  std::vector<std::string> argv;
  // The folder it runs in; the test's own when empty.
  std::filesystem::path folder;
  // "NAME=value" settings added to the test's environment (replacing a variable of that
  // name), and names of variables taken out of it.
  std::vector<std::string> set;
  std::vector<std::string> unset;
  // Its standard input, all of it; the input ends after it.
  std::string input;
};

// Runs `command` to its end. Its output and errors are read as they come, so a program that
// writes much to both does not stall.
[[nodiscard]] ProgramRun run_program(const Command& command);

// Runs the shell command `line` (`/bin/sh -c line`), as `command` says for the rest; its
// `argv` is ignored. For arguments a test writes quoted for the shell:
//   run_shell("'" + std::string(KORVESSA_BINARY) + "' fit 'Phone Photo.jpg'")
[[nodiscard]] ProgramRun run_shell(const std::string& line, Command command = {});

}  // namespace korvessa::support::testing
