/*
 * Checks a listing draft with fixed word lists, character ranges and thresholds, without a
 * language model. translation_quality_check cleans the fields, records one entry per check, and
 * derives issues, score and status from the counted outcomes. prompt_risk_lines makes a separate
 * pass with its own word list and returns bullet lines, and target_language_rule supplies a
 * matching instruction sentence. Both scans go through find_whole_words, which compares
 * case-folded text but reports positions and spellings from the original. Results depend on the
 * arguments and the constant tables, so calls may come in any order.
 */
#include "drafting/quality.hpp"

#include <algorithm>
#include <array>

#include "drafting/sales_languages.hpp"
#include "model/project_ops.hpp"
#include "support/text.hpp"

namespace korvessa::drafting {
namespace {

// clang-format off
constexpr std::u32string_view k_turkish_letters = U"ğüşöçıİĞÜŞÖÇ";

// Many words stand here twice, with Turkish letters and in plain ASCII. has_turkish_leftovers
// accepts any Turkish letter before it looks at words, so this list decides for spellings such as
// "icin" or "paket".
constexpr std::string_view k_turkish_leftover_words[] = {
    "için", "icin", "hazır", "hazir", "ürün", "urun", "paket", "yayın", "yayin", "satış",
    "satis", "açıklama", "aciklama", "anahtar", "kelime", "kullanım", "kullanim", "kişisel",
    "kisisel", "ticari", "çocuk", "cocuk", "duvar", "posteri", "kedi", "magnet", "dijital",
    "davetiye", "başlık", "baslik",
};

// Matched with case ignored, but "ı" and "i" stay different, which is why both "kullanim" and
// "kullanım" are listed. Unlike the list above, the words found here are shown to the reader.
constexpr std::string_view k_prompt_leftover_words[] = {
    "indirilebilir", "hazır", "sablon", "şablon", "baslik", "başlık", "aciklama", "açıklama",
    "anahtar", "kelime", "paket", "icerik", "içerik", "lisans", "kullanim", "kullanım",
    "hedef", "kitle",
};

// Typical remains of UTF-8 text that was decoded as a one-byte character set. For example, "ü" is
// the bytes C3 BC, which Windows-1252 shows as "Ã¼", and the first mark finds it.
constexpr std::string_view k_broken_encoding_marks[] = {
    "Ã", "Ä", "Å", "Â", "â€", "ï¿½", "Ø", "Ù", "à¤",
};

// One text in both interface languages; everything that is not English falls to the Turkish side.
struct Text2 {
  std::string_view tr, en;
  [[nodiscard]] std::string_view in(bool english) const { return english ? en : tr; }
};

// The texts of one check. "otherwise" serves both "warn" and "fail", so its wording has to suit
// either state.
struct CheckText {
  std::string_view id;
  Text2 label, passed, otherwise;
};

// Each id given to the add lambda in translation_quality_check needs a row here, because the row
// found is used directly. The passed texts of "offline-draft" are empty since that check is only
// ever added as "warn".
const CheckText k_check_texts[] = {
    {"required-fields",
     {"Zorunlu alanlar", "Required fields"},
     {"Temel satış alanları dolu.", "Core sales fields are filled."},
     {"Başlık, açıklama veya anahtar kelime eksik.", "Title, summary or keywords are missing."}},
    {"title-length",
     {"Başlık uzunluğu", "Title length"},
     {"Başlık güvenli aralıkta.", "Title is in a safe range."},
     {"Başlık çok kısa veya çok uzun olabilir.", "Title may be too short or too long."}},
    {"summary-depth",
     {"Açıklama yeterliliği", "Summary depth"},
     {"Açıklama yayın öncesi kontrol için yeterli.", "Summary is long enough for review."},
     {"Açıklama daha açıklayıcı olmalı.", "Summary should be more descriptive."}},
    {"keywords-count",
     {"Anahtar kelime sayısı", "Keyword count"},
     {"Anahtar kelime sayısı dengeli.", "Keyword count is balanced."},
     {"Anahtar kelime sayısı 5-14 aralığında olmalı.", "Keyword count should be around 5-14."}},
    {"turkish-leftover",
     {"Türkçe kalıntı kontrolü", "Turkish leftover check"},
     {"Belirgin Türkçe karışım bulunmadı.", "No obvious Turkish mix detected."},
     {"Hedef dil içinde Türkçe kelime veya karakter kalmış olabilir.",
      "Some Turkish words or characters may remain in the target language."}},
    {"target-script",
     {"Hedef alfabe kontrolü", "Target script check"},
     {"Hedef dile uygun karakterler görünüyor.", "Target language script is present."},
     {"Metin Latin/Türkçe ağırlıklı kalmış olabilir.", "Text may still be Latin/Turkish-heavy."}},
    {"offline-draft",
     {"Offline taslak uyarısı", "Offline draft notice"},
     {"", ""},
     {"Bu gerçek çeviri motoru değil; güvenli satış taslağıdır.",
      "This is not a live translation engine; it is a safe sales draft."}},
};

struct IssueText {
  std::string_view id;
  Text2 message;
};

// Longer advice for the checks that also raise an issue. The ids equal those of the checks, which
// lets a reader of the report connect the two; the remaining checks have a check entry alone.
const IssueText k_issue_texts[] = {
    {"turkish-leftover",
     {"Hedef dil seçiliyken Türkçe kelime kalmış olabilir; yayın öncesi kontrol edin.",
      "Turkish words may remain in the selected sales language; review before publishing."}},
    {"target-script",
     {"Arapça/Çince/Hintçe seçiliyken metni manuel kontrol edin; ürün adı hariç satış metni "
      "hedef dile dönmeli.",
      "For Arabic/Chinese/Hindi, review manually; sales copy should use the target language "
      "except brand/product names."}},
    {"offline-draft",
     {"Bu içerik offline taslak olarak üretilir; yayınlamadan önce insan kontrolü gerekir.",
      "This content is generated as an offline draft; human review is required before "
      "publishing."}},
};

// Starts with a space because it is appended directly to the language folder code.
constexpr Text2 k_report_title_suffix = {" çeviri kalite kontrolü", " translation quality check"};
constexpr Text2 k_report_description = {
    "Bu kontrol tam çeviri yapmaz; karışık dil, eksik alan ve manuel kontrol ihtiyacını gösterir.",
    "This check does not translate; it highlights mixed language, missing fields and review "
    "needs."};

struct LanguageRule {
  std::string_view code, rule;
};

// Looked up by exact code. Turkish has no row: "tr" and any unlisted code get the default rule
// below.
constexpr LanguageRule k_language_rules[] = {
    {"ar", "Use natural Arabic wording and Arabic script. Remove Turkish/English leftovers unless they are brand names or file format terms."},
    {"zh", "Use natural Chinese wording and Chinese characters. Remove Turkish/English leftovers unless they are brand names or file format terms."},
    {"hi", "Use natural Hindi wording and Devanagari script. Remove Turkish/English leftovers unless they are brand names or file format terms."},
    {"es", "Use natural Spanish wording. Remove Turkish/English leftovers unless they are brand names or file format terms."},
    {"en", "Use natural English wording. Remove Turkish leftovers unless they are brand names or file format terms."},
};
constexpr std::string_view k_default_language_rule =
    "Use natural Turkish wording and preserve brand names or technical terms.";

// Quality-check thresholds.
constexpr std::size_t k_title_min_units = 18;
// Both title limits are inclusive: 18 and 100 units pass, 17 and 101 warn.
constexpr std::size_t k_title_max_units = 100;
constexpr std::size_t k_summary_min_words = 8;
constexpr std::size_t k_keywords_min = 5;
// Inclusive as well, so 5 and 14 keywords pass. The range is also written out in the text of
// "keywords-count" and has to be changed there too.
constexpr std::size_t k_keywords_max = 14;
constexpr std::size_t k_script_check_min_units = 20;  // the whole text must be longer
// Ten Latin words still pass and the eleventh makes the script check warn, which leaves room for
// names and technical terms.
constexpr int k_max_latin_words = 10;
// One failure and all six possible warnings would give 100 - 25 - 48 = 27, which the lower limit
// raises to 35. With one warning fewer the sum is exactly 35.
constexpr int k_failure_cost = 25;
constexpr int k_warning_cost = 8;
constexpr int k_min_score = 35;
constexpr int k_max_score = 100;
// clang-format on

bool is_turkish_letter(char32_t c) {
  return k_turkish_letters.find(c) != std::u32string_view::npos;
}

bool is_ascii_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

// Letters that make up a word in the leftover scans.
bool is_word_letter(char32_t c) { return is_ascii_letter(c) || is_turkish_letter(c); }

// Characters that continue a word in the prompt's scan (digits and "_" too).
bool is_prompt_word_char(char32_t c) {
  // Digits and "_" count as part of a word here, so the prompt scan passes over "paket2", while
  // the leftover scan, which uses letters alone, reports it.
  return is_word_letter(c) || (c >= U'0' && c <= U'9') || c == U'_';
}

// Case folding for "letter case ignored" matches, as a JavaScript case-insensitive pattern
// does it: the simple upper case, except that a non-ASCII letter never folds onto an ASCII one
// (so "ı" and "i" stay different while "ş" and "Ş" match).
char32_t fold_case(char32_t c) {
  // ASCII is handled directly: the small letters lie 32 above the capitals, so "a" (97) becomes
  // "A" (65).
  if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 32 : c;
  const std::u32string upper =
      support::to_utf32(support::to_upper_en(support::to_utf8(std::u32string_view(&c, 1))));
  // Keeping the original when the upper case is not exactly one character means folding never
  // changes a text's length. find_whole_words depends on this to use positions in the folded text
  // as positions in the original.
  if (upper.size() != 1 || upper[0] < 0x80) return c;
  return upper[0];
}

// The position counts code points, not bytes, and the spelling is taken from the text as written,
// not folded.
struct WordHit {
  std::size_t position;
  std::u32string spelling;
};

// Every whole-word occurrence (case folded) of any of `words` in `text`; a word stands whole
// when the characters around it are not word characters by `is_word_char`.
template <std::size_t N>
std::vector<WordHit> find_whole_words(const std::u32string& text,
                                      const std::string_view (&words)[N],
                                      bool (*is_word_char)(char32_t)) {
  std::u32string folded;
  folded.reserve(text.size());
  // One character in, one out, so an index into folded is valid in text as well.
  for (char32_t c : text) folded += fold_case(c);
  std::vector<WordHit> hits;
  for (std::string_view word : words) {
    std::u32string pattern;
    for (char32_t c : support::to_utf32(word)) pattern += fold_case(c);
    // The search resumes one character after the last match, whether that match was kept or not;
    // the continue statements below still run this step. A rejected match thus does not hide a
    // later whole word.
    for (std::size_t at = folded.find(pattern); at != std::u32string::npos;
         at = folded.find(pattern, at + 1)) {
      const std::size_t end = at + pattern.size();
      // Tests both neighbours, where the start and end of the text count as boundaries. "paket" is
      // found in "dijital paket" but not in "paketleme", because an "l" follows it.
      if (at > 0 && is_word_char(text[at - 1])) continue;
      if (end < text.size() && is_word_char(text[end])) continue;
      hits.push_back({at, text.substr(at, pattern.size())});
    }
  }
  // The hits were gathered word by word in table order; sorting puts them back into the order in
  // which they occur in the text.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const WordHit& a, const WordHit& b) { return a.position < b.position; });
  return hits;
}

// Both ends are included and one matching character is enough. An empty text gives false.
bool has_in_range(std::string_view text, char32_t first, char32_t last) {
  const std::u32string chars = support::to_utf32(text);
  return std::any_of(chars.begin(), chars.end(),
                     [&](char32_t c) { return c >= first && c <= last; });
}

std::size_t count_words(std::string_view collapsed) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < collapsed.size()) {
    const std::size_t space = collapsed.find(' ', at);
    // Guards against empty stretches, so a leading or doubled space adds no word. For "a b" the
    // space at 1 counts the first word; the next search finds none, counts the second and leaves
    // the loop.
    if (space != at) ++count;
    if (space == std::string_view::npos) break;
    at = space + 1;
  }
  return count;
}

}  // namespace

