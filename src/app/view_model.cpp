#include "app/view_model.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "app/texts.hpp"
#include "catalogue/catalogue.hpp"
#include "drafting/providers.hpp"
#include "drafting/quality.hpp"
#include "export/manifests.hpp"
#include "images/slots.hpp"
#include "model/project_ops.hpp"
#include "support/text.hpp"

namespace korvessa::app {

namespace {

using support::Json;

// Texts written at their point of use.
// clang-format off
constexpr LocalText k_save_button        = {"Kaydet", "Save"};
constexpr LocalText k_restore_question   = {"Yedek dosyasındaki {n} proje listeye eklensin mi? Kayıtlı projeler olduğu gibi kalır.",
                                            "Add the {n} project(s) of the backup file to the list? Stored projects stay as they are."};
constexpr LocalText k_restore_confirm    = {"Projeleri ekle", "Add projects"};
constexpr LocalText k_restore_cancel     = {"Vazgeç", "Cancel"};
constexpr LocalText k_home_hub_link      = {"← Rodirez Iri'a Dön", "← Rodirez Iri"};
constexpr std::string_view k_frame_hub_link = "← Rodirez Iri";
constexpr LocalText k_copy_file_name     = {"Dosya adını kopyala", "Copy file name"};
constexpr LocalText k_saved_location     = {"Kaydedilen yer", "Saved location"};
constexpr LocalText k_downloads_folder   = {"İndirilenler klasörü", "Downloads folder"};
constexpr LocalText k_file_name          = {"Dosya adı", "File name"};
constexpr LocalText k_provider_card      = {"Satış dili ve sağlayıcı", "Sales language & provider"};
constexpr LocalText k_online_provider    = {"Online sağlayıcı", "Online provider"};
constexpr LocalText k_offline_draft      = {"Offline taslak", "Offline draft"};
constexpr LocalText k_no_api_key         = {"API yok", "No API key"};
constexpr LocalText k_details            = {"Detay", "Details"};
constexpr LocalText k_active             = {"Aktif", "Active"};
constexpr LocalText k_not_configured     = {"Hazır değil", "Not configured"};
constexpr LocalText k_full_translation   = {"Tam çeviri için yapılandırılmış online sağlayıcı gerekir.",
                                            "Full translation requires a configured online provider."};
constexpr LocalText k_sales_mode         = {"Satış dili modu", "Sales language mode"};
constexpr LocalText k_export_folders     = {"Export klasörleri", "Export folders"};
constexpr LocalText k_provider           = {"Sağlayıcı", "Provider"};
constexpr LocalText k_not_configured_tag = {" (hazır değil)", " (not configured)"};
constexpr LocalText k_offline_note       = {"Offline mod düzenlenebilir satış taslakları ve AI kontrol promptları üretir. Nihai çeviri için taslağı dış sağlayıcıya kopyala/yapıştır yapın veya online sağlayıcı yapılandırın.",
                                            "Offline mode creates editable sales drafts and AI review prompts. For final translation, copy/paste the draft into your external reviewer or configure an online provider."};
constexpr LocalText k_charges_note       = {"Sağlayıcı kullanım ücretleri seçilen servis hesabınıza yansıyabilir.",
                                            "Provider usage may create charges on the selected service account."};
constexpr LocalText k_roadmap_note       = {"Bu sağlayıcı şimdilik yol haritası için görünür. Service adapter yapılandırılmadan istek göndermez.",
                                            "This provider is visible for roadmap planning only. It will not send requests until configured in a service adapter."};
constexpr LocalText k_dry_test           = {"Kuru test", "Dry test"};
constexpr LocalText k_running            = {"Çalışıyor...", "Running..."};
constexpr LocalText k_result             = {"Sonuç", "Result"};
constexpr LocalText k_provider_used      = {"provider kullanıldı", "provider used"};
constexpr LocalText k_no_live_provider   = {"canlı provider yok", "no live provider"};
constexpr LocalText k_quality_card       = {"Çeviri kalite kontrolü", "Translation quality check"};
constexpr LocalText k_human_review       = {"Offline taslak için insan kontrolü gerekir.", "Offline draft needs human review."};
constexpr LocalText k_draft_check        = {"Taslak kontrol", "Draft check"};
constexpr LocalText k_checks             = {"Kontroller", "Checks"};
constexpr LocalText k_no_certify         = {"Bu kontrol tam çeviri yapmaz ve sertifika vermez.",
                                            "This check does not perform or certify full translation."};
constexpr LocalText k_suggest_tooltip    = {"Kategori, sektör ve platform limitlerine göre offline taslak önerir. AI çeviri değildir.",
                                            "Creates an offline draft based on category, industry and platform limits. It is not AI translation."};
constexpr LocalText k_translate          = {"Çevir", "Translate"};
constexpr LocalText k_translate_tooltip  = {"Çeviri için online sağlayıcı gerekir. Şimdilik dışarıdan çevirip sonucu yapıştırın.",
                                            "Translation requires an online provider. For now, translate externally and paste the result."};
// clang-format on

constexpr std::string_view k_product_title_fallback = "Product title";
constexpr std::string_view k_summary_fallback = "Short description preview.";
constexpr std::size_t k_listed_issues = 8;
constexpr std::size_t k_preview_tags = 12;
constexpr std::size_t k_rule_platforms = 4;
constexpr std::size_t k_rules_per_platform = 2;
constexpr int k_project_name_limit = 100;

std::string str(std::string_view s) { return std::string(s); }

int whole(double value) { return static_cast<int>(std::lround(value)); }

// Item ids are ours ("dp" and letters), but the address stays valid whatever they hold.
std::string escape_path_segment(std::string_view segment) {
  static constexpr char k_hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += k_hex[c >> 4];
      out += k_hex[c & 15];
    }
  }
  return out;
}

