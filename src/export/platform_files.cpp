#include "export/platform_files.hpp"

#include <algorithm>

#include "catalogue/catalogue.hpp"
#include "catalogue/platform_rules.hpp"
#include "drafting/drafts.hpp"
#include "export/names.hpp"
#include "images/render.hpp"
#include "images/slots.hpp"
#include "model/project_ops.hpp"
#include "support/json.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::export_ {

namespace {

constexpr std::string_view k_separator = "--------------------";
constexpr std::string_view k_slogan_tr = "Bir kez hazırla. Her yerde yayınla.";
constexpr std::string_view k_slogan_en = "Prepare once. Zidazir everywhere.";

std::string score_line(const ExportTexts& texts, int score) {
  return std::string(texts.score_label) + ": " + std::to_string(score) + "/100";
}

// A number as JavaScript prints it ("2", "0.5").
std::string js_number(double value) { return support::stringify(support::Json(value)); }

// Names of the files that only some platforms' rules add, in Turkish or English.
struct RuleFileNames {
  std::string_view language, subtitle, promotional_text;
};
// clang-format off
constexpr RuleFileNames k_rule_file_names[] = {
  {"tr", "Alt Başlık.txt", "Tanıtım Metni.txt"},
  {"en", "Subtitle.txt",   "Promotional Text.txt"},
};
// clang-format on

const RuleFileNames& rule_file_names(std::string_view lang) {
  return lang == "tr" ? k_rule_file_names[0] : k_rule_file_names[1];
}

bool is_keyword_rule(catalogue::Governs g) {
  using G = catalogue::Governs;
  return g == G::hashtag_max || g == G::tag_max || g == G::tag_characters ||
         g == G::tag_total_characters || g == G::keyword_bytes || g == G::keywords_without_brand ||
         g == G::keyword_separator;
}

std::string separator_text(const catalogue::PlatformRule* rule) {
  if (rule == nullptr) return ", ";
  if (rule->value == "space") return " ";
  if (rule->value == "comma") return ",";
  return ", ";
}

// The facts the seller typed beyond the texts, one line each in `lang` ("tr" or "en"): the
// brand, then every filled category field under its label ("Marka: ClayWorks",
// "Material: Stoneware").
std::vector<std::string> seller_facts(const model::Project& project,
                                      const model::ProductInfo& product, std::string_view lang) {
  std::vector<std::string> lines;
  if (!support::trim(product.brand_name).empty())
    lines.push_back((lang == "tr" ? "Marka: " : "Brand: ") + support::trim(product.brand_name));
  const catalogue::ProductCategory& category = catalogue::find_category(project.category_id);
  auto label_of = [&](const std::string& key) -> std::string {
    for (const auto* fields : {&category.required_fields, &category.optional_fields})
      for (const catalogue::CategoryField& field : *fields)
        if (field.key == key) return field.label.get(lang);
    std::string label = key;
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = char(label[0] - 'a' + 'A');
    return label;
  };
  for (const auto& [key, value] : product.extra)
    if (!support::trim(value).empty()) lines.push_back(label_of(key) + ": " + support::trim(value));
  return lines;
}

// The language of the facts that join a listing's own texts: the sales language's, Turkish or
// else English, whatever the language of the archive's names and guides.
std::string_view listing_facts_language(const model::Project& project) {
  return project.output_language == "tr" ? "tr" : "en";
}

// Whether `platform`'s description is a long one, a shop's or a web page's, with room for the
// seller's facts: Etsy, Shopify and the website builders.
bool describes_with_facts(const catalogue::PlatformProfile& platform) {
  return platform.id == "etsy" || platform.id == "shopify" || platform.group == "website";
}

// `summary` followed by an empty line and the seller's `facts`, as many as fit in `max`
// characters (no limit when 0); the summary alone when none fits.
std::string with_facts(const std::string& summary, const std::vector<std::string>& facts,
                       std::size_t max) {
  std::string out = support::trim(summary).empty() ? std::string() : summary;
  bool first = true;
  for (const std::string& fact : facts) {
    std::string next = out;
    if (!next.empty()) next += first && !out.empty() ? "\n\n" : "\n";
    next += fact;
    if (max > 0 && support::utf16_length(next) > max) break;
    out = std::move(next);
    first = false;
  }
  return out;
}

// Amazon's bullet points: one line per fact of `product`, at most `max` lines.
std::string bullet_points(const model::Project& project, const model::ProductInfo& product,
                          int max) {
  std::vector<std::string> lines;
  auto add = [&](std::string line) {
    line = support::trim(line);
    if (!line.empty() && int(lines.size()) < max) lines.push_back(std::move(line));
  };
  add(product.included);
  add(product.target);
  add(product.license);
  for (std::string& fact : seller_facts(project, product, listing_facts_language(project)))
    add(std::move(fact));
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// The product texts a platform's kit is written from: the project's own, or for a platform
// that takes one language only, the draft in that language when the project's own differs.
model::ProductInfo kit_product(const model::Project& project,
                               const catalogue::PlatformProfile& platform) {
  const catalogue::PlatformRule* rule =
      catalogue::find_rule(platform.id, catalogue::Governs::language);
  const std::string own = project.output_language.empty() ? "tr" : project.output_language;
  if (rule == nullptr || own == rule->value) return project.product;
  const drafting::ListingDraft draft = drafting::sales_draft_for_language(project, rule->value);
  model::ProductInfo product = project.product;
  product.title = draft.title;
  product.name = draft.name.value_or(product.name);
  product.summary = draft.summary;
  product.target = draft.target;
  product.included = draft.included;
  product.keywords = draft.keywords;
  product.license = draft.license;
  return product;
}

}  // namespace

std::string cut_at_word(std::string_view text, std::size_t max) {
  const std::string trimmed = support::trim(text);
  if (support::utf16_length(trimmed) <= max) return trimmed;
  std::string cut = support::cut_utf16(trimmed, max);
  const std::size_t space = cut.find_last_of(' ');
  if (space != std::string::npos && space > 0) cut.resize(space);
  while (!cut.empty() && std::string_view(" ,.;:-|").find(cut.back()) != std::string_view::npos)
    cut.pop_back();
  return cut;
}

std::string cut_to_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t end = max_bytes;
  // Never inside a UTF-8 sequence: back up to the start of the character at `end`.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  std::string cut(text.substr(0, end));
  const std::size_t space = cut.find_last_of(' ');
  if (space != std::string::npos && space > 0) cut.resize(space);
  return cut;
}

