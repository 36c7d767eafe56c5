#include "catalogue/platform_rules.hpp"

#include <algorithm>
#include <charconv>

#include "catalogue/catalogue.hpp"

namespace korvessa::catalogue {

namespace {

using G = Governs;

constexpr std::string_view k_rules_read = "2026-12";
constexpr std::string_view k_read_2027_01 = "2027-01";

// Pages the rules were read on.
constexpr std::string_view k_instagram_title =
    "Instagram limits hashtags to five per post and reel (@creators, 19 Dec 2025), Social Samosa";
constexpr std::string_view k_instagram_url =
    "https://www.socialsamosa.com/news-2/instagram-hashtags-five-per-post-10923075";
constexpr std::string_view k_threads_title =
    "Instagram limits hashtags for reels and posts; Threads allows one tag per post, Zee News";
constexpr std::string_view k_threads_url =
    "https://zeenews.india.com/technology/"
    "instagram-hashtag-feature-meta-owned-platform-limits-number-of-hashtags-for-reels-and-posts-"
    "know-why-and-follow-tips-for-optimal-use-2998262.html";
constexpr std::string_view k_apple_info_title = "App Store Connect Help: App information";
constexpr std::string_view k_apple_info_url =
    "https://developer.apple.com/help/app-store-connect/reference/app-information";
constexpr std::string_view k_apple_limits_title =
    "Apple App Store specs, a third-party summary of developer.apple.com (March 2026)";
constexpr std::string_view k_apple_limits_url =
    "https://raw.githubusercontent.com/coreyhaines31/marketingskills/HEAD/skills/aso/references/"
    "apple-specs.md";
constexpr std::string_view k_etsy_title = "Etsy Help: How to Create a Listing";
constexpr std::string_view k_etsy_url = "https://help.etsy.com/hc/en-us";
constexpr std::string_view k_etsy_photos_title = "Etsy Open API v3: listing images (up to 10)";
constexpr std::string_view k_etsy_photos_url =
    "https://developers.etsy.com/documentation/reference";
constexpr std::string_view k_amazon_terms_title =
    "Amazon Seller Central: Use search terms effectively";
constexpr std::string_view k_amazon_terms_url =
    "https://sellercentral.amazon.com/help/hub/reference/external/23501";
constexpr std::string_view k_amazon_title_title =
    "Amazon Seller Central: Product title requirements and guidelines";
constexpr std::string_view k_amazon_title_url =
    "https://sellercentral-europe.amazon.com/help/hub/reference/external/201100890";
constexpr std::string_view k_amazon_images_title =
    "Amazon Seller Central: Product image requirements";
constexpr std::string_view k_amazon_images_url =
    "https://sellercentral.amazon.in/help/hub/reference/external/G200498950";
constexpr std::string_view k_tiktok_shop_title =
    "TikTok Shop: constraints for product images (9 pictures, 600 x 600), SKU IQ";
constexpr std::string_view k_tiktok_shop_url =
    "https://knowledgebase.skuiq.com/knowledge/tts-images";
constexpr std::string_view k_walmart_details_title =
    "Walmart Marketplace Learn: Product details policy (Jul 15, 2025)";
constexpr std::string_view k_walmart_details_url =
    "https://marketplacelearn.walmart.com/guides/Item%20setup/"
    "Item%20content,%20imagery,%20and%20media/Product-Detail-Page:-overview";
constexpr std::string_view k_walmart_images_title =
    "Walmart Marketplace Learn: Image guidelines & requirements (Jul 15, 2025)";
constexpr std::string_view k_walmart_images_url =
    "https://marketplacelearn.walmart.com/guides/Item%20setup/"
    "Item%20content%2C%20imagery%2C%20and%20media/"
    "Product-detail-page:-Image-guidelines-&-requirements";
constexpr std::string_view k_steam_title = "Steamworks Documentation: Store graphical assets";
constexpr std::string_view k_steam_url = "https://partner.steamgames.com/doc/store/assets/standard";
constexpr std::string_view k_youtube_title = "YouTube Data API: Videos resource (snippet)";
constexpr std::string_view k_youtube_url = "https://developers.google.com/youtube/v3/docs/videos";
constexpr std::string_view k_amazon_75_title =
    "Amazon cut product titles to 75 characters from 27 Jul 2026, a third-party summary of "
    "Amazon's Seller Forums notice (DEV Community)";
constexpr std::string_view k_amazon_75_url =
    "https://dev.to/toolmaxo/"
    "amazon-cut-product-titles-to-75-characters-a-small-checker-that-finds-every-problem-2b0a";
constexpr std::string_view k_ebay_title = "eBay Trading API user guide: Listing title";
constexpr std::string_view k_ebay_url =
    "https://developer.ebay.com/api-docs/user-guides/static/trading-user-guide/"
    "listing-title.html";
constexpr std::string_view k_google_play_title =
    "Google Play Store specs, a third-party summary of support.google.com (March 2026)";
constexpr std::string_view k_google_play_url =
    "https://raw.githubusercontent.com/coreyhaines31/marketingskills/HEAD/skills/aso/references/"
    "google-play-specs.md";
constexpr std::string_view k_gumroad_title =
    "Preview images that convert (Gumroad recommends 1280 x 720), ecomtools.dev";
constexpr std::string_view k_gumroad_url = "https://ecomtools.dev/articles/preview-images-convert";
constexpr std::string_view k_hepsiburada_title =
    "Hepsiburada Entegrasyon - Haziran 2025 (10 görsel)";
constexpr std::string_view k_hepsiburada_url =
    "https://developers.hepsiburada.com/hepsiburada/changelog/hepsiburada-entegrasyon-haziran-2025";
constexpr std::string_view k_linkedin_title =
    "LinkedIn API requirements (posts up to 3,000 characters), a third-party summary, Ayrshare";
constexpr std::string_view k_linkedin_url =
    "https://www.ayrshare.com/docs/apis/post/social-networks/linkedin";
constexpr std::string_view k_pinterest_title = "Pinterest Help: Pinterest product specs";
constexpr std::string_view k_pinterest_url =
    "https://help.pinterest.com/en/business/article/pinterest-product-specs";
constexpr std::string_view k_shopify_title = "Shopify Dev: Manage media for products";
constexpr std::string_view k_shopify_url =
    "https://shopify.dev/docs/apps/build/online-store/product-media";
constexpr std::string_view k_tiktok_title =
    "TikTok for Developers: Content Posting API Media Requirements (Dec 15, 2026)";
constexpr std::string_view k_tiktok_url =
    "https://developers.tiktok.com/doc/content-posting-api-media-requirements";
constexpr std::string_view k_trendyol_title =
    "Trendyol Developers: Product Services Best Practices";
constexpr std::string_view k_trendyol_url =
    "https://developers.trendyol.com/v3.0/docs/3-product-integration";
constexpr std::string_view k_x_title = "X Developer Platform: Counting characters";
constexpr std::string_view k_x_url = "https://docs.x.com/fundamentals/counting-characters";
constexpr std::string_view k_microsoft_title =
    "Microsoft Learn: App screenshots, images, and trailers";
constexpr std::string_view k_microsoft_url =
    "https://learn.microsoft.com/windows/apps/publish/publish-your-app/msix/"
    "screenshots-and-images";

// clang-format off
constexpr PlatformRule k_platform_rule_rows[] = {
  // platform        governs                      role           value          source                                           read
  {"amazon",         G::pictures_max,             "",            "9",           k_amazon_images_title,   k_amazon_images_url,   k_rules_read,
   "at most 9 pictures: the main image and 8 more",               "en fazla 9 görsel: ana görsel ve 8 ek görsel"},
  {"amazon",         G::keyword_bytes,            "",            "249",         k_amazon_terms_title,    k_amazon_terms_url,    k_rules_read,
   "search terms under 250 bytes",                                "arama terimleri 250 bayttan az"},
  {"amazon",         G::keyword_separator,        "",            "space",       k_amazon_terms_title,    k_amazon_terms_url,    k_rules_read,
   "search terms separated by spaces",                            "arama terimleri boşlukla ayrılır"},
  {"amazon",         G::keywords_without_brand,   "",            "yes",         k_amazon_terms_title,    k_amazon_terms_url,    k_rules_read,
   "no brand names in the search terms",                          "arama terimlerinde marka adı yok"},
  {"amazon",         G::title_banned_characters,  "",            "!$?_{}^¬¦",   k_amazon_title_title,    k_amazon_title_url,    k_rules_read,
   "no ! $ ? _ { } ^ ¬ ¦ in the title",                           "başlıkta ! $ ? _ { } ^ ¬ ¦ yok"},
  {"amazon",         G::bullet_points_max,        "",            "5",           k_amazon_title_title,    k_amazon_title_url,    k_rules_read,
   "up to 5 bullet points",                                       "en fazla 5 madde"},
  {"amazon",         G::title_max,                "",            "75",          k_amazon_75_title,       k_amazon_75_url,       k_read_2027_01,
   "a title of at most 75 characters",                            "en fazla 75 karakterlik başlık"},
  {"appStore",       G::subtitle_max,             "",            "30",          k_apple_info_title,      k_apple_info_url,      k_rules_read,
   "a subtitle of at most 30 characters",                         "en fazla 30 karakterlik alt başlık"},
  {"appStore",       G::promotional_text_max,     "",            "170",         k_apple_limits_title,     k_apple_limits_url,     k_rules_read,
   "a promotional text of at most 170 characters",                "en fazla 170 karakterlik tanıtım metni"},
  {"appStore",       G::keyword_bytes,            "",            "100",         k_apple_limits_title,     k_apple_limits_url,     k_rules_read,
   "keywords of at most 100 bytes",                               "anahtar kelimeler en fazla 100 bayt"},
  {"appStore",       G::keyword_separator,        "",            "comma",       k_apple_limits_title,     k_apple_limits_url,     k_rules_read,
   "keywords separated by commas",                                "anahtar kelimeler virgülle ayrılır"},
  {"etsy",           G::pictures_max,             "",            "10",          k_etsy_photos_title,     k_etsy_photos_url,     k_rules_read,
   "at most 10 pictures; the thumbnail is chosen from them",      "en fazla 10 görsel; küçük görsel bunlardan seçilir"},
  {"etsy",           G::tag_characters,           "",            "20",          k_etsy_title,            k_etsy_url,            k_rules_read,
   "13 tags of at most 20 characters each",                       "her biri en fazla 20 karakterlik 13 etiket"},
  {"etsy",           G::title_max,                "",            "140",         k_etsy_title,            k_etsy_url,            k_read_2027_01,
   "a title of at most 140 characters",                           "en fazla 140 karakterlik başlık"},
  {"ebay",           G::title_max,                "",            "80",          k_ebay_title,            k_ebay_url,            k_read_2027_01,
   "a title of at most 80 characters",                            "en fazla 80 karakterlik başlık"},
  {"googlePlay",     G::title_max,                "",            "30",          k_google_play_title,     k_google_play_url,     k_read_2027_01,
   "an app name of at most 30 characters",                        "en fazla 30 karakterlik uygulama adı"},
  {"gumroad",        G::slot_size,                "cover",       "1280x720",    k_gumroad_title,         k_gumroad_url,         k_read_2027_01,
   "cover 1280 x 720",                                            "kapak 1280 x 720"},
  {"hepsiburada",    G::pictures_max,             "",            "10",          k_hepsiburada_title,     k_hepsiburada_url,     k_read_2027_01,
   "at most 10 pictures",                                         "en fazla 10 görsel"},
  {"instagram",      G::hashtag_max,              "",            "5",           k_instagram_title,       k_instagram_url,       k_rules_read,
   "at most 5 hashtags",                                          "en fazla 5 hashtag"},
  {"pinterest",      G::title_max,                "",            "100",         k_pinterest_title,       k_pinterest_url,       k_read_2027_01,
   "a title of at most 100 characters",                           "en fazla 100 karakterlik başlık"},
  {"pinterest",      G::slot_size,                "pin",         "1000x1500",   k_pinterest_title,       k_pinterest_url,       k_read_2027_01,
   "pins of 1000 x 1500 (2:3)",                                   "1000 x 1500 (2:3) pinler"},
  {"shopify",        G::slot_size,                "cover",       "2048x2048",   k_shopify_title,         k_shopify_url,         k_read_2027_01,
   "square pictures of 2048 x 2048",                              "2048 x 2048 kare görseller"},
  {"linkedin",       G::description_max,          "",            "3000",        k_linkedin_title,        k_linkedin_url,        k_read_2027_01,
   "a post of at most 3,000 characters",                          "en fazla 3.000 karakterlik gönderi"},
  {"microsoftStore", G::picture_format,           "",            "png",         k_microsoft_title,       k_microsoft_url,       k_rules_read,
   "every picture as PNG",                                        "tüm görseller PNG"},
  {"microsoftStore", G::slot_min,                 "gallery",     "1",           k_microsoft_title,       k_microsoft_url,       k_rules_read,
   "at least 1 screenshot",                                       "en az 1 ekran görüntüsü"},
  {"steam",          G::slot_size,                "cover",       "920x430",     k_steam_title,           k_steam_url,           k_rules_read,
   "header capsule 920 x 430",                                    "başlık kapsülü 920 x 430"},
  {"steam",          G::slot_min,                 "gallery",     "5",           k_steam_title,           k_steam_url,           k_rules_read,
   "at least 5 screenshots",                                      "en az 5 ekran görüntüsü"},
  {"threads",        G::tag_max,                  "",            "1",           k_threads_title,         k_threads_url,         k_rules_read,
   "one topic tag per post",                                      "gönderi başına bir konu etiketi"},
  {"tiktok",         G::picture_format,           "",            "jpg",         k_tiktok_title,          k_tiktok_url,          k_read_2027_01,
   "photos as JPEG",                                              "fotoğraflar JPEG"},
  {"tiktokShop",     G::pictures_max,             "",            "9",           k_tiktok_shop_title,     k_tiktok_shop_url,     k_rules_read,
   "at most 9 pictures",                                          "en fazla 9 görsel"},
  {"trendyol",       G::description_max,          "",            "30000",       k_trendyol_title,        k_trendyol_url,        k_read_2027_01,
   "a description of at most 30,000 characters",                  "en fazla 30.000 karakterlik açıklama"},
  {"walmart",        G::language,                 "",            "en",          k_walmart_details_title, k_walmart_details_url, k_rules_read,
   "English only: the kit is written from the English draft",     "yalnızca İngilizce: kit İngilizce taslaktan yazılır"},
  {"walmart",        G::title_banned_characters,  "",            "~!*$",        k_walmart_details_title, k_walmart_details_url, k_rules_read,
   "no ~ ! * $ in the title",                                     "başlıkta ~ ! * $ yok"},
  {"walmart",        G::slot_size,                "productMain", "2200x2200",   k_walmart_images_title,  k_walmart_images_url,  k_rules_read,
   "main image 2200 x 2200",                                      "ana görsel 2200 x 2200"},
  {"walmart",        G::slot_max_mb,              "productMain", "5",           k_walmart_images_title,  k_walmart_images_url,  k_rules_read,
   "pictures of at most 5 MB",                                    "görseller en fazla 5 MB"},
  {"youtube",        G::description_bytes,        "",            "5000",        k_youtube_title,         k_youtube_url,         k_rules_read,
   "a description of at most 5,000 bytes",                        "açıklama en fazla 5.000 bayt"},
  {"youtube",        G::tag_total_characters,     "",            "500",         k_youtube_title,         k_youtube_url,         k_rules_read,
   "tags of at most 500 characters in all",                       "etiketler toplam en fazla 500 karakter"},
  {"x",              G::title_max,                "",            "280",         k_x_title,               k_x_url,               k_read_2027_01,
   "a post of at most 280 characters",                            "en fazla 280 karakterlik gönderi"},
};

struct GovernsName {
  Governs governs;
  std::string_view name;
};
constexpr GovernsName k_governs_names[] = {
  {G::hashtag_max,             "hashtagMax"},
  {G::tag_max,                 "tagMax"},
  {G::tag_characters,          "tagCharacters"},
  {G::tag_total_characters,    "tagTotalCharacters"},
  {G::keyword_bytes,           "keywordBytes"},
  {G::keyword_separator,       "keywordSeparator"},
  {G::keywords_without_brand,  "keywordsWithoutBrand"},
  {G::title_banned_characters, "titleBannedCharacters"},
  {G::language,                "language"},
  {G::pictures_max,            "picturesMax"},
  {G::picture_format,          "pictureFormat"},
  {G::slot_size,               "slotSize"},
  {G::slot_min,                "slotMin"},
  {G::slot_max_mb,             "slotMaxMb"},
  {G::subtitle_max,            "subtitleMax"},
  {G::promotional_text_max,    "promotionalTextMax"},
  {G::description_bytes,       "descriptionBytes"},
  {G::bullet_points_max,       "bulletPointsMax"},
  {G::title_max,               "titleMax"},
  {G::description_max,         "descriptionMax"},
};
// clang-format on

// Not checked, for want of a page that states their limits (the generic profiles stand for
// no one platform): each keeps its built-in profile.
constexpr std::string_view k_rules_unchecked[] = {
    "alibaba",        "aliexpress",    "creativeMarket",    "envato",
    "facebook",       "n11",           "other-marketplace", "other-social",
    "other-software", "other-website", "shopier",           "squarespace",
    "webflow",        "wix",           "woocommerce",       "wordpress"};

std::optional<int> rule_int(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "2200x2200" as width and height.
std::optional<std::pair<int, int>> rule_size(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto w = rule_int(text.substr(0, x));
  auto h = rule_int(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

// Lowers the slot maxima from the last slot forward until the pictures (not videos) of all
// slots add up to at most `limit`; a slot left with no picture is dropped.
void cap_pictures(std::vector<ImageSlot>& slots, int limit) {
  auto is_picture = [](const ImageSlot& s) { return s.role != "video"; };
  int total = 0;
  for (const ImageSlot& s : slots)
    if (is_picture(s)) total += s.max;
  for (auto it = slots.rbegin(); it != slots.rend() && total > limit; ++it) {
    if (!is_picture(*it)) continue;
    const int cut = std::min(it->max, total - limit);
    it->max -= cut;
    it->min = std::min(it->min, it->max);
    total -= cut;
  }
  std::erase_if(slots, [&](const ImageSlot& s) { return is_picture(s) && s.max <= 0; });
}

}  // namespace

std::span<const PlatformRule> platform_rules() { return k_platform_rule_rows; }

std::vector<const PlatformRule*> rules_for(std::string_view id) {
  std::vector<const PlatformRule*> out;
  for (const PlatformRule& rule : k_platform_rule_rows)
    if (rule.platform == id) out.push_back(&rule);
  return out;
}

const PlatformRule* find_rule(std::string_view id, Governs what, std::string_view role) {
  for (const PlatformRule& rule : k_platform_rule_rows)
    if (rule.platform == id && rule.governs == what && rule.role == role) return &rule;
  return nullptr;
}

std::optional<int> rule_number(const PlatformRule* rule) {
  if (rule == nullptr) return std::nullopt;
  return rule_int(rule->value);
}

std::string_view governs_name(Governs what) {
  for (const GovernsName& entry : k_governs_names)
    if (entry.governs == what) return entry.name;
  return "";
}

std::string_view rule_status(std::string_view id) {
  if (std::any_of(std::begin(k_platform_rule_rows), std::end(k_platform_rule_rows),
                  [&](const PlatformRule& r) { return r.platform == id; }))
    return "rules";
  return "unchecked";
}

std::span<const std::string_view> platforms_unchecked() { return k_rules_unchecked; }

PlatformProfile apply_rules(PlatformProfile p) {
  for (const PlatformRule* rule : rules_for(p.id)) {
    const std::optional<int> number = rule_int(rule->value);
    switch (rule->governs) {
      case G::hashtag_max:
        // The keyword items are the hashtags of a caption.
        if (number) {
          p.hashtag_max = *number;
          p.hashtag_safe = std::min(p.hashtag_safe.value_or(*number), *number);
          p.tag_max = std::min(p.tag_max, *number);
          p.tag_safe = std::min(p.tag_safe, *number);
        }
        break;
      case G::tag_max:
        if (number) {
          p.tag_max = std::min(p.tag_max, *number);
          p.tag_safe = std::min(p.tag_safe, *number);
        }
        break;
      case G::pictures_max:
        if (number) cap_pictures(p.slots, *number);
        break;
      case G::picture_format:
        for (ImageSlot& slot : p.slots)
          if (slot.role != "video") slot.format = std::string(rule->value);
        break;
      case G::slot_size:
        if (auto size = rule_size(rule->value)) {
          for (ImageSlot& slot : p.slots) {
            if (slot.role != rule->role) continue;
            slot.width = size->first;
            slot.height = size->second;
          }
        }
        break;
      case G::slot_min:
        for (ImageSlot& slot : p.slots)
          if (slot.role == rule->role && number) slot.min = std::min(*number, slot.max);
        break;
      case G::slot_max_mb:
        for (ImageSlot& slot : p.slots)
          if (slot.role == rule->role && number) slot.max_mb = double(*number);
        break;
      case G::title_max:
        if (number && *number < p.title_max) {
          p.title_max = *number;
          p.title_safe = std::min(p.title_safe, safe_limit(*number, p.safety_margin_percent));
        }
        break;
      default:
        break;  // read where the field files and the review are made
    }
  }
  return p;
}

std::vector<std::string> rules_lines(std::string_view id, std::string_view lang) {
  std::vector<std::string> lines;
  const std::vector<const PlatformRule*> rules = rules_for(id);
  const bool tr = lang == "tr";
  if (rules.empty()) {
    // A profile the catalogue does not know has nothing to say.
    if (std::find(std::begin(k_rules_unchecked), std::end(k_rules_unchecked), id) ==
        std::end(k_rules_unchecked))
      return lines;
    lines.emplace_back(tr ? "Kurallar platformun sayfalarına göre kontrol edilmedi: kit yerleşik "
                            "değerleri izler."
                          : "Rules not checked against the platform's pages: the kit follows the "
                            "built-in values.");
    return lines;
  }
  std::string_view read = rules.front()->read;
  for (const PlatformRule* rule : rules) read = std::max(read, rule->read);
  lines.push_back(std::string(tr ? "Kontrol edilen kurallar " : "Rules checked ") +
                  std::string(read) + ":");
  for (const PlatformRule* rule : rules) {
    std::string line = "- ";
    line += tr ? rule->text_tr : rule->text_en;
    line += " (";
    line += rule->source_title;
    line += ", ";
    line += rule->read;
    line += ")";
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace korvessa::catalogue
