/*
 * Checks the small string helpers against fixed results, with random_hex tested by its properties
 * since its values differ.
 */
#include "support/strings.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace korvessa::support {
namespace {

TEST(Strings, ReplaceAllNeverSearchesItsOwnReplacement) {
  struct Case {
    std::string text, from, to, expected;
  };
  // Searching the output again would never finish on "aa" with "a" to "aa". An empty search text
  // leaves the input unchanged.
  const Case cases[] = {
      {"{a}{a}", "{a}", "x", "xx"}, {"aa", "a", "aa", "aaaa"},
      {"abc", "", "x", "abc"},      {"{name} – {name}", "{name}", "çay", "çay – çay"},
      {"none", "{x}", "y", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(replace_all(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(Strings, JoinLinesPutsNoLineFeedAfterTheLast) {
  EXPECT_EQ(join_lines(std::vector<std::string>{}), "");
  EXPECT_EQ(join_lines(std::vector<std::string>{"a"}), "a");
  EXPECT_EQ(join_lines(std::vector<std::string>{"a", "", "b"}), "a\n\nb");
}

TEST(Strings, HexAndPercentForms) {
  EXPECT_EQ(hex(std::string_view("\x01\xab\xff", 3)), "01abff");
  EXPECT_EQ(hex(std::string_view("\x01\xab\xff", 3), HexCase::upper), "01ABFF");
  EXPECT_EQ(percent_encode("a b/ğ~-._"), "a%20b%2F%C4%9F~-._");
  // The second argument names characters to leave unescaped, here the slash.
  EXPECT_EQ(percent_encode("a/b c", "/"), "a/b%20c");
  // The explicit length keeps the NUL byte, which a plain C string would end at.
  EXPECT_EQ(percent_encode(std::string_view("\0%", 2)), "%00%25");
}

TEST(Strings, RandomHexHasTheAskedLengthAndVaries) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string value = random_hex(16);
    EXPECT_EQ(value.size(), 32u);
    EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos) << value;
    seen.insert(value);
  }
  // Sixteen bytes give 32 digits, so a repeat among twenty values is practically impossible by
  // chance.
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_EQ(random_hex(0), "");
}

}  // namespace
}  // namespace korvessa::support
