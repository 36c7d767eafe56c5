/*
 * Maps a platform id to a web address through a fixed table that seller_page scans from the top.
 * The table is constexpr and its views point at string literals, so a returned address stays valid
 * for the whole run and the caller has nothing to free.
 */
#include "catalogue/seller_pages.hpp"

namespace korvessa::catalogue {

namespace {

// One row of the table. Both members are views without storage of their own, so a new row should
// be written with string literals, as the existing ones are, or with other text that lives as long
// as the program.
struct SellerPage {
  std::string_view id;
  std::string_view url;
};

// Named platforms open their seller dashboard or listing tool, light profiles their seller,
// creator or home page, and the generic profiles a web search for an upload guide.
// clang-format off
constexpr SellerPage k_seller_pages[] = {
  {"etsy",              "https://www.etsy.com/your/shops/me/dashboard"},
  {"amazon",            "https://sellercentral.amazon.com/"},
  {"shopify",           "https://admin.shopify.com/"},
  {"instagram",         "https://www.instagram.com/"},
  {"pinterest",         "https://www.pinterest.com/pin-creation-tool/"},
  {"googlePlay",        "https://play.google.com/console/"},
  {"appStore",          "https://appstoreconnect.apple.com/"},
  {"trendyol",          "https://partner.trendyol.com/"},
  {"gumroad",           "https://app.gumroad.com/products"},
  {"creativeMarket",    "https://creativemarket.com/sell"},
  {"other-marketplace", "https://www.google.com/search?q=marketplace+seller+product+upload+guide"},
  {"other-social",      "https://www.google.com/search?q=social+media+post+upload+guide"},
  {"other-software",    "https://www.google.com/search?q=app+store+listing+upload+guide"},
  {"other-website",     "https://www.google.com/search?q=website+product+page+publishing+guide"},
  {"woocommerce",       "https://woocommerce.com/"},
  {"ebay",              "https://www.ebay.com/sl/sell"},
  {"walmart",           "https://seller.walmart.com/"},
  {"alibaba",           "https://seller.alibaba.com/"},
  {"aliexpress",        "https://sell.aliexpress.com/"},
  {"hepsiburada",       "https://merchant.hepsiburada.com/"},
  {"n11",               "https://so.n11.com/"},
  {"shopier",           "https://www.shopier.com/"},
  {"envato",            "https://author.envato.com/"},
  {"tiktokShop",        "https://seller.tiktok.com/"},
  {"facebook",          "https://business.facebook.com/"},
  {"tiktok",            "https://www.tiktok.com/upload"},
  {"youtube",           "https://studio.youtube.com/"},
  {"linkedin",          "https://www.linkedin.com/"},
  {"x",                 "https://x.com/compose/post"},
  {"threads",           "https://www.threads.net/"},
  {"steam",             "https://partner.steamgames.com/"},
  {"microsoftStore",    "https://partner.microsoft.com/dashboard"},
  {"wordpress",         "https://wordpress.com/"},
  {"wix",               "https://www.wix.com/"},
  {"squarespace",       "https://www.squarespace.com/"},
  {"webflow",           "https://webflow.com/"},
};
// clang-format on

}  // namespace

// Returns the address of the first row whose id matches, so if an id were listed twice the later
// row would have no effect.
std::string_view seller_page(std::string_view id) {
  // Read only while the catalogue is built, 36 times; a scan of 36 rows is fine there.
  for (const SellerPage& page : k_seller_pages) {
    // The comparison is exact and case-sensitive: "googlePlay" finds its row, while "googleplay"
    // runs through the table and ends in the empty result.
    if (page.id == id) return page.url;
  }
  // An unknown id is not an error here; a caller that needs an address has to test the view with
  // empty().
  return {};
}

}  // namespace korvessa::catalogue
