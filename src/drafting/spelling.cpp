#include "drafting/spelling.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <hunspell.hxx>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "drafting/sales_languages.hpp"
#include "drafting/words.hpp"
#include "model/project_ops.hpp"
#include "support/file_io.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace korvessa::drafting {

namespace {

// clang-format off
constexpr DictionarySource k_sources[] = {
    // language  file     package
    {"tr",       "tr_TR", "hunspell-tr"},
    {"en",       "en_US", "hunspell-en-us"},
    {"es",       "es_ES", "hunspell-es"},
    {"ar",       "ar",    "hunspell-ar"},
    {"hi",       "hi_IN", "hunspell-hi"},
};
// clang-format on

// Suggestions kept per dictionary before the memory starts over.
constexpr std::size_t k_suggestion_memory = 4096;
constexpr std::size_t k_max_suggestions = 3;

const DictionarySource* find_source(std::string_view language) {
  for (const auto& source : k_sources) {
    if (source.language == language) return &source;
  }
  return nullptr;
}

using detail::has_digit;
using detail::letter_words;
using detail::Script;
using detail::Token;
using detail::word_script;

Script script_of(std::string_view language) {
  if (language == "ar") return Script::arabic;
  if (language == "hi") return Script::devanagari;
  if (language == "zh") return Script::han;
  return Script::latin;
}

std::string fold(std::string_view word, std::string_view language) {
  return language == "tr" ? support::to_lower_tr(word) : support::to_lower_en(word);
}

std::size_t code_points(std::string_view word) {
  std::size_t n = 0;
  for (unsigned char c : word) n += (c & 0xC0) != 0x80;
  return n;
}

std::vector<std::string> folded_words(std::string_view text, std::string_view language) {
  std::vector<std::string> out;
  for (const Token& t : letter_words(text, language)) {
    out.push_back(fold(text.substr(t.begin, t.end - t.begin), language));
  }
  return out;
}

// Byte spans of the white-space separated pieces that are web addresses, e-mail addresses,
// hashtags or handles: none of their words is looked up.
std::vector<Token> skipped_pieces(std::string_view text) {
  std::vector<Token> out;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t begin = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (begin == i) break;
    const std::string_view piece = text.substr(begin, i - begin);
    const std::string lower = support::to_lower_en(piece);
    // A piece may open with punctuation, as in "(#handmade" or "“@shop".
    const std::size_t first = piece.find_first_not_of("([{\"'<");
    const bool tagged =
        first != std::string_view::npos && (piece[first] == '#' || piece[first] == '@');
    if (tagged || piece.find("://") != std::string_view::npos ||
        lower.find("www.") != std::string::npos || piece.find('@') != std::string_view::npos) {
      out.push_back({begin, i});
    }
  }
  return out;
}

// Every word of every platform name in every language, folded by both rules: these are
// names, never misspellings.
const std::unordered_set<std::string>& platform_name_words() {
  static const std::unordered_set<std::string> words = [] {
    std::unordered_set<std::string> out;
    for (const auto& profile : catalogue::platform_list()) {
      for (const std::string* name : {&profile.name.tr, &profile.name.en, &profile.name.es,
                                      &profile.name.ar, &profile.name.hi, &profile.name.zh}) {
        for (const Token& t : letter_words(*name, "en")) {
          const std::string_view word = std::string_view(*name).substr(t.begin, t.end - t.begin);
          out.insert(support::to_lower_en(word));
          out.insert(support::to_lower_tr(word));
        }
      }
      out.insert(support::to_lower_en(profile.id));
    }
    return out;
  }();
  return words;
}

// The accepted words and phrases of one check, folded for its language.
struct AcceptedSet {
  std::unordered_set<std::string> words;
  std::vector<std::vector<std::string>> phrases;  // two words or more, standing together

  AcceptedSet(const SpellingAccepted& accepted, std::string_view language) {
    for (const std::string& name : accepted.names) {
      for (std::string& word : folded_words(name, language)) words.insert(std::move(word));
    }
    auto add_items = [&](const std::vector<std::string>& items) {
      for (const std::string& item : items) {
        std::vector<std::string> item_words = folded_words(item, language);
        if (item_words.size() == 1) {
          words.insert(std::move(item_words.front()));
        } else if (item_words.size() > 1) {
          phrases.push_back(std::move(item_words));
        }
      }
    };
    add_items(accepted.keywords);
    add_items(accepted.ignored);
  }
};