bool has_broken_encoding(std::string_view text) {
  // An empty or blank text counts as not broken. The marks are then searched as bytes, which is
  // sound in UTF-8 because no character's encoding starts inside another's.
  const std::string collapsed = support::collapse_spaces(text);
  if (collapsed.empty()) return false;
  return std::any_of(
      std::begin(k_broken_encoding_marks), std::end(k_broken_encoding_marks),
      [&](std::string_view mark) { return collapsed.find(mark) != std::string::npos; });
}

bool has_turkish_leftovers(std::string_view text) {
  const std::u32string chars = support::to_utf32(text);
  // A single Turkish letter settles the question, so the slower word scan runs only on text
  // without one.
  if (std::any_of(chars.begin(), chars.end(), is_turkish_letter)) return true;
  const std::u32string lowered = support::to_utf32(support::to_lower_tr(text));
  return !find_whole_words(lowered, k_turkish_leftover_words, is_word_letter).empty();
}

// Asks for presence, not share: one character of the script is enough, and the caller adds
// latin_word_count to judge the mix. Languages other than these three have no range to test and
// give true.
bool has_target_script(std::string_view language, std::string_view text) {
  if (language == "ar") return has_in_range(text, 0x0600, 0x06FF);
  if (language == "zh") return has_in_range(text, 0x4E00, 0x9FFF);
  if (language == "hi") return has_in_range(text, 0x0900, 0x097F);
  return true;
}

