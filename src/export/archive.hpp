#pragma once
// The archive being built: an ordered list of folder and file entries that the writers fill
// by "/"-separated paths. A file written at a path that exists already gets the new content
// and keeps its place; a folder is created, with every folder above it, before the first
// entry inside it. Entries are streamed into a ZipWriter by commit(), in their order; a
// committed entry is final (rewriting it with other content is reported by commit()).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "export/zip_writer.hpp"
#include "support/result.hpp"
#include "support/time.hpp"

namespace korvessa::export_ {

// Where the bytes of a rendered picture wait: a region of an open spool file.
struct SpooledBytes {
  int fd = -1;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

class ExportArchive {
 public:
  // Entry times come from `clock`, taken when an entry is written.
  explicit ExportArchive(const support::Clock& clock) : m_clock(clock) {}

  // Creates the folder `path` ("EN/etsy" or "EN/etsy/") and every folder above it.
  void add_folder(std::string_view path);
  // Writes a text file; its folders are created first.
  void write_text(std::string_view path, std::string content);
  // Writes a file whose bytes wait in a spool file.
  void write_spooled(std::string_view path, SpooledBytes bytes);
  // Writes a file from bytes shared with the caller (videos).
  void write_bytes(std::string_view path, std::shared_ptr<const std::string> bytes);

  // Streams every entry not yet committed into `zip`, in entry order, and drops its
  // content from memory.
  [[nodiscard]] Status commit(ZipWriter& zip);

  // Entry names in order ("EN/", "EN/etsy/", "EN/etsy/Title.txt"...).
  [[nodiscard]] std::vector<std::string> names() const;
  // The text of an uncommitted text entry, or nullptr.
  [[nodiscard]] const std::string* text(std::string_view path) const;

 private:
  struct Folder {};
  using Content =
      std::variant<Folder, std::string, SpooledBytes, std::shared_ptr<const std::string>>;
  struct Entry {
    std::string name;
    Content content;
    DosTime time;
    bool committed = false;
    std::uint32_t committed_crc = 0;  // of a committed file, to tell a harmless rewrite
  };

  void put(std::string_view path, Content content);
  void ensure_folders(std::string_view path);

  const support::Clock& m_clock;
  std::vector<Entry> m_entries;
  std::unordered_map<std::string, std::size_t> m_index;
  std::size_t m_committed = 0;
  std::string m_late_rewrite;  // first committed entry rewritten with other content
};

}  // namespace korvessa::export_
