#pragma once
// The store the benchmarks measure against: projects holding three pictures of
// 150,000-character data URLs each.

#include <cstddef>
#include <string>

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

}  // namespace korvessa::bench