int latin_word_count(std::string_view text) {
  const std::u32string chars = support::to_utf32(support::collapse_spaces(text));
  int words = 0;
  std::size_t run = 0;
  for (char32_t c : chars) {
    run = is_word_letter(c) ? run + 1 : 0;
    // Counts a word at the moment its third letter arrives, so longer words are not counted again
    // and shorter ones not at all. In "A4 PDF ve paket" the digit ends the first run, "ve" is too
    // short, and the result is 2.
    if (run == 3) ++words;
  }
  return words;
}

LanguageQualityReport translation_quality_check(std::string_view interface_language,
                                                std::string_view sales_language,
                                                const QualityFields& fields) {
  // Letter case is ignored here, and any value other than "en" selects Turkish.
  const bool english = support::to_lower_en(interface_language) == "en";
  LanguageQualityReport report;
  report.ui_language = english ? "en" : "tr";
  // No alias holds a space, so collapsing inner white space as the resolver does changes
  // nothing against a plain trim.
  report.language = resolve_sales_language(sales_language);

  // Lengths and words are measured on collapsed text, so padding cannot lift a field over a limit
  // and a blank field counts as empty.
  const std::string title = support::collapse_spaces(fields.title);
  const std::string summary = support::collapse_spaces(fields.summary);
  const std::string keywords = support::collapse_spaces(fields.keywords);
  std::string whole;
  for (const std::string* field : {&fields.title, &fields.summary, &fields.target, &fields.included,
                                   &fields.keywords, &fields.license}) {
    const std::string part = support::collapse_spaces(*field);
    // Skipping empty parts keeps the joined text free of extra spaces, which would otherwise count
    // towards the script check's minimum length.
    if (part.empty()) continue;
    if (!whole.empty()) whole += ' ';
    whole += part;
  }

  int failed = 0;
  int warned = 0;
  // Records one check and counts its state; score and status are computed from these two counters,
  // so a check must go through here to affect them. Any state but "pass" shows the "otherwise"
  // text.
  const auto add = [&](std::string_view id, std::string_view state) {
    const auto* text = std::find_if(std::begin(k_check_texts), std::end(k_check_texts),
                                    [&](const CheckText& t) { return t.id == id; });
    const bool passed = state == "pass";
    report.checks.push_back(
        {std::string(id), std::string(text->label.in(english)), std::string(state),
         std::string(passed ? text->passed.in(english) : text->otherwise.in(english))});
    if (state == "fail") ++failed;
    if (state == "warn") ++warned;
  };
  // Returns views of string literals, which outlive the lambda. The caller names the state for a
  // miss, "fail" or "warn".
  const auto pass_or = [](bool passed, std::string_view otherwise) {
    return passed ? std::string_view("pass") : otherwise;
  };

  // The only check that can fail; the others warn at worst. Target, included and license may be
  // empty without an effect here.
  add("required-fields", pass_or(!title.empty() && !summary.empty() && !keywords.empty(), "fail"));
  // Counted in UTF-16 units, as JavaScript measures strings, so a character beyond the basic
  // plane, such as most emoji, counts as two.
  const std::size_t title_units = support::utf16_length(title);
  add("title-length",
      pass_or(title_units >= k_title_min_units && title_units <= k_title_max_units, "warn"));
  add("summary-depth", pass_or(count_words(summary) >= k_summary_min_words, "warn"));
  // Given the field as entered, not the collapsed copy, so the splitter sees the original white
  // space.
  const std::size_t items = model::keyword_items(fields.keywords).size();
  add("keywords-count", pass_or(items >= k_keywords_min && items <= k_keywords_max, "warn"));
  // Turkish words are expected in a Turkish draft, so the scan is skipped there and the check
  // passes.
  const bool leftovers = report.language != "tr" && has_turkish_leftovers(whole);
  add("turkish-leftover", pass_or(!leftovers, "warn"));
  // Declared outside the block because the issue list needs it later. It stays false when the
  // check does not run.
  bool script_warned = false;
  const bool script_language =
      report.language == "ar" || report.language == "zh" || report.language == "hi";
  // A text of 20 units or fewer is too short to judge; the check is then left out of the report,
  // not passed. A report therefore holds six or seven checks.
  if (script_language && support::utf16_length(whole) > k_script_check_min_units) {
    const bool ok =
        has_target_script(report.language, whole) && latin_word_count(whole) <= k_max_latin_words;
    script_warned = !ok;
    add("target-script", pass_or(ok, "warn"));
  }
  // Added unconditionally, so warned is at least 1 from here on and the best possible score is 100
  // - 8 = 92.
  add("offline-draft", "warn");

  // An id without a row adds nothing. The calls below fix the order of the issues, with the
  // offline notice last.
  const auto add_issue = [&](std::string_view id) {
    for (const IssueText& issue : k_issue_texts) {
      if (issue.id == id) {
        report.issues.push_back({std::string(id), std::string(issue.message.in(english))});
      }
    }
  };
  if (leftovers) add_issue("turkish-leftover");
  if (script_warned) add_issue("target-script");
  add_issue("offline-draft");

  // Traced for a draft that lacks only its summary: one failure, plus warnings for summary depth
  // and the offline notice, gives 100 - 25 - 16 = 59.
  report.score = std::clamp(k_max_score - k_failure_cost * failed - k_warning_cost * warned,
                            k_min_score, k_max_score);
  // A failure outranks any number of warnings. The test is for more than one warning because the
  // offline notice supplies one every time; "good" thus means that nothing else was found.
  report.status = failed > 0 ? "warning" : warned > 1 ? "review" : "good";
  report.title =
      language_folder_code(report.language) + std::string(k_report_title_suffix.in(english));
  report.description = std::string(k_report_description.in(english));
  return report;
}

