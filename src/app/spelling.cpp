#include "app/spelling.hpp"

#include "app/texts.hpp"
#include "support/strings.hpp"

namespace korvessa::app {

namespace {

// clang-format off
constexpr MenuEntry k_field_labels[] = {
    {"title",    "customTitle"}, {"summary",  "summary"},  {"target",  "target"},
    {"included", "included"},    {"keywords", "keywords"}, {"license", "licenseNote"},
};
// clang-format on

}  // namespace

drafting::SpellingReport product_spelling(const model::Project& project,
                                          std::string_view language) {
  const auto fields = drafting::product_spelling_fields(project.product);
  return drafting::check_spelling(language, fields, drafting::accepted_words(project));
}

std::string product_spelling_key(const model::Project& project, std::string_view language) {
  std::string key(language);
  const auto add = [&key](std::string_view part) {
    key += '\x1f';
    key += part;
  };
  add(project.id);
  for (const auto& field : drafting::product_spelling_fields(project.product)) add(field.text);
  add(project.product.name);
  add(project.product.brand_name);
  if (project.spelling_ignore) {
    for (const auto& word : *project.spelling_ignore) add(word);
  }
  return key;
}

std::string spelling_summary(std::string_view lang, const drafting::SpellingReport& report) {
  switch (report.state) {
    case drafting::SpellingState::not_checked:
      return std::string(text(lang, "spellingNotChecked"));
    case drafting::SpellingState::no_dictionary:
#ifdef _WIN32
      // The Windows program carries its dictionaries: there is no package to install.
      return support::replace_all(std::string(text(lang, "spellingNoDictionaryFile")), "{file}",
                                  report.dictionary_file);
#else
      return support::replace_all(std::string(text(lang, "spellingNoDictionary")), "{package}",
                                  report.package);
#endif
    case drafting::SpellingState::checked:
      break;
  }
  if (report.words.empty()) return std::string(text(lang, "spellingClean"));
  if (report.words.size() == 1) return std::string(text(lang, "spellingWord"));
  return support::replace_all(std::string(text(lang, "spellingWords")), "{n}",
                              std::to_string(report.words.size()));
}

std::string_view spelling_field_label(std::string_view lang, std::string_view key) {
  for (const auto& entry : k_field_labels) {
    if (entry.id == key) return text(lang, entry.label);
  }
  return key;
}

}  // namespace korvessa::app
