#include "cli/cli.hpp"

int main(int argc, char** argv) { return korvessa::cli::run(argc, argv); }