int units(std::string_view s) { return static_cast<int>(support::utf16_length(s)); }

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

Json menu(std::string_view label, std::string_view value, Json entries) {
  return Json{{"label", label}, {"value", value}, {"entries", std::move(entries)}};
}

Json entry(std::string_view id, std::string_view label) {
  return Json{{"id", id}, {"label", label}};
}

Json sales_menu(std::string_view lang, const model::Project& project) {
  Json entries = Json::array();
  for (const auto& e : k_sales_language_menu) entries.push_back(entry(e.id, e.label));
  return menu(text(lang, "outputLang"), model::effective_sales_selection(project),
              std::move(entries));
}

std::string platform_names(const std::vector<std::string>& ids, std::string_view lang) {
  std::vector<std::string> names;
  for (const auto& id : ids) {
    if (const auto* profile = catalogue::find_platform(id)) {
      names.push_back(catalogue::profile_name(*profile, lang));
    }
  }
  return join(names, " • ");
}

Json home_view(const AppCore& core) {
  const std::string& lang = core.interface_language();
  Json rows = Json::array();
  for (const auto& project : core.listed_projects()) {
    rows.push_back({{"id", project->id},
                    {"name", model::display_name(*project, lang)},
                    {"updatedAt", project->updated_at}});
  }
  Json home{
      {"hubLink", k_home_hub_link.in(lang)},
      {"sortLabel", text(lang, core.list_order() == ListOrder::date ? "sortName" : "sortDate")},
      {"rows", std::move(rows)}};
  if (core.projects().size() > k_collapsed_rows) {
    home["expandLabel"] = core.list_expanded() ? std::string("×") : str(text(lang, "showAll"));
  } else {
    home["expandLabel"] = nullptr;
  }
  home["rowMenu"] =
      Json::array({entry("update", text(lang, "update")), entry("archive", text(lang, "archive")),
                   entry("delete", text(lang, "delete"))});
  // What start-up has to tell (a damaged store, say) shows on the home screen too.
  home["message"] = core.message();
  return home;
}

// --- Step 1, Platform ---

