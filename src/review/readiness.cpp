#include "review/readiness.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

#include "catalogue/catalogue.hpp"
#include "catalogue/platform_rules.hpp"
#include "drafting/drafts.hpp"
#include "model/project_ops.hpp"
#include "review/offer_checks.hpp"
#include "support/rounding.hpp"
#include "support/text.hpp"

namespace korvessa::review {
namespace {

using catalogue::PlatformProfile;

struct Messages {
  std::string_view platform_missing, other_profile, title_missing, title_short, title_long,
      summary_missing, summary_short, tags_low, file_info_missing, images_missing, role_missing;
};

// clang-format off
constexpr Messages k_messages_tr = {
    "Platform seçilmedi.",
    "Diğer platform genel profildir. Net skor için gerçek platform seçin.",
    "Başlık veya ürün adı eksik.",
    "Başlık kısa kalıyor. İlk kelimelerde ürün faydasını daha net gösterin.",
    "Başlık güvenli sınırı aşıyor. Platforma yapıştırırken kırpılabilir.",
    "Kısa açıklama eksik.",
    "Kısa açıklama ürünün ne olduğunu yeterince anlatmıyor.",
    "Anahtar kelime / etiket sayısı düşük.",
    "Paket içeriği veya kullanım bilgisi eksik.",
    "Görsel eklenmedi.",
    "{platform}: {role} eksik. Görsel yükleyip \"{role}\" rolünü seçin.",
};
constexpr Messages k_messages_en = {
    "No platform selected.",
    "Other platform is a generic profile. Choose a real platform for a precise score.",
    "Title or product name is missing.",
    "Title is short. Put the product benefit into the first words.",
    "Title exceeds the safe limit and may be truncated on the platform.",
    "Short description is missing.",
    "Short description does not explain the product clearly enough.",
    "Keyword / tag count is low.",
    "Package content or usage information is missing.",
    "No image added.",
    "{platform}: {role} is missing. Upload an image and select the \"{role}\" role.",
};
// clang-format on

// Texts of the platform-rule and template issues.
struct RuleMessages {
  std::string_view hashtags_over, tags_over, tag_too_long, keywords_bytes, keywords_brand,
      title_characters, language, description_bytes, tags_characters, template_text;
};

// clang-format off
constexpr RuleMessages k_rule_messages_tr = {
    "{platform}: en fazla {max} hashtag kullanılabilir; {count} tane var. Kit ilk {max} tanesini kullanır.",
    "{platform}: en fazla {max} etiket kullanılabilir; {count} tane var. Kit ilk {max} tanesini kullanır.",
    "{platform}: etiketler en fazla {max} karakter olabilir; kit şunları dışarıda bırakır: {items}",
    "{platform}: anahtar kelimeler en fazla {max} bayt olabilir; şu an {count} bayt.",
    "{platform}: arama terimlerinde marka adı (\"{brand}\") olmamalı; kit onu dışarıda bırakır.",
    "{platform}: başlıkta şu karakterler olmamalı: {items}",
    "{platform}: ilanlar yalnızca İngilizce kabul edilir; kit İngilizce taslaktan yazılır.",
    "{platform}: açıklama en fazla {max} bayt olabilir; şu an {count} bayt.",
    "{platform}: etiketler toplam en fazla {max} karakter olabilir; şu an {count}.",
    "Bu metin hâlâ bir şablon: ürününüzü anlatın",
};
constexpr RuleMessages k_rule_messages_en = {
    "{platform}: at most {max} hashtags are allowed; there are {count}. The kit uses the first {max}.",
    "{platform}: at most {max} tags are allowed; there are {count}. The kit uses the first {max}.",
    "{platform}: tags may have at most {max} characters; the kit leaves out: {items}",
    "{platform}: keywords may take at most {max} bytes; they take {count}.",
    "{platform}: search terms must not hold the brand name (\"{brand}\"); the kit leaves it out.",
    "{platform}: the title must not contain these characters: {items}",
    "{platform}: listings are accepted only in English; the kit is written from the English draft.",
    "{platform}: the description may take at most {max} bytes; it takes {count}.",
    "{platform}: tags may have at most {max} characters in all; they have {count}.",
    "This text is still a template: describe your product",
};
// clang-format on

// The product fields a template issue names, as the product step labels them.
struct FieldName {
  std::string_view field, tr, en;
};
// clang-format off
constexpr FieldName k_field_names[] = {
    {"title",    "Başlık",                 "Title"},
    {"summary",  "Kısa açıklama",          "Short description"},
    {"target",   "Hedef kitle",            "Target audience"},
    {"included", "Paket içeriği",          "Package content"},
    {"keywords", "Anahtar kelimeler",      "Keywords"},
    {"license",  "Lisans / kullanım notu", "License / usage note"},
};
// clang-format on

std::string_view field_name(std::string_view field, std::string_view lang) {
  for (const FieldName& name : k_field_names) {
    if (name.field == field) return lang == "tr" ? name.tr : name.en;
  }
  return field;
}

constexpr int k_error_points = 18;
constexpr int k_warning_points = 9;
constexpr int k_info_points = 4;
// A title shorter than this share of the safe title length reads as too short.
constexpr double k_short_title_share = 0.35;
// A trimmed short description below this many UTF-16 units reads as too short.
constexpr std::size_t k_min_summary_length = 35;

// Replaces every "{word}" in `text` with the value given for it; a word without a value
// becomes empty.
std::string fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      std::size_t close = text.find('}', i + 1);
      if (close != std::string_view::npos) {
        std::string_view word = text.substr(i + 1, close - i - 1);
        bool is_word = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
        if (is_word) {
          for (const auto& [key, value] : values) {
            if (key == word) {
              out += value;
              break;
            }
          }
          i = close + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

class IssueList {
 public:
  void add(ReadinessIssue issue) {
    bool seen = std::any_of(m_issues.begin(), m_issues.end(), [&](const ReadinessIssue& other) {
      return other.code == issue.code && other.platform_id == issue.platform_id &&
             other.field == issue.field && other.message == issue.message;
    });
    if (!seen) m_issues.push_back(std::move(issue));
  }
  void add(std::string_view scope, std::string_view severity, std::string_view code,
           std::string message, int step) {
    add(ReadinessIssue{std::string(scope), std::string(severity), std::string(code),
                       std::move(message), step, std::nullopt, std::nullopt});
  }
  std::vector<ReadinessIssue> take() && { return std::move(m_issues); }

 private:
  std::vector<ReadinessIssue> m_issues;
};

int points(std::string_view severity) {
  if (severity == "error") return k_error_points;
  if (severity == "warning") return k_warning_points;
  if (severity == "info") return k_info_points;
  return 0;
}

// The product fields that still hold the category draft's text, with or without the
// seller's own name in the draft.
std::vector<std::string_view> template_fields(const model::Project& project,
                                              std::span<const PlatformProfile* const> profiles) {
  const std::vector<const PlatformProfile*> scope(profiles.begin(), profiles.end());
  model::Project blank = project;
  blank.product = model::ProductInfo{};
  const drafting::ListingDraft drafts[] = {
      drafting::category_draft(
          drafting::draft_request_from_project(project, catalogue::categories(), scope)),
      drafting::category_draft(
          drafting::draft_request_from_project(blank, catalogue::categories(), scope)),
  };
  std::vector<std::string_view> fields;
  for (std::string_view field : {"title", "summary", "target", "included", "keywords", "license"}) {
    const std::string* text = model::product_text(project.product, field);
    if (text == nullptr || support::trim(*text).empty()) continue;
    for (const drafting::ListingDraft& draft : drafts) {
      const std::string& drafted = field == "title"      ? draft.title
                                   : field == "summary"  ? draft.summary
                                   : field == "target"   ? draft.target
                                   : field == "included" ? draft.included
                                   : field == "keywords" ? draft.keywords
                                                         : draft.license;
      if (support::trim(*text) == support::trim(drafted)) {
        fields.push_back(field);
        break;
      }
    }
  }
  return fields;
}

std::string join_items(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

// The issues of every platform rule that `product` breaks on `profile`.
void check_rules(IssueList& issues, const model::Project& project, const PlatformProfile& profile,
                 const RuleMessages& text, std::string_view lang) {
  using catalogue::Governs;
  const model::ProductInfo& product = project.product;
  const std::string& platform = catalogue::profile_name(profile, lang);
  const std::vector<std::string> items = model::keyword_items(product.keywords);
  auto add = [&](std::string_view severity, std::string_view code, std::string message) {
    issues.add(ReadinessIssue{"product", std::string(severity), std::string(code),
                              std::move(message), 1, profile.id, std::nullopt});
  };
  for (const catalogue::PlatformRule* rule : catalogue::rules_for(profile.id)) {
    const std::optional<int> number = catalogue::rule_number(rule);
    const std::string max = number ? std::to_string(*number) : std::string();
    switch (rule->governs) {
      case Governs::hashtag_max:
      case Governs::tag_max:
        if (number && std::ssize(items) > *number) {
          const bool hashtags = rule->governs == Governs::hashtag_max;
          add("warning", hashtags ? "rule-hashtags-over" : "rule-tags-over",
              fill(
                  hashtags ? text.hashtags_over : text.tags_over,
                  {{"platform", platform}, {"max", max}, {"count", std::to_string(items.size())}}));
        }
        break;
      case Governs::tag_characters: {
        std::vector<std::string> long_items;
        for (const std::string& item : items)
          if (number && support::utf16_length(item) > std::size_t(*number))
            long_items.push_back(item);
        if (!long_items.empty())
          add("warning", "rule-tag-too-long",
              fill(
                  text.tag_too_long,
                  {{"platform", platform}, {"max", max}, {"items", join_items(long_items, ", ")}}));
        break;
      }
      case Governs::tag_total_characters: {
        std::size_t total = 0;
        for (const std::string& item : items) total += support::utf16_length(item);
        if (number && total > std::size_t(*number))
          add("warning", "rule-tags-characters",
              fill(text.tags_characters,
                   {{"platform", platform}, {"max", max}, {"count", std::to_string(total)}}));
        break;
      }
      case Governs::keyword_bytes: {
        const catalogue::PlatformRule* sep =
            catalogue::find_rule(profile.id, Governs::keyword_separator);
        const std::string_view separator = sep == nullptr          ? ", "
                                           : sep->value == "space" ? " "
                                                                   : ",";
        const std::size_t bytes = join_items(items, separator).size();
        if (number && bytes > std::size_t(*number))
          add("warning", "rule-keywords-bytes",
              fill(text.keywords_bytes,
                   {{"platform", platform}, {"max", max}, {"count", std::to_string(bytes)}}));
        break;
      }
      case Governs::keywords_without_brand: {
        const std::string brand = support::trim(product.brand_name);
        const std::string lowered = support::to_lower_en(brand);
        const bool held =
            !brand.empty() && std::any_of(items.begin(), items.end(), [&](const std::string& i) {
              return support::to_lower_en(i).find(lowered) != std::string::npos;
            });
        if (held)
          add("warning", "rule-keywords-brand",
              fill(text.keywords_brand, {{"platform", platform}, {"brand", brand}}));
        break;
      }
      case Governs::title_banned_characters: {
        const std::string& title = product.title.empty() ? product.name : product.title;
        std::vector<std::string> found;
        const std::u32string banned = support::to_utf32(rule->value);
        const std::u32string title32 = support::to_utf32(title);
        for (char32_t c : banned)
          if (title32.find(c) != std::u32string::npos)
            found.push_back(support::to_utf8(std::u32string(1, c)));
        if (!found.empty())
          add("error", "rule-title-characters",
              fill(text.title_characters,
                   {{"platform", platform}, {"items", join_items(found, " ")}}));
        break;
      }
      case Governs::language:
        if (project.output_language != rule->value)
          add("info", "rule-language", fill(text.language, {{"platform", platform}}));
        break;
      case Governs::description_bytes:
        if (number && product.summary.size() > std::size_t(*number))
          add("warning", "rule-description-bytes",
              fill(text.description_bytes, {{"platform", platform},
                                            {"max", max},
                                            {"count", std::to_string(product.summary.size())}}));
        break;
      default:
        break;  // the kit follows it without anything for the seller to change
    }
  }
}

}  // namespace

ReadinessReport review_readiness(const model::Project& project,
                                 std::span<const PlatformProfile* const> profiles,
                                 const SourceLongerSide& longer_side) {
  const std::string_view lang = project.app_language == "tr" ? "tr" : "en";
  const Messages& text = lang == "tr" ? k_messages_tr : k_messages_en;
  const RuleMessages& rule_text = lang == "tr" ? k_rule_messages_tr : k_rule_messages_en;
  // Template text the seller has not edited counts as missing.
  const std::vector<std::string_view> templates = template_fields(project, profiles);
  model::ProductInfo reviewed = project.product;
  for (std::string_view field : templates) model::product_text(reviewed, field)->clear();
  const model::ProductInfo& product = reviewed;
  IssueList issues;

  // The smallest safe values among the profiles; none when the scope is empty. A tag count
  // that a platform's rule caps per post (Threads' one topic tag) is a ceiling for that
  // platform's own file, not the count to aim for: it sets the safe tag count only when every
  // platform in scope is capped so.
  std::optional<int> safe_title, safe_tags, safe_capped_tags;
  for (const PlatformProfile* profile : profiles) {
    safe_title = std::min(safe_title.value_or(profile->title_safe), profile->title_safe);
    const bool capped =
        catalogue::find_rule(profile->id, catalogue::Governs::tag_max) != nullptr ||
        catalogue::find_rule(profile->id, catalogue::Governs::hashtag_max) != nullptr;
    std::optional<int>& safe = capped ? safe_capped_tags : safe_tags;
    safe = std::min(safe.value_or(profile->tag_safe), profile->tag_safe);
  }
  if (!safe_tags) safe_tags = safe_capped_tags;

  if (profiles.empty()) {
    issues.add("platform", "error", "platform-missing", std::string(text.platform_missing), 0);
  }
  if (std::any_of(profiles.begin(), profiles.end(),
                  [](const PlatformProfile* p) { return p->id.starts_with("other-"); })) {
    issues.add("platform", "info", "generic-platform-profile", std::string(text.other_profile), 0);
  }

  // A title of spaces counts as given, so the name is not consulted and the title is missing.
  const std::string& title = product.title.empty() ? product.name : product.title;
  if (support::trim(title).empty()) {
    issues.add("product", "error", "title-missing", std::string(text.title_missing), 1);
  } else if (safe_title) {
    const auto length = static_cast<double>(support::utf16_length(title));
    if (length < std::floor(k_short_title_share * *safe_title)) {
      issues.add("product", "warning", "title-too-short", std::string(text.title_short), 1);
    } else if (length > *safe_title) {
      issues.add("product", "warning", "title-safe-limit", std::string(text.title_long), 1);
    }
  }

  const std::string summary = support::trim(product.summary);
  if (summary.empty()) {
    issues.add("product", "error", "summary-missing", std::string(text.summary_missing), 1);
  } else if (support::utf16_length(summary) < k_min_summary_length) {
    issues.add("product", "warning", "summary-too-short", std::string(text.summary_short), 1);
  }

  if (safe_tags) {
    const auto count = static_cast<long long>(model::keyword_items(product.keywords).size());
    if (count < *safe_tags) {
      issues.add("product", "warning", "tags-low",
                 std::string(text.tags_low) + " (" + std::to_string(count) + "/" +
                     std::to_string(*safe_tags) + ")",
                 1);
    }
  }
  if (support::trim(product.included).empty()) {
    issues.add("files", "warning", "package-content-missing", std::string(text.file_info_missing),
               1);
  }
  // An item whose data is missing (a picture the store could not read) counts as absent.
  const auto present = [](const model::ProjectImage& image) { return !image.data_missing(); };
  if (std::none_of(project.images.begin(), project.images.end(), present)) {
    issues.add("images", "error", "images-missing", std::string(text.images_missing), 2);
  }

  for (const PlatformProfile* profile : profiles) {
    for (const catalogue::ImageSlot& slot : profile->slots) {
      const auto holders = std::count_if(
          project.images.begin(), project.images.end(), [&](const model::ProjectImage& image) {
            return present(image) && std::find(image.roles.begin(), image.roles.end(), slot.role) !=
                                         image.roles.end();
          });
      if (holders >= slot.min) continue;
      const std::string& platform_name = catalogue::profile_name(*profile, lang);
      const std::string& role_label = slot.label.get(lang);
      issues.add(ReadinessIssue{
          "images", "error", "missing-role-" + slot.role,
          fill(text.role_missing, {{"platform", platform_name}, {"role", role_label}}), 2,
          profile->id, std::nullopt});
    }
  }

  for (ReadinessIssue& issue : enlargement_issues(project, profiles, lang, longer_side))
    issues.add(std::move(issue));

  for (const PlatformProfile* profile : profiles)
    check_rules(issues, project, *profile, rule_text, lang);
  for (std::string_view field : templates) {
    // The field's name follows the text, as the tag count follows the tag message.
    issues.add(ReadinessIssue{
        "product", "warning", "template-text",
        std::string(rule_text.template_text) + " (" + std::string(field_name(field, lang)) + ")", 1,
        std::nullopt, std::string(field)});
  }
  for (ReadinessIssue& issue : offer_issues(project, profiles, lang)) issues.add(std::move(issue));

  ReadinessReport report;
  report.issues = std::move(issues).take();
  for (const ReadinessIssue& issue : report.issues) report.warnings.push_back(issue.message);
  report.sections = section_scores(report.issues);
  report.score = overall_score(report.sections);
  return report;
}

ReadinessSections section_scores(std::span<const ReadinessIssue> issues) {
  long long platform = 0, product = 0, images = 0, files = 0;
  for (const ReadinessIssue& issue : issues) {
    const int p = points(issue.severity);
    if (issue.scope == "platform") platform += p;
    if (issue.scope == "product") product += p;
    if (issue.scope == "images") images += p;
    if (issue.scope == "files") files += p;
  }
  auto score = [](long long taken) { return static_cast<int>(std::max(0LL, 100 - taken)); };
  return {score(platform), score(product), score(images), score(files)};
}

int overall_score(const ReadinessSections& s) {
  const double weighted = 0.22 * s.platform + 0.34 * s.product + 0.31 * s.images + 0.13 * s.files;
  return static_cast<int>(std::clamp<long long>(support::round_half_up_int(weighted), 0, 100));
}

ErrorStands error_stands(std::span<const ReadinessIssue> issues) {
  return std::any_of(issues.begin(), issues.end(),
                     [](const ReadinessIssue& issue) { return issue.severity == "error"; })
             ? ErrorStands::yes
             : ErrorStands::no;
}

std::string_view readiness_level_key(int score, ErrorStands errors) {
  if (score >= 86) return errors == ErrorStands::yes ? "improve" : "ready";
  if (score >= 66) return "improve";
  return "weak";
}

std::string_view readiness_level_text(int score, ErrorStands errors, std::string_view lang) {
  const std::string_view key = readiness_level_key(score, errors);
  const bool tr = lang == "tr";
  if (key == "ready") return tr ? "Hazır" : "Ready";
  if (key == "improve") return tr ? "İyileştirilebilir" : "Can improve";
  return tr ? "Eksik var" : "Needs work";
}

ReadinessView readiness_view(const model::Project& project,
                             std::span<const PlatformProfile* const> profiles,
                             const SourceLongerSide& longer_side) {
  ReadinessReport report = review_readiness(project, profiles, longer_side);
  return ReadinessView{report.score,
                       report.sections.platform,
                       report.sections.product,
                       report.sections.images,
                       report.sections.files,
                       std::move(report.warnings),
                       std::move(report.issues)};
}

support::Json to_json(const ReadinessIssue& issue) {
  support::Json out = support::Json::object();
  out["scope"] = issue.scope;
  out["severity"] = issue.severity;
  out["code"] = issue.code;
  out["message"] = issue.message;
  out["targetStep"] = issue.target_step;
  if (issue.platform_id) out["platformId"] = *issue.platform_id;
  if (issue.field) out["field"] = *issue.field;
  return out;
}

support::Json to_json(const ReadinessReport& report) {
  support::Json out = support::Json::object();
  out["score"] = report.score;
  out["warnings"] = report.warnings;
  support::Json issues = support::Json::array();
  for (const ReadinessIssue& issue : report.issues) issues.push_back(to_json(issue));
  out["issues"] = std::move(issues);
  support::Json sections = support::Json::object();
  sections["platform"] = report.sections.platform;
  sections["product"] = report.sections.product;
  sections["images"] = report.sections.images;
  sections["files"] = report.sections.files;
  out["sections"] = std::move(sections);
  return out;
}

}  // namespace korvessa::review
