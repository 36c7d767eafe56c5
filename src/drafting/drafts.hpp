#pragma once
// The two offline draft generators. The category draft classifies the product into an
// industry and fills a Turkish or English template set within the title and tag limits of the
// platforms in scope; the sales-language draft writes the listing fields in any of the six
// sales languages from fixed sentences and the offline dictionaries. Every draft is plain text
// for a person to review; drafting never overwrites the user's own text silently.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "model/project.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

namespace korvessa::drafting {

// A generated set of listing texts. `name` only in category drafts; `language` and
// `review_required` only in sales-language drafts.
struct ListingDraft {
  std::optional<std::string> name;
  std::string title, summary, target, included, keywords, license;
  std::optional<std::string> language;
  bool review_required = false;
};

// The drafted product fields, in the order every merge visits them.
inline constexpr std::string_view k_drafted_fields[] = {"name",     "title",    "summary", "target",
                                                        "included", "keywords", "license"};

// The input of the category draft. Absent fields fall back to the project's (see
// draft_request_from_project and explicit_draft_request for the two usual shapes). The request
// refers to records it does not own: they must outlive it.
struct DraftRequest {
  const model::Project* project = nullptr;
  const model::ProductInfo* product = nullptr;
  std::optional<std::string> category_id;
  std::optional<std::string> subcategory;
  const catalogue::ProductCategory* category = nullptr;  // an explicit category record
  std::span<const catalogue::ProductCategory> categories;
  std::vector<const catalogue::PlatformProfile*> platforms;  // in scope order
  std::optional<std::string> language;
};

// The request of a project with a category list and a platform list: product, category id and
// subcategory from the project, language = outputLanguage, else appLanguage, else "tr". The
// category's keyword seeds are used when `categories` holds it.
[[nodiscard]] DraftRequest draft_request_from_project(
    const model::Project& project, std::span<const catalogue::ProductCategory> categories,
    std::vector<const catalogue::PlatformProfile*> platforms);

// The request the workspace's Suggest buttons and category changes build: the project's
// category record (the first category when its id is unknown), the given platform scope and
// the project's outputLanguage; no category list, so no keyword seeds.
[[nodiscard]] DraftRequest explicit_draft_request(
    const model::Project& project, std::vector<const catalogue::PlatformProfile*> platforms);

// Industries, in the order their rules are tried.
inline constexpr std::string_view k_industries[] = {
    "cat",  "dog",      "pet-tag",  "pet",     "planner",     "digital",
    "kids", "physical", "software", "website", "marketplace", "generic"};

// The industry a lower-cased product text belongs to: the first rule with a word found in it
// ("cat" only as a word of its own or "cats"; every other word anywhere), else "generic".
[[nodiscard]] std::string_view classify_industry(std::string_view lowered_text);

// The category draft: pack name, title (cut to the title cap of the platforms, 90 without
// platforms), summary, target, included, keywords (at most the tag cap of the platforms, 10
// without platforms) and license, in Turkish for draft language tr and English otherwise.
[[nodiscard]] ListingDraft category_draft(const DraftRequest& request);

// `product` with every drafted field that is empty (or shows broken encoding), not locked and
// non-blank in `draft` set to the draft's value; every other field kept.
[[nodiscard]] model::ProductInfo fill_from_draft(const model::ProductInfo& product,
                                                 const ListingDraft& draft,
                                                 std::span<const std::string> locked_fields);

// The project with its product filled from the category draft of draft_request_from_project
// and `updatedAt` set to `clock`'s now.
[[nodiscard]] model::Project fill_project_from_category_draft(
    const model::Project& project, std::span<const catalogue::ProductCategory> categories,
    std::vector<const catalogue::PlatformProfile*> platforms, const support::Clock& clock);

// The sales-language draft in `language` (any alias): title, summary, target, included,
// keywords (at most 12) and license from the language's sentences, with the product name and
// category text carried through the offline dictionaries. Never cut.
[[nodiscard]] ListingDraft sales_language_draft(std::string_view product_name,
                                                std::string_view category_text,
                                                std::string_view subcategory,
                                                std::span<const std::string> keyword_seeds,
                                                std::string_view brand_name,
                                                std::string_view language);

// The export's draft of `project` for the sales language `language`: the user's own texts
// (cleaned, the draft as fallback) for the project's own language, the sales-language draft
// for every other.
[[nodiscard]] ListingDraft sales_draft_for_language(const model::Project& project,
                                                    std::string_view language);

// The draft the workspace writes when the sales language is set to `language`: the project's
// category (the first for an unknown id), the given `subcategory`, the product name (else the
// subcategory, else the category's short label in `interface_language`), the short label as
// category text, the category's keyword seeds for the interface language (else English) and
// the product's brand.
[[nodiscard]] ListingDraft workspace_sales_language_draft(const model::Project& project,
                                                          std::string_view subcategory,
                                                          std::string_view language,
                                                          std::string_view interface_language);

// Tooltip of the Suggest buttons in the interface language.
[[nodiscard]] std::string draft_hint(std::string_view interface_language);

// JSON form: name (when present), language (when present), title, summary, target, included,
// keywords, license, reviewRequired (sales-language drafts only).
[[nodiscard]] support::Json to_json(const ListingDraft& draft);

}  // namespace korvessa::drafting
