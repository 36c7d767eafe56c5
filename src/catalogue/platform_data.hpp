#pragma once
// The platform data the catalogue is built from: fourteen stored entries and the light
// profiles. catalogue.hpp is the way to read the finished catalogue; these are for building
// it and for checking the data.

#include <vector>

#include "catalogue/profile_builder.hpp"
#include "catalogue/types.hpp"

namespace korvessa::catalogue {

// The stored entries, in stored order (etsy first, other-website last).
[[nodiscard]] std::vector<StoredEntry> stored_entries();

// The light profiles, in the order they are built (woocommerce first, webflow last).
[[nodiscard]] std::vector<PlatformProfile> light_profiles();

// The display label of each platform group, in group order.
[[nodiscard]] std::vector<LocalizedText> build_group_labels();

}  // namespace korvessa::catalogue
