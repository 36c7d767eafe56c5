// Step 2, Product Info: the field editors, the provider card and the quality card.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>

#include "app/spelling.hpp"
#include "app/texts.hpp"
#include "app/view_parts.hpp"
#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "drafting/providers.hpp"
#include "drafting/quality.hpp"
#include "export/manifests.hpp"
#include "images/slots.hpp"
#include "model/project_ops.hpp"
#include "review/readiness.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::app::view {

namespace {

// clang-format off
constexpr int k_project_name_limit = 100;
// clang-format on

struct FieldSpec {
  std::string_view key;
  std::string_view label_key;
  enum class Limit { title, short_text, fixed, tags, name } limit;
  int fixed = 0;
  bool multiline = false;
  std::string_view placeholder;
  bool suggest = false;
  bool lock = false;
};

// clang-format off
constexpr FieldSpec k_product_fields[] = {
    {"name",     "productName", FieldSpec::Limit::title,      0,   false, "Minimal Budget Planner", false, true},
    {"title",    "customTitle", FieldSpec::Limit::title,      0,   false, "",                       true,  true},
    {"summary",  "summary",     FieldSpec::Limit::short_text, 0,   true,  "",                       true,  true},
    {"target",   "target",      FieldSpec::Limit::fixed,      240, false, "",                       true,  true},
    {"included", "included",    FieldSpec::Limit::fixed,      500, true,  "",                       true,  true},
    {"keywords", "keywords",    FieldSpec::Limit::tags,       0,   true,  "",                       true,  false},
    {"license",  "licenseNote", FieldSpec::Limit::fixed,      240, false, "",                       true,  true},
};
constexpr FieldSpec k_brand_fields[] = {
    {"brandName", "brandName", FieldSpec::Limit::fixed, 80,  false, "Korvessa", false, true},
    {"brandTone", "brandTone", FieldSpec::Limit::fixed, 120, false, "",         false, true},
    {"website",   "website",   FieldSpec::Limit::fixed, 120, false, "https://", false, true},
};
// clang-format on

FieldView field_editor(std::string_view lang, const model::Project& project, const FieldSpec& spec,
                       const catalogue::CombinedLimits& limits) {
  const std::string& value = *model::product_text(project.product, spec.key);
  const bool locked = spec.lock && contains(project.locked_fields, spec.key);
  FieldView field{.kind = "product",
                  .key = str(spec.key),
                  .label = str(text(lang, spec.label_key)),
                  .value = value,
                  .multiline = spec.multiline,
                  .placeholder = str(spec.placeholder),
                  .locked = locked,
                  .edit = action_awaiting_text<"setProductField", "field">(spec.key)};
  int limit = 0;
  switch (spec.limit) {
    case FieldSpec::Limit::title:
      limit = limits.title_max;
      break;
    case FieldSpec::Limit::short_text:
      limit = limits.short_max;
      break;
    case FieldSpec::Limit::fixed:
      limit = spec.fixed;
      break;
    case FieldSpec::Limit::tags:
      limit = limits.tag_max;
      break;
    case FieldSpec::Limit::name:
      limit = k_project_name_limit;
      break;
  }
  if (spec.limit == FieldSpec::Limit::tags) {
    // The items are counted, the text is not cut.
    field.count = static_cast<int>(model::keyword_items(value).size());
  } else {
    field.count = units(value);
    field.max_length = limit;
  }
  field.limit = limit;
  // Keywords always offer their suggestion; the others only while unlocked.
  if (spec.suggest && !locked) {
    field.suggest =
        spec.key == "keywords" ? action<"suggestKeywords">() : action<"suggest", "field">(spec.key);
  }
  if (spec.lock) {
    field.lock_label = str(text(lang, locked ? "unlock" : "lock"));
    field.lock = action<"toggleLock", "field">(spec.key);
  }
  return field;
}

ProviderCardView provider_card(const AppCore& core, const model::Project& project) {
  const std::string& lang = core.interface_language();
  const std::string selection = model::effective_sales_selection(project);
  const auto provider = drafting::find_provider(
      project.translation_provider_id.value_or(std::string(drafting::k_offline_provider_id)));
  const bool available = provider.status == "available";
  const std::string mode_label = selection == model::k_all_sales_languages
                                     ? str(sales_language_name(lang, selection))
                                     : str(sales_language_name(lang, project.output_language));
  ProviderCardView card{
      .title = str(text(lang, "providerCard")),
      .summary = mode_label + " · " + provider.label,
      .kind = str(provider.requires_network ? text(lang, "onlineProvider")
                                            : text(lang, "offlineDraft")) +
              " · " +
              (provider.requires_api_key ? std::string("API key") : str(text(lang, "noApiKey"))),
      .badges = {str(text(lang, "details")),
                 str(available ? text(lang, "active") : text(lang, "notConfigured"))},
      .available = available,
      .alert = str(text(lang, "fullTranslation")),
      .mode_row = str(text(lang, "salesMode")) + ": " + mode_label,
      .sales_note = selection == model::k_all_sales_languages
                        ? str(text(lang, "salesNoteAll"))
                        : support::replace_all(str(text(lang, "salesNoteOne")), "{language}",
                                               str(sales_language_name(lang, selection))),
  };
  if (selection == model::k_all_sales_languages) {
    std::vector<std::string> labels;
    for (const auto& e : k_sales_language_menu) {
      if (e.id != model::k_all_sales_languages) labels.emplace_back(e.label);
    }
    card.folders_row = str(text(lang, "exportFolders")) + ": " + join(labels, " / ");
  }
  card.provider_row = str(text(lang, "provider")) + ": " + provider.label;
  std::vector<MenuEntry> entries;
  for (const auto& p : drafting::provider_registry()) {
    entries.push_back(entry(
        p.id, p.status == "available" ? p.label : p.label + str(text(lang, "notConfiguredTag")),
        action<"chooseProvider", "id">(p.id)));
  }
  card.provider_menu = menu(text(lang, "provider"), provider.id, std::move(entries));
  // How the providers are built in (`drafting::provider_boundary_note`) is a developer's
  // note: the card keeps to what the seller can act on.
  card.notes = {str(text(lang, "offlineNote")), str(text(lang, "chargesNote"))};
  if (!available) card.notes.push_back(str(text(lang, "roadmapNote")));
  card.dry_run_label = str(core.dry_run_running() ? text(lang, "running") : text(lang, "dryTest"));
  card.dry_running = core.dry_run_running();
  if (const auto& result = core.dry_run_result()) {
    card.dry_run_result =
        str(text(lang, "result")) + ": " + drafting::find_provider(result->provider_id).label +
        " • " +
        str(result->provider_used ? text(lang, "providerUsed") : text(lang, "noLiveProvider"));
    card.dry_run_codes = result->provider_id + " • " +
                         (result->issues.empty() ? std::string("OK") : result->issues.front().code);
  }
  return card;
}

// The Spelling line lists this many words at most; the summary counts them all.
constexpr std::size_t k_spelling_words_listed = 40;

// The Spelling line of the quality card: the last report of the field language's check, and
// whether the page should ask for a new one (`pending`, once typing has settled; `stamp`
// changes with every text the check reads).
SpellingLineView spelling_line(const AppCore& core, const model::Project& project) {
  const std::string& lang = core.interface_language();
  const AppCore::SpellingView view = core.spelling();
  SpellingLineView line{.title = str(text(lang, "spelling")) + " · " +
                                 str(sales_language_name(lang, core.field_language())),
                        .summary = view.report ? spelling_summary(lang, *view.report)
                                               : std::string(text(lang, "spellingChecking")),
                        .pending = !view.current,
                        .stamp = std::to_string(std::hash<std::string>{}(view.key)),
                        .use_label = str(text(lang, "spellingUse")),
                        .add_label = str(text(lang, "spellingAdd")),
                        .no_suggestion = str(text(lang, "spellingNoSuggestion"))};
  if (view.report) {
    const auto& found = view.report->words;
    const std::size_t listed = std::min(found.size(), k_spelling_words_listed);
    if (listed < found.size()) {
      line.more_words = support::replace_all(str(text(lang, "spellingMoreWords")), "{n}",
                                             std::to_string(found.size() - listed));
    }
    for (const auto& w : std::span(found).first(listed)) {
      std::vector<SpellingSuggestion> suggestions;
      for (const std::string& suggestion : w.suggestions) {
        suggestions.push_back(SpellingSuggestion{
            .label = suggestion,
            .action = action<"useSpelling", "field", "offset", "word", "replacement">(
                w.field, w.offset, w.word, suggestion)});
      }
      line.words.push_back(SpellingWord{.field = w.field,
                                        .field_label = str(spelling_field_label(lang, w.field)),
                                        .offset = w.offset,
                                        .word = w.word,
                                        .suggestions = std::move(suggestions),
                                        .can_use = !contains(project.locked_fields, w.field),
                                        .add = action<"addToDictionary", "word">(w.word)});
    }
  }
  return line;
}

QualityCardView quality_card(const AppCore& core, const model::Project& project) {
  const std::string& lang = core.interface_language();
  const auto& p = project.product;
  const auto report = drafting::translation_quality_check(
      lang, core.field_language(),
      {p.name, p.title, p.summary, p.target, p.included, p.keywords, p.license});
  std::vector<std::string> check_labels;
  for (std::size_t i = 0; i < report.checks.size() && i < 5; ++i) {
    check_labels.push_back(report.checks[i].label);
  }
  std::vector<std::string> issues;
  for (std::size_t i = 0; i < report.issues.size() && i < 3; ++i) {
    issues.push_back(report.issues[i].message);
  }
  const std::string_view status_key = report.status == "good"     ? "qualityGood"
                                      : report.status == "review" ? "qualityReview"
                                                                  : "qualityWarning";
  return QualityCardView{.title = str(text(lang, "qualityCard")),
                         .score = std::to_string(report.score) + "/100",
                         .review_note = str(text(lang, "humanReview")),
                         .badges = {str(text(lang, status_key)), str(text(lang, "draftCheck"))},
                         .status = report.status,
                         .description = report.description,
                         .checks_row = str(text(lang, "checks")) + ": " + join(check_labels, " / "),
                         .issues = std::move(issues),
                         .disclaimer = str(text(lang, "noCertify")),
                         .spelling = spelling_line(core, project)};
}

}  // namespace