Json platform_step(const AppCore& core, const model::Project& project,
                   const std::vector<const catalogue::PlatformProfile*>& scope,
                   const StepScores& scores) {
  const std::string& lang = core.interface_language();
  Json groups = Json::array();
  for (std::string_view group : catalogue::k_groups) {
    groups.push_back({{"id", group},
                      {"label", catalogue::group_label(group).get(lang)},
                      {"active", project.group == group}});
  }
  const auto platforms = core.group_platforms(project.group, true);
  Json platform_entries = Json::array();
  Json tiles = Json::array();
  const bool all_scope = project.scope_mode == "all";
  for (const auto* profile : platforms) {
    const bool favorite = contains(project.favorite_platform_ids, profile->id);
    const bool ticked = contains(project.selected_platform_ids, profile->id);
    const std::string& name = catalogue::profile_name(*profile, lang);
    platform_entries.push_back(entry(profile->id, favorite ? "★ " + name : name));
    tiles.push_back(
        {{"id", profile->id},
         {"name", name},
         {"favorite", favorite},
         {"highlighted", all_scope || ticked || (project.scope_mode == "favorites" && favorite)},
         {"disabled", all_scope}});
  }
  Json scopes = Json::array();
  for (std::string_view mode : {"single", "favorites", "selected", "all"}) {
    scopes.push_back(
        {{"id", mode}, {"label", text(lang, mode)}, {"active", project.scope_mode == mode}});
  }
  std::vector<std::string> scope_names;
  for (const auto* profile : scope) scope_names.push_back(catalogue::profile_name(*profile, lang));
  const auto limits = catalogue::combined_limits(scope);

  Json rules = Json::array();
  for (std::size_t i = 0; i < scope.size() && i < k_rule_platforms; ++i) {
    const auto& profile = *scope[i];
    const std::string& name = catalogue::profile_name(profile, lang);
    const auto* own = profile.critical_rules.find(lang);
    const auto& list = (own && !own->empty()) ? *own : profile.critical_rules.en;
    if (!list.empty()) {
      for (std::size_t r = 0; r < list.size() && r < k_rules_per_platform; ++r) {
        rules.push_back(name + ": " + list[r]);
      }
    } else if (!profile.slots.empty()) {
      const auto& slot = profile.slots.front();
      rules.push_back(name + ": " + slot.label.get(lang) + " " +
                      str(text(lang, slot.min > 0 ? "required" : "recommended")) + " • " +
                      slot.preset);
    }
  }

  return Json{
      {"title", text(lang, "platform")},
      {"scoreLabel", score_label(lang, 0, scores)},
      {"groups", std::move(groups)},
      {"salesMenu", sales_menu(lang, project)},
      {"platformMenu",
       menu(text(lang, "platform"), project.active_platform_id, std::move(platform_entries))},
      {"scopeLabel", text(lang, "scope")},
      {"scopes", std::move(scopes)},
      {"tiles", project.scope_mode == "single" ? Json(nullptr) : Json(std::move(tiles))},
      {"selectedLine", str(text(lang, "selectedPlatforms")) + ": " +
                           (scope_names.empty() ? std::string("—") : join(scope_names, " • "))},
      {"limitLine", str(text(lang, "commonLimit")) + ": " + std::to_string(limits.title_safe) +
                        "/" + std::to_string(limits.title_max)},
      {"rulesTitle", text(lang, "criticalRules")},
      {"rules", std::move(rules)},
  };
}

// --- Step 2, Product Info ---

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

const std::string& product_value(const model::ProductInfo& product, std::string_view key) {
  // clang-format off
  if (key == "name")      return product.name;
  if (key == "title")     return product.title;
  if (key == "summary")   return product.summary;
  if (key == "target")    return product.target;
  if (key == "included")  return product.included;
  if (key == "keywords")  return product.keywords;
  if (key == "license")   return product.license;
  if (key == "brandName") return product.brand_name;
  if (key == "brandTone") return product.brand_tone;
  // clang-format on
  return product.website;
}

