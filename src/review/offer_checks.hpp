#pragma once
// The review's checks of what a product sells for: price, currency, identifiers, variants and
// what the import files need. They run only for a project that has an offer or variants, so
// a project without one is reviewed as before.

#include <span>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "model/project.hpp"
#include "review/readiness.hpp"

namespace korvessa::review {

// The offer's issues, all in the product section and pointing at the product step, in this
// order: `offer-price-missing` (no price while a marketplace is in scope), `offer-price-invalid`,
// `offer-currency-missing`, `offer-currency-unknown`, `offer-gtin-invalid` (one per wrong
// GTIN, the offer's or a row's), `variant-sku-repeated` (one per repeated SKU),
// `variant-gtin-repeated` (one per GTIN that several variants end up with),
// `variant-price-missing`, `variant-stock-missing` (one per row, naming its values), then
// `feed-product-url-missing` and `feed-image-base-url-missing` (one per import file that
// needs it). Messages in `lang` (`tr`, else English).
[[nodiscard]] std::vector<ReadinessIssue> offer_issues(
    const model::Project& project, std::span<const catalogue::PlatformProfile* const> profiles,
    std::string_view lang);

}  // namespace korvessa::review
