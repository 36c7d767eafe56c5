#pragma once
// Shared helpers of the store tests: a scratch folder and small projects.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/project.hpp"
#include "model/project_json.hpp"
#include "store/local_store.hpp"
#include "support/json.hpp"
#include "support/scratch.hpp"

namespace korvessa::store {

// A fresh folder under the system's temporary folder, removed at the end of the test.
using ScratchDir = support::testing::ScratchFolder;

// "p7" from "p" and 7, built by appending (GCC 12 warns falsely about "p" + std::to_string(7)).
inline std::string numbered(std::string_view prefix, long long n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

// A base64 data URL of exactly `length` characters, filled with `fill`.
inline std::string big_data_url(char fill, std::size_t length) {
  std::string prefix = "data:image/jpeg;base64,";
  return prefix + std::string(length > prefix.size() ? length - prefix.size() : 0, fill);
}

inline model::ProjectImage make_image(std::string id, std::string data_url) {
  model::ProjectImage image;
  image.id = std::move(id);
  image.name = image.id + ".jpg";
  image.data_url = std::move(data_url);
  image.roles = {"gallery"};
  image.media_type = "image/jpeg";
  return image;
}

inline model::Project make_project(std::string id, std::string name,
                                   const std::vector<std::string>& data_urls = {}) {
  model::Project project;
  project.id = std::move(id);
  project.name = std::move(name);
  project.created_at = "2026-01-01T00:00:00.000Z";
  project.updated_at = project.created_at;
  project.app_language = "tr";
  project.output_language = "en";
  project.group = "marketplace";
  project.scope_mode = "single";
  project.active_platform_id = "etsy";
  project.category_id = "digital";
  project.subcategory = "Planner";
  for (std::size_t i = 0; i < data_urls.size(); ++i) {
    project.images.push_back(make_image(project.id + "-img" + std::to_string(i), data_urls[i]));
  }
  return project;
}

inline ProjectPtr project_ptr(std::string id, std::string name,
                              const std::vector<std::string>& data_urls = {}) {
  return std::make_shared<const model::Project>(
      make_project(std::move(id), std::move(name), data_urls));
}

// What a plain write of the whole list stores.
inline std::string compact_array(const ProjectList& list) {
  support::Json array = support::Json::array();
  for (const auto& p : list) array.push_back(model::to_json(*p));
  return support::stringify(array, 0);
}

}  // namespace korvessa::store
