#pragma once
// Seller-page addresses of the platform profiles. They are settings of the build: change the
// table in seller_pages.cpp to point a profile elsewhere.

#include <string_view>

namespace korvessa::catalogue {

// The seller, listing or upload page of platform `id`; empty for an unknown id.
[[nodiscard]] std::string_view seller_page(std::string_view id);

}  // namespace korvessa::catalogue
