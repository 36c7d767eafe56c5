#include "model/project_json.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/strings.hpp"

namespace korvessa::model {
namespace {

using support::Json;

template <std::size_t N>
bool is_named(const std::string_view (&keys)[N], std::string_view key) {
  return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// Reads named keys of one JSON object, noting each one that is missing or mistyped.
class Reader {
 public:
  Reader(const Json& object, std::vector<std::string>& absent)
      : m_object(object), m_absent(absent) {}

  [[nodiscard]] const Json* find(std::string_view key) const {
    if (!m_object.is_object()) return nullptr;
    auto it = m_object.find(std::string(key));
    return it == m_object.end() ? nullptr : &*it;
  }

  // The value at `key` when `accept` holds for it; otherwise notes the key as absent.
  template <typename Accept>
  const Json* take(std::string_view key, Accept accept) {
    const Json* v = find(key);
    if (v && accept(*v)) return v;
    m_absent.emplace_back(key);
    return nullptr;
  }

  std::string text(std::string_view key) {
    const Json* v = take(key, [](const Json& j) { return j.is_string(); });
    return v ? v->get<std::string>() : std::string();
  }

  std::optional<std::string> optional_text(std::string_view key) const {
    const Json* v = find(key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
  }

  // A list of texts; items that are not texts are dropped.
  std::vector<std::string> texts(std::string_view key) {
    std::vector<std::string> out;
    if (const Json* v = take(key, [](const Json& j) { return j.is_array(); })) {
      for (const Json& item : *v) {
        if (item.is_string()) out.push_back(item.get<std::string>());
      }
    }
    return out;
  }

 private:
  const Json& m_object;
  std::vector<std::string>& m_absent;
};

template <std::size_t N>
Json unknown_keys(const Json& object, const std::string_view (&named)[N]) {
  Json out = Json::object();
  if (!object.is_object()) return out;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!is_named(named, it.key())) out[it.key()] = it.value();
  }
  return out;
}

std::optional<int> as_int(const Json& v) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
      return static_cast<int>(u);
    }
    auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
    return static_cast<int>(i);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::isfinite(d) && std::trunc(d) == d && d >= std::numeric_limits<int>::min() &&
        d <= std::numeric_limits<int>::max()) {
      return static_cast<int>(d);
    }
  }
  return std::nullopt;
}

// Writes named keys, leaving out those read as absent whose field still holds the default.
class Writer {
 public:
  explicit Writer(const std::vector<std::string>& absent) : m_absent(absent) {}

  void put(std::string_view key, Json value, bool is_default) {
    if (is_default && support::contains(m_absent, key)) return;
    m_out[std::string(key)] = std::move(value);
  }
  void text(std::string_view key, const std::string& value) { put(key, value, value.empty()); }
  void texts(std::string_view key, const std::vector<std::string>& values) {
    put(key, Json(values), values.empty());
  }
  Json finish(const Json& unknown) && {
    if (unknown.is_object()) {
      for (auto it = unknown.begin(); it != unknown.end(); ++it) {
        if (!m_out.contains(it.key())) m_out[it.key()] = it.value();
      }
    }
    return std::move(m_out);
  }

 private:
  const std::vector<std::string>& m_absent;
  Json m_out = Json::object();
};

bool is_blank(const ProductInfo& p) {
  return p.name.empty() && p.title.empty() && p.summary.empty() && p.target.empty() &&
         p.included.empty() && p.keywords.empty() && p.license.empty() && p.brand_name.empty() &&
         p.brand_tone.empty() && p.website.empty() && p.extra.empty() &&
         (!p.unknown.is_object() || p.unknown.empty());
}

}  // namespace

ProductInfo product_from_json(const Json& value) {
  ProductInfo p;
  Reader r(value, p.absent_keys);
  for (const auto& field : k_product_texts) p.*field.member = r.text(field.key);
  if (const Json* extra = r.take("extra", [](const Json& j) { return j.is_object(); })) {
    for (auto it = extra->begin(); it != extra->end(); ++it) {
      if (it.value().is_string()) p.extra.emplace_back(it.key(), it.value().get<std::string>());
    }
  }
  p.unknown = unknown_keys(value, k_product_keys);
  return p;
}

