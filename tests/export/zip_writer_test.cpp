#include "export/zip_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "scratch.hpp"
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

class ZipWriterTest : public test_support::ScratchTest {};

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
