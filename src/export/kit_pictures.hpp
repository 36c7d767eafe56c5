#pragma once
// The picture files a platform's folder holds in an export, known before anything is
// rendered, so that other files of the kit (the import files) can name them.

#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/types.hpp"
#include "model/project.hpp"

namespace korvessa::export_ {

struct KitPicture {
  std::size_t image = 0;  // the project item it is drawn from
  std::string file;       // its name in the platform's picture folder
};

// The pictures (not the videos) of `platform`'s folder in an export of `project`, in upload
// order, each once, named as the export names them. Items whose data cannot be read are left
// out, as the export skips them.
[[nodiscard]] std::vector<KitPicture> kit_pictures(const model::Project& project,
                                                   const catalogue::PlatformProfile& platform);

}  // namespace korvessa::export_