ProjectImage image_from_json(const Json& value) {
  ProjectImage image;
  Reader r(value, image.absent_keys);
  image.id = r.text("id");
  image.name = r.text("name");
  image.data_url = r.text("dataUrl");
  image.roles = r.texts("roles");
  image.media_type = r.text("mediaType");
  const Json* unreadable = r.find("unreadable");
  image.unreadable = unreadable && unreadable->is_boolean() && unreadable->get<bool>();
  // Absent in every project made before originals were kept: not noted as absent.
  if (const Json* hash = r.find("originalHash"); hash && hash->is_string()) {
    image.original_hash = hash->get<std::string>();
  }
  if (const Json* original = r.find("originalDataUrl"); original && original->is_string()) {
    image.original_data_url = original->get<std::string>();
  }
  image.unknown = unknown_keys(value, k_image_keys);
  return image;
}

Project project_from_json(Json&& value) {
  // The data URLs move out of the items first, each to be put into its item afterwards.
  std::vector<std::pair<std::size_t, std::string>> data_urls;  // item index, text
  auto images = value.is_object() ? value.find("images") : value.end();
  if (images != value.end() && images->is_array()) {
    std::size_t index = 0;  // among the items read: the objects
    for (Json& item : *images) {
      if (!item.is_object()) continue;
      auto data = item.find("dataUrl");
      if (data != item.end() && data->is_string()) {
        data_urls.emplace_back(index, std::move(data->get_ref<std::string&>()));
        *data = std::string();
      }
      ++index;
    }
  }
  Project p = project_from_json(std::as_const(value));
  for (auto& [index, text] : data_urls) p.images[index].data_url = std::move(text);
  return p;
}

Project project_from_json(const Json& value) {
  Project p;
  Reader r(value, p.absent_keys);
  p.id = r.text("id");
  p.name = r.text("name");
  p.created_at = r.text("createdAt");
  p.updated_at = r.text("updatedAt");
  p.app_language = r.text("appLanguage");
  p.output_language = r.text("outputLanguage");
  p.sales_language_selection = r.optional_text("salesLanguageSelection");
  p.translation_provider_id = r.optional_text("translationProviderId");
  p.group = r.text("group");
  p.scope_mode = r.text("scopeMode");
  p.active_platform_id = r.text("activePlatformId");
  p.selected_platform_ids = r.texts("selectedPlatformIds");
  p.favorite_platform_ids = r.texts("favoritePlatformIds");
  p.category_id = r.text("categoryId");
  p.subcategory = r.text("subcategory");
  if (const Json* product = r.take("product", [](const Json& j) { return j.is_object(); })) {
    p.product = product_from_json(*product);
  }
  if (const Json* images = r.take("images", [](const Json& j) { return j.is_array(); })) {
    for (const Json& item : *images) {
      if (item.is_object()) p.images.push_back(image_from_json(item));
    }
  }
  p.locked_fields = r.texts("lockedFields");
  const Json* step = r.find("step");
  std::optional<int> step_value = step ? as_int(*step) : std::nullopt;
  if (step_value) {
    p.step = *step_value;
  } else {
    p.absent_keys.emplace_back("step");
  }
  if (const Json* edited = r.find("projectNameEdited"); edited && edited->is_boolean()) {
    p.project_name_edited = edited->get<bool>();
  }
  if (const Json* ignore = r.find("spellingIgnore"); ignore && ignore->is_array()) {
    std::vector<std::string> words;
    for (const Json& item : *ignore) {
      if (item.is_string()) words.push_back(item.get<std::string>());
    }
    p.spelling_ignore = std::move(words);
  }
  if (const Json* report = r.find("spellingReport"); report && report->is_boolean()) {
    p.spelling_report = report->get<bool>();
  }
  if (const Json* groups = r.find("groupChoices"); groups && groups->is_object()) {
    for (auto it = groups->begin(); it != groups->end(); ++it) {
      if (!it.value().is_object()) continue;
      std::vector<std::string> ignored;
      Reader g(it.value(), ignored);
      p.group_choices.push_back(GroupChoice{.group = it.key(),
                                            .scope_mode = g.text("scopeMode"),
                                            .active_platform_id = g.text("activePlatformId"),
                                            .selected_platform_ids = g.texts("selectedPlatformIds"),
                                            .category_id = g.text("categoryId"),
                                            .subcategory = g.text("subcategory")});
    }
  }
  // An offer or variants of another JSON type stay unknown and are written back as read.
  if (const Json* offer = r.find("offer"); offer && offer->is_object()) {
    p.offer = offer_from_json(*offer);
  }
  if (const Json* variants = r.find("variants"); variants && variants->is_object()) {
    p.variants = variants_from_json(*variants);
  }
  p.unknown = unknown_keys(value, k_project_keys);
  if (value.is_object()) {
    for (std::string_view key : {"offer", "variants"}) {
      auto it = value.find(std::string(key));
      if (it != value.end() && !it->is_object()) p.unknown[std::string(key)] = *it;
    }
  }
  return p;
}

