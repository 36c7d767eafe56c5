#pragma once
// JSON form of the project record. Reading is total: a named key that is missing or holds
// a value of the wrong JSON type reads as the field's default and is remembered in
// `absent_keys`; keys the record does not name go to `unknown`. Writing lists the named keys
// in record order, then the unknown ones unchanged. A named key remembered as absent is left
// out while its field still holds the default, so a project read and written back keeps its
// shape; once an edit gives the field a value, the key is written.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "model/project.hpp"
#include "support/json.hpp"

namespace korvessa::model {

[[nodiscard]] ProductInfo product_from_json(const support::Json& value);
[[nodiscard]] ProjectImage image_from_json(const support::Json& value);
// `value` that is not an object reads as a project whose every named key is absent.
[[nodiscard]] Project project_from_json(const support::Json& value);
// The same, taking the large texts (the items' data URLs) over instead of copying them.
[[nodiscard]] Project project_from_json(support::Json&& value);

[[nodiscard]] support::Json to_json(const ProductInfo& product);
[[nodiscard]] support::Json to_json(const ProjectImage& image);
[[nodiscard]] support::Json to_json(const Project& project);

// Named keys of each record, in the order they are written.
inline constexpr std::string_view k_project_keys[] = {"id",
                                                      "name",
                                                      "createdAt",
                                                      "updatedAt",
                                                      "appLanguage",
                                                      "outputLanguage",
                                                      "salesLanguageSelection",
                                                      "translationProviderId",
                                                      "group",
                                                      "scopeMode",
                                                      "activePlatformId",
                                                      "selectedPlatformIds",
                                                      "favoritePlatformIds",
                                                      "categoryId",
                                                      "subcategory",
                                                      "product",
                                                      "images",
                                                      "lockedFields",
                                                      "step",
                                                      "projectNameEdited",
                                                      "spellingIgnore",
                                                      "spellingReport",
                                                      "groupChoices",
                                                      "offer",
                                                      "variants"};
inline constexpr std::string_view k_product_keys[] = {
    "name",    "title",     "summary",   "target",  "included", "keywords",
    "license", "brandName", "brandTone", "website", "extra"};
inline constexpr std::string_view k_image_keys[] = {
    "id", "name", "dataUrl", "roles", "mediaType", "unreadable", "originalHash", "originalDataUrl"};

}  // namespace korvessa::model
