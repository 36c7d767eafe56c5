/*
 * Checks how output files appear in a folder: what happens when the name is taken, and what is
 * left when writing fails, is abandoned or is stopped by a signal. Each OutputFileTest case works
 * in its own scratch folder and judges the result by listing names and reading bytes back, so a
 * forgotten temporary shows up as an extra name. The parameter goes to force_named_temporaries
 * before the body runs, and TearDown switches it off again so that later tests don't inherit it.
 */
#include "support/output_file.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/scratch.hpp"

namespace korvessa::support {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as stored. A file that can't be opened reads as empty text.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A set, because directory iteration has no fixed order.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// Every case runs twice: with unnamed files, and with the named fallback that file systems
// without O_TMPFILE get.
class OutputFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { force_named_temporaries(GetParam()); }
  void TearDown() override { force_named_temporaries(false); }
  testing::ScratchFolder m_scratch;
  // Initialised from m_scratch, so it must stay declared after it.
  fs::path m_dir = m_scratch.path();
};

TEST_P(OutputFileTest, ExistingNamesAreRefusedNumberedOrReplaced) {
  std::ofstream(m_dir / "a.zip") << "mine";
#ifdef _WIN32
  std::ofstream(m_dir / "a (1).zip") << "taken";  // symlinks need a privilege on Windows
#else
  // The link's target doesn't exist. A check that follows links would call this name free, though
  // the folder already holds an entry under it.
  fs::create_symlink("gone.zip", m_dir / "a (1).zip");
#endif
  // A bystander whose name looks like a temporary for a.zip; it must be neither reused nor
  // removed.
  std::ofstream(m_dir / "a.zip.part") << "also mine";

  auto refused = write_output_file(m_dir / "a.zip", "new", Existing::refuse);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "cannot write " + (m_dir / "a.zip").string() + ": a file of that name exists already");
  EXPECT_EQ(read(m_dir / "a.zip"), "mine");

  // a.zip and "a (1).zip" are taken, so the number goes up to 2. The result carries the path
  // really used, which callers need because it differs from the one they asked for.
  auto numbered = write_output_file(m_dir / "a.zip", "second", Existing::number);
  ASSERT_TRUE(numbered.ok()) << numbered.error().message;
  EXPECT_EQ(*numbered, m_dir / "a (2).zip") << "a dangling symlink counts as taken";
  EXPECT_EQ(read(*numbered), "second");

  auto fresh = write_output_file(m_dir / "b", "b", Existing::refuse);
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(*fresh, m_dir / "b");

  auto replaced = write_output_file(m_dir / "a.zip", "third", Existing::replace);
  ASSERT_TRUE(replaced.ok()) << replaced.error().message;
  EXPECT_EQ(read(m_dir / "a.zip"), "third");

  // Three names were there at the start and two were added. A leftover temporary would make a
  // sixth.
  EXPECT_EQ(names_in(m_dir),
            (std::set<std::string>{"a.zip", "a (1).zip", "a (2).zip", "a.zip.part", "b"}));
  EXPECT_EQ(read(m_dir / "a.zip.part"), "also mine");
}

TEST_P(OutputFileTest, AnUnpublishedFileLeavesNothing) {
  {
    auto file = OutputFile::create(m_dir / "x.zip");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->write(std::string(1 << 20, 'x')).ok());
    // The move hands over the open file, so writing continues through moved. Both objects end at
    // the closing brace, before the folder is checked.
    OutputFile moved = std::move(*file);
    ASSERT_TRUE(moved.write("more").ok());
  }
  EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_P(OutputFileTest, FailuresNameTheDestinationAndTheCause) {
  auto missing = OutputFile::create(m_dir / "absent" / "x.zip");
  ASSERT_FALSE(missing.ok());
  const std::string start = "cannot write " + (m_dir / "absent" / "x.zip").string() + ": ";
#ifdef _WIN32
  // The cause is the system's own text, in the system's language.
  EXPECT_EQ(missing.error().message.substr(0, start.size()), start);
  EXPECT_GT(missing.error().message.size(), start.size());
#else
  EXPECT_EQ(missing.error().message, start + "No such file or directory");

  // /dev/full fails every write as a full disk does.
  auto file = OutputFile::create(m_dir / "y.zip");
  ASSERT_TRUE(file.ok());
  // dup2 puts /dev/full under the descriptor the file already uses, so its next write fails with
  // ENOSPC. It returns that descriptor on success and -1 if the open failed, which stops the test
  // here.
  ASSERT_EQ(::dup2(::open("/dev/full", O_WRONLY | O_CLOEXEC), file->fd()), file->fd());
  auto written = file->write("bytes");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message,
            "cannot write " + (m_dir / "y.zip").string() + ": No space left on device");
#endif
}

#ifndef _WIN32
TEST_P(OutputFileTest, AStopSignalLeavesTheFolderAsItWas) {
  std::ofstream(m_dir / "kept.txt") << "kept";
  // The child sends a byte once its data is written. Without that, the signal could arrive before
  // there was a file to clean up.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto file = OutputFile::create(m_dir / "x.zip");
    // _exit skips destructors and exit handlers, so the child's copy of the fixture can't remove
    // the folder the parent is still using.
    if (!file.ok() || !file->write("partial").ok()) ::_exit(3);
    char byte = 1;
    (void)::write(ready[1], &byte, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // The parent has closed its own write end, so if the child dies early this read returns 0 and
  // fails instead of waiting forever.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  // Two names are kept.txt and the temporary. An unnamed file has no entry in the folder, so there
  // is nothing to count in that mode.
  if (GetParam()) {
    EXPECT_EQ(names_in(m_dir).size(), 2u) << "the named temporary exists";
  }
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must still die of SIGTERM itself; a handler that cleaned up and then exited normally
  // would fail here.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  // A fatal signal runs no destructors, so the named temporary has to be removed by some other
  // means.
  EXPECT_EQ(names_in(m_dir), (std::set<std::string>{"kept.txt"}));
}

#endif

INSTANTIATE_TEST_SUITE_P(Temporaries, OutputFileTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "named" : "unnamed"; });

// The last dot counts, so "a.tar.gz" splits before "gz". A leading dot starts no extension, so
// ".profile" gets its number at the end.
TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_name("a.zip", 2), "a (2).zip");
  EXPECT_EQ(numbered_name("a.tar.gz", 1), "a.tar (1).gz");
  EXPECT_EQ(numbered_name("a", 1), "a (1)");
  EXPECT_EQ(numbered_name(".profile", 3), ".profile (3)");
}

}  // namespace
}  // namespace korvessa::support
