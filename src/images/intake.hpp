#pragma once
// Intake of picked files: pictures are decoded, reduced so that neither side exceeds 1000
// pixels and stored as JPEG data URLs without metadata; videos and other files are stored
// as read. Then the new items join the project with their first roles.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "images/slots.hpp"
#include "model/project.hpp"
#include "support/ids.hpp"
#include "support/result.hpp"

namespace korvessa::images {

// A file as the file picker hands it over.
struct PickedFile {
  std::string name;
  std::string mime_type;  // as the picker reports it; may be empty
  std::string bytes;
};

inline constexpr int k_intake_longest_side = 1000;
inline constexpr int k_intake_quality = 76;
inline constexpr std::size_t k_max_files_per_pick = 50;
// The message-line text for a file that could not be read; the file name follows.
inline constexpr std::string_view k_unreadable_message = "Bazı dosyalar okunamadı: ";

// The data URL to store for `file`. A file whose MIME type does not begin with "image/" is
// stored as read; so is a picture that does not decode. A picture is scaled by
// min(limit / width, limit / height, 1) (sizes rounded halves up, at least 1), laid onto
// white where transparent, and encoded as JPEG quality 76. Errors: a file over 200 MB or a
// picture over the pixel limits (the file counts as unreadable).
[[nodiscard]] Result<std::string> read_media_file(const PickedFile& file,
                                                  int longest_side = k_intake_longest_side);

// The new items made from a pick: the first 50 files in picked order, each with a new id,
// its name, its data URL, the role gallery and its picked MIME type. `message` is empty, or
// the unreadable-file text naming the last file that could not be read; `damage` is what is
// wrong with that file when it is a damaged picture (one of the reasons of decoding_rules.hpp:
// "the file ends early", ...), and empty otherwise.
struct ReadFiles {
  std::vector<model::ProjectImage> images;
  std::string message;
  std::string damage;
};
[[nodiscard]] ReadFiles read_picked_files(std::span<const PickedFile> files,
                                          support::IdGenerator& ids);

// The two halves of read_picked_files, for a caller that reads on a worker. First the data
// URL of each file of the pick (the first 50), in picked order, read on `threads` threads
// (0: every processor the process may use); `progress` hears of files read and files in all, one
// call at a time.
// `picture` hears, on the thread that read it, of each file that was decoded as a picture and
// reduced (its bytes are then worth keeping as the item's original), by its index; calls for
// different files may come at the same time.
using FilesReadCallback = std::function<void(std::size_t done, std::size_t total)>;
using PictureReadCallback = std::function<void(std::size_t index)>;
[[nodiscard]] std::vector<Result<std::string>> read_media_files(
    std::span<const PickedFile> files, unsigned threads = 0, const FilesReadCallback& progress = {},
    const PictureReadCallback& picture = {});
// Then the new items from those data URLs; only the files' names and types are used. Each
// non-empty element of `original_hashes` (by file) becomes its item's original_hash.
[[nodiscard]] ReadFiles make_items(std::span<const PickedFile> files,
                                   std::vector<Result<std::string>> read, support::IdGenerator& ids,
                                   std::span<const std::string> original_hashes = {});

// Add files in one step: read the pick, then append the new items to `project` with the
// lead role given out (see append_images). `changed` is false when no file was read, and
// `first_new_id` names the first new item otherwise.
struct AddedFiles {
  model::Project project;
  std::string message;
  bool changed = false;
  std::string first_new_id;
};
[[nodiscard]] AddedFiles add_files(const model::Project& project, std::span<const PickedFile> files,
                                   PlatformList platforms, support::IdGenerator& ids);

}  // namespace korvessa::images