FittedKeywords fit_keywords(const model::ProductInfo& product,
                            const catalogue::PlatformProfile& platform) {
  using catalogue::Governs;
  const auto rules = catalogue::rules_for(platform.id);
  if (std::none_of(rules.begin(), rules.end(),
                   [](const catalogue::PlatformRule* r) { return is_keyword_rule(r->governs); }))
    return {product.keywords, {}};
  const std::string& id = platform.id;
  const std::optional<int> per_tag =
      catalogue::rule_number(catalogue::find_rule(id, Governs::tag_characters));
  const std::optional<int> total_chars =
      catalogue::rule_number(catalogue::find_rule(id, Governs::tag_total_characters));
  const std::optional<int> bytes =
      catalogue::rule_number(catalogue::find_rule(id, Governs::keyword_bytes));
  const bool no_brand = catalogue::find_rule(id, Governs::keywords_without_brand) != nullptr;
  const std::string brand = support::to_lower_en(support::trim(product.brand_name));
  const std::string separator =
      separator_text(catalogue::find_rule(id, Governs::keyword_separator));

  FittedKeywords out;
  std::size_t count = 0, chars = 0;
  for (const std::string& item : model::keyword_items(product.keywords)) {
    const std::size_t length = support::utf16_length(item);
    bool keep = platform.tag_max <= 0 || int(count) < platform.tag_max;
    if (per_tag && length > std::size_t(*per_tag)) keep = false;
    if (no_brand && !brand.empty() && support::to_lower_en(item).find(brand) != std::string::npos)
      keep = false;
    if (total_chars && chars + length > std::size_t(*total_chars)) keep = false;
    const std::string joined = out.text.empty() ? item : out.text + separator + item;
    if (bytes && joined.size() > std::size_t(*bytes)) keep = false;
    if (!keep) {
      out.left_out.push_back(item);
      continue;
    }
    out.text = joined;
    ++count;
    chars += length;
  }
  return out;
}