ProductStepView product_step(const AppCore& core, const model::Project& project,
                             const std::vector<const catalogue::PlatformProfile*>& scope,
                             const StepScores& scores) {
  const std::string& lang = core.interface_language();
  const std::string field_lang = core.field_language();
  const auto limits = catalogue::combined_limits(scope);
  const auto& category = catalogue::find_category(project.category_id);

  std::vector<MenuEntry> industries;
  for (const auto& c : catalogue::categories()) {
    if (c.group == project.group || c.group == "all") {
      industries.push_back(entry(c.id, catalogue::short_category_label(c, lang),
                                 action<"chooseIndustry", "id">(c.id)));
    }
  }
  std::vector<MenuEntry> subcategories;
  for (const auto& s : catalogue::subcategories_for(category, field_lang)) {
    subcategories.push_back(entry(s, s, action<"chooseSubcategory", "value">(s)));
  }

  std::vector<FieldView> fields;
  for (const auto& spec : k_product_fields)
    fields.push_back(field_editor(lang, project, spec, limits));
  fields.push_back(FieldView{.kind = "projectName",
                             .key = "projectName",
                             .label = str(text(lang, "projectName")),
                             .value = project.name,
                             .multiline = false,
                             .placeholder = str(text(lang, "editProjectName")),
                             .locked = false,
                             .count = units(project.name),
                             .limit = k_project_name_limit,
                             .edit = action_awaiting_text<"setProjectName">(),
                             .suggest = action<"suggestName">()});

  std::vector<FieldView> brand;
  for (const auto& spec : k_brand_fields)
    brand.push_back(field_editor(lang, project, spec, limits));
  auto extra_value = [&](std::string_view key) -> std::string {
    for (const auto& [k, v] : project.product.extra) {
      if (k == key) return v;
    }
    return {};
  };
  auto add_category_fields = [&](const std::vector<catalogue::CategoryField>& list) {
    for (const auto& f : list) {
      const std::string value = extra_value(f.key);
      brand.push_back(FieldView{.kind = "category",
                                .key = f.key,
                                .label = f.label.get(lang),
                                .value = value,
                                .multiline = false,
                                .placeholder = f.placeholder.get(lang),
                                .locked = false,
                                .count = units(value),
                                .max_length = f.max,
                                .limit = f.max,
                                .edit = action_awaiting_text<"setCategoryField", "key">(f.key)});
    }
  };
  add_category_fields(category.required_fields);
  add_category_fields(category.optional_fields);

  return ProductStepView{
      .title = str(text(lang, "product")),
      .score_label = score_label(lang, 1, scores),
      .sales_menu = sales_menu(lang, project),
      // A category id that no category has (the demo's) shows as the category it behaves as.
      .industry_menu = menu(text(lang, "category"), category.id, std::move(industries)),
      .subcategory_menu =
          menu(text(lang, "subcategory"), project.subcategory, std::move(subcategories)),
      .provider_card = provider_card(core, project),
      .quality_card = quality_card(core, project),
      .fields = std::move(fields),
      .brand_title = str(text(lang, "brand")) + " / " + str(text(lang, "optional")),
      .brand_fields = std::move(brand),
      .offer_card = offer_card(core, project),
      .suggest_label = str(text(lang, "suggest")),
      .suggest_tooltip = str(drafting::draft_hint(lang)),
      .translate_label = str(text(lang, "translate")),
      .translate_tooltip = str(text(lang, "translateTooltip")),
  };
}

}  // namespace korvessa::app::view