Json field_editor(std::string_view lang, const model::Project& project, const FieldSpec& spec,
                  const catalogue::CombinedLimits& limits) {
  const std::string& value = product_value(project.product, spec.key);
  const bool locked = spec.lock && contains(project.locked_fields, spec.key);
  Json field{{"kind", "product"},
             {"key", spec.key},
             {"label", text(lang, spec.label_key)},
             {"value", value},
             {"multiline", spec.multiline},
             {"placeholder", spec.placeholder},
             {"locked", locked}};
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
    field["count"] = keyword_tags(value).size();
    field["maxLength"] = nullptr;  // the items are counted, the text is not cut
  } else {
    field["count"] = units(value);
    field["maxLength"] = limit;
  }
  field["limit"] = limit;
  // Keywords always offer their suggestion; the others only while unlocked.
  field["suggest"] = spec.suggest && !locked;
  field["lockLabel"] = spec.lock ? Json(text(lang, locked ? "unlock" : "lock")) : Json(nullptr);
  return field;
}

Json provider_card(const AppCore& core, const model::Project& project) {
  const std::string& lang = core.interface_language();
  const std::string selection = model::effective_sales_selection(project);
  const auto provider = drafting::find_provider(
      project.translation_provider_id.value_or(std::string(drafting::k_offline_provider_id)));
  const bool available = provider.status == "available";
  const std::string mode_label = selection == model::k_all_sales_languages
                                     ? std::string("ALL")
                                     : str(sales_language_label(project.output_language));
  Json card{
      {"title", k_provider_card.in(lang)},
      {"summary", mode_label + " · " + provider.label},
      {"kind",
       str(provider.requires_network ? k_online_provider.in(lang) : k_offline_draft.in(lang)) +
           " · " +
           (provider.requires_api_key ? std::string("API key") : str(k_no_api_key.in(lang)))},
      {"badges", Json::array({k_details.in(lang),
                              available ? k_active.in(lang) : k_not_configured.in(lang)})},
      {"available", available},
      {"alert", k_full_translation.in(lang)},
      {"modeRow", str(k_sales_mode.in(lang)) + ": " + mode_label},
      {"salesNote", drafting::sales_language_note(selection, lang)},
  };
  if (selection == model::k_all_sales_languages) {
    std::vector<std::string> labels;
    for (const auto& e : k_sales_language_menu) {
      if (e.id != model::k_all_sales_languages) labels.emplace_back(e.label);
    }
    card["foldersRow"] = str(k_export_folders.in(lang)) + ": " + join(labels, " / ");
  } else {
    card["foldersRow"] = nullptr;
  }
  card["providerRow"] = str(k_provider.in(lang)) + ": " + provider.label;
  Json entries = Json::array();
  for (const auto& p : drafting::provider_registry()) {
    entries.push_back(entry(
        p.id, p.status == "available" ? p.label : p.label + str(k_not_configured_tag.in(lang))));
  }
  card["providerMenu"] = menu(k_provider.in(lang), provider.id, std::move(entries));
  Json notes = Json::array(
      {k_offline_note.in(lang), drafting::provider_boundary_note(), k_charges_note.in(lang)});
  if (!available) notes.push_back(k_roadmap_note.in(lang));
  card["notes"] = std::move(notes);
  card["dryRunLabel"] = core.dry_run_running() ? k_running.in(lang) : k_dry_test.in(lang);
  card["dryRunning"] = core.dry_run_running();
  if (const auto& result = core.dry_run_result()) {
    card["dryRunResult"] =
        str(k_result.in(lang)) + ": " + result->provider_id + " • " +
        str(result->provider_used ? k_provider_used.in(lang) : k_no_live_provider.in(lang)) +
        " • " + (result->issues.empty() ? std::string("OK") : result->issues.front().code);
  } else {
    card["dryRunResult"] = nullptr;
  }
  return card;
}

