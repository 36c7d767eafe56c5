#include "images/intake.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "images/codec.hpp"
#include "images/decoding_rules.hpp"
#include "images/resample.hpp"
#include "support/data_url.hpp"
#include "support/processors.hpp"
#include "support/rounding.hpp"

namespace korvessa::images {
namespace {

// A file reader names content without a type this way.
constexpr std::string_view k_unknown_mime = "application/octet-stream";

std::string as_read(const PickedFile& file) {
  return support::build_data_url_base64(file.mime_type.empty() ? k_unknown_mime : file.mime_type,
                                        file.bytes);
}

}  // namespace

namespace {

// read_media_file, telling in `picture` whether the file was decoded as a picture.
Result<std::string> read_one(const PickedFile& file, int longest_side, bool& picture) {
  picture = false;
  if (file.bytes.size() > k_max_file_bytes)
    return make_error(ErrorCategory::invalid_input, "file over 200 MB: " + file.name);
  if (file.mime_type.rfind("image/", 0) != 0) return as_read(file);

  // Kept at most `longest_side` on its longer side: a large photo is decoded reduced to that.
  auto stored_scale = [longest_side](int width, int height) {
    return std::min({double(longest_side) / width, double(longest_side) / height, 1.0});
  };
  // Decoded at the smallest size that still covers the stored size (a JPEG by its DCT
  // scaling), then reduced with the high-quality filter.
  auto decoded = decode_image(file.bytes, stored_scale, 0);
  if (!decoded) {
    // Too large, or damaged: refused. Of a format the program does not draw: kept as read.
    if (decoded.error().category == ErrorCategory::invalid_input || is_damaged(decoded.error()))
      return decoded.error();
    return as_read(file);
  }
  const DecodedImage& source = *decoded;
  const double scale = stored_scale(source.own_width(), source.own_height());
  const int width = int(std::max(1LL, support::round_half_up_int(source.own_width() * scale)));
  const int height = int(std::max(1LL, support::round_half_up_int(source.own_height() * scale)));

  Result<std::string> jpeg = std::string();
  if (width == source.width && height == source.height) {
    jpeg = encode_image(source.view(), OutputFormat::jpg, k_intake_quality);
  } else {
    PixelBuffer reduced{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    ResampleWorkspace workspace;
    resample_lanczos3(source.view(), width, height, 0, 0, reduced.mutable_view(), workspace);
    jpeg = encode_image(reduced.view(), OutputFormat::jpg, k_intake_quality);
  }
  if (!jpeg) return jpeg.error();
  picture = true;
  return support::build_data_url_base64("image/jpeg", *jpeg);
}

}  // namespace

Result<std::string> read_media_file(const PickedFile& file, int longest_side) {
  bool picture = false;
  return read_one(file, longest_side, picture);
}

std::vector<Result<std::string>> read_media_files(std::span<const PickedFile> files,
                                                  unsigned threads,
                                                  const FilesReadCallback& progress,
                                                  const PictureReadCallback& picture_read) {
  files = files.first(std::min(files.size(), k_max_files_per_pick));
  std::vector<Result<std::string>> read(files.size(), std::string());
  if (threads == 0) threads = support::usable_processors();
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, files.size()));

  // Each thread takes the next file still unread; every result has its own place.
  std::atomic<std::size_t> next{0};
  std::mutex progress_mutex;
  std::size_t done = 0;
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      bool picture = false;
      read[i] = read_one(files[i], k_intake_longest_side, picture);
      if (picture && picture_read) picture_read(i);
      if (!progress) continue;
      std::lock_guard lock(progress_mutex);
      progress(++done, files.size());
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (auto& helper : helpers) helper.join();
  return read;
}

ReadFiles make_items(std::span<const PickedFile> files, std::vector<Result<std::string>> read,
                     support::IdGenerator& ids, std::span<const std::string> original_hashes) {
  ReadFiles out;
  for (std::size_t i = 0; i < read.size() && i < files.size(); ++i) {
    if (!read[i]) {
      out.message = std::string(k_unreadable_message) + files[i].name;
      out.damage.clear();
      for (const std::string_view reason :
           {detail::k_ends_early, detail::k_checksum_wrong, detail::k_data_damaged}) {
        if (read[i].error().message.ends_with(reason)) out.damage = reason;
      }
      continue;
    }
    model::ProjectImage image;
    image.id = ids.generate("dp");
    image.name = files[i].name;
    image.data_url = std::move(read[i].value());
    image.roles = {std::string(k_gallery_role)};
    image.media_type = files[i].mime_type;
    if (i < original_hashes.size()) image.original_hash = original_hashes[i];
    out.images.push_back(std::move(image));
  }
  return out;
}

ReadFiles read_picked_files(std::span<const PickedFile> files, support::IdGenerator& ids) {
  return make_items(files, read_media_files(files), ids);
}

AddedFiles add_files(const model::Project& project, std::span<const PickedFile> files,
                     PlatformList platforms, support::IdGenerator& ids) {
  ReadFiles read = read_picked_files(files, ids);
  AddedFiles out;
  out.message = std::move(read.message);
  if (read.images.empty()) {
    out.project = project;
    return out;
  }
  out.changed = true;
  out.first_new_id = read.images.front().id;
  out.project = append_images(project, std::move(read.images), platforms);
  return out;
}

}  // namespace korvessa::images
