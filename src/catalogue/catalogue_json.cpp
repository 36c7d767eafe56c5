#include "catalogue/catalogue_json.hpp"

#include <cmath>
#include <cstdint>

#include "catalogue/platform_rules.hpp"

namespace korvessa::catalogue {

using support::Json;

namespace {

template <typename T>
void put_optional(Json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}

Json string_array(const std::vector<std::string>& items) {
  Json array = Json::array();
  for (const std::string& item : items) array.push_back(item);
  return array;
}

// A whole number of megabytes is kept as an integer so that every JSON writer prints "2".
Json number(double value) {
  constexpr double k_exact_integer_limit = 9007199254740992.0;  // 2^53
  if (std::isfinite(value) && std::floor(value) == value &&
      std::fabs(value) < k_exact_integer_limit) {
    return static_cast<std::int64_t>(value);
  }
  return value;
}

}  // namespace

Json to_json(const LocalizedText& text) {
  Json object = Json::object();
  object["tr"] = text.tr;
  object["en"] = text.en;
  object["zh"] = text.zh;
  object["hi"] = text.hi;
  object["es"] = text.es;
  object["ar"] = text.ar;
  return object;
}

Json to_json(const LocalizedList& list) {
  Json object = Json::object();
  object["tr"] = string_array(list.tr);
  object["en"] = string_array(list.en);
  object["zh"] = string_array(list.zh);
  object["hi"] = string_array(list.hi);
  object["es"] = string_array(list.es);
  object["ar"] = string_array(list.ar);
  return object;
}

Json slot_to_json(const ImageSlot& slot) {
  Json object = Json::object();
  object["role"] = slot.role;
  object["min"] = slot.min;
  object["max"] = slot.max;
  object["label"] = to_json(slot.label);
  object["preset"] = slot.preset;
  put_optional(object, "width", slot.width);
  put_optional(object, "height", slot.height);
  put_optional(object, "format", slot.format);
  put_optional(object, "fit", slot.fit);
  if (slot.max_mb) object["maxMb"] = number(*slot.max_mb);
  return object;
}

Json profile_to_json(const PlatformProfile& p) {
  Json object = Json::object();
  object["id"] = p.id;
  object["version"] = p.version;
  object["profileDepth"] = p.profile_depth;
  object["group"] = p.group;
  object["name"] = to_json(p.name);
  object["defaultOutputLanguage"] = p.default_output_language;
  object["safetyMarginPercent"] = p.safety_margin_percent;
  object["titleMax"] = p.title_max;
  object["titleSafe"] = p.title_safe;
  object["shortMax"] = p.short_max;
  object["shortSafe"] = p.short_safe;
  put_optional(object, "longMax", p.long_max);
  put_optional(object, "longSafe", p.long_safe);
  object["tagMax"] = p.tag_max;
  object["tagSafe"] = p.tag_safe;
  put_optional(object, "hashtagMax", p.hashtag_max);
  put_optional(object, "hashtagSafe", p.hashtag_safe);
  object["fileNameMax"] = p.file_name_max;
  object["fileNameSafe"] = p.file_name_safe;
  put_optional(object, "fileMaxCount", p.file_max_count);
  put_optional(object, "fileMaxMb", p.file_max_mb);
  put_optional(object, "videoMaxMb", p.video_max_mb);
  Json slots = Json::array();
  for (const ImageSlot& slot : p.slots) slots.push_back(slot_to_json(slot));
  object["slots"] = std::move(slots);
  object["exportFiles"] = string_array(p.export_files);
  if (p.readme_steps) object["readmeSteps"] = to_json(*p.readme_steps);
  object["criticalRules"] = to_json(p.critical_rules);
  if (p.seo_tips) object["seoTips"] = to_json(*p.seo_tips);
  if (p.knowledge) object["knowledge"] = string_array(*p.knowledge);
  object["url"] = p.url;
  return object;
}

Json field_to_json(const CategoryField& field) {
  Json object = Json::object();
  object["key"] = field.key;
  object["label"] = to_json(field.label);
  object["placeholder"] = to_json(field.placeholder);
  object["max"] = field.max;
  return object;
}

Json category_to_json(const ProductCategory& category) {
  Json object = Json::object();
  object["id"] = category.id;
  object["group"] = category.group;
  object["name"] = to_json(category.name);
  object["subcategories"] = to_json(category.subcategories);
  Json required = Json::array();
  for (const CategoryField& field : category.required_fields)
    required.push_back(field_to_json(field));
  object["requiredFields"] = std::move(required);
  Json optional = Json::array();
  for (const CategoryField& field : category.optional_fields)
    optional.push_back(field_to_json(field));
  object["optionalFields"] = std::move(optional);
  object["keywordSeeds"] = to_json(category.keyword_seeds);
  return object;
}

Json rules_to_json(std::string_view id) {
  Json out = Json::array();
  for (const PlatformRule* rule : rules_for(id)) {
    Json object = Json::object();
    object["platform"] = rule->platform;
    object["governs"] = governs_name(rule->governs);
    if (!rule->role.empty()) object["role"] = rule->role;
    object["value"] = rule->value;
    Json source = Json::object();
    source["title"] = rule->source_title;
    source["url"] = rule->source_url;
    object["source"] = std::move(source);
    object["read"] = rule->read;
    out.push_back(std::move(object));
  }
  return out;
}

}  // namespace korvessa::catalogue