Json quality_card(const AppCore& core, const model::Project& project) {
  const std::string& lang = core.interface_language();
  const auto& p = project.product;
  const auto report = drafting::translation_quality_check(
      lang, core.field_language(),
      {p.name, p.title, p.summary, p.target, p.included, p.keywords, p.license});
  std::vector<std::string> check_labels;
  for (std::size_t i = 0; i < report.checks.size() && i < 5; ++i) {
    check_labels.push_back(report.checks[i].label);
  }
  Json issues = Json::array();
  for (std::size_t i = 0; i < report.issues.size() && i < 3; ++i) {
    issues.push_back(report.issues[i].message);
  }
  return Json{{"title", k_quality_card.in(lang)},
              {"score", std::to_string(report.score) + "/100"},
              {"reviewNote", k_human_review.in(lang)},
              {"badges", Json::array({report.status, k_draft_check.in(lang)})},
              {"status", report.status},
              {"description", report.description},
              {"checksRow", str(k_checks.in(lang)) + ": " + join(check_labels, " / ")},
              {"issues", std::move(issues)},
              {"disclaimer", k_no_certify.in(lang)}};
}

Json product_step(const AppCore& core, const model::Project& project,
                  const std::vector<const catalogue::PlatformProfile*>& scope,
                  const StepScores& scores) {
  const std::string& lang = core.interface_language();
  const std::string field_lang = core.field_language();
  const auto limits = catalogue::combined_limits(scope);
  const auto& category = catalogue::find_category(project.category_id);

  Json industries = Json::array();
  for (const auto& c : catalogue::categories()) {
    if (c.group == project.group || c.group == "all") {
      industries.push_back(entry(c.id, catalogue::short_category_label(c, lang)));
    }
  }
  Json subcategories = Json::array();
  for (const auto& s : catalogue::subcategories_for(category, field_lang)) {
    subcategories.push_back(entry(s, s));
  }

  Json fields = Json::array();
  for (const auto& spec : k_product_fields)
    fields.push_back(field_editor(lang, project, spec, limits));
  Json name_field{{"kind", "projectName"},
                  {"key", "projectName"},
                  {"label", text(lang, "projectName")},
                  {"value", project.name},
                  {"multiline", false},
                  {"placeholder", text(lang, "editProjectName")},
                  {"locked", false},
                  {"count", units(project.name)},
                  {"maxLength", nullptr},
                  {"limit", k_project_name_limit},
                  {"suggest", true},
                  {"lockLabel", nullptr}};
  fields.push_back(std::move(name_field));

  Json brand = Json::array();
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
      brand.push_back({{"kind", "category"},
                       {"key", f.key},
                       {"label", f.label.get(lang)},
                       {"value", value},
                       {"multiline", false},
                       {"placeholder", f.placeholder.get(lang)},
                       {"locked", false},
                       {"count", units(value)},
                       {"maxLength", f.max},
                       {"limit", f.max},
                       {"suggest", false},
                       {"lockLabel", nullptr}});
    }
  };
  add_category_fields(category.required_fields);
  add_category_fields(category.optional_fields);

  return Json{
      {"title", text(lang, "product")},
      {"scoreLabel", score_label(lang, 1, scores)},
      {"salesMenu", sales_menu(lang, project)},
      {"industryMenu", menu(text(lang, "category"), project.category_id, std::move(industries))},
      {"subcategoryMenu",
       menu(text(lang, "subcategory"), project.subcategory, std::move(subcategories))},
      {"providerCard", provider_card(core, project)},
      {"qualityCard", quality_card(core, project)},
      {"fields", std::move(fields)},
      {"brandTitle", str(text(lang, "brand")) + " / " + str(text(lang, "optional"))},
      {"brandFields", std::move(brand)},
      {"suggestLabel", text(lang, "suggest")},
      {"suggestTooltip", k_suggest_tooltip.in(lang)},
      {"translateLabel", k_translate.in(lang)},
      {"translateTooltip", k_translate_tooltip.in(lang)},
  };
}

// --- Step 3, Images ---