// The part of `word` before its first apostrophe ("Etsy'de" -> "Etsy"); empty when it has
// none. Turkish writes suffixes of names this way, English its possessive.
std::string_view before_apostrophe(std::string_view word) {
  for (std::string_view mark : {std::string_view("'"), std::string_view("\u2019")}) {
    if (const auto at = word.find(mark); at != std::string_view::npos && at > 0) {
      return word.substr(0, at);
    }
  }
  return {};
}

// What the user does about a missing dictionary: on Linux the distribution's package brings
// it; on Windows the program's own folder carries it.
std::string where_it_belongs(const DictionarySource& source) {
#ifdef _WIN32
  const std::filesystem::path folder = support::executable_folder() / "dictionaries";
  return "it belongs in " +
         support::path_text(folder / support::path_from_utf8(std::string(source.file) + ".dic")) +
         ", with " + std::string(source.file) + ".aff beside it";
#else
  return "install the package " + std::string(source.package);
#endif
}

// The name Hunspell is given for `file`. On Windows it opens a UTF-8 name with _wfopen only
// when the name carries the long-path prefix; without it, fopen reads it in the ANSI code page.
std::string hunspell_name(const std::filesystem::path& file) {
#ifdef _WIN32
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(file, ec).lexically_normal();
  return "\\\\?\\" + support::path_text(full);
#else
  return support::path_text(file);
#endif
}

}  // namespace

std::span<const DictionarySource> dictionary_sources() { return k_sources; }

std::vector<std::filesystem::path> dictionary_folders() {
  if (auto dir = support::environment_path("KORVESSA_DICTIONARY_DIR")) return {*dir};
#ifdef _WIN32
  // The package carries them in "dictionaries" beside the program.
  const std::filesystem::path folder = support::executable_folder();
  if (folder.empty()) return {};
  return {folder / "dictionaries"};
#else
  return {"/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"};
#endif
}

struct Dictionary::State {
  Hunspell hunspell;
  mutable std::mutex mutex;
  mutable std::unordered_map<std::string, std::vector<std::string>> suggestions;

  State(const std::string& aff, const std::string& dic) : hunspell(aff.c_str(), dic.c_str()) {}
};

