#include "app/home_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvessa::app {
namespace {

// clang-format off
const std::vector<store::ProjectSummary> k_projects = {
    {"desk",    "Desk Lamp",           "2026-03-01T00:00:00.000Z", "Brass desk lamp", "Işık Atölyesi"},
    {"bag",     "Çanta",               "2026-02-01T00:00:00.000Z", "Deri çanta",      "ÇARŞI"},
    {"percent", "100% cotton",         "2026-01-01T00:00:00.000Z", "T_shirt",         ""},
    {"old",     "[Arşiv] Old planner", "2026-04-01T00:00:00.000Z", "Planner",         "Paper & Co"},
    {"blank",   "",                    "not a time",               "",                ""},
};
// clang-format on

std::vector<std::string> ids(const HomeList& list) {
  std::vector<std::string> out;
  for (const auto& row : list.rows) out.push_back(row.id);
  return out;
}

TEST(HomeList, SearchFindsEveryWordInNameProductOrBrandWhateverItsCaseAndMarks) {
  struct Case {
    std::string query;
    bool archived;
    std::vector<std::string> found;  // newest first
  };
  const Case cases[] = {
      {"", false, {"desk", "bag", "percent", "blank"}},
      {"   ", false, {"desk", "bag", "percent", "blank"}},
      {"LAMP", false, {"desk"}},
      {"brass", false, {"desk"}},        // product name
      {"ışık", false, {"desk"}},         // brand, Turkish letters
      {"ISIK atolye", false, {"desk"}},  // without them, in capitals
      {"canta", false, {"bag"}},         // "Çanta" and "çanta"
      {"çarşı", false, {"bag"}},         // brand in capitals
      {"lamp brass", false, {"desk"}},   // words in any order, in two fields
      {"lamp çanta", false, {}},         // every word must be found
      {"100%", false, {"percent"}},      // % and _ are plain letters
      {"%", false, {"percent"}},
      {"t_s", false, {"percent"}},
      {"_", false, {"percent"}},
      {"lampbrass", false, {}},    // no word across two fields
      {"planner", false, {}},      // archived: hidden
      {"planner", true, {"old"}},  // shown on request
      {"arşiv", true, {"old"}},    // the stored name is searched
      {"", true, {"old", "desk", "bag", "percent", "blank"}},
  };
  for (const auto& c : cases) {
    const HomeList list =
        list_home(k_projects, {.query = c.query, .show_archived = c.archived, .expanded = true});
    EXPECT_EQ(ids(list), c.found) << "'" << c.query << "' archived " << c.archived;
    EXPECT_EQ(list.matching, c.found.size()) << c.query;
    EXPECT_EQ(list.listed, 4u) << c.query;
    EXPECT_EQ(list.archived, 1u) << c.query;
  }
}

TEST(HomeList, SortsByNameOrDateAndCutsToFiveUnlessExpanded) {
  std::vector<store::ProjectSummary> many;
  const char* names[] = {"delta", "Alpha", "charlie", "Bravo", "echo", "Foxtrot", "ılgın", "İnci"};
  for (int i = 0; i < 8; ++i) {
    many.push_back({std::to_string(i), names[i],
                    "2026-01-0" + std::to_string(9 - i) + "T00:00:00.000Z", "", ""});
  }
  auto names_of = [](const HomeList& list) {
    std::string out;
    for (const auto& row : list.rows) out += row.name + ",";
    return out;
  };
  EXPECT_EQ(names_of(list_home(many, {})), "delta,Alpha,charlie,Bravo,echo,");
  EXPECT_EQ(names_of(list_home(many, {.order = ListOrder::name, .expanded = true, .lang = "tr"})),
            "Alpha,Bravo,charlie,delta,echo,Foxtrot,ılgın,İnci,");
  const HomeList cut = list_home(many, {.order = ListOrder::name});
  EXPECT_EQ(cut.rows.size(), k_collapsed_rows);
  EXPECT_EQ(cut.matching, 8u);
}

TEST(HomeList, SearchKeyFoldsCaseMarksAndSpaces) {
  EXPECT_EQ(search_key("  Işık\tATÖLYESİ  "), "isik atolyesi");
  EXPECT_EQ(search_key("ÇANTA"), search_key("çanta"));
  EXPECT_EQ(search_key("ﬁne"), "fine");  // compatibility forms
  EXPECT_EQ(search_key(""), "");
}

}  // namespace
}  // namespace korvessa::app