// Compares the language code exactly and resolves no alias, so the caller should pass a code such
// as "tr" or "ar". Unlike the quality check, it scans the product name too.
std::vector<std::string> prompt_risk_lines(std::string_view sales_language,
                                           const PromptSourceFields& fields) {
  std::string text;
  for (const std::string* field :
       {&fields.product_name, &fields.title, &fields.summary, &fields.target, &fields.included,
        &fields.keywords, &fields.license}) {
    // The separator keeps the last word of one field from fusing with the first word of the next,
    // which would hide both from the whole-word scan. Extra spaces from empty fields do not
    // disturb it.
    if (field != &fields.product_name) text += ' ';
    text += *field;
  }
  std::vector<std::string> lines;
  if (sales_language != "tr") {
    const std::u32string chars = support::to_utf32(text);
    std::vector<std::u32string> spellings;
    for (WordHit& hit : find_whole_words(chars, k_prompt_leftover_words, is_prompt_word_char)) {
      // Duplicates are judged by exact spelling: "Paket" and "paket" are both listed, a second
      // "paket" is not. The first occurrence decides the place in the line.
      if (std::find(spellings.begin(), spellings.end(), hit.spelling) == spellings.end()) {
        spellings.push_back(std::move(hit.spelling));
      }
    }
    if (!spellings.empty()) {
      std::string line = "Possible source-language leftovers: ";
      for (std::size_t i = 0; i < spellings.size(); ++i) {
        if (i > 0) line += ", ";
        line += support::to_utf8(spellings[i]);
      }
      lines.push_back(std::move(line));
    }
  }
  // Looks at all fields together, so one Arabic character in any of them is enough to suppress the
  // line. The two tests below work the same way.
  if (sales_language == "ar" && !has_in_range(text, 0x0600, 0x06FF)) {
    lines.emplace_back("Arabic script is not visible in the current draft fields.");
  }
  // This range begins at 0x3400, lower than the one in has_target_script, so the two functions can
  // differ on a text made up only of characters below 0x4E00.
  if (sales_language == "zh" && !has_in_range(text, 0x3400, 0x9FFF)) {
    lines.emplace_back("Chinese script is not visible in the current draft fields.");
  }
  if (sales_language == "hi" && !has_in_range(text, 0x0900, 0x097F)) {
    lines.emplace_back("Hindi/Devanagari script is not visible in the current draft fields.");
  }
  // Returned early with its bullet already in place, because the loop below adds the bullet only
  // to lines that were collected.
  if (lines.empty()) return {"- No major automatic risk detected before review."};
  for (std::string& line : lines) line.insert(0, "- ");
  return lines;
}

std::string target_language_rule(std::string_view sales_language) {
  for (const LanguageRule& rule : k_language_rules) {
    if (rule.code == sales_language) return std::string(rule.rule);
  }
  return std::string(k_default_language_rule);
}

support::Json to_json(const LanguageQualityReport& report) {
  // Both lists are created as arrays, so they are written as lists even when empty. Their entries
  // keep the order in which the report collected them.
  support::Json checks = support::Json::array();
  for (const QualityCheck& check : report.checks) {
    checks.push_back({{"id", check.id},
                      {"label", check.label},
                      {"state", check.state},
                      {"detail", check.detail}});
  }
  support::Json issues = support::Json::array();
  for (const QualityIssue& issue : report.issues) {
    issues.push_back({{"id", issue.id}, {"message", issue.message}});
  }
  support::Json json = support::Json::object();
  json["language"] = report.language;
  json["uiLanguage"] = report.ui_language;
  json["status"] = report.status;
  json["score"] = report.score;
  json["title"] = report.title;
  json["description"] = report.description;
  json["checks"] = std::move(checks);
  json["issues"] = std::move(issues);
  json["reviewRequired"] = report.review_required;
  return json;
}

}  // namespace korvessa::drafting