Dictionary::Dictionary(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Dictionary::~Dictionary() = default;

Result<std::unique_ptr<Dictionary>> Dictionary::load(
    const DictionarySource& source, std::span<const std::filesystem::path> folders) {
  std::string looked;
  for (const auto& folder : folders) {
    const auto aff = folder / support::path_from_utf8(std::string(source.file) + ".aff");
    const auto dic = folder / support::path_from_utf8(std::string(source.file) + ".dic");
    std::error_code ec;
    if (std::filesystem::is_regular_file(aff, ec) && std::filesystem::is_regular_file(dic, ec)) {
      auto state = std::make_unique<State>(hunspell_name(aff), hunspell_name(dic));
      return std::unique_ptr<Dictionary>(new Dictionary(std::move(state)));
    }
    if (!looked.empty()) looked += ", ";
    looked += support::path_text(folder);
  }
  return make_error(ErrorCategory::not_found, "no " + std::string(source.language) +
                                                  " spelling dictionary (" +
                                                  std::string(source.file) + ".dic in " + looked +
                                                  "): " + where_it_belongs(source));
}

bool Dictionary::knows(const std::string& word) const {
  std::lock_guard lock(m_state->mutex);
  return m_state->hunspell.spell(word);
}

std::optional<std::vector<std::string>> Dictionary::remembered(const std::string& word) const {
  std::lock_guard lock(m_state->mutex);
  if (auto found = m_state->suggestions.find(word); found != m_state->suggestions.end()) {
    return found->second;
  }
  return std::nullopt;
}

std::vector<std::string> Dictionary::suggest(const std::string& word) const {
  std::lock_guard lock(m_state->mutex);
  if (auto found = m_state->suggestions.find(word); found != m_state->suggestions.end()) {
    return found->second;
  }
  std::vector<std::string> out = m_state->hunspell.suggest(word);
  if (out.size() > k_max_suggestions) out.resize(k_max_suggestions);
  if (m_state->suggestions.size() >= k_suggestion_memory) m_state->suggestions.clear();
  m_state->suggestions.emplace(word, out);
  return out;
}

namespace {

// The cache a Scope has put in place of the run's own, if any.
std::atomic<DictionaryCache*> g_scoped_cache{nullptr};

}  // namespace

struct DictionaryCache::Slots {
  struct Slot {
    std::once_flag once;
    std::atomic<bool> loaded{false};  // set once the dictionary or its error is in place
    std::unique_ptr<Dictionary> dictionary;
    Error error;
  };
  // One per source, in k_sources order.
  std::array<Slot, std::size(k_sources)> slots;
};

DictionaryCache::DictionaryCache() : m_slots(std::make_unique<Slots>()) {}
DictionaryCache::~DictionaryCache() = default;

DictionaryCache& DictionaryCache::current() {
  if (DictionaryCache* scoped = g_scoped_cache.load()) return *scoped;
  static DictionaryCache run_cache;
  return run_cache;
}

DictionaryCache::Scope::Scope(DictionaryCache& cache) : m_previous(g_scoped_cache.load()) {
  g_scoped_cache.store(&cache);
}

DictionaryCache::Scope::~Scope() { g_scoped_cache.store(m_previous); }

bool DictionaryCache::ready(std::string_view language) const {
  const DictionarySource* source = find_source(resolve_sales_language(language));
  if (!source) return true;
  return m_slots->slots[static_cast<std::size_t>(source - k_sources)].loaded.load();
}

bool spelling_ready(std::string_view language) {
  return DictionaryCache::current().ready(language);
}

Result<const Dictionary*> dictionary_for(std::string_view language) {
  return DictionaryCache::current().get(language);
}

Result<const Dictionary*> DictionaryCache::get(std::string_view language) {
  const DictionarySource* source = find_source(language);
  if (!source) {
    return make_error(ErrorCategory::not_found,
                      "no spelling dictionary for the language " + std::string(language));
  }
  Slots::Slot& slot = m_slots->slots[static_cast<std::size_t>(source - k_sources)];
  std::call_once(slot.once, [&] {
    const auto folders = dictionary_folders();
    auto loaded = Dictionary::load(*source, folders);
    if (loaded.ok()) {
      slot.dictionary = std::move(*loaded);
    } else {
      slot.error = loaded.error();
    }
    slot.loaded.store(true);
  });
  if (!slot.dictionary) return slot.error;
  return static_cast<const Dictionary*>(slot.dictionary.get());
}

SpellingReport check_spelling_with(const Dictionary& dictionary, std::string_view language,
                                   std::span<const SpellingField> fields,
                                   const SpellingAccepted& accepted, Suggestions suggestions) {
  SpellingReport report;
  report.language = resolve_sales_language(language);
  const std::string& lang = report.language;
  const Script script = script_of(lang);
  const AcceptedSet accept(accepted, lang);
  const auto& platform_words = platform_name_words();

  auto is_accepted = [&](std::string_view word) {
    const std::string folded = fold(word, lang);
    return accept.words.contains(folded) || platform_words.contains(folded);
  };

  std::unordered_set<std::string> asked;  // words looked up afresh in this check
  for (const SpellingField& field : fields) {
    const std::string_view text = field.text;
    const std::vector<Token> tokens = letter_words(text, lang);
    const std::vector<Token> skipped = skipped_pieces(text);
    auto word_at = [&](std::size_t i) {
      return text.substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
    };

    // Words covered by an accepted phrase standing whole in the text.
    std::vector<bool> covered(tokens.size(), false);
    if (!accept.phrases.empty()) {
      std::vector<std::string> folded;
      folded.reserve(tokens.size());
      for (std::size_t i = 0; i < tokens.size(); ++i) folded.push_back(fold(word_at(i), lang));
      for (const auto& phrase : accept.phrases) {
        for (std::size_t i = 0; i + phrase.size() <= folded.size(); ++i) {
          if (std::equal(phrase.begin(), phrase.end(), folded.begin() + i)) {
            std::fill(covered.begin() + i, covered.begin() + i + phrase.size(), true);
          }
        }
      }
    }

    std::size_t next_skip = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      while (next_skip < skipped.size() && skipped[next_skip].end <= t.begin) ++next_skip;
      if (next_skip < skipped.size() && skipped[next_skip].begin < t.end) continue;
      if (covered[i]) continue;
      const std::string_view word = word_at(i);
      if (code_points(word) < 2 || has_digit(word)) continue;
      // "example.com", "e.g.": addresses and abbreviations.
      if (word.find('.') != std::string_view::npos) continue;
      if (word_script(word) != script) continue;
      if (is_accepted(word)) continue;
      const std::string_view stem = before_apostrophe(word);
      if (!stem.empty() && is_accepted(stem)) continue;
      const std::string copy(word);
      if (dictionary.knows(copy)) continue;
      if (!stem.empty() && dictionary.knows(std::string(stem))) continue;
      MisspelledWord found{field.key, t.begin, copy, {}};
      if (suggestions == Suggestions::yes) {
        if (auto known = dictionary.remembered(copy)) {
          found.suggestions = std::move(*known);
        } else if (asked.size() < k_fresh_suggestions || asked.contains(copy)) {
          asked.insert(copy);
          found.suggestions = dictionary.suggest(copy);
        }
      }
      report.words.push_back(std::move(found));
    }
  }
  return report;
}