PlatformFolderPlan platform_folder_plan(const model::Project& project,
                                        const catalogue::PlatformProfile& platform) {
  using catalogue::Governs;
  const ExportTexts& texts = export_texts(project.app_language);
  const model::ProductInfo product = kit_product(project, platform);
  PlatformFolderPlan plan;
  plan.platform_id = platform.id;
  plan.folder_name = root_platform_folder(platform);
  plan.image_folder_name = texts.images_folder;
  FittedKeywords keywords = fit_keywords(product, platform);
  plan.left_out_keywords = std::move(keywords.left_out);
  std::string package = product.included;
  if (auto bullets =
          catalogue::rule_number(catalogue::find_rule(platform.id, Governs::bullet_points_max)))
    package = bullet_points(project, product, *bullets);
  // Each platform gets its title within its own maximum and its description within its
  // rules' length and byte budget.
  std::string title = product.title.empty() ? product.name : product.title;
  std::string description = product.summary;
  // A text within its limit stays exactly as typed.
  auto fit = [](std::string& text, std::size_t max) {
    if (support::utf16_length(text) > max) text = cut_at_word(text, max);
  };
  if (platform.title_max > 0) fit(title, std::size_t(platform.title_max));
  if (auto max =
          catalogue::rule_number(catalogue::find_rule(platform.id, Governs::description_max)))
    fit(description, std::size_t(*max));
  if (describes_with_facts(platform)) {
    description =
        with_facts(description, seller_facts(project, product, listing_facts_language(project)),
                   std::size_t(std::max(platform.long_max.value_or(0), 0)));
  }
  if (auto bytes =
          catalogue::rule_number(catalogue::find_rule(platform.id, Governs::description_bytes)))
    description = cut_to_bytes(description, std::size_t(*bytes));
  plan.files = {
      {texts.title_file, std::move(title)},
      {texts.description_file, std::move(description)},
      {texts.keywords_file, std::move(keywords.text)},
      {platform.id == "amazon" ? texts.bullet_points_file : texts.package_content_file,
       std::move(package)},
  };
  const RuleFileNames& names = rule_file_names(project.app_language);
  if (auto max = catalogue::rule_number(catalogue::find_rule(platform.id, Governs::subtitle_max)))
    plan.files.push_back({names.subtitle, cut_at_word(product.summary, std::size_t(*max))});
  if (auto max =
          catalogue::rule_number(catalogue::find_rule(platform.id, Governs::promotional_text_max)))
    plan.files.push_back({names.promotional_text, cut_at_word(product.summary, std::size_t(*max))});
  return plan;
}

const std::string& platform_display_name(const catalogue::PlatformProfile& platform,
                                         std::string_view lang) {
  const std::string* name = platform.name.find(lang);
  return name && !name->empty() ? *name : platform.name.en;
}

const std::string& slot_label(const catalogue::ImageSlot& slot, std::string_view lang) {
  const std::string* label = slot.label.find(lang);
  return label && !label->empty() ? *label : slot.label.en;
}

std::string platform_guide(const model::Project& project,
                           const catalogue::PlatformProfile& platform, const Readiness& readiness,
                           std::span<const std::string> image_names) {
  const ExportTexts& t = export_texts(project.app_language);
  const model::ProductInfo product = kit_product(project, platform);
  std::vector<std::string> lines;
  auto add = [&](std::string_view line) { lines.emplace_back(line); };
  auto step = [&](int n, std::string_view text) {
    lines.push_back(std::to_string(n) + ". " + std::string(text));
  };

  lines.push_back(platform_display_name(platform, project.app_language) + " " +
                  std::string(t.readme_title));
  add("");
  lines.push_back(score_line(t, readiness.score));
  add("");
  step(1, t.platform_link);
  add(platform.url);
  add("");
  step(2, t.copy_title);
  add(k_separator);
  // The texts of the field files, so the guide shows what the files hold.
  const PlatformFolderPlan plan = platform_folder_plan(project, platform);
  add(!plan.files[0].content.empty() ? plan.files[0].content : "-");
  add(k_separator);
  add("");
  step(3, t.copy_description);
  add(k_separator);
  add(!plan.files[1].content.empty() ? plan.files[1].content : "-");
  add(k_separator);
  add("");
  step(4, t.copy_tags);
  add(k_separator);
  const FittedKeywords fitted = fit_keywords(product, platform);
  const bool fitted_by_rules = fitted.text != product.keywords || !fitted.left_out.empty();
  std::vector<std::string> keywords = model::keyword_items(product.keywords);
  if (fitted_by_rules) {
    keywords.clear();
    for (const std::string& k : model::keyword_items(product.keywords))
      if (std::find(fitted.left_out.begin(), fitted.left_out.end(), k) == fitted.left_out.end())
        keywords.push_back(k);
  }
  if (keywords.empty()) add("-");
  for (const std::string& k : keywords) add(k);
  add(k_separator);
  if (!fitted.left_out.empty()) {
    add(project.app_language == "tr" ? "Platform kuralları nedeniyle dışarıda bırakılanlar:"
                                     : "Left out by the platform's rules:");
    for (const std::string& k : fitted.left_out) lines.push_back("- " + k);
  }
  add("");
  step(5, t.upload_images);
  lines.push_back(std::string(t.images_folder) + "/");
  if (image_names.empty()) add("");
  for (const std::string& name : image_names) lines.push_back("- " + name);
  add("");
  add("");
  step(6, t.final_check);
  if (readiness.warnings.empty()) add("- OK");
  for (const std::string& w : readiness.warnings) lines.push_back("- " + w);
  // The seller's facts, to be checked where the listing form asks for them.
  const std::vector<std::string> facts =
      seller_facts(project, product, archive_language(project.app_language));
  if (!facts.empty()) {
    add(archive_language(project.app_language) == "tr"
            ? "Satıcının bilgileri; ilanda doğru yazıldıklarını kontrol edin:"
            : "The seller's facts; check that the listing states them:");
    for (const std::string& fact : facts) lines.push_back("- " + fact);
  }
  add("");
  step(7, t.open_project_instruction);
  add(t.edit_project_file);
  add("");
  add(t.prepared_with);
  add(project.app_language == "tr" ? k_slogan_tr : k_slogan_en);
  const std::vector<std::string> rules = catalogue::rules_lines(platform.id, project.app_language);
  if (!rules.empty()) add("");
  for (const std::string& line : rules) add(line);
  return support::join_lines(lines);
}

