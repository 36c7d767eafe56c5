#pragma once
// The lines of a text file the export wrote.

#include <string>
#include <vector>

namespace korvessa::export_::test_support {

// `text` split at each line feed; a text ending in one gives an empty last line.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

}  // namespace korvessa::export_::test_support
