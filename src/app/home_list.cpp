#include "app/home_list.hpp"

#include <algorithm>

#include "app/app_core.hpp"
#include "support/text.hpp"
#include "support/time.hpp"

namespace korvessa::app {

namespace {

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  const std::string key = search_key(text);
  std::size_t start = 0;
  while (start < key.size()) {
    std::size_t end = key.find(' ', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) words.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

std::string search_key(std::string_view text) {
  std::string key = support::strip_combining_marks(support::nfkd(support::to_lower_en(text)));
  // The dotless ı has no decomposition: it is the i a keyboard without it types.
  std::string out;
  out.reserve(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key.compare(i, 2, "\xC4\xB1") == 0) {
      out += 'i';
      ++i;
    } else {
      out += key[i];
    }
  }
  return support::collapse_spaces(out);
}

HomeList list_home(std::span<const store::ProjectSummary> all, const ListChoice& choice) {
  HomeList out;
  const std::vector<std::string> words = words_of(choice.query);
  struct Row {
    const store::ProjectSummary* summary;
    support::EpochMs at = 0;
  };
  std::vector<Row> rows;
  rows.reserve(all.size());
  std::string haystack;
  for (const store::ProjectSummary& summary : all) {
    const bool archived = std::string_view(summary.name).starts_with(k_archive_prefix);
    if (archived) ++out.archived;
    if (!archived) ++out.listed;
    if (archived && !choice.show_archived) continue;
    if (!words.empty()) {
      // One text, with a separator no key holds, so that a word never spans two fields.
      haystack = search_key(summary.name);
      haystack += '\n';
      haystack += search_key(summary.product_name);
      haystack += '\n';
      haystack += search_key(summary.brand);
      const bool found = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return haystack.find(word) != std::string::npos;
      });
      if (!found) continue;
    }
    rows.push_back({&summary});
  }
  out.matching = rows.size();
  if (choice.order == ListOrder::date) {
    for (Row& row : rows) row.at = support::parse_iso(row.summary->updated_at).value_or(0);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.at > b.at; });
  } else {
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
      return support::compare_case_insensitive(a.summary->name, b.summary->name, choice.lang) < 0;
    });
  }
  if (!choice.expanded && rows.size() > k_collapsed_rows) rows.resize(k_collapsed_rows);
  out.rows.reserve(rows.size());
  for (const Row& row : rows) out.rows.push_back(*row.summary);
  return out;
}

}  // namespace korvessa::app