Json images_step(const AppCore& core, const model::Project& project,
                 const std::vector<const catalogue::PlatformProfile*>& scope,
                 const StepScores& scores) {
  const std::string& lang = core.interface_language();
  const images::PlatformList platforms(scope.data(), scope.size());
  const auto slots = images::merged_slots(platforms);
  Json counters = Json::array();
  for (const auto& counter : images::role_counters(lang, project, platforms)) {
    counters.push_back({{"role", counter.role},
                        {"text", counter.text},
                        {"missing", counter.missing},
                        {"full", counter.full}});
  }
  Json items = Json::array();
  for (const auto& image : project.images) {
    Json roles = Json::array();
    for (const auto& slot : slots) {
      roles.push_back({{"role", slot.role},
                       {"label", images::role_label(lang, slot.role)},
                       {"active", contains(image.roles, slot.role)}});
    }
    items.push_back({{"id", image.id},
                     {"name", image.name},
                     {"video", image.is_video()},
                     {"url", image_address(image.id)},
                     {"roles", std::move(roles)}});
  }
  const std::string count_line = project.images.empty() ? str(text(lang, "noImages"))
                                                        : std::to_string(project.images.size()) +
                                                              " " + str(text(lang, "chosenFiles"));
  return Json{{"title", text(lang, "images")},
              {"scoreLabel", score_label(lang, 2, scores)},
              {"note", text(lang, "videoNote")},
              {"rulesTitle", text(lang, "criticalRules")},
              {"requirements", images::requirement_messages(lang, project, platforms)},
              {"uploadLabel", text(lang, "uploadMedia")},
              {"chooseLabel", text(lang, "chooseFiles")},
              {"countLine", count_line},
              {"counters", std::move(counters)},
              {"items", std::move(items)},
              {"removeLabel", text(lang, "remove")}};
}

// --- Step 4, Preview & Export ---

std::string_view severity_colour(std::string_view severity) {
  if (severity == "error") return "#f87171";
  if (severity == "info") return "#38bdf8";
  return "#fbbf24";
}

Json export_row(std::string_view lang, const store::ExportRecord& record) {
  return Json{{"fileName", record.file_name},
              {"at", record.at},
              {"platforms", platform_names(record.platforms, lang)},
              {"score", record.score ? std::to_string(whole(*record.score)) : std::string("-")}};
}

