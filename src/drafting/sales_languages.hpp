#pragma once
// Sales languages (the six languages listing texts are written in, independent of the
// interface language), how a project's selection becomes a list of them, and the small text
// and keyword helpers every drafting and export step uses.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.hpp"

namespace korvessa::drafting {

struct SalesLanguage {
  std::string_view id;
  std::string_view label;          // native label shown to the user ("AR العربية")
  std::string_view short_label;    // selector code and archive folder code ("CN" for zh)
  std::string_view english_label;  // "CN Chinese", used by export texts and manifests
  std::string_view english_name;   // "Chinese", used by the AI request contract
};

// The six sales languages, always in the order tr, en, es, ar, zh, hi.
[[nodiscard]] std::span<const SalesLanguage> sales_languages();

// The entry with `code` (exact, one of the six ids), or nullptr.
[[nodiscard]] const SalesLanguage* find_sales_language(std::string_view code);

// The selection word that stands for all six languages.
inline constexpr std::string_view k_all = "all";

// Every run of white space becomes one space; both ends trimmed ("  a \n b " -> "a b").
[[nodiscard]] std::string collapse_spaces(std::string_view text);

// Keeps line structure: CR LF -> LF, runs of spaces and tabs -> one space, trimmed; `fallback`
// when nothing is left.
[[nodiscard]] std::string clean_text(std::string_view text, std::string_view fallback = "-");

// One of the six codes for an alias ("English", " EN ", "cn", "hindi"); `tr` for anything
// unknown, the selection words included.
[[nodiscard]] std::string resolve_sales_language(std::string_view text);

// As resolve_sales_language, except that "all", "tum" and "tüm" give `all`.
[[nodiscard]] std::string resolve_sales_selection(std::string_view text);

// The six codes in order for a selection of all, else the one resolved code.
[[nodiscard]] std::vector<std::string> sales_languages_of(std::string_view text);

// The selection text a project stands for: `salesLanguageSelection`, else `outputLanguage`,
// else "tr" (empty values count as missing).
[[nodiscard]] std::string project_selection_text(const model::Project& project);

// sales_languages_of the project's selection text.
[[nodiscard]] std::vector<std::string> project_sales_languages(const model::Project& project);

// The project's languages read strictly: the selection text lower-cased but not trimmed must
// be "all", one of the six codes, "cn" or "in"; anything else gives `tr` (so "English" gives
// `tr` here while project_sales_languages gives `en`).
[[nodiscard]] std::vector<std::string> strict_project_sales_languages(
    const model::Project& project);

// Archive folder code of a language text: "TR", "EN", "ES", "AR", "CN" or "IN".
[[nodiscard]] std::string language_folder_code(std::string_view text);

// Native label of a selection ("EN English", "CN/ZH 中文"); a selection of all gives
// "All languages" when `interface_language` is `en` and "Tüm diller" otherwise.
[[nodiscard]] std::string sales_language_label(std::string_view selection,
                                               std::string_view interface_language);

// English label of a code ("CN Chinese"); the code resolved first, so unknown gives Turkish.
[[nodiscard]] std::string english_language_label(std::string_view code);

// English name of a code ("Spanish"); a code outside the table is returned unchanged.
[[nodiscard]] std::string english_language_name(std::string_view code);

// Splits at ",", "#", ";" and line feeds, collapses each piece, drops empty ones and keeps the
// first 18 in order (duplicates kept).
[[nodiscard]] std::vector<std::string> split_keyword_seeds(std::string_view text);

// One keyword line of at most 12 items: every value split at ",", "#" and line feeds, pieces
// collapsed, empty and case-insensitively repeated ones skipped (first spelling wins), joined
// with ", "; `fallback` when nothing is kept.
[[nodiscard]] std::string merge_keywords(std::span<const std::string> values,
                                         std::string_view fallback);

// Most items a project's keywords contribute as seeds, and most items of a merged line.
inline constexpr std::size_t k_max_keyword_seeds = 18;
inline constexpr std::size_t k_max_merged_keywords = 12;

}  // namespace korvessa::drafting
