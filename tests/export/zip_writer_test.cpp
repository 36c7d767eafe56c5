#include "export/zip_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "support/scratch.hpp"
#include "zip_reading.hpp"

namespace korvessa::export_ {
namespace {

namespace fs = std::filesystem;
using test_support::read_raw;
using test_support::read_with_libzip;

// Sets TZ to `zone` (removes it when null) and has the C library read it again.
void set_time_zone(const char* zone) {
#ifdef _WIN32
  (void)_putenv_s("TZ", zone != nullptr ? zone : "");
  _tzset();
#else
  if (zone != nullptr) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
#endif
}

TEST(DosTime, FieldsComeFromTheUtcClockWhateverTheLocalZone) {
  // A zone far from UTC: a writer that used local time would move the date.
  set_time_zone("Pacific/Kiritimati");
  struct Case {
    support::EpochMs ms;
    std::uint16_t date, time;
  };
  const Case cases[] = {
      // 2026-12-15T04:03:29.123Z: odd seconds round down to even.
      {1797307409123, (46 << 9) | (12 << 5) | 15, (4 << 11) | (3 << 5) | 14},
      // 2026-02-28T23:59:58.999Z: the milliseconds never carry into the next day.
      {1772323198999, (46 << 9) | (2 << 5) | 28, (23 << 11) | (59 << 5) | 29},
      // The first moment the fields can hold.
      {315532800000, (0 << 9) | (1 << 5) | 1, 0},
      // Before 1980 (SOURCE_DATE_EPOCH=0, negative times) clamps to 1980-01-01.
      {0, (0 << 9) | (1 << 5) | 1, 0},
      {-5000, (0 << 9) | (1 << 5) | 1, 0},
      // 2107-12-31T23:59:59Z and anything later clamps to the last even second.
      {4354819199000, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {9999999999999, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
  };
  for (const Case& c : cases) {
    DosTime t = dos_time_utc(c.ms);
    EXPECT_EQ(t.date, c.date) << c.ms;
    EXPECT_EQ(t.time, c.time) << c.ms;
  }
  set_time_zone(nullptr);
}

TEST(Crc32, MatchesTheZipPolynomial) {
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32("56789", crc32("1234")), 0xCBF43926u);
}

class ZipWriterTest : public support::testing::ScratchTest {};

TEST_F(ZipWriterTest, WritesStoredEntriesInOrderWithUnicodeNamesMarked) {
  fs::path spool = dir() / "spool.bin";
  {
    std::ofstream out(spool, std::ios::binary);
    out << "xxxxPICTUREyyyy";
  }
  int fd = ::open(spool.string().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);

  fs::path target = dir() / "out.zip";
  auto writer = ZipWriter::create(target);
  ASSERT_TRUE(writer.ok()) << writer.error().message;
  DosTime t = dos_time_utc(1797307409123);
  ASSERT_TRUE((*writer)->add_file("Edit Project.kpublish", "{\"a\": 1}", t).ok());
  ASSERT_TRUE((*writer)->add_directory("Görseller/", t).ok());
  ASSERT_TRUE((*writer)->add_file("Görseller/Başlık.txt", "Merhaba dünya", t).ok());
  ASSERT_TRUE((*writer)->add_file_copy("Görseller/a-01.jpg", fd, 4, 7, crc32("PICTURE"), t).ok());
  ASSERT_TRUE((*writer)->add_file("empty.txt", "", t).ok());
  ASSERT_TRUE((*writer)->add_file("标题.txt", "中文", t).ok());
  ::close(fd);
  ASSERT_FALSE(fs::exists(target));
  ASSERT_TRUE((*writer)->finish().ok());
  writer->reset();

  auto entries = read_with_libzip(target);
  struct Expected {
    std::string name, data;
    bool unicode, directory;
  };
  const Expected expected[] = {
      {"Edit Project.kpublish", "{\"a\": 1}", false, false},
      {"Görseller/", "", true, true},
      {"Görseller/Başlık.txt", "Merhaba dünya", true, false},
      {"Görseller/a-01.jpg", "PICTURE", true, false},
      {"empty.txt", "", false, false},
      {"标题.txt", "中文", true, false},
  };
  auto raw = read_raw(target);
  ASSERT_EQ(entries.size(), std::size(expected));
  ASSERT_EQ(raw.headers.size(), std::size(expected));
  EXPECT_EQ(raw.comment_length, 0);
  EXPECT_FALSE(raw.zip64_end);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Expected& x = expected[i];
    SCOPED_TRACE(x.name);
    EXPECT_EQ(entries[i].name, x.name);
    EXPECT_EQ(entries[i].data, x.data);
    EXPECT_EQ(entries[i].method, ZIP_CM_STORE);
    EXPECT_EQ(entries[i].opsys, ZIP_OPSYS_DOS);
    EXPECT_EQ(entries[i].attributes, x.directory ? 0x10u : 0u);

    const auto& h = raw.headers[i];
    EXPECT_EQ(h.made_by >> 8, 0) << "made by DOS";
    EXPECT_EQ(h.method, 0);
    EXPECT_EQ(h.date, t.date);
    EXPECT_EQ(h.time, t.time);
    EXPECT_EQ((h.flags >> 11) & 1, x.unicode ? 1 : 0);
    EXPECT_EQ((h.local_flags >> 11) & 1, x.unicode ? 1 : 0);
    EXPECT_EQ(h.flags & ~(1 << 11), 0) << "no other flag, no data descriptor";
    if (x.unicode) {
      std::string field = std::string(1, '\x01') + '\0' + '\0' + '\0' + '\0' + x.name;
      std::uint32_t c = crc32(x.name);
      for (int b = 0; b < 4; ++b) field[1 + b] = char((c >> (8 * b)) & 0xff);
      ASSERT_TRUE(h.central_extra.count(0x7075));
      ASSERT_TRUE(h.local_extra.count(0x7075));
      EXPECT_EQ(h.central_extra.at(0x7075), field);
      EXPECT_EQ(h.local_extra.at(0x7075), field);
    } else {
      EXPECT_TRUE(h.central_extra.empty());
      EXPECT_TRUE(h.local_extra.empty());
    }
  }
#ifndef _WIN32
  // A second real reader agrees that the archive is sound (Info-ZIP's, on the build machine).
  std::string command = "unzip -tqq '" + target.string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
#endif
}

TEST_F(ZipWriterTest, UnfinishedArchiveLeavesNoFileBehind) {
  fs::path target = dir() / "gone.zip";
  {
    auto writer = ZipWriter::create(target);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE((*writer)->add_file("a.txt", "partial", DosTime{}).ok());
  }
  EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(ZipWriterTest, NoReplaceKeepsAnExistingFileAndCleansUp) {
  fs::path target = dir() / "taken.zip";
  {
    std::ofstream out(target);
    out << "mine";
  }
  {
    auto writer = ZipWriter::create(target);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE((*writer)->add_file("a.txt", "new", DosTime{}).ok());
    auto status = (*writer)->finish(support::Existing::refuse);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("taken.zip"), std::string::npos);
  }
  EXPECT_EQ(test_support::read_file(target), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);

  auto writer = ZipWriter::create(target);
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE((*writer)->add_file("a.txt", "new", DosTime{}).ok());
  ASSERT_TRUE((*writer)->finish(support::Existing::replace).ok());
  EXPECT_EQ(read_with_libzip(target).at(0).data, "new");
}

TEST_F(ZipWriterTest, ManyEntriesSwitchToZip64EndRecords) {
  fs::path target = dir() / "many.zip";
  auto writer = ZipWriter::create(target);
  ASSERT_TRUE(writer.ok());
  constexpr int k_count = 70000;
  for (int i = 0; i < k_count; ++i) {
    ASSERT_TRUE((*writer)->add_file("f" + std::to_string(i) + ".txt", std::to_string(i), {}).ok());
  }
  ASSERT_TRUE((*writer)->finish().ok());
  auto raw = read_raw(target);
  EXPECT_TRUE(raw.zip64_end);
  ASSERT_EQ(raw.headers.size(), std::size_t(k_count));
  int error = 0;
  zip_t* archive = zip_open(target.string().c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(zip_get_num_entries(archive, 0), k_count);
  EXPECT_STREQ(zip_get_name(archive, k_count - 1, 0), "f69999.txt");
  zip_file_t* last = zip_fopen_index(archive, k_count - 1, 0);
  ASSERT_NE(last, nullptr);
  char text[6] = {};
  EXPECT_EQ(zip_fread(last, text, 5), 5);
  EXPECT_EQ(std::string(text), "69999");
  zip_fclose(last);
  zip_discard(archive);
}

// The records for sizes and offsets past what 32 bits hold, without writing them.
TEST(ZipRecords, SizesAndOffsetsPastFourGibibytesMoveIntoZip64Fields) {
  using test_support::le16;
  using test_support::le32;
  using test_support::le64;
  using test_support::split_extra;
  constexpr std::uint64_t k_4g = 0x100000000ull;
  struct Case {
    std::uint64_t size, offset;
    bool local_zip64;                    // the local header carries both sizes
    std::vector<std::uint64_t> central;  // the central ZIP64 field's values, in order
  } cases[] = {
      {0, 0, false, {}},
      {k_4g - 2, k_4g - 2, false, {}},            // the largest that still fits
      {k_4g - 1, 0, true, {k_4g - 1, k_4g - 1}},  // 0xffffffff itself means "see ZIP64"
      {k_4g + 3, 30, true, {k_4g + 3, k_4g + 3}},
      {5, k_4g + 7, false, {k_4g + 7}},
      {6 * k_4g, 9 * k_4g, true, {6 * k_4g, 6 * k_4g, 9 * k_4g}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", offset " + std::to_string(c.offset));
    ZipEntry entry{"clip-ü.mp4", 0x12345678, c.size, c.offset, {}, false};
    const std::string local = zip_local_header(entry);
    ASSERT_EQ(le32(local, 0), 0x04034b50u);
    EXPECT_EQ(le16(local, 4), c.local_zip64 ? 45 : 10);
    const std::uint16_t name_length = le16(local, 26);
    EXPECT_EQ(local.substr(30, name_length), entry.name);
    auto local_extra = split_extra(local.substr(30 + name_length, le16(local, 28)));
    EXPECT_TRUE(local_extra.count(0x7075)) << "the Unicode path stays";
    if (c.local_zip64) {
      EXPECT_EQ(le32(local, 18), 0xffffffffu);
      EXPECT_EQ(le32(local, 22), 0xffffffffu);
      ASSERT_EQ(local_extra.at(0x0001).size(), 16u);
      EXPECT_EQ(le64(local_extra.at(0x0001), 0), c.size);
      EXPECT_EQ(le64(local_extra.at(0x0001), 8), c.size);
    } else {
      EXPECT_EQ(le32(local, 18), c.size);
      EXPECT_FALSE(local_extra.count(0x0001));
    }

    const std::string central = zip_central_header(entry);
    ASSERT_EQ(le32(central, 0), 0x02014b50u);
    EXPECT_EQ(le16(central, 6), c.central.empty() ? 10 : 45);
    auto central_extra = split_extra(central.substr(46 + le16(central, 28), le16(central, 30)));
    if (c.central.empty()) {
      EXPECT_FALSE(central_extra.count(0x0001));
      EXPECT_EQ(le32(central, 24), c.size);
      EXPECT_EQ(le32(central, 42), c.offset);
      continue;
    }
    const std::string& field = central_extra.at(0x0001);
    ASSERT_EQ(field.size(), 8 * c.central.size());
    for (std::size_t i = 0; i < c.central.size(); ++i) EXPECT_EQ(le64(field, 8 * i), c.central[i]);
    EXPECT_EQ(le32(central, 24), c.size >= k_4g - 1 ? 0xffffffffu : c.size);
    EXPECT_EQ(le32(central, 42), c.offset >= k_4g - 1 ? 0xffffffffu : c.offset);
  }
}

TEST(ZipRecords, TheEndCarriesZip64RecordsOnlyWhenTheDirectoryNeedsThem) {
  using test_support::le16;
  using test_support::le32;
  using test_support::le64;
  constexpr std::uint64_t k_4g = 0x100000000ull;
  struct Case {
    std::uint64_t count, start, size;
    bool zip64;
  } cases[] = {
      {3, 1000, 200, false},    {65534, 1000, 200, false},
      {65535, 1000, 200, true},  // the count field's largest value means "see ZIP64"
      {3, k_4g + 5, 200, true},  // the directory starts past 4 GiB
      {3, 1000, k_4g, true},     // the directory itself is that large
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " entries at " + std::to_string(c.start));
    const std::string tail = zip_end_records(c.count, c.start, c.size);
    const std::size_t end = c.zip64 ? 56 + 20 : 0;
    ASSERT_EQ(tail.size(), end + 22);
    ASSERT_EQ(le32(tail, end), 0x06054b50u);
    EXPECT_EQ(le16(tail, end + 10), std::min<std::uint64_t>(c.count, 0xffff));
    EXPECT_EQ(le32(tail, end + 12), std::min<std::uint64_t>(c.size, 0xffffffff));
    EXPECT_EQ(le32(tail, end + 16), std::min<std::uint64_t>(c.start, 0xffffffff));
    if (!c.zip64) continue;
    ASSERT_EQ(le32(tail, 0), 0x06064b50u);
    EXPECT_EQ(le64(tail, 4), 44u);
    EXPECT_EQ(le64(tail, 32), c.count);
    EXPECT_EQ(le64(tail, 40), c.size);
    EXPECT_EQ(le64(tail, 48), c.start);
    ASSERT_EQ(le32(tail, 56), 0x07064b50u);
    EXPECT_EQ(le64(tail, 64), c.start + c.size) << "the locator points at the ZIP64 end record";
    EXPECT_EQ(le32(tail, 72), 1u);
  }
}

// Writes 4 GiB (minutes on a slow disk): run with --gtest_also_run_disabled_tests.
TEST_F(ZipWriterTest, DISABLED_EntryOfFourGibibytesCarriesZip64Sizes) {
  // A sparse source keeps the test light on disk reads; the archive itself is written fully.
  fs::path source = dir() / "video.bin";
  const std::uint64_t size = 0x100000000ull + 3;
  {
    int fd = ::open(source.string().c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
  }
  fs::path target = dir() / "big.zip";
  auto writer = ZipWriter::create(target);
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE((*writer)->add_file("a.txt", "before", {}).ok());
  int fd = ::open(source.string().c_str(), O_RDONLY);
  ASSERT_TRUE((*writer)->add_file_copy("clip-01.mp4", fd, 0, size, 0, {}).ok());
  ::close(fd);
  ASSERT_TRUE((*writer)->add_file("z.txt", "after", {}).ok());
  ASSERT_TRUE((*writer)->finish().ok());
  fs::remove(source);

  auto raw = read_raw(target);
  ASSERT_EQ(raw.headers.size(), 3u);
  const auto& video = raw.headers[1];
  ASSERT_TRUE(video.local_extra.count(0x0001));
  ASSERT_TRUE(video.central_extra.count(0x0001));
  EXPECT_EQ(test_support::le64(video.central_extra.at(0x0001), 0), size);
  EXPECT_EQ(test_support::le64(video.local_extra.at(0x0001), 8), size);
  // The entry after it starts beyond 4 GiB, so its offset moves into a ZIP64 field too.
  EXPECT_TRUE(raw.headers[2].central_extra.count(0x0001));
  EXPECT_TRUE(raw.zip64_end);

  int error = 0;
  zip_t* archive = zip_open(target.string().c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(archive, nullptr);
  zip_stat_t st;
  ASSERT_EQ(zip_stat_index(archive, 1, 0, &st), 0);
  EXPECT_EQ(st.size, size);
  zip_file_t* last = zip_fopen_index(archive, 2, 0);
  ASSERT_NE(last, nullptr);
  char text[6] = {};
  EXPECT_EQ(zip_fread(last, text, 5), 5);
  EXPECT_EQ(std::string(text), "after");
  zip_fclose(last);
  zip_discard(archive);
}

}  // namespace
}  // namespace korvessa::export_
