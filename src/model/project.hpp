#pragma once
// The project record: one product described once, the platforms it is prepared for, its
// sales languages, images and editing state.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/offer.hpp"
#include "support/json.hpp"
#include "support/shared_text.hpp"

namespace korvessa::model {

struct ProductInfo {
  std::string name, title, summary, target, included, keywords, license;
  std::string brand_name, brand_tone, website;
  // Category field key -> text, in the order stored.
  std::vector<std::pair<std::string, std::string>> extra;

  // Keys this record does not name, kept and written back unchanged; and which named keys
  // were absent (or of the wrong type) when read, so that absent stays absent on writing.
  support::Json unknown = support::Json::object();
  std::vector<std::string> absent_keys;
};

// The product's texts by their JSON key, in the record's order: the one table that drafting,
// the locks, the editors and the actions address a product text by.
struct ProductText {
  std::string_view key;
  std::string ProductInfo::*member;
};
// clang-format off
inline constexpr ProductText k_product_texts[] = {
    {"name",      &ProductInfo::name},      {"title",     &ProductInfo::title},
    {"summary",   &ProductInfo::summary},   {"target",    &ProductInfo::target},
    {"included",  &ProductInfo::included},  {"keywords",  &ProductInfo::keywords},
    {"license",   &ProductInfo::license},   {"brandName", &ProductInfo::brand_name},
    {"brandTone", &ProductInfo::brand_tone}, {"website",   &ProductInfo::website},
};
// clang-format on

// The text of `key` in `product`; nullptr for a key that names no product text.
inline std::string* product_text(ProductInfo& product, std::string_view key) {
  for (const auto& field : k_product_texts) {
    if (field.key == key) return &(product.*field.member);
  }
  return nullptr;
}
inline const std::string* product_text(const ProductInfo& product, std::string_view key) {
  return product_text(const_cast<ProductInfo&>(product), key);
}

// The bytes of the original kept under `hash` (see ProjectImage::original_hash); nothing when
// they cannot be had. Callable from any thread.
using OriginalReader = std::function<std::optional<std::string>(std::string_view hash)>;

struct ProjectImage {
  std::string id;
  std::string name;
  // Shared by every copy of the project: a copy costs nothing however large the item.
  support::SharedText data_url;
  std::vector<std::string> roles;
  std::string media_type;
  // The picked file as it was, kept beside the reduced data URL, for rendering every slot at
  // full detail. The store keeps it apart under `original_hash` (SHA-256 of its bytes,
  // stored as `originalHash`); a project file or backup that carries it holds its data URL
  // (`originalDataUrl`), which reading puts in `original_data_url`. Both empty: no original.
  std::string original_hash;
  support::SharedText original_data_url;
  // Set when the store could not read the item's data: it stays in the project by its name
  // and roles, with an empty data URL, until the user removes it. Stored as `unreadable`
  // only when set.
  bool unreadable = false;

  support::Json unknown = support::Json::object();
  std::vector<std::string> absent_keys;

  [[nodiscard]] bool is_video() const { return media_type.rfind("video", 0) == 0; }
  [[nodiscard]] bool has_original() const {
    return !original_hash.empty() || !original_data_url.empty();
  }
  // True when the item's data is known to be gone: marked unreadable, or read from the store
  // when first used and found broken. A picture not read yet counts as there, and is not
  // read to find out. An empty data URL alone (a reduced save's) does not count.
  [[nodiscard]] bool data_missing() const {
    return unreadable || (!data_url.tag().empty() && data_url.ready() && data_url.empty());
  }
};

// What the user chose in a group of platforms they left, brought back when they return to it.
struct GroupChoice {
  std::string group;
  std::string scope_mode;
  std::string active_platform_id;
  std::vector<std::string> selected_platform_ids;
  std::string category_id;
  std::string subcategory;
};

struct Project {
  std::string id;
  std::string name;
  std::string created_at;
  std::string updated_at;
  std::string app_language;
  std::string output_language;
  std::optional<std::string> sales_language_selection;
  std::optional<std::string> translation_provider_id;
  std::string group;
  std::string scope_mode;
  std::string active_platform_id;
  std::vector<std::string> selected_platform_ids;
  std::vector<std::string> favorite_platform_ids;
  std::string category_id;
  std::string subcategory;
  ProductInfo product;
  std::vector<ProjectImage> images;
  std::vector<std::string> locked_fields;
  int step = 0;
  std::optional<bool> project_name_edited;
  // Words the seller added to the project's dictionary ("Add to dictionary"): never flagged
  // by the spelling check. Absent until the first word is added.
  std::optional<std::vector<std::string>> spelling_ignore;
  // The export's spelling report switch, remembered per project; absent until first set.
  std::optional<bool> spelling_report;
  // The choices of the groups the user left, one per group ("groupChoices", keyed by group);
  // written only when there is one, so that other projects keep their bytes.
  std::vector<GroupChoice> group_choices;
  // What the product sells for and the combinations it comes in; absent until the seller
  // gives one, and written only then.
  std::optional<Offer> offer;
  std::optional<Variants> variants;

  // Keys this record does not name, kept and written back unchanged; and which named keys
  // were absent (or of the wrong type) when read, so that absent stays absent on writing:
  // such a key is left out while its field still holds the default (model/project_json.hpp).
  // `salesLanguageSelection`, `translationProviderId`, `projectNameEdited`, `spellingIgnore`
  // and `spellingReport` show absence through their optional instead.
  support::Json unknown = support::Json::object();
  std::vector<std::string> absent_keys;
};

}  // namespace korvessa::model
