#include "export/render_cache.hpp"

// Windows keeps no rendered pictures yet: every export renders every picture. The keys are
// the same as on Linux, so a cache can be added behind these three functions alone.

namespace korvessa::export_ {

std::optional<RenderCache::Picture> RenderCache::find(const std::string&) const {
  return std::nullopt;
}

void RenderCache::keep(const std::string&, const Picture&) const {}

void RenderCache::trim() {}

}  // namespace korvessa::export_
