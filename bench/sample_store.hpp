#pragma once
// The store the benchmarks measure against: projects holding three pictures of
// 150,000-character data URLs each.

#include <cstddef>
#include <string>

#include "model/project.hpp"

namespace korvessa::bench {

inline constexpr int k_images_per_project = 3;
inline constexpr std::size_t k_image_chars = 150000;

// The data URL of picture `image` of project `project`: one of its own, k_image_chars long.
inline std::string image_data(int project, int image) {
  std::string url = "data:image/jpeg;base64,";
  const std::string tag = std::to_string(project) + "/" + std::to_string(image) + "+";
  while (url.size() < k_image_chars) url += tag;
  url.resize(k_image_chars);
  return url;
}

// Gives project `p`, numbered `n`, its k_images_per_project pictures: the first the main
// product picture, the others gallery pictures.
inline void add_sample_images(model::Project& p, int n) {
  for (int i = 0; i < k_images_per_project; ++i) {
    model::ProjectImage image;
    image.id = p.id + "-image-" + std::to_string(i);
    image.name = "image-" + std::to_string(i) + ".jpg";
    image.data_url = image_data(n, i);
    image.roles = {i == 0 ? "productMain" : "gallery"};
    image.media_type = "image/jpeg";
    p.images.push_back(std::move(image));
  }
}

}  // namespace korvessa::bench
