// The application core's spelling operations of the product step.

#include <algorithm>
#include <string>
#include <variant>

#include "app/app_core.hpp"
#include "app/spelling.hpp"
#include "model/project.hpp"
#include "support/text.hpp"

namespace korvessa::app {

namespace {

// Only the texts the check reads can take a suggestion.
bool is_checked_field(std::string_view field) {
  for (const auto& checked : drafting::product_spelling_fields({})) {
    if (checked.key == field) return true;
  }
  return false;
}

bool is_locked(const model::Project& project, std::string_view field) {
  for (const auto& locked : project.locked_fields) {
    if (locked == field) return true;
  }
  return false;
}

}  // namespace

AppCore::SpellingView AppCore::spelling() const {
  SpellingView view;
  if (!m_open) return view;
  const std::string language = field_language();
  view.key = product_spelling_key(*m_open, language);
  if (m_spelling && m_spelling->project_id == m_open->id && m_spelling->language == language) {
    view.report = &m_spelling->report;
    view.current = m_spelling->key == view.key;
  }
  return view;
}

Effects AppCore::check_spelling() {
  if (!m_open) return {};
  const std::string language = field_language();
  std::string key = product_spelling_key(*m_open, language);
  if (m_spelling && m_spelling->key == key) return {};
  if (drafting::spelling_ready(language)) {
    m_spelling =
        SpellingCheck{m_open->id, language, std::move(key), product_spelling(*m_open, language)};
    return {};
  }
  // The first check in a language loads its dictionary, which can take half a second: that
  // runs beside the user's typing, and the check is made again when it is done.
  const bool loading = std::any_of(
      m_long_work.begin(), m_long_work.end(),
      [](const LongWorkPtr& w) { return std::holds_alternative<SpellingWork>(w->kind); });
  if (loading) return {};
  auto work = std::make_shared<LongWork>(m_open->id, std::in_place_type<SpellingWork>, language,
                                         std::move(key));
  auto& spelling = std::get<SpellingWork>(work->kind);
  start_long_work(work, [&spelling, project = *m_open] {
    spelling.report = product_spelling(project, spelling.language);
  });
  return collect_long_work();
}

void AppCore::apply_spelling(const std::string& project_id, SpellingWork& work) {
  if (!work.report) return;
  m_spelling =
      SpellingCheck{project_id, work.language, std::move(work.key), std::move(*work.report)};
}

Effects AppCore::use_spelling(std::string_view field, std::size_t offset, std::string_view word,
                              std::string_view replacement) {
  if (!m_open || word.empty() || !is_checked_field(field) || is_locked(*m_open, field)) return {};
  model::Project project = *m_open;
  std::string* text = model::product_text(project.product, field);
  if (!text || offset > text->size() || text->compare(offset, word.size(), word) != 0) return {};
  text->replace(offset, word.size(), replacement);
  save_project(std::move(project));
  return check_spelling();
}

Effects AppCore::add_to_dictionary(std::string_view word) {
  if (!m_open) return {};
  const std::string trimmed = support::trim(word);
  if (trimmed.empty()) return {};
  model::Project project = *m_open;
  std::vector<std::string> list = project.spelling_ignore.value_or(std::vector<std::string>{});
  if (drafting::on_word_list(list, trimmed, field_language())) return check_spelling();
  list.push_back(trimmed);
  project.spelling_ignore = std::move(list);
  save_project(std::move(project));
  return check_spelling();
}

Effects AppCore::set_spelling_report(bool on) {
  if (!m_open || m_open->spelling_report.value_or(false) == on) return {};
  model::Project project = *m_open;
  project.spelling_report = on;
  save_project(std::move(project));
  return {};
}

}  // namespace korvessa::app
