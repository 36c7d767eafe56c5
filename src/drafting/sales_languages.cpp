/*
 * Turns free-form language text into one of six fixed codes, or into the word that selects all of
 * them, and expands that selection into a list of codes. Input is collapsed, lower-cased and
 * matched exactly against an alias table; text that matches nothing falls back to `tr`, so a
 * resolved code can be looked up in the language table without a miss. The keyword helpers share
 * one splitter but differ in separators, limits and handling of repeats. The code keeps no
 * changing state, so its functions can be called in any order.
 */
#include "drafting/sales_languages.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "support/text.hpp"

namespace korvessa::drafting {
namespace {

// clang-format off
constexpr std::array<SalesLanguage, 6> k_sales_languages = {{
    {"tr", "TR Türkçe",              "TR", "TR Turkish", "Turkish"},
    {"en", "EN English",             "EN", "EN English", "English"},
    {"es", "ES Español",             "ES", "ES Spanish", "Spanish"},
    {"ar", "AR العربية",             "AR", "AR Arabic",  "Arabic"},
    {"zh", "CN/ZH 中文",             "CN", "CN Chinese", "Chinese"},
    {"hi", "IN/HI हिन्दी",            "IN", "IN Hindi",   "Hindi"},
}};

struct Alias {
  std::string_view word;
  std::string_view code;
};

// Words are stored lower-cased because the match is exact and the input is folded first. Each code
// must also be an id in k_sales_languages: the label and folder functions dereference that lookup
// directly.
constexpr Alias k_aliases[] = {
    {"tr", "tr"}, {"turkish", "tr"},
    {"en", "en"}, {"english", "en"},
    {"es", "es"}, {"spanish", "es"},
    {"ar", "ar"}, {"arabic",  "ar"},
    {"cn", "zh"}, {"zh",      "zh"}, {"chinese", "zh"},
    {"in", "hi"}, {"hi",      "hi"}, {"hindi",   "hi"},
};

// The match is exact, so the spelling without the umlaut needs its own entry.
constexpr std::string_view k_all_words[] = {"all", "tum", "tüm"};
// clang-format on

std::string_view alias_code(std::string_view word) {
  for (const Alias& alias : k_aliases) {
    if (alias.word == word) return alias.code;
  }
  // An empty view means no match; the resolvers turn it into `tr`.
  return {};
}

// Splits `text` at any byte of `separators` (all ASCII), collapsing each piece and dropping
// empty pieces.
std::vector<std::string> split_items(std::string_view text, std::string_view separators) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // After the last piece `start` becomes size + 1, which ends the loop. With "," as separator, "a,
  // ,b" is cut into "a", " " and "b", and the middle one collapses to nothing and is dropped.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    std::string piece = support::collapse_spaces(text.substr(start, end - start));
    if (!piece.empty()) items.push_back(std::move(piece));
    start = end + 1;
  }
  return items;
}

}  // namespace

std::span<const SalesLanguage> sales_languages() { return k_sales_languages; }

// The pointer refers to the constant table, so it stays valid for the whole run and must not be
// freed.
const SalesLanguage* find_sales_language(std::string_view code) {
  for (const SalesLanguage& language : k_sales_languages) {
    if (language.id == code) return &language;
  }
  return nullptr;
}

std::string collapse_spaces(std::string_view text) { return support::collapse_spaces(text); }

std::string clean_text(std::string_view text, std::string_view fallback) {
  return support::clean_text(text, fallback);
}

std::string resolve_sales_language(std::string_view text) {
  const std::string word = support::to_lower_en(support::collapse_spaces(text));
  const std::string_view code = alias_code(word);
  return std::string(code.empty() ? "tr" : code);
}

std::string resolve_sales_selection(std::string_view text) {
  const std::string word = support::to_lower_en(support::collapse_spaces(text));
  // Tested before the aliases, which lack these words and would turn them into `tr`.
  if (std::find(std::begin(k_all_words), std::end(k_all_words), word) != std::end(k_all_words)) {
    return std::string(k_all);
  }
  const std::string_view code = alias_code(word);
  return std::string(code.empty() ? "tr" : code);
}

std::vector<std::string> sales_languages_of(std::string_view text) {
  const std::string selection = resolve_sales_selection(text);
  if (selection != k_all) return {selection};
  std::vector<std::string> codes;
  for (const SalesLanguage& language : k_sales_languages) codes.emplace_back(language.id);
  return codes;
}

std::string project_selection_text(const model::Project& project) {
  if (project.sales_language_selection && !project.sales_language_selection->empty()) {
    return *project.sales_language_selection;
  }
  if (!project.output_language.empty()) return project.output_language;
  return "tr";
}

std::vector<std::string> project_sales_languages(const model::Project& project) {
  return sales_languages_of(project_selection_text(project));
}

std::vector<std::string> strict_project_sales_languages(const model::Project& project) {
  const std::string word = support::to_lower_en(project_selection_text(project));
  if (word == k_all) return sales_languages_of(k_all);
  // "cn" and "in" are selector codes, not table ids, so without these two branches both would end
  // as `tr`.
  if (word == "cn") return {"zh"};
  if (word == "in") return {"hi"};
  if (find_sales_language(word)) return {word};
  return {"tr"};
}

std::string language_folder_code(std::string_view text) {
  // Resolving first means "hindi" becomes `hi` and then "IN", and unknown text becomes "TR".
  return std::string(find_sales_language(resolve_sales_language(text))->short_label);
}

std::string sales_language_label(std::string_view selection, std::string_view interface_language) {
  const std::string resolved = resolve_sales_selection(selection);
  // `interface_language` is compared exactly, so "EN" gives the Turkish text.
  if (resolved == k_all) return interface_language == "en" ? "All languages" : "Tüm diller";
  return std::string(find_sales_language(resolved)->label);
}

std::string english_language_label(std::string_view code) {
  return std::string(find_sales_language(resolve_sales_language(code))->english_label);
}

std::string english_language_name(std::string_view code) {
  // No alias step here: "cn" comes back as "cn", while english_language_label turns it into "CN
  // Chinese".
  const SalesLanguage* language = find_sales_language(code);
  return std::string(language ? language->english_name : code);
}

std::vector<std::string> split_keyword_seeds(std::string_view text) {
  std::vector<std::string> seeds = split_items(text, ",#;\n");
  if (seeds.size() > k_max_keyword_seeds) seeds.resize(k_max_keyword_seeds);
  return seeds;
}

std::string merge_keywords(std::span<const std::string> values, std::string_view fallback) {
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (const std::string& value : values) {
    // ";" does not separate here, unlike in split_keyword_seeds, so "a;b" stays one item.
    for (std::string& piece : split_items(value, ",#\n")) {
      if (kept.size() == k_max_merged_keywords) break;
      // The folded form decides what counts as a repeat, while the piece keeps its spelling:
      // {"Mug, gift", "mug#Art"} gives "Mug, gift, Art".
      if (!seen.insert(support::to_lower_en(piece)).second) continue;
      kept.push_back(std::move(piece));
    }
  }
  if (kept.empty()) return std::string(fallback);
  std::string line;
  for (const std::string& item : kept) {
    if (!line.empty()) line += ", ";
    line += item;
  }
  return line;
}

}  // namespace korvessa::drafting
