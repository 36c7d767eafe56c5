#pragma once
// Offline spelling of the listing texts with Hunspell and the system's dictionaries.
//
// In: a sales language, the texts to read (each named by its field) and the words the seller
// stands for (product and brand names, keyword items, the project's own word list). Out: the
// words a dictionary does not know, each with its place in its field and up to three
// suggestions. Chinese is not checked; a language whose dictionary is not installed gives a
// report that names the package to install. Only the dictionary loading touches the disk.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace korvessa::drafting {

// One sales language's Hunspell dictionary: its file name (without .aff/.dic) and the Debian
// package that ships it.
struct DictionarySource {
  std::string_view language;
  std::string_view file;
  std::string_view package;
};

// The five checked languages in sales-language order; Chinese has none.
[[nodiscard]] std::span<const DictionarySource> dictionary_sources();

// Where the dictionaries are looked for: `KORVESSA_DICTIONARY_DIR` when set, else the
// system's folders (/usr/share/hunspell, then /usr/share/myspell/dicts); on Windows the
// folder "dictionaries" beside the program.
[[nodiscard]] std::vector<std::filesystem::path> dictionary_folders();

// A loaded dictionary. Safe to use from several threads: Hunspell itself is not, so each
// call holds the dictionary's lock. Suggestions are remembered per word.
class Dictionary {
 public:
  ~Dictionary();
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // Loads `source` from the first of `folders` that holds both of its files; an error names
  // the package to install and where it looked.
  [[nodiscard]] static Result<std::unique_ptr<Dictionary>> load(
      const DictionarySource& source, std::span<const std::filesystem::path> folders);

  [[nodiscard]] bool knows(const std::string& word) const;
  // Up to three of Hunspell's suggestions, best first, remembered per word: Hunspell takes
  // tens of milliseconds for a word it has not seen.
  [[nodiscard]] std::vector<std::string> suggest(const std::string& word) const;
  // The suggestions remembered for `word`, if it was asked about before.
  [[nodiscard]] std::optional<std::vector<std::string>> remembered(const std::string& word) const;

 private:
  struct State;
  explicit Dictionary(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

// The dictionaries loaded so far: each language's is loaded once, on first use, and kept
// with its error when it cannot be loaded. A run keeps one cache for its whole life; a test
// that must see a first load puts a fresh cache in its place with a `DictionaryCache::Scope`.
class DictionaryCache {
 public:
  DictionaryCache();
  ~DictionaryCache();
  DictionaryCache(const DictionaryCache&) = delete;
  DictionaryCache& operator=(const DictionaryCache&) = delete;

  // See dictionary_for and spelling_ready.
  [[nodiscard]] Result<const Dictionary*> get(std::string_view language);
  [[nodiscard]] bool ready(std::string_view language) const;

  // The cache that dictionary_for, spelling_ready and check_spelling use: the run's own, or
  // the one a Scope has put in its place.
  [[nodiscard]] static DictionaryCache& current();

  // Makes `cache` the current one until the scope ends. Scopes nest; no check may be running
  // on another thread when one begins or ends.
  class Scope {
   public:
    explicit Scope(DictionaryCache& cache);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DictionaryCache* m_previous;
  };

 private:
  struct Slots;
  std::unique_ptr<Slots> m_slots;
};

// The dictionary of `language` (a sales-language code) from the current cache, loaded on
// first use and kept; the same error on every call when it cannot be loaded, and an error for
// a language without a dictionary (`zh`, unknown codes).
[[nodiscard]] Result<const Dictionary*> dictionary_for(std::string_view language);

// Whether a check in `language` would answer at once: its dictionary is in the current cache
// (or has failed to load), or the language needs none. A check in a language that is not
// ready first reads the dictionary files, which for Turkish takes about half a second.
[[nodiscard]] bool spelling_ready(std::string_view language);

// A text to read, named by its field's key ("title", "summary", ...).
struct SpellingField {
  std::string key;
  std::string text;
};

// Words taken as they are, whatever the dictionary says. Comparison ignores letter case
// (Turkish rules for Turkish).
struct SpellingAccepted {
  // Every word of these texts: the product name and the brand name.
  std::vector<std::string> names;
  // Keyword items as typed, each accepted whole: a one-word item anywhere, a longer item
  // where all its words stand together.
  std::vector<std::string> keywords;
  // The project's own word list (`spellingIgnore`).
  std::vector<std::string> ignored;
};

struct MisspelledWord {
  std::string field;   // key of the field it stands in
  std::size_t offset;  // byte offset of the word in that field's text
  std::string word;
  std::vector<std::string> suggestions;  // at most three
};

enum class SpellingState {
  checked,        // the words were looked up
  not_checked,    // Chinese: no dictionary in this sense
  no_dictionary,  // the language's dictionary is not installed
};

struct SpellingReport {
  std::string language;  // sales-language code
  SpellingState state = SpellingState::checked;
  std::string package;                // the package to install, for no_dictionary
  std::string dictionary_file;        // its .dic file's name, for no_dictionary
  std::string error;                  // the loader's message, for no_dictionary
  std::vector<MisspelledWord> words;  // in field order, then text order
};

enum class Suggestions { yes, no };
inline constexpr std::size_t k_fresh_suggestions = 12;

// Checks `fields` in `language` (a sales-language code or alias). Words are found by ICU's
// word breaker in the language's locale. Never flagged: `accepted`, platform names, numbers
// and words with digits, web addresses, e-mail addresses, #hashtags and @handles, and words
// written in another script than the language's. Suggestions are looked for afresh for at most
// k_fresh_suggestions distinct words per check, so that a pasted text in another language
// cannot hold the check up for seconds; the others get the suggestions already remembered.
[[nodiscard]] SpellingReport check_spelling(std::string_view language,
                                            std::span<const SpellingField> fields,
                                            const SpellingAccepted& accepted,
                                            Suggestions suggestions = Suggestions::yes);

// Same, with the dictionary given (benchmarks and tests that load their own).
[[nodiscard]] SpellingReport check_spelling_with(const Dictionary& dictionary,
                                                 std::string_view language,
                                                 std::span<const SpellingField> fields,
                                                 const SpellingAccepted& accepted,
                                                 Suggestions suggestions = Suggestions::yes);

// What the product step reads: the product's title, summary, target, included, keywords and
// license, in this order.
[[nodiscard]] std::vector<SpellingField> product_spelling_fields(const model::ProductInfo& p);
// What a language folder holds for `language`: the project's sales draft in that language
// (the seller's own texts for the project's language).
[[nodiscard]] std::vector<SpellingField> draft_spelling_fields(const model::Project& project,
                                                               std::string_view language);
// The product name, the brand name, the typed keyword items and `spellingIgnore`.
[[nodiscard]] SpellingAccepted accepted_words(const model::Project& project);

// `word` is already on `list`, letter case ignored (Turkish rules for `language` tr).
[[nodiscard]] bool on_word_list(std::span<const std::string> list, std::string_view word,
                                std::string_view language);

// JSON form: language, state ("checked", "notChecked", "noDictionary"), package (only for
// noDictionary) and words (field, offset, word, suggestions).
[[nodiscard]] support::Json to_json(const SpellingReport& report);

}  // namespace korvessa::drafting
