// The application core's operations of the platform and product steps.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <variant>

#include "app/app_core.hpp"
#include "app/html_preview.hpp"
#include "app/texts.hpp"
#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "export/builder.hpp"
#include "images/slots.hpp"
#include "model/build_settings.hpp"
#include "model/project_file.hpp"
#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "support/text.hpp"

namespace korvessa::app {

namespace {

const std::string* draft_field(const drafting::ListingDraft& draft, std::string_view field) {
  if (field == "name") return draft.name ? &*draft.name : nullptr;
  if (field == "title") return &draft.title;
  if (field == "summary") return &draft.summary;
  if (field == "target") return &draft.target;
  if (field == "included") return &draft.included;
  if (field == "keywords") return &draft.keywords;
  if (field == "license") return &draft.license;
  return nullptr;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void toggle_in(std::vector<std::string>& list, std::string_view value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) {
    list.erase(it);
  } else {
    list.emplace_back(value);
  }
}

// The category draft of a project: its category, its platform scope, its sales language.
drafting::ListingDraft category_draft_of(const model::Project& project) {
  return drafting::category_draft(
      drafting::explicit_draft_request(project, model::platform_scope(project)));
}

}  // namespace

// --- Platform and product steps ---

std::vector<const catalogue::PlatformProfile*> AppCore::group_platforms(
    std::string_view group, bool favorites_first) const {
  std::vector<const catalogue::PlatformProfile*> out;
  for (const auto& profile : catalogue::platform_list()) {
    if (profile.group == group) out.push_back(&profile);
  }
  const std::vector<std::string> no_favorites;
  const auto& favorites =
      (favorites_first && m_open) ? m_open->favorite_platform_ids : no_favorites;
  std::stable_sort(out.begin(), out.end(), [&](const auto* a, const auto* b) {
    const bool fa = contains(favorites, a->id);
    const bool fb = contains(favorites, b->id);
    if (fa != fb) return fa;
    return support::compare_case_insensitive(catalogue::profile_name(*a, m_lang),
                                             catalogue::profile_name(*b, m_lang), m_lang) < 0;
  });
  return out;
}

Effects AppCore::choose_group(std::string_view group) {
  if (!m_open || m_open->group == group) return {};
  const auto platforms = group_platforms(group, false);
  if (platforms.empty()) return {};
  model::Project project = *m_open;
  // The group left keeps its choices in the project, for the way back.
  auto& kept = project.group_choices;
  auto choice_of = [&](std::string_view g) {
    return std::find_if(kept.begin(), kept.end(),
                        [&](const model::GroupChoice& c) { return c.group == g; });
  };
  model::GroupChoice leaving{project.group,
                             project.scope_mode,
                             project.active_platform_id,
                             project.selected_platform_ids,
                             project.category_id,
                             project.subcategory};
  if (auto left = choice_of(project.group); left != kept.end()) {
    *left = std::move(leaving);
  } else if (!project.group.empty()) {
    kept.push_back(std::move(leaving));
  }
  project.group = std::string(group);
  const bool across = project.scope_mode == model::k_scope_across;
  if (auto back = choice_of(group); back != kept.end()) {
    project.scope_mode = back->scope_mode;
    project.active_platform_id = back->active_platform_id;
    project.selected_platform_ids = back->selected_platform_ids;
    project.category_id = back->category_id;
    project.subcategory = back->subcategory;
  } else {
    project.active_platform_id = platforms.front()->id;
    project.selected_platform_ids.clear();
    const auto in_group = catalogue::categories_of_group(group);
    const catalogue::ProductCategory& category =
        in_group.empty() ? catalogue::categories().front() : *in_group.front();
    project.category_id = category.id;
    const auto& subcategories = catalogue::subcategories_for(category, m_lang);
    project.subcategory = subcategories.empty() ? std::string() : subcategories.front();
  }
  if (across) {
    // The ticks of a scope across groups are not the group's: they stay, and so does the
    // scope.
    project.scope_mode = m_open->scope_mode;
    project.selected_platform_ids = m_open->selected_platform_ids;
  }
  save_replacing(std::move(project), k_label_before_group,
                 across ? "groupIndustryReplaced" : "groupChoicesReplaced");
  return {};
}

Effects AppCore::choose_platform(std::string_view platform_id) {
  if (!m_open) return {};
  model::Project project = *m_open;
  project.active_platform_id = std::string(platform_id);
  save_project(std::move(project));
  return {};
}

Effects AppCore::choose_scope(std::string_view scope_mode) {
  if (!m_open) return {};
  model::Project project = *m_open;
  project.scope_mode = std::string(scope_mode);
  save_project(std::move(project));
  return {};
}

Effects AppCore::tick_platform(std::string_view platform_id) {
  if (!m_open) return {};
  model::Project project = *m_open;
  toggle_in(project.selected_platform_ids, platform_id);
  save_project(std::move(project));
  return {};
}

Effects AppCore::star_platform(std::string_view platform_id) {
  if (!m_open) return {};
  model::Project project = *m_open;
  toggle_in(project.favorite_platform_ids, platform_id);
  save_project(std::move(project));
  return {};
}

Effects AppCore::choose_sales_language(std::string_view value) {
  if (!m_open) return {};
  model::Project project = *m_open;
  if (value == model::k_all_sales_languages) {
    project.sales_language_selection = std::string(value);
    change(std::move(project), true);
    m_message = text(m_lang, "allLanguages");
    return {};
  }
  const auto& category = catalogue::find_category(project.category_id);
  const std::string subcategory = catalogue::pick_subcategory(category, value, project.subcategory);
  const drafting::ListingDraft draft =
      drafting::workspace_sales_language_draft(project, subcategory, value, m_lang);
  for (std::string_view field : {"title", "summary", "target", "included", "keywords", "license"}) {
    if (contains(project.locked_fields, field)) continue;
    *model::product_text(project.product, field) = *draft_field(draft, field);
  }
  project.output_language = std::string(value);
  project.sales_language_selection = std::string(value);
  project.subcategory = subcategory;
  project = drafting::fill_project_from_category_draft(project, catalogue::categories(),
                                                       model::platform_scope(project), m_clock);
  save_replacing(std::move(project), store::k_label_before_sales, "salesTextsReplaced");
  return {};
}

std::string AppCore::field_language() const {
  if (!m_open) return m_lang;
  return model::effective_sales_selection(*m_open) == model::k_all_sales_languages
             ? m_lang
             : m_open->output_language;
}

Effects AppCore::choose_industry(std::string_view category_id) {
  if (!m_open) return {};
  model::Project project = *m_open;
  project.category_id = std::string(category_id);
  const auto& category = catalogue::find_category(category_id);
  const auto& subcategories = catalogue::subcategories_for(category, field_language());
  project.subcategory = subcategories.empty() ? std::string() : subcategories.front();
  project.product =
      drafting::fill_from_draft(project.product, category_draft_of(project), project.locked_fields);
  save_replacing(std::move(project), store::k_label_before_industry, "industryTextsChanged");
  return {};
}

Effects AppCore::choose_subcategory(std::string_view subcategory) {
  if (!m_open) return {};
  model::Project project = *m_open;
  project.subcategory = std::string(subcategory);
  project.product =
      drafting::fill_from_draft(project.product, category_draft_of(project), project.locked_fields);
  save_replacing(std::move(project), store::k_label_before_subcategory, "subcategoryTextsChanged");
  return {};
}

Effects AppCore::choose_provider(std::string_view provider_id) {
  if (!m_open) return {};
  const drafting::TranslationProvider provider = drafting::find_provider(provider_id);
  model::Project project = *m_open;
  project.translation_provider_id = provider.id;
  change(std::move(project), false);
  m_message = provider.status == "available"
                  ? std::string(text(m_lang, "offlineProvider"))
                  : provider.label + std::string(text(m_lang, "providerMissing"));
  return {};
}

Effects AppCore::dry_run() {
  if (!m_open || dry_run_running()) return {};
  auto work = std::make_shared<LongWork>(m_open->id, std::in_place_type<DryRunWork>);
  auto& dry_run = std::get<DryRunWork>(work->kind);
  start_long_work(work, [&dry_run, request = drafting::dry_run_request(*m_open)] {
    try {
      dry_run.translation = drafting::translate_with_provider(request).get();
    } catch (const std::exception&) {
      // no result: the failure message
    }
  });
  return collect_long_work();
}

bool AppCore::dry_run_running() const {
  return std::any_of(m_long_work.begin(), m_long_work.end(), [](const LongWorkPtr& work) {
    return std::holds_alternative<DryRunWork>(work->kind);
  });
}

void AppCore::apply_dry_run(DryRunWork& work) {
  if (!work.translation) {
    m_message = text(m_lang, "dryRunFailed");
    return;
  }
  const std::string label = drafting::find_provider(work.translation->provider_id).label;
  m_dry_run_result = std::move(work.translation);
  m_message = label + std::string(text(m_lang, "dryRunDone"));
}

Effects AppCore::set_product_field(std::string_view field, std::string_view value) {
  if (!m_open) return {};
  model::Project project = *m_open;
  std::string* target = model::product_text(project.product, field);
  if (!target) return {};
  *target = std::string(value);
  save_project(std::move(project));
  return {};
}

Effects AppCore::suggest(std::string_view field) {
  if (!m_open || contains(m_open->locked_fields, field)) return {};
  const drafting::ListingDraft draft = category_draft_of(*m_open);
  const std::string* value = draft_field(draft, field);
  if (!value || support::trim(*value).empty()) return {};
  return take_suggestion(field, *value);
}

Effects AppCore::suggest_keywords() {
  if (!m_open) return {};
  return take_suggestion("keywords", category_draft_of(*m_open).keywords);
}

Effects AppCore::take_suggestion(std::string_view field, std::string_view value) {
  model::Project project = *m_open;
  std::string* target = model::product_text(project.product, field);
  if (!target || *target == value) return {};
  *target = std::string(value);
  save_replacing(std::move(project), k_label_before_suggestion, "suggestionReplaced");
  return {};
}

Effects AppCore::toggle_lock(std::string_view field) {
  if (!m_open) return {};
  model::Project project = *m_open;
  toggle_in(project.locked_fields, field);
  save_project(std::move(project));
  return {};
}

Effects AppCore::set_project_name(std::string_view name) {
  if (!m_open) return {};
  save_project(model::set_project_name(*m_open, name));
  return {};
}

Effects AppCore::suggest_name() {
  if (!m_open) return {};
  const std::string name = m_open->product.name.empty() ? m_open->name : m_open->product.name;
  if (name == m_open->name) return {};
  save_replacing(model::set_project_name(*m_open, name), k_label_before_suggestion,
                 "suggestionReplaced");
  return {};
}

Effects AppCore::set_category_field(std::string_view key, std::string_view value) {
  if (!m_open) return {};
  model::Project project = *m_open;
  auto& extra = project.product.extra;
  auto it =
      std::find_if(extra.begin(), extra.end(), [&](const auto& kv) { return kv.first == key; });
  if (it != extra.end()) {
    it->second = std::string(value);
  } else {
    extra.emplace_back(std::string(key), std::string(value));
  }
  save_project(std::move(project));
  return {};
}

}  // namespace korvessa::app
