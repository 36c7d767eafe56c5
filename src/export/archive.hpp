#pragma once
// The plan of an export archive: its entries in order, every name and every text decided
// before a byte is written. Writers place folders and texts by "/"-separated paths; a folder
// is placed, with every folder above it, before the first entry inside it. An entry whose
// bytes exist only once the pictures are rendered (a picture, a video, an image report) is
// placed by name with a number the builder chose, and filled when the archive is written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace korvessa::export_ {

// Where the bytes of a rendered picture wait: a region of an open spool file.
struct SpooledBytes {
  int fd = -1;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

class ArchivePlan {
 public:
  struct Folder {};
  // Bytes the builder makes when the archive is written: its item `index`.
  struct Pending {
    std::size_t index = 0;
  };
  // A text made when it is written, for a text that costs much to make (the spelling
  // reports): made up front, it would compete with the pictures being rendered.
  struct Deferred {
    std::function<std::string()> make;
  };
  using Content = std::variant<Folder, std::string, Pending, Deferred>;
  struct Entry {
    std::string name;  // "EN/" for a folder, "EN/etsy/Title.txt" for a file
    Content content;
  };

  // Places the folder `path` ("EN/etsy" or "EN/etsy/") and every folder above it.
  void add_folder(std::string_view path);
  // Places a text file; its folders come first. Each file is placed once: placing a path
  // again is a fault of the caller.
  void add_text(std::string_view path, std::string content);
  // Places a file whose bytes are the builder's item `index`.
  void add_pending(std::string_view path, std::size_t index);
  // Places a text file whose text `make` gives when the archive is written.
  void add_deferred(std::string_view path, std::function<std::string()> make);

  [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }
  // Entry names in order ("EN/", "EN/etsy/", "EN/etsy/Title.txt"...).
  [[nodiscard]] std::vector<std::string> names() const;
  // The text of a text entry, or nullptr (also for a deferred one).
  [[nodiscard]] const std::string* text(std::string_view path) const;

 private:
  void add_file(std::string_view path, Content content);
  void add_folders_above(std::string_view path);

  std::vector<Entry> m_entries;
  std::unordered_map<std::string, std::size_t> m_index;
};

}  // namespace korvessa::export_
