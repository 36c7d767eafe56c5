#pragma once
// Automatic language tests over listing texts: the translation quality check of the product
// step, the Turkish-leftover and target-script tests behind it, the risk lines and language
// rule quoted by the AI review prompt, and the broken-encoding test drafting relies on.
// All of them only report; none changes a text.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

namespace korvessa::drafting {

// The listing texts a quality check reads. `product_name` is accepted but not scored.
struct QualityFields {
  std::string product_name, title, summary, target, included, keywords, license;
};

struct QualityCheck {
  std::string id;
  std::string label;   // in the interface language
  std::string state;   // "pass", "warn" or "fail"
  std::string detail;  // in the interface language
};

struct QualityIssue {
  std::string id;
  std::string message;
};

struct LanguageQualityReport {
  std::string language;     // sales language code checked
  std::string ui_language;  // "tr" or "en"
  std::string status;       // "warning", "review" or "good"
  int score = 0;            // 35..100; 92 at best, since the offline notice always warns
  std::string title;
  std::string description;
  std::vector<QualityCheck> checks;
  std::vector<QualityIssue> issues;
  bool review_required = true;
};

// Seven checks (the target-script one only for ar, zh and hi over more than 20 units of text)
// with score 100 - 25 per failure - 8 per warning, kept within 35..100. `interface_language`
// "en" (any case) gives English texts, anything else Turkish; `sales_language` is trimmed,
// lower-cased and read through the alias table (unknown: tr).
[[nodiscard]] LanguageQualityReport translation_quality_check(std::string_view interface_language,
                                                              std::string_view sales_language,
                                                              const QualityFields& fields);

// True when the text holds a Turkish letter, or one of the Turkish leftover words stands as a
// whole word in its Turkish-rules lower case.
[[nodiscard]] bool has_turkish_leftovers(std::string_view text);

// ar: an Arabic character; zh: a CJK character of U+4E00..U+9FFF; hi: a Devanagari character;
// any other language: always true.
[[nodiscard]] bool has_target_script(std::string_view language, std::string_view text);

// Runs of three or more consecutive word letters (A-Z, a-z, Turkish letters).
[[nodiscard]] int latin_word_count(std::string_view text);

// The source fields the AI review prompt quotes (each already "-" when empty), in the order
// product name, title, short description, target audience, package content, keywords, license.
struct PromptSourceFields {
  std::string product_name, title, summary, target, included, keywords, license;
};

// Risk lines, each starting "- ": source-language leftovers (not for tr) and missing target
// script (ar, zh, hi); "- No major automatic risk detected before review." when none.
[[nodiscard]] std::vector<std::string> prompt_risk_lines(std::string_view sales_language,
                                                         const PromptSourceFields& fields);

// The wording rule for `sales_language` the AI review prompt states.
[[nodiscard]] std::string target_language_rule(std::string_view sales_language);

// True when the collapsed text is not empty and holds one of the marks UTF-8 text leaves
// when read as Windows-1252 ("Ã", "Ä", "Å", "Â", "â€", "ï¿½", "Ø", "Ù", "à¤").
[[nodiscard]] bool has_broken_encoding(std::string_view text);

// JSON form, keys in record order (reviewRequired last).
[[nodiscard]] support::Json to_json(const LanguageQualityReport& report);

}  // namespace korvessa::drafting