Json to_json(const ProductInfo& p) {
  Writer w(p.absent_keys);
  for (const auto& field : k_product_texts) w.text(field.key, p.*field.member);
  Json extra = Json::object();
  for (const auto& [key, text] : p.extra) extra[key] = text;
  w.put("extra", std::move(extra), p.extra.empty());
  return std::move(w).finish(p.unknown);
}

namespace {

Json image_json(const ProjectImage& image, const std::string& data_url) {
  Writer w(image.absent_keys);
  w.text("id", image.id);
  w.text("name", image.name);
  w.text("dataUrl", data_url);
  w.texts("roles", image.roles);
  w.text("mediaType", image.media_type);
  if (image.unreadable) w.put("unreadable", true, false);
  // Only the reference: the original's data goes into the files that carry originals (see
  // project_file.hpp), never into the store's copy of the project.
  if (!image.original_hash.empty()) w.put("originalHash", image.original_hash, false);
  return std::move(w).finish(image.unknown);
}

}  // namespace

Json to_json(const ProjectImage& image) { return image_json(image, image.data_url); }

Json to_json(const Project& p) {
  Writer w(p.absent_keys);
  w.text("id", p.id);
  w.text("name", p.name);
  w.text("createdAt", p.created_at);
  w.text("updatedAt", p.updated_at);
  w.text("appLanguage", p.app_language);
  w.text("outputLanguage", p.output_language);
  if (p.sales_language_selection)
    w.put("salesLanguageSelection", *p.sales_language_selection, false);
  if (p.translation_provider_id) w.put("translationProviderId", *p.translation_provider_id, false);
  w.text("group", p.group);
  w.text("scopeMode", p.scope_mode);
  w.text("activePlatformId", p.active_platform_id);
  w.texts("selectedPlatformIds", p.selected_platform_ids);
  w.texts("favoritePlatformIds", p.favorite_platform_ids);
  w.text("categoryId", p.category_id);
  w.text("subcategory", p.subcategory);
  w.put("product", to_json(p.product), is_blank(p.product));
  Json images = Json::array();
  for (std::size_t i = 0; i < p.images.size(); ++i) {
    images.push_back(to_json(p.images[i]));
  }
  w.put("images", std::move(images), p.images.empty());
  w.texts("lockedFields", p.locked_fields);
  w.put("step", p.step, p.step == 0);
  if (p.project_name_edited) w.put("projectNameEdited", *p.project_name_edited, false);
  if (p.spelling_ignore) w.put("spellingIgnore", Json(*p.spelling_ignore), false);
  if (p.spelling_report) w.put("spellingReport", *p.spelling_report, false);
  if (!p.group_choices.empty()) {
    Json groups = Json::object();
    for (const GroupChoice& choice : p.group_choices) {
      groups[choice.group] = Json{{"scopeMode", choice.scope_mode},
                                  {"activePlatformId", choice.active_platform_id},
                                  {"selectedPlatformIds", choice.selected_platform_ids},
                                  {"categoryId", choice.category_id},
                                  {"subcategory", choice.subcategory}};
    }
    w.put("groupChoices", std::move(groups), false);
  }
  if (p.offer) w.put("offer", to_json(*p.offer), false);
  if (p.variants) w.put("variants", to_json(*p.variants), false);
  return std::move(w).finish(p.unknown);
}

}  // namespace korvessa::model
