#include "model/project_ops.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "catalogue/catalogue.hpp"
#include "model/build_settings.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::model {
namespace {

// clang-format off
constexpr std::array<std::string_view, 6> k_placeholder_names = {
    "Yeni Proje", "New Project", "Nuevo proyecto", "新项目", "नया प्रोजेक्ट", "مشروع جديد"};
// clang-format on

constexpr std::string_view k_demo_name_tr = "Korvessa Zidazir Demo Paketi";
constexpr std::string_view k_demo_name_en = "Korvessa Zidazir Demo Pack";

ProductInfo empty_product() { return ProductInfo{}; }

// Percent-encodes only what would end a data URL's content early or be misread when it is
// decoded once: the fragment mark and the percent sign.
std::string encode_for_svg_data_url(std::string_view svg) {
  std::string out;
  out.reserve(svg.size() + 32);
  for (char c : svg) {
    if (c == '#') {
      out += "%23";
    } else if (c == '%') {
      out += "%25";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string_view new_project_name(std::string_view lang) {
  return lang == "tr" ? std::string_view("Yeni Proje") : std::string_view("New Project");
}

std::string generate_id(support::IdGenerator& ids) { return ids.generate(k_id_prefix); }

namespace {

// Every value a new project starts with, its id aside.
Project fresh_project(std::string_view lang, const std::string& now) {
  Project p;
  p.name = std::string(new_project_name(lang));
  p.created_at = now;
  p.updated_at = now;
  p.app_language = std::string(lang);
  p.output_language = "en";
  p.sales_language_selection = "en";
  p.translation_provider_id = std::string(k_default_provider_id);
  p.group = "marketplace";
  p.scope_mode = "single";
  p.active_platform_id = "etsy";
  p.category_id = "digital";
  p.subcategory = "Planner";
  p.product = empty_product();
  p.step = 0;
  return p;
}

}  // namespace

Project make_new_project(std::string_view lang, support::IdGenerator& ids,
                         const support::Clock& clock) {
  std::string id = generate_id(ids);
  Project p = fresh_project(lang, support::iso_utc_ms(clock.now_ms()));
  p.id = std::move(id);
  return p;
}

std::string demo_cover_svg() {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='1200' height='1200' "
         "viewBox='0 0 1200 1200'>"
         "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'>"
         "<stop offset='0' stop-color='#0f172a'/><stop offset='1' stop-color='#38bdf8'/>"
         "</linearGradient></defs>"
         "<rect width='1200' height='1200' rx='80' fill='url(#g)'/>"
         "<circle cx='900' cy='250' r='120' fill='#ffffff' opacity='0.16'/>"
         "<text x='110' y='480' font-family='Arial, sans-serif' font-size='82' "
         "font-weight='800' fill='#ffffff'>Korvessa Zidazir</text>"
         "<text x='112' y='570' font-family='Arial, sans-serif' font-size='42' "
         "fill='#dbeafe'>Bir kez hazırla. Her yerde yayınla.</text>"
         "<rect x='110' y='690' width='560' height='110' rx='28' fill='#ffffff' "
         "opacity='0.18'/>"
         "<text x='150' y='760' font-family='Arial, sans-serif' font-size='34' "
         "fill='#ffffff'>Demo Publishing Pack</text>"
         "</svg>";
}

std::string demo_cover_data_url() {
  return "data:image/svg+xml;utf8," + encode_for_svg_data_url(demo_cover_svg());
}

Project make_demo_project(const support::Clock& clock) {
  Project p;
  std::string now = support::iso_utc_ms(clock.now_ms());
  p.id = std::string(k_demo_project_id);
  p.name = "Korvessa Zidazir Demo Project";
  p.created_at = now;
  p.updated_at = now;
  p.app_language = "tr";
  p.output_language = "en";
  p.group = "marketplace";
  p.scope_mode = "selected";
  p.active_platform_id = "etsy";
  p.selected_platform_ids = {"etsy", "amazon", "instagram"};
  // No category has this id: every lookup falls back to the first category.
  p.category_id = "digital-product";
  p.subcategory = "Printable";
  p.step = 0;

  ProductInfo& info = p.product;
  info.name = "Korvessa Zidazir Demo Pack";
  info.title = "Korvessa Zidazir Demo Pack | Upload Ready Product Kit";
  info.summary =
      "A sample project showing how Korvessa Zidazir prepares platform-ready titles, "
      "descriptions, keywords, visuals and README files.";
  info.target = "digital product sellers, marketplace sellers, creators";
  info.included =
      "Demo cover image, platform text files, README instructions, keywords and export "
      "structure preview.";
  info.keywords =
      "publishing tool, upload ready pack, digital product, marketplace seller, etsy listing, "
      "product pack, content prep";
  info.license = "Demo project for testing Korvessa Zidazir workflow.";
  info.brand_name = "Korvessa Zidazir";
  info.brand_tone = "Clear, practical, professional";
  info.website = std::string(k_maker_web_address);
  info.extra = {{"format", "ZIP + TXT + Images"}, {"size", "Digital publishing preparation demo"}};

  ProjectImage cover;
  cover.id = "demo-cover";
  cover.name = "korvessa-publish-demo-cover.svg";
  cover.data_url = demo_cover_data_url();
  cover.roles = {"cover", "gallery", "post"};
  cover.media_type = "image/svg+xml";
  p.images.push_back(std::move(cover));
  return p;
}

bool is_placeholder_name(std::string_view name) {
  std::string trimmed = support::trim(name);
  if (trimmed.empty()) return true;
  return std::find(k_placeholder_names.begin(), k_placeholder_names.end(), trimmed) !=
         k_placeholder_names.end();
}

Project apply_automatic_naming(Project project) {
  if (project.project_name_edited.value_or(false)) return project;
  std::string product_name = support::trim(project.product.name);
  if (!product_name.empty() && is_placeholder_name(project.name)) {
    project.name = std::move(product_name);
  }
  return project;
}

Project follow_product_name(Project project, std::string_view previous_product_name) {
  if (project.project_name_edited.value_or(false)) return project;
  const std::string previous = support::trim(previous_product_name);
  const bool automatic =
      is_placeholder_name(project.name) || (!previous.empty() && project.name == previous);
  if (!automatic) return project;
  std::string product_name = support::trim(project.product.name);
  project.name = product_name.empty() ? std::string(new_project_name(project.app_language))
                                      : std::move(product_name);
  return project;
}

Project set_project_name(Project project, std::string_view name) {
  project.name =
      name.empty() ? std::string(new_project_name(project.app_language)) : std::string(name);
  project.project_name_edited = true;
  return project;
}

std::string display_name(std::string_view id, std::string_view name, std::string_view lang) {
  if (id == k_demo_project_id) return std::string(lang == "tr" ? k_demo_name_tr : k_demo_name_en);
  if (is_placeholder_name(name)) return std::string(new_project_name(lang));
  return std::string(name);
}

std::string display_name(const Project& project, std::string_view lang) {
  return display_name(project.id, project.name, lang);
}

std::string effective_sales_selection(const Project& project) {
  const std::string selection = project.sales_language_selection.value_or("");
  if (selection == k_all_sales_languages) return selection;
  if (!selection.empty()) return selection;
  if (!project.output_language.empty()) return project.output_language;
  return "tr";
}

std::vector<const catalogue::PlatformProfile*> platform_scope(const Project& project) {
  const bool across = project.scope_mode == k_scope_across;
  std::vector<const catalogue::PlatformProfile*> group;
  for (const catalogue::PlatformProfile& profile : catalogue::platform_list()) {
    if (across || profile.group == project.group) group.push_back(&profile);
  }
  auto keep_listed = [&](const std::vector<std::string>& ids) {
    std::vector<const catalogue::PlatformProfile*> out;
    for (const auto* profile : group) {
      if (support::contains(ids, profile->id)) out.push_back(profile);
    }
    return out;
  };
  if (project.scope_mode == "all") return group;
  if (project.scope_mode == "favorites") return keep_listed(project.favorite_platform_ids);
  if (project.scope_mode == "selected" || across) {
    return keep_listed(project.selected_platform_ids);
  }
  if (group.empty()) return {};
  for (const auto* profile : group) {
    if (profile->id == project.active_platform_id) return {profile};
  }
  return {group.front()};
}

namespace {
Project with_open_defaults(Project project) {
  if (!project.sales_language_selection) {
    project.sales_language_selection = project.output_language;
  }
  if (!project.translation_provider_id) {
    project.translation_provider_id = std::string(k_default_provider_id);
  }
  return project;
}
}  // namespace

Project normalize_for_save(Project project, support::EpochMs now) {
  project = apply_automatic_naming(with_open_defaults(std::move(project)));
  project.updated_at = support::iso_utc_ms(now);
  return project;
}

Project normalize_for_open(Project project, std::string_view lang) {
  project.app_language = std::string(lang);
  return with_open_defaults(std::move(project));
}

Project complete_with_defaults(Project project, std::string_view lang, support::EpochMs now) {
  const Project fresh = fresh_project(lang, support::iso_utc_ms(now));

  for (const std::string& key : project.absent_keys) {
    if (key == "name") project.name = fresh.name;
    if (key == "createdAt") project.created_at = fresh.created_at;
    if (key == "updatedAt") project.updated_at = fresh.updated_at;
    if (key == "appLanguage") project.app_language = fresh.app_language;
    if (key == "outputLanguage") project.output_language = fresh.output_language;
    if (key == "group") project.group = fresh.group;
    if (key == "scopeMode") project.scope_mode = fresh.scope_mode;
    if (key == "activePlatformId") project.active_platform_id = fresh.active_platform_id;
    if (key == "categoryId") project.category_id = fresh.category_id;
    if (key == "subcategory") project.subcategory = fresh.subcategory;
    // Lists, the product and the step are already at their new-project values.
  }
  std::erase_if(project.absent_keys, [](const std::string& key) { return key != "id"; });
  project.product.absent_keys.clear();
  for (ProjectImage& image : project.images) image.absent_keys.clear();
  return project;
}

std::vector<std::string> keyword_items(std::string_view keywords) {
  std::vector<std::string> items;
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    std::string piece = support::trim(keywords.substr(start, end - start));
    if (!piece.empty()) items.push_back(std::move(piece));
  };
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    char c = keywords[i];
    if (c == ',' || c == ';' || c == '#' || c == '\n') {
      flush(i);
      start = i + 1;
    }
  }
  flush(keywords.size());
  return items;
}

}  // namespace korvessa::model
