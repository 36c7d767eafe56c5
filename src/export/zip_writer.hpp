#pragma once
// A streaming writer of stored (uncompressed) ZIP archives.
//
// Every entry is written the moment it is added: local header, then the bytes, so memory
// stays flat however large the archive grows. Names are UTF-8; a name that is not plain
// ASCII sets the UTF-8 flag (general-purpose bit 11) and carries an Info-ZIP Unicode Path
// extra field (0x7075) in both headers, so that old readers that ignore the flag still find
// the right name. "Made by" is DOS, there is no archive comment, and ZIP64 records appear
// only when a size, an offset or the entry count needs them.
//
// The archive is written to an unnamed file in its destination's folder and named by
// finish(); a writer destroyed before finish() leaves nothing behind, so a failed or stopped
// export leaves the folder as it was.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/output_file.hpp"
#include "support/result.hpp"
#include "support/time.hpp"

namespace korvessa::export_ {

// The DOS date and time fields of an entry.
struct DosTime {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

// The DOS fields for `ms` read as UTC (seconds rounded down to even). Times before 1980 give
// 1980-01-01 00:00:00, times after 2107 give 2107-12-31 23:59:58: the fields cannot hold more.
[[nodiscard]] DosTime dos_time_utc(support::EpochMs ms);

// CRC-32 (the ZIP polynomial) of `bytes`, continuing from `crc`.
[[nodiscard]] std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

// One entry as the archive's headers describe it.
struct ZipEntry {
  std::string name;  // UTF-8; a folder's ends with "/"
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint64_t header_offset = 0;  // where its local header starts
  DosTime time;
  bool directory = false;
};

// The records of the format, as bytes. Sizes of 4 GiB and more, offsets past 4 GiB and more
// than 65,534 entries move into ZIP64 fields and records; below that there are none.
// The local header and name of `entry` (its header_offset is not written there).
[[nodiscard]] std::string zip_local_header(const ZipEntry& entry);
// The central directory's header of `entry`.
[[nodiscard]] std::string zip_central_header(const ZipEntry& entry);
// What follows the central directory of `count` entries that starts at `central_start` and
// takes `central_size` bytes: the ZIP64 end record and its locator when needed, then the end
// record.
[[nodiscard]] std::string zip_end_records(std::uint64_t count, std::uint64_t central_start,
                                          std::uint64_t central_size);

class ZipWriter {
 public:
  // Opens a new unnamed file in the folder of `destination`.
  [[nodiscard]] static Result<std::unique_ptr<ZipWriter>> create(
      const std::filesystem::path& destination);

  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // A folder entry; `name` ends with "/".
  [[nodiscard]] Status add_directory(std::string_view name, DosTime time);
  // A file entry holding `bytes`.
  [[nodiscard]] Status add_file(std::string_view name, std::string_view bytes, DosTime time);
  // A file entry whose `size` bytes are copied from offset `offset` of the open file `fd`;
  // `crc` is their CRC-32, computed by whoever wrote them.
  [[nodiscard]] Status add_file_copy(std::string_view name, int fd, std::uint64_t offset,
                                     std::uint64_t size, std::uint32_t crc, DosTime time);

  // Writes the central directory and the end records, flushes the file and gives it its
  // name; returns the path it got (another one with Existing::number when the name is taken).
  [[nodiscard]] Result<std::filesystem::path> finish(
      support::Existing existing = support::Existing::replace);

  // Bytes written so far.
  [[nodiscard]] std::uint64_t offset() const { return m_offset; }

 private:
  explicit ZipWriter(support::OutputFile file);

  Status begin_entry(std::string_view name, std::uint64_t size, std::uint32_t crc, DosTime time,
                     bool directory);
  Status put(std::string_view bytes);
  Status flush_buffer();
  Status fail(std::string message);

  support::OutputFile m_file;
  int m_fd = -1;
  std::vector<ZipEntry> m_entries;
  std::string m_buffer;
  std::uint64_t m_offset = 0;
  bool m_finished = false;
  bool m_failed = false;
};

}  // namespace korvessa::export_