std::string root_summary(std::string_view language, int score) {
  struct Form {
    std::string_view language, slogan, closing;
  };
  // clang-format off
  static const Form k_forms[] = {
    {"tr", k_slogan_tr,
     "Bu ana dosya genel özettir. Her platform klasöründeki Beni Oku dosyasını takip edin."},
    {"en", k_slogan_en,
     "This root file is a simple summary. Follow the README inside each platform folder."},
    {"es", "Prepara una vez. Publica en todas partes.",
     "Este archivo es el resumen general. Sigue la guía dentro de cada carpeta de plataforma."},
    {"ar", "حضّر مرة واحدة. انشر في كل مكان.",
     "هذا الملف ملخص عام. اتبع ملف الإرشادات داخل كل مجلد منصة."},
    {"zh", "准备一次，发布到任何地方。",
     "这是总览文件。请按照每个平台文件夹中的说明操作。"},
    {"hi", "एक बार तैयार करें। हर जगह प्रकाशित करें।",
     "यह मुख्य सारांश फ़ाइल है। हर प्लेटफ़ॉर्म फ़ोल्डर के गाइड का पालन करें।"},
  };
  // clang-format on
  const Form* form = &k_forms[1];
  for (const Form& f : k_forms)
    if (f.language == language) form = &f;
  const ExportTexts& t = export_texts(form->language);
  std::string out = "Korvessa® Zidazir\n";
  out += form->slogan;
  out += '\n';
  out += score_line(t, score);
  out += "\n\n";
  out += form->closing;
  out += '\n';
  return out;
}

std::string package_preview(const model::Project& project,
                            std::span<const catalogue::PlatformProfile* const> platforms,
                            std::span<const PlatformFolderPlan> plans, int score) {
  const std::string& lang = project.app_language;
  const ExportTexts& t = export_texts(lang);
  std::vector<std::string> lines;
  lines.emplace_back("Korvessa Zidazir");
  lines.emplace_back(lang == "tr" ? "Paket oluşturulmadan önceki sade çıktı planı."
                                  : "Simple output plan before the package is created.");
  lines.emplace_back("");
  lines.push_back(score_line(t, score));
  lines.emplace_back("");
  for (std::size_t i = 0; i < platforms.size() && i < plans.size(); ++i) {
    const catalogue::PlatformProfile& platform = *platforms[i];
    const PlatformFolderPlan& plan = plans[i];
    lines.push_back(platform_display_name(platform, lang) + "/");
    for (const PlannedFile& file : plan.files) lines.push_back("  - " + std::string(file.name));
    lines.push_back("  - " + std::string(plan.image_folder_name) + "/");
    for (const catalogue::ImageSlot& slot : platform.slots) {
      images::Size size = images::target_size(slot);
      images::FitMode fit = images::fit_mode(slot);
      std::string line = "      " + slot_label(slot, lang) + ": ";
      line +=
          std::to_string(images::count_role(project, slot.role)) + "/" + std::to_string(slot.max);
      line += " • " + std::to_string(size.width) + "x" + std::to_string(size.height);
      line += " • " + std::string(images::short_fit_description(fit, lang));
      line += " • " + support::to_upper_en(images::format_name(images::output_format(slot)));
      line += " • " + js_number(images::max_mb(slot)) + " MB";
      lines.push_back(std::move(line));
    }
    lines.push_back("  - " + std::string(t.readme_file));
    lines.push_back("  - " + std::string(t.all_in_one_file));
    lines.push_back("  - " + std::string(t.image_report_file));
    lines.emplace_back("");
  }
  return support::join_lines(lines);
}

}  // namespace korvessa::export_