Json preview_step(const AppCore& core, const model::Project& project,
                  const std::vector<const catalogue::PlatformProfile*>& scope,
                  const review::ReadinessView& review, const StepScores& scores) {
  const std::string& lang = core.interface_language();
  const auto& focus = catalogue::platform_or_first(project.active_platform_id);

  const auto score_part = [&](std::string_view key, int value) {
    return Json{{"label", text(lang, key)}, {"value", std::to_string(value) + "/100"}};
  };
  Json issues = Json::array();
  for (std::size_t i = 0; i < review.issues.size() && i < k_listed_issues; ++i) {
    const auto& issue = review.issues[i];
    issues.push_back({{"message", issue.message},
                      {"step", issue.target_step},
                      {"severity", issue.severity.empty() ? "warning" : issue.severity},
                      {"colour", severity_colour(issue.severity)}});
  }
  Json score_card{
      {"headline", str(text(lang, "publishScore")) + ": " + std::to_string(review.overall) +
                       "/100 — " + str(text(lang, verdict_key(review.overall)))},
      {"verdict", verdict_key(review.overall)},
      {"parts", Json::array({score_part("platformScore", review.platform_score),
                             score_part("productScore", review.product_score),
                             score_part("imageScore", review.image_score),
                             score_part("fileScore", review.file_score)})},
      {"issuesTitle", text(lang, "itemsToFix")},
      {"issues", std::move(issues)},
      {"fixLabel", text(lang, "goFix")},
      {"readyLine", text(lang, "ready")},
  };

  // The listing preview.
  const model::ProjectImage* shown = core.preview_image();
  Json media{{"noImages", text(lang, "noImages")}, {"hint", text(lang, "mainImageHint")}};
  media["main"] =
      shown
          ? Json{{"id", shown->id}, {"video", shown->is_video()}, {"url", image_address(shown->id)}}
          : Json(nullptr);
  Json thumbs = Json::array();
  for (const auto& image : project.images) {
    thumbs.push_back({{"id", image.id},
                      {"video", image.is_video()},
                      {"url", image_address(image.id)},
                      {"active", shown && shown->id == image.id}});
  }
  media["thumbs"] = std::move(thumbs);
  std::string heading = project.product.title;
  if (heading.empty()) heading = project.product.name;
  if (heading.empty()) heading = k_product_title_fallback;
  auto tags = keyword_tags(project.product.keywords);
  if (tags.size() > k_preview_tags) tags.resize(k_preview_tags);
  Json listing{{"media", std::move(media)},
               {"title", heading},
               {"summary", project.product.summary.empty() ? std::string(k_summary_fallback)
                                                           : project.product.summary},
               {"tags", tags}};

  // The export area and its result panel.
  Json result = nullptr;
  if (const auto& last = core.last_export()) {
    result = Json{
        {"title", text(lang, "exportReady")},
        {"hint", text(lang, "downloadHint")},
        {"copyLabel", k_copy_file_name.in(lang)},
        {"locationLabel", k_saved_location.in(lang)},
        {"location", k_downloads_folder.in(lang)},
        {"fileNameLabel", k_file_name.in(lang)},
        {"fileName", last->file_name},
        {"createdAtLabel", text(lang, "createdAt")},
        {"createdAt", last->at},
        {"scoreLabel", text(lang, "score")},
        {"score", std::to_string(last->score ? whole(*last->score) : review.overall) + "/100"},
        {"platformsLabel", text(lang, "platformsLabel")},
        {"platforms", platform_names(last->platforms, lang)},
        {"reExportLabel", text(lang, "reExport")},
    };
  }

  const std::string selection = model::effective_sales_selection(project);
  std::vector<std::string> sales_languages;
  if (selection != model::k_all_sales_languages) sales_languages.push_back(selection);
  Json tree = export_::export_tree_preview(scope, lang, selection, sales_languages);

  Json versions = Json::array();
  for (const auto& entry : core.version_history()) versions.push_back(entry.at);
  Json exports = Json::array();
  for (const auto& record : core.export_history()) exports.push_back(export_row(lang, record));

  return Json{
      {"title", str(text(lang, "preview")) + " — " + catalogue::profile_name(focus, lang)},
      {"scoreLabel", score_label(lang, 3, scores)},
      {"previewLabel", text(lang, "openPreview")},
      {"exportLabel", text(lang, "packageReady")},
      {"linkLabel", text(lang, "platformLink")},
      {"scoreCard", std::move(score_card)},
      {"listing", std::move(listing)},
      {"outputLine", text(lang, "openOutput")},
      {"message", core.message()},
      {"result", std::move(result)},
      {"treeTitle", text(lang, "exportPreview")},
      {"tree", std::move(tree)},
      {"versionTitle", text(lang, "versionHistory")},
      {"versions", std::move(versions)},
      {"exportTitle", text(lang, "exportHistory")},
      {"exports", std::move(exports)},
      {"reExportLabel", text(lang, "reExport")},
  };
}

