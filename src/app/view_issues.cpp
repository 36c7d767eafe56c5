// The issues to fix on the score card: what each one's Fix lands on, and one line for the
// missing-role issues of one role over several platforms.

#include <string>
#include <string_view>
#include <vector>

#include "app/texts.hpp"
#include "app/view_parts.hpp"
#include "catalogue/catalogue.hpp"
#include "images/slots.hpp"
#include "review/readiness.hpp"
#include "support/strings.hpp"

namespace korvessa::app::view {

namespace {

// clang-format off
constexpr std::string_view k_missing_role_prefix = "missing-role-";
// Platforms a grouped line names before it counts the rest.
constexpr std::size_t k_named_platforms = 3;

struct FieldOfCode {
  std::string_view code, field;
};
// The product field that fixes each check of the product texts.
constexpr FieldOfCode k_fields_of_codes[] = {
  {"title-missing",           "title"},
  {"title-too-short",         "title"},
  {"title-safe-limit",        "title"},
  {"rule-title-characters",   "title"},
  {"summary-missing",         "summary"},
  {"summary-too-short",       "summary"},
  {"rule-description-bytes",  "summary"},
  {"tags-low",                "keywords"},
  {"rule-hashtags-over",      "keywords"},
  {"rule-tags-over",          "keywords"},
  {"rule-tag-too-long",       "keywords"},
  {"rule-tags-characters",    "keywords"},
  {"rule-keywords-bytes",     "keywords"},
  {"rule-keywords-brand",     "keywords"},
  {"package-content-missing", "included"},
};
// The Offer card's input (or "variants", its table) that fixes each check of the offer.
constexpr FieldOfCode k_offer_fields_of_codes[] = {
  {"offer-price-missing",         "price"},
  {"offer-price-invalid",         "price"},
  {"offer-currency-missing",      "currency"},
  {"offer-currency-unknown",      "currency"},
  {"offer-gtin-invalid",          "gtin"},
  {"variant-sku-repeated",        "variants"},
  {"variant-gtin-repeated",       "variants"},
  {"variant-price-missing",       "variants"},
  {"variant-stock-missing",       "variants"},
  {"feed-product-url-missing",    "productUrl"},
  {"feed-image-base-url-missing", "imageBaseUrl"},
};
// clang-format on

std::optional<IssueTarget> target_of(const review::ReadinessIssue& issue,
                                     const std::vector<const catalogue::PlatformProfile*>& scope) {
  const std::string& code = issue.code;
  for (const auto& [c, field] : k_fields_of_codes) {
    if (c == code) return IssueTarget{.kind = "field", .key = str(field)};
  }
  for (const auto& [c, field] : k_offer_fields_of_codes) {
    if (c == code) return IssueTarget{.kind = "offer", .key = str(field)};
  }
  if (code == "template-text" && issue.field)
    return IssueTarget{.kind = "field", .key = *issue.field};
  if (code == "rule-language") return IssueTarget{.kind = "menu", .key = "sales-language"};
  if (code.starts_with(k_missing_role_prefix)) {
    return IssueTarget{.kind = "role", .key = code.substr(k_missing_role_prefix.size())};
  }
  if (code == "images-missing") return IssueTarget{.kind = "upload", .key = ""};
  if (code == "platform-missing") return IssueTarget{.kind = "tile", .key = ""};
  if (code == "generic-platform-profile") {
    for (const auto* profile : scope) {
      if (profile->id.starts_with("other-")) return IssueTarget{.kind = "tile", .key = profile->id};
    }
  }
  return std::nullopt;
}

std::string_view severity_key(std::string_view severity) {
  if (severity == "error") return "severityError";
  if (severity == "info") return "severityInfo";
  return "severityWarning";
}

std::string_view severity_colour(std::string_view severity) {
  if (severity == "error") return "#f87171";
  if (severity == "info") return "#38bdf8";
  return "#fbbf24";
}

// "Cover missing: Etsy, Shopify, Creative Market and 8 more".
std::string grouped_message(std::string_view lang, std::string_view role,
                            const std::vector<std::string>& platform_ids) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < platform_ids.size() && i < k_named_platforms; ++i) {
    const auto* profile = catalogue::find_platform(platform_ids[i]);
    names.push_back(profile ? catalogue::profile_name(*profile, lang) : platform_ids[i]);
  }
  std::string listed = join(names, ", ");
  if (platform_ids.size() > k_named_platforms) {
    listed += support::replace_all(str(text(lang, "issueMorePlatforms")), "{count}",
                                   std::to_string(platform_ids.size() - k_named_platforms));
  }
  std::string message = support::replace_all(str(text(lang, "issueRoleMissingOn")), "{role}",
                                             images::role_label(lang, role));
  return support::replace_all(std::move(message), "{platforms}", listed);
}

}  // namespace

std::vector<IssueView> issue_lines(std::string_view lang,
                                   const std::vector<review::ReadinessIssue>& issues,
                                   const std::vector<const catalogue::PlatformProfile*>& scope,
                                   std::size_t limit) {
  std::vector<IssueView> lines;
  std::vector<std::string> grouped_codes;
  for (std::size_t i = 0; i < issues.size() && lines.size() < limit; ++i) {
    const review::ReadinessIssue& issue = issues[i];
    std::string message = issue.message;
    if (issue.code.starts_with(k_missing_role_prefix) && issue.platform_id) {
      if (contains(grouped_codes, issue.code)) continue;
      std::vector<std::string> platform_ids;
      for (std::size_t j = i; j < issues.size(); ++j) {
        if (issues[j].code == issue.code && issues[j].platform_id &&
            !contains(platform_ids, *issues[j].platform_id)) {
          platform_ids.push_back(*issues[j].platform_id);
        }
      }
      if (platform_ids.size() > 1) {
        grouped_codes.push_back(issue.code);
        message =
            grouped_message(lang, issue.code.substr(k_missing_role_prefix.size()), platform_ids);
      }
    }
    lines.push_back(IssueView{.message = std::move(message),
                              .step = issue.target_step,
                              .fix = action<"setStep", "step">(issue.target_step),
                              .target = {target_of(issue, scope)},
                              .severity = issue.severity.empty() ? "warning" : issue.severity,
                              .severity_label = str(text(lang, severity_key(issue.severity))),
                              .colour = str(severity_colour(issue.severity))});
  }
  return lines;
}

}  // namespace korvessa::app::view
