#include "export/platform_files.hpp"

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

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

}  // namespace

PlatformFolderPlan platform_folder_plan(const model::Project& project,
                                        const catalogue::PlatformProfile& platform) {
  const ExportTexts& texts = export_texts(project.app_language);
  const model::ProductInfo& product = project.product;
  PlatformFolderPlan plan;
  plan.platform_id = platform.id;
  plan.folder_name = root_platform_folder(platform);
  plan.image_folder_name = texts.images_folder;
  plan.files = {{
      {texts.title_file, product.title.empty() ? product.name : product.title},
      {texts.description_file, product.summary},
      {texts.keywords_file, product.keywords},
      {platform.id == "amazon" ? texts.bullet_points_file : texts.package_content_file,
       product.included},
  }};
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
  const model::ProductInfo& product = project.product;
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
  add(!product.title.empty() ? product.title : !product.name.empty() ? product.name : "-");
  add(k_separator);
  add("");
  step(3, t.copy_description);
  add(k_separator);
  add(!product.summary.empty() ? product.summary : "-");
  add(k_separator);
  add("");
  step(4, t.copy_tags);
  add(k_separator);
  std::vector<std::string> keywords = model::keyword_items(product.keywords);
  if (keywords.empty()) add("-");
  for (const std::string& k : keywords) add(k);
  add(k_separator);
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
  add("");
  step(7, t.open_project_instruction);
  add(t.edit_project_file);
  add("");
  add(t.prepared_with);
  add(project.app_language == "tr" ? k_slogan_tr : k_slogan_en);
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
      line += " • " + upper_ascii(images::format_name(images::output_format(slot)));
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