Json work_view(const AppCore& core, const model::Project& project) {
  const std::string& lang = core.interface_language();
  const auto scope = core.scope();
  const auto review = core.readiness();
  const StepScores scores{review.platform_score, review.product_score, review.image_score,
                          review.overall};

  std::string_view status_key = "saved";
  std::string_view status = "saved";
  switch (core.save_status()) {
    case SaveStatus::saving:
      status_key = "saving";
      status = "saving";
      break;
    case SaveStatus::error:
      status_key = "saveError";
      status = "error";
      break;
    case SaveStatus::saved:
      break;
  }
  Json save{{"status", status}, {"text", text(lang, status_key)}};
  save["lastSavedLabel"] = text(lang, "lastSaved");
  save["lastSaved"] = core.last_saved() ? Json(*core.last_saved()) : Json(nullptr);

  Json steps = Json::array();
  constexpr std::array<std::string_view, 4> k_step_keys = {"platform", "product", "images",
                                                           "preview"};
  for (std::size_t i = 0; i < k_step_keys.size(); ++i) {
    steps.push_back(std::to_string(i + 1) + ". " + str(text(lang, k_step_keys[i])));
  }

  Json work{
      {"projectId", project.id},
      {"hubLink", k_frame_hub_link},
      {"recentLink", "← " + str(text(lang, "recent"))},
      {"save", std::move(save)},
      {"scoreButton",
       {{"label", text(lang, "publishScore")}, {"value", std::to_string(review.overall) + "/100"}}},
      {"newProjectLabel", "+ " + str(text(lang, "newProject"))},
      {"saveLabel", k_save_button.in(lang)},
      {"menuLabel", text(lang, "menu")},
      {"menuOpen", core.menu_open()},
      {"menu",
       Json::array({entry("import", text(lang, "import")), entry("backup", text(lang, "backup")),
                    entry("hub", text(lang, "publishHubButton")),
                    entry("feedback", text(lang, "feedbackButton"))})},
      {"steps", std::move(steps)},
      {"step", project.step},
      {"backLabel", text(lang, "back")},
      {"nextLabel", text(lang, "next")},
      {"message", core.message()},
  };
  switch (project.step) {
    case 0:
      work["platform"] = platform_step(core, project, scope, scores);
      break;
    case 1:
      work["product"] = product_step(core, project, scope, scores);
      break;
    case 2:
      work["images"] = images_step(core, project, scope, scores);
      break;
    default:
      work["preview"] = preview_step(core, project, scope, review, scores);
      break;
  }
  return work;
}

}  // namespace

std::string image_address(std::string_view image_id) {
  return "/api/image/" + escape_path_segment(image_id);
}

std::vector<std::string> keyword_tags(std::string_view keywords) {
  std::vector<std::string> out;
  std::string piece;
  auto flush = [&] {
    std::string trimmed = support::trim(piece);
    if (!trimmed.empty()) out.push_back(std::move(trimmed));
    piece.clear();
  };
  for (char c : keywords) {
    if (c == ',' || c == ';' || c == '#' || c == '\n' || c == '\r') {
      flush();
    } else {
      piece += c;
    }
  }
  flush();
  return out;
}

Json build_view_model(const AppCore& core) {
  const std::string& lang = core.interface_language();
  Json texts = Json::object();
  for (const auto& e : text_catalogue()) texts[std::string(e.key)] = text(lang, e.key);
  Json languages = Json::array();
  for (const auto& e : k_interface_languages) languages.push_back(entry(e.id, e.label));

  Json view{{"lang", lang},
            {"documentLang", core.document_language()},
            {"documentTitle", k_window_title},
            {"screen", core.screen()},
            {"texts", std::move(texts)},
            {"languages", std::move(languages)}};
  const auto warning = core.leave_guard();
  view["leaveWarning"] = warning ? Json(*warning) : Json(nullptr);
  // A backup opened with the program waits for the user's yes before anything is added.
  if (const std::size_t count = core.restore_offer(); count > 0) {
    std::string question(k_restore_question.in(lang));
    question.replace(question.find("{n}"), 3, std::to_string(count));
    view["restoreOffer"] = Json{{"count", count},
                                {"question", std::move(question)},
                                {"confirm", k_restore_confirm.in(lang)},
                                {"cancel", k_restore_cancel.in(lang)}};
  } else {
    view["restoreOffer"] = nullptr;
  }
  if (const auto* project = core.open()) {
    view["work"] = work_view(core, *project);
  } else {
    view["home"] = home_view(core);
  }
  return view;
}

}  // namespace korvessa::app
