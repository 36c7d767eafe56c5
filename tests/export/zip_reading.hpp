/*
 * Reads a finished archive back in two independent ways. read_with_libzip returns the decoded
 * entries, while read_raw loads the whole file and walks from the end record through the central
 * directory to the matching local headers. The little-endian helpers use bounds-checked access, so
 * an offset past the end throws instead of reading stray memory. Failed checks throw as well,
 * which fails the calling test.
 */
#pragma once
// Reading archives back in tests. Contents and names come through libzip's reader; the header
// details that libzip hides (general-purpose flags, "made by", raw extra fields) are read
// from the central directory and the local headers by hand.

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvessa::export_::test_support {

struct ReadEntry {
  std::string name;
  std::string data;
  std::uint64_t size = 0;
  std::uint16_t method = 0;
  std::uint8_t opsys = 0xff;
  std::uint32_t attributes = 0;
};

// Every entry in archive order, read with libzip.
inline std::vector<ReadEntry> read_with_libzip(const std::filesystem::path& path) {
  int error = 0;
  // The consistency flag makes opening stricter, so headers that disagree are rejected here,
  // before an entry is read.
  zip_t* archive = zip_open(path.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) throw std::runtime_error("libzip cannot open " + path.string());
  std::vector<ReadEntry> entries;
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0)
      throw std::runtime_error("stat failed");
    ReadEntry e;
    e.name = st.name;
    e.size = st.size;
    e.method = st.comp_method;
    zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &e.opsys, &e.attributes);
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    if (!file) throw std::runtime_error("cannot open entry " + e.name);
    e.data.resize(st.size);
    // An empty entry skips the read and counts as 0 bytes. A read error gives -1, which the length
    // comparison below catches along with short reads.
    zip_int64_t n = st.size ? zip_fread(file, e.data.data(), st.size) : 0;
    zip_fclose(file);
    if (n != zip_int64_t(st.size)) throw std::runtime_error("short read in " + e.name);
    entries.push_back(std::move(e));
  }
  std::string comment;
  int comment_length = 0;
  const char* c = zip_get_archive_comment(archive, &comment_length, ZIP_FL_ENC_RAW);
  if (c && comment_length > 0) throw std::runtime_error("archive has a comment");
  zip_discard(archive);
  return entries;
}

struct RawHeader {
  std::string name;
  std::uint16_t made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0, date = 0;
  std::uint32_t external = 0;
  std::map<std::uint16_t, std::string> central_extra;
  std::map<std::uint16_t, std::string> local_extra;
  std::uint16_t local_flags = 0;
};

struct RawArchive {
  std::vector<RawHeader> headers;
  std::uint16_t comment_length = 0;
  bool zip64_end = false;
};

// The unsigned casts keep bytes above 0x7f from sign-extending into the upper half.
inline std::uint16_t le16(const std::string& s, std::size_t at) {
  return std::uint16_t(std::uint8_t(s.at(at)) | (std::uint8_t(s.at(at + 1)) << 8));
}
// The bytes 50 4b 01 02 give the halves 0x4b50 and 0x0201, hence 0x02014b50, the value tested for
// a central header.
inline std::uint32_t le32(const std::string& s, std::size_t at) {
  return std::uint32_t(le16(s, at)) | (std::uint32_t(le16(s, at + 2)) << 16);
}
inline std::uint64_t le64(const std::string& s, std::size_t at) {
  return std::uint64_t(le32(s, at)) | (std::uint64_t(le32(s, at + 4)) << 32);
}

// Walks blocks of id, size and data: a field of size 8 moves the position by 12. Fewer than four
// leftover bytes are ignored, and a repeated id keeps its last data.
inline std::map<std::uint16_t, std::string> split_extra(const std::string& extra) {
  std::map<std::uint16_t, std::string> fields;
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    std::uint16_t id = le16(extra, at);
    std::uint16_t size = le16(extra, at + 2);
    fields[id] = extra.substr(at + 4, size);
    at += 4 + size;
  }
  return fields;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The central directory and the matching local headers of a small archive.
inline RawArchive read_raw(const std::filesystem::path& path) {
  std::string bytes = read_file(path);
  std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) throw std::runtime_error("no end record");
  RawArchive raw;
  raw.comment_length = le16(bytes, end + 20);
  std::uint64_t count = le16(bytes, end + 10);
  std::uint64_t central = le32(bytes, end + 16);
  // A Zip64 locator fills the 20 bytes just before the end record; the guard keeps end - 20 from
  // wrapping. Its offset leads to a record whose 64-bit count and directory position replace the
  // short ones.
  if (end >= 20 && le32(bytes, end - 20) == 0x07064b50) {
    raw.zip64_end = true;
    std::uint64_t record = le64(bytes, end - 12);
    count = le64(bytes, record + 32);
    central = le64(bytes, record + 48);
  }
  std::size_t at = central;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (le32(bytes, at) != 0x02014b50) throw std::runtime_error("bad central header");
    RawHeader h;
    h.made_by = le16(bytes, at + 4);
    h.flags = le16(bytes, at + 8);
    h.method = le16(bytes, at + 10);
    h.time = le16(bytes, at + 12);
    h.date = le16(bytes, at + 14);
    std::uint16_t name_length = le16(bytes, at + 28);
    std::uint16_t extra_length = le16(bytes, at + 30);
    std::uint16_t comment_length = le16(bytes, at + 32);
    h.external = le32(bytes, at + 38);
    std::uint64_t local = le32(bytes, at + 42);
    h.name = bytes.substr(at + 46, name_length);
    h.central_extra = split_extra(bytes.substr(at + 46 + name_length, extra_length));
    // This value means the offset is stored in the Zip64 extra field instead. Taking the last
    // eight bytes works because the sizes come before the offset there, provided no disk number
    // follows it.
    if (local == 0xffffffffu) {
      const std::string& z = h.central_extra.at(0x0001);
      local = le64(z, z.size() - 8);
    }
    if (le32(bytes, local) != 0x04034b50) throw std::runtime_error("bad local header");
    h.local_flags = le16(bytes, local + 6);
    // Both lengths are read again because the local extra field may differ in length from the
    // central one.
    std::uint16_t local_name = le16(bytes, local + 26);
    std::uint16_t local_extra = le16(bytes, local + 28);
    h.local_extra = split_extra(bytes.substr(local + 30 + local_name, local_extra));
    raw.headers.push_back(std::move(h));
    // A header has 46 fixed bytes plus its variable parts: a 9-byte name without extra or comment
    // moves on by 55.
    at += 46 + name_length + extra_length + comment_length;
  }
  return raw;
}

}  // namespace korvessa::export_::test_support
