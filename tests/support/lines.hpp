#pragma once
// A text cut into its lines, in the two readings tests need.

#include <string>
#include <string_view>
#include <vector>

namespace korvessa::support::testing {

// `text` split at each line feed, exactly: a text ending in one gives an empty last line, so
// that a missing or doubled final line feed shows ("a\nb\n" gives "a", "b", "").
[[nodiscard]] inline std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// The lines of a program's output, each ended by a line feed (the last one's may be
// missing): "a\nb\n" and "a\nb" both give "a", "b"; "" gives none.
[[nodiscard]] inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines = split_lines(text);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace korvessa::support::testing
