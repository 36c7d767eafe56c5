#pragma once
// Rendered pictures kept between exports, so that exporting again after a text edit renders
// nothing and the archive is mostly written.
//
// A picture is found by the digest of everything that shapes its bytes: the source's data,
// the slots the source is drawn for in that export (a large source is decoded no larger than
// its largest use needs), the slot's size, fit, format and megabyte limit, and the encoders'
// versions. Each picture is a file in one folder, written whole under a temporary name and
// then renamed into place, so exports running at the same time (in one program or two) may
// share the folder. Reading a picture marks it used; once the folder holds more than its
// capacity, the pictures used longest ago are removed. A damaged or unreadable file counts
// as not kept: the cache can save work, never change a picture.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/types.hpp"

namespace korvessa::export_ {

class RenderCache {
 public:
  static constexpr std::uint64_t k_default_capacity = std::uint64_t(512) << 20;

  // What rendering made, as render_for_slot needs it to rebuild its result.
  struct Picture {
    std::string bytes;
    int quality = 0;  // 92 = 0.92
    int source_width = 0;
    int source_height = 0;
  };

  // The folder is made when the first picture is kept, inside a folder that must exist.
  explicit RenderCache(std::filesystem::path folder, std::uint64_t capacity = k_default_capacity);

  // The key of the picture of a source whose data has digest `source_digest`, drawn for
  // `slot`; `uses` names every slot the source is drawn for in the same export (see
  // uses_text).
  [[nodiscard]] static std::string key(std::string_view source_digest, std::string_view uses,
                                       const catalogue::ImageSlot& slot);
  // One slot's part of `uses`: its size and fit. Sorted and joined, the parts of all the
  // source's slots make `uses`.
  [[nodiscard]] static std::string use_text(const catalogue::ImageSlot& slot);

  // The picture kept under `key`, now marked as just used.
  [[nodiscard]] std::optional<Picture> find(const std::string& key) const;
  // Keeps `picture` under `key`. Failing to keep it (a full disk, a read-only folder) is
  // not an error: the next export renders it again.
  void keep(const std::string& key, const Picture& picture) const;
  // Removes the pictures used longest ago until the folder holds at most its capacity, and
  // temporary files left by a program that stopped while writing.
  void trim();

  [[nodiscard]] const std::filesystem::path& folder() const { return m_folder; }

 private:
  [[nodiscard]] std::filesystem::path file_of(const std::string& key) const;

  std::filesystem::path m_folder;
  std::uint64_t m_capacity;
  std::mutex m_trim_mutex;
};

}  // namespace korvessa::export_