SpellingReport check_spelling(std::string_view language, std::span<const SpellingField> fields,
                              const SpellingAccepted& accepted, Suggestions suggestions) {
  const std::string lang = resolve_sales_language(language);
  if (lang == "zh") return SpellingReport{.language = lang, .state = SpellingState::not_checked};
  auto dictionary = dictionary_for(lang);
  if (!dictionary.ok()) {
    const DictionarySource* source = find_source(lang);
    return SpellingReport{.language = lang,
                          .state = SpellingState::no_dictionary,
                          .package = source ? std::string(source->package) : std::string(),
                          .dictionary_file = source ? std::string(source->file) + ".dic" : "",
                          .error = dictionary.error().message};
  }
  return check_spelling_with(**dictionary, lang, fields, accepted, suggestions);
}

std::vector<SpellingField> product_spelling_fields(const model::ProductInfo& p) {
  return {{"title", p.title},       {"summary", p.summary},   {"target", p.target},
          {"included", p.included}, {"keywords", p.keywords}, {"license", p.license}};
}

std::vector<SpellingField> draft_spelling_fields(const model::Project& project,
                                                 std::string_view language) {
  const ListingDraft draft = sales_draft_for_language(project, language);
  return {{"title", draft.title},       {"summary", draft.summary},   {"target", draft.target},
          {"included", draft.included}, {"keywords", draft.keywords}, {"license", draft.license}};
}

SpellingAccepted accepted_words(const model::Project& project) {
  SpellingAccepted out;
  out.names = {project.product.name, project.product.brand_name};
  out.keywords = model::keyword_items(project.product.keywords);
  if (project.spelling_ignore) out.ignored = *project.spelling_ignore;
  return out;
}

bool on_word_list(std::span<const std::string> list, std::string_view word,
                  std::string_view language) {
  const std::string lang = resolve_sales_language(language);
  const std::string folded = fold(support::trim(word), lang);
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& item) { return fold(item, lang) == folded; });
}

support::Json to_json(const SpellingReport& report) {
  using support::Json;
  Json out = Json::object();
  out["language"] = report.language;
  switch (report.state) {
    case SpellingState::checked:
      out["state"] = "checked";
      break;
    case SpellingState::not_checked:
      out["state"] = "notChecked";
      break;
    case SpellingState::no_dictionary:
      out["state"] = "noDictionary";
      out["package"] = report.package;
      break;
  }
  Json words = Json::array();
  for (const auto& w : report.words) {
    words.push_back(Json{{"field", w.field},
                         {"offset", w.offset},
                         {"word", w.word},
                         {"suggestions", w.suggestions}});
  }
  out["words"] = std::move(words);
  return out;
}

}  // namespace korvessa::drafting
