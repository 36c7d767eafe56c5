#pragma once
// The command-line tool. Each subcommand lives in its own cmd_<name>.cpp and is added to the
// application by its registration function, listed in cli.cpp.

#include <CLI/CLI.hpp>
#include <functional>
#include <string_view>

namespace korvessa::cli {

// Exit statuses: 0 done, 1 the input or the work failed, 2 the command line was wrong.
// Where the data folder is when no --data-dir is given, for the options' help.
#ifdef _WIN32
inline constexpr const char* k_default_data_dir_help =
    "default: $KORVESSA_DATA_DIR, else %APPDATA%\\Korvessa Zidazir";
#else
inline constexpr const char* k_default_data_dir_help =
    "default: $KORVESSA_DATA_DIR, else $XDG_DATA_HOME/korvessa-zidazir";
#endif

inline constexpr int k_exit_ok = 0;
inline constexpr int k_exit_failure = 1;
inline constexpr int k_exit_usage = 2;

// A subcommand's action, run after parsing; returns the exit status.
using Action = std::function<int()>;

// Prints "korvessa: " and `message` on standard error; returns k_exit_failure.
int fail(std::string_view message);

// Runs the tool on `argv`; returns the exit status.
int run(int argc, char** argv);

}  // namespace korvessa::cli
