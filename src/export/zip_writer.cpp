#include "export/zip_writer.hpp"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "support/file_io.hpp"

namespace korvessa::export_ {

namespace {

constexpr std::uint32_t k_local_signature = 0x04034b50;
constexpr std::uint32_t k_central_signature = 0x02014b50;
constexpr std::uint32_t k_end_signature = 0x06054b50;
constexpr std::uint32_t k_zip64_end_signature = 0x06064b50;
constexpr std::uint32_t k_zip64_locator_signature = 0x07064b50;
constexpr std::uint16_t k_zip64_extra_id = 0x0001;
constexpr std::uint16_t k_unicode_path_extra_id = 0x7075;
constexpr std::uint16_t k_flag_utf8 = 1u << 11;
constexpr std::uint16_t k_version_stored = 10;
constexpr std::uint16_t k_version_directory = 20;
constexpr std::uint16_t k_version_zip64 = 45;
constexpr std::uint32_t k_dos_attribute_directory = 0x10;
constexpr std::uint32_t k_max32 = 0xffffffffu;
constexpr std::uint16_t k_max16 = 0xffffu;
constexpr std::size_t k_buffer_size = 1u << 20;

void put16(std::string& out, std::uint16_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void put64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// The Info-ZIP Unicode Path field: version 1, the CRC-32 of the header's name field, the
// UTF-8 name. Empty for plain ASCII names, which need none.
std::string unicode_path_extra(std::string_view name) {
  std::string extra;
  if (is_ascii(name)) return extra;
  put16(extra, k_unicode_path_extra_id);
  put16(extra, std::uint16_t(5 + name.size()));
  extra.push_back(1);
  put32(extra, crc32(name));
  extra.append(name);
  return extra;
}

// The fields both headers of an entry hold, from its flags to its extra field's length:
// flags, method (stored), time, date, CRC, both sizes (0xffffffff when in the ZIP64 field)
// and the name's length.
void put_entry_fields(std::string& out, const ZipEntry& entry, bool utf8, bool zip64_size,
                      std::uint16_t extra_length) {
  put16(out, utf8 ? k_flag_utf8 : 0);
  put16(out, 0);
  put16(out, entry.time.time);
  put16(out, entry.time.date);
  put32(out, entry.crc);
  put32(out, zip64_size ? k_max32 : std::uint32_t(entry.size));
  put32(out, zip64_size ? k_max32 : std::uint32_t(entry.size));
  put16(out, std::uint16_t(entry.name.size()));
  put16(out, extra_length);
}

std::string errno_text() { return std::strerror(errno); }

}  // namespace

DosTime dos_time_utc(support::EpochMs ms) {
  // 1980-01-01 and 2107-12-31 23:59:58 UTC, the range the fields can hold.
  constexpr std::int64_t k_first = 315532800;
  constexpr std::int64_t k_last = 4354819198;
  std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  if (seconds < k_first) seconds = k_first;
  if (seconds > k_last) seconds = k_last;
  // The UTC calendar date and time of day, by the calendar rules alone (no time zone).
  const std::chrono::sys_seconds instant{std::chrono::seconds(seconds)};
  const auto day = std::chrono::floor<std::chrono::days>(instant);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{instant - day};
  DosTime out;
  out.time = std::uint16_t((time.hours().count() << 11) | (time.minutes().count() << 5) |
                           (time.seconds().count() / 2));
  out.date = std::uint16_t(((int(date.year()) - 1980) << 9) | (unsigned(date.month()) << 5) |
                           unsigned(date.day()));
  return out;
}

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc) {
  return static_cast<std::uint32_t>(
      ::crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string zip_local_header(const ZipEntry& entry) {
  const std::string unicode = unicode_path_extra(entry.name);
  const bool zip64 = entry.size >= k_max32;
  std::string header;
  header.reserve(30 + entry.name.size() * 2 + 40);
  put32(header, k_local_signature);
  put16(header, zip64 ? k_version_zip64 : entry.directory ? k_version_directory : k_version_stored);
  put_entry_fields(header, entry, !unicode.empty(), zip64,
                   std::uint16_t(unicode.size() + (zip64 ? 20 : 0)));
  header.append(entry.name);
  if (zip64) {
    put16(header, k_zip64_extra_id);
    put16(header, 16);
    put64(header, entry.size);
    put64(header, entry.size);
  }
  header.append(unicode);
  return header;
}

std::string zip_central_header(const ZipEntry& e) {
  const bool big_size = e.size >= k_max32;
  const bool big_offset = e.header_offset >= k_max32;
  std::string zip64;
  if (big_size || big_offset) {
    std::string data;
    if (big_size) {
      put64(data, e.size);
      put64(data, e.size);
    }
    if (big_offset) put64(data, e.header_offset);
    put16(zip64, k_zip64_extra_id);
    put16(zip64, std::uint16_t(data.size()));
    zip64 += data;
  }
  const std::string unicode = unicode_path_extra(e.name);
  const std::uint16_t version = !zip64.empty() ? k_version_zip64
                                : e.directory  ? k_version_directory
                                               : k_version_stored;
  std::string header;
  put32(header, k_central_signature);
  put16(header, version);  // made by: upper byte 0 is DOS
  put16(header, version);
  put_entry_fields(header, e, !unicode.empty(), big_size,
                   std::uint16_t(zip64.size() + unicode.size()));
  put16(header, 0);  // comment length
  put16(header, 0);  // disk
  put16(header, 0);  // internal attributes
  put32(header, e.directory ? k_dos_attribute_directory : 0);
  put32(header, big_offset ? k_max32 : std::uint32_t(e.header_offset));
  header += e.name;
  header += zip64;
  header += unicode;
  return header;
}

std::string zip_end_records(std::uint64_t count, std::uint64_t central_start,
                            std::uint64_t central_size) {
  std::string tail;
  if (count >= k_max16 || central_size >= k_max32 || central_start >= k_max32) {
    const std::uint64_t zip64_end = central_start + central_size;
    put32(tail, k_zip64_end_signature);
    put64(tail, 44);
    put16(tail, k_version_zip64);
    put16(tail, k_version_zip64);
    put32(tail, 0);
    put32(tail, 0);
    put64(tail, count);
    put64(tail, count);
    put64(tail, central_size);
    put64(tail, central_start);
    put32(tail, k_zip64_locator_signature);
    put32(tail, 0);
    put64(tail, zip64_end);
    put32(tail, 1);
  }
  put32(tail, k_end_signature);
  put16(tail, 0);
  put16(tail, 0);
  put16(tail, std::uint16_t(std::min<std::uint64_t>(count, k_max16)));
  put16(tail, std::uint16_t(std::min<std::uint64_t>(count, k_max16)));
  put32(tail, std::uint32_t(std::min<std::uint64_t>(central_size, k_max32)));
  put32(tail, std::uint32_t(std::min<std::uint64_t>(central_start, k_max32)));
  put16(tail, 0);  // no comment
  return tail;
}

Result<std::unique_ptr<ZipWriter>> ZipWriter::create(const std::filesystem::path& destination) {
  auto file = support::OutputFile::create(destination);
  if (!file.ok()) return file.error();
  return std::unique_ptr<ZipWriter>(new ZipWriter(std::move(*file)));
}

ZipWriter::ZipWriter(support::OutputFile file) : m_file(std::move(file)), m_fd(m_file.fd()) {
  m_buffer.reserve(k_buffer_size);
}

ZipWriter::~ZipWriter() = default;

Status ZipWriter::fail(std::string message) {
  m_failed = true;
  return make_error(ErrorCategory::io, std::move(message));
}

Status ZipWriter::flush_buffer() {
  std::size_t done = 0;
  while (done < m_buffer.size()) {
    ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(m_file.failure(errno_text()).message);
    }
    done += std::size_t(n);
  }
  m_buffer.clear();
  return Ok{};
}

Status ZipWriter::put(std::string_view bytes) {
  m_offset += bytes.size();
  if (m_buffer.size() + bytes.size() <= k_buffer_size) {
    m_buffer.append(bytes);
    return Ok{};
  }
  KORVESSA_TRY(flush_buffer());
  if (bytes.size() < k_buffer_size) {
    m_buffer.append(bytes);
    return Ok{};
  }
  m_buffer.assign(bytes);
  Status status = flush_buffer();
  m_buffer.reserve(k_buffer_size);
  return status;
}

Status ZipWriter::begin_entry(std::string_view name, std::uint64_t size, std::uint32_t crc,
                              DosTime time, bool directory) {
  if (m_failed || m_finished) return make_error(ErrorCategory::internal, "archive is closed");
  std::string unicode = unicode_path_extra(name);
  if (name.empty() || name.size() + unicode.size() + 20 > k_max16) {
    return fail("archive entry name is empty or too long: " + std::string(name));
  }
  ZipEntry entry{std::string(name), crc, size, m_offset, time, directory};
  const std::string header = zip_local_header(entry);
  m_entries.push_back(std::move(entry));
  return put(header);
}

Status ZipWriter::add_directory(std::string_view name, DosTime time) {
  return begin_entry(name, 0, 0, time, true);
}

Status ZipWriter::add_file(std::string_view name, std::string_view bytes, DosTime time) {
  KORVESSA_TRY(begin_entry(name, bytes.size(), crc32(bytes), time, false));
  return put(bytes);
}

Status ZipWriter::add_file_copy(std::string_view name, int fd, std::uint64_t offset,
                                std::uint64_t size, std::uint32_t crc, DosTime time) {
  KORVESSA_TRY(begin_entry(name, size, crc, time, false));
  KORVESSA_TRY(flush_buffer());
  if (const auto failed = support::copy_range(fd, offset, size, m_fd)) {
    switch (failed->step) {
      case support::CopyFailure::Step::ended_early:
        return fail("picture data ended early while writing " + std::string(name));
      case support::CopyFailure::Step::read:
        return fail("cannot read picture data for " + std::string(name));
      case support::CopyFailure::Step::write:
        return fail(m_file.failure(failed->cause).message);
    }
  }
  m_offset += size;
  return Ok{};
}

Result<std::filesystem::path> ZipWriter::finish(support::Existing existing) {
  if (m_failed || m_finished) return make_error(ErrorCategory::internal, "archive is closed");
  const std::uint64_t central_start = m_offset;
  for (const ZipEntry& e : m_entries) KORVESSA_TRY(put(zip_central_header(e)));
  const std::string tail =
      zip_end_records(m_entries.size(), central_start, m_offset - central_start);
  KORVESSA_TRY(put(tail));
  KORVESSA_TRY(flush_buffer());
  // No fsync: the file gets its name only once complete, so a crash of this process never
  // leaves a partial archive under it, and forcing a few hundred megabytes to disk would
  // cost seconds on every export, as a browser's download does not.
  auto named = m_file.publish(existing);
  m_fd = -1;
  if (!named.ok()) {
    m_failed = true;
    return named.error();
  }
  m_finished = true;
  return named;
}

}  // namespace korvessa::export_
