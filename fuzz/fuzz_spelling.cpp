// The spelling check's word scanner over any text a seller pastes or an imported project
// carries: words found by the word breaker, addresses, tags and handles skipped, accepted
// names and phrases matched, in each checked language with its installed dictionary
// (KORVESSA_DICTIONARY_DIR, else the system's; each is loaded once per run, and a missing one
// makes a report that names its package).
//
// Input: one byte that picks the language, then up to five pieces separated by 0x1e: two
// field texts, then the accepted names, keyword items and ignored words (items separated by
// 0x1f). Suggestions are not asked for: Hunspell takes tens of milliseconds per word.
//
// Checked: every reported word stands at its offset in its field, and the report writes as
// JSON.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "drafting/spelling.hpp"
#include "support/json.hpp"

namespace {

std::vector<std::string> split(std::string_view text, char mark) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t at = text.find(mark);
    out.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvessa::drafting;
  if (size == 0) return 0;
  static constexpr std::string_view k_languages[] = {"tr", "en", "es",      "ar",
                                                     "hi", "zh", "English", "xx"};
  const std::string_view language = k_languages[data[0] % std::size(k_languages)];
  const std::vector<std::string> pieces =
      split(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), '\x1e');
  auto piece = [&](std::size_t i) { return i < pieces.size() ? pieces[i] : std::string(); };

  const std::vector<SpellingField> fields = {{"title", piece(0)}, {"summary", piece(1)}};
  SpellingAccepted accepted;
  accepted.names = split(piece(2), '\x1f');
  accepted.keywords = split(piece(3), '\x1f');
  accepted.ignored = split(piece(4), '\x1f');

  const SpellingReport report = check_spelling(language, fields, accepted, Suggestions::no);
  for (const MisspelledWord& word : report.words) {
    const std::string* text = nullptr;
    for (const SpellingField& field : fields) {
      if (field.key == word.field) text = &field.text;
    }
    if (!text || word.word.empty() || word.offset > text->size() ||
        text->compare(word.offset, word.word.size(), word.word) != 0) {
      std::abort();
    }
    (void)on_word_list(accepted.ignored, word.word, language);
  }
  (void)korvessa::support::stringify(to_json(report), 0);
  return 0;
}
