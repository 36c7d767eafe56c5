// Runs the built program's fit subcommand.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <vips/vips8>

#include "images/codec.hpp"
#include "images/render.hpp"
#include "support/json.hpp"
#include "support/program_run.hpp"
#include "support/sanitizer.hpp"
#include "support/scratch.hpp"
#include "test_pictures.hpp"

namespace korvessa::images {
namespace {

namespace fs = std::filesystem;

using support::testing::ProgramRun;

// Runs `korvessa fit` with `args` (already quoted for the shell) in `folder`.
ProgramRun run(const fs::path& folder, const std::string& args) {
  return support::testing::run_shell("'" + std::string(KORVESSA_BINARY) + "' fit " + args,
                                     {.folder = folder});
}

class FitCli : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(KORVESSA_FIXTURES) / "images" / "orientation-6.jpg",
                  m_dir / "Phone Photo.jpg");
  }
  support::testing::ScratchFolder m_scratch;
  fs::path m_dir = m_scratch.path();
};

TEST_F(FitCli, WritesThePictureNamedLikeAnExportAndPrintsTheRecord) {
  struct Case {
    std::string args;
    std::string file;
    Size size;
    std::string fit;
  };
  const Case cases[] = {
      {"--platform etsy", "phone-photo-cover-01.jpg", {2000, 2000}, "cover"},
      {"--platform pinterest --role pin", "phone-photo-pin-01.jpg", {1000, 1500}, "cover"},
      {"--platform amazon --role productMain",
       "phone-photo-main-image-01.jpg",
       {2000, 2000},
       "contain"},
      {"--platform googlePlay", "phone-photo-app-icon-01.png", {512, 512}, "contain"},
      // Steam's header capsule is 920 x 430.
      {"--platform steam", "phone-photo-capsule-01.jpg", {920, 430}, "contain"},
  };
  for (const auto& c : cases) {
    auto r = run(m_dir, "'Phone Photo.jpg' --json " + c.args);
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    auto record = support::parse_json(r.out);
    ASSERT_TRUE(record.ok()) << r.out;
    EXPECT_EQ((*record)["sourceName"], "Phone Photo.jpg");
    EXPECT_EQ((*record)["sourceSize"], "20x40") << "stored upright at intake";
    EXPECT_EQ((*record)["targetSize"],
              std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
    EXPECT_EQ((*record)["fit"], c.fit) << c.args;
    const std::string bytes = testing::fixture_at((m_dir / c.file).string());
    EXPECT_EQ((*record)["outputBytes"], bytes.size()) << c.file;
    auto picture = decode_image(bytes);
    ASSERT_TRUE(picture.ok()) << c.file;
    EXPECT_EQ(picture->width, c.size.width);
    EXPECT_EQ(picture->height, c.size.height);
  }
  // --out names a file or a folder.
  fs::create_directories(m_dir / "out");
  auto into = run(m_dir, "'Phone Photo.jpg' --platform etsy --out out");
  EXPECT_EQ(into.status, 0) << into.err;
  EXPECT_TRUE(fs::exists(m_dir / "out" / "phone-photo-cover-01.jpg"));
  EXPECT_EQ(into.out.rfind("out/phone-photo-cover-01.jpg: 2000x2000 cover jpg ", 0), 0u)
      << into.out;
}

TEST_F(FitCli, NeverOverwritesAndLeavesNothingBehind) {
  const std::string mine = "the user's own file";
  for (const char* name : {"keep.jpg", "keep.jpg.part", "phone-photo-cover-01.jpg"})
    std::ofstream(m_dir / name, std::ios::binary) << mine;
  // A dangling symlink is a taken name too.
  fs::create_symlink("nowhere.jpg", m_dir / "phone-photo-cover-01 (1).jpg");

  // A name the user gave is refused and left as it was.
  auto refused = run(m_dir, "'Phone Photo.jpg' --platform etsy --out keep.jpg");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "korvessa: keep.jpg exists already; use --force to replace it\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(testing::fixture_at((m_dir / "keep.jpg").string()), mine);

  // A name the program chose takes the next free number, here or in a folder.
  auto numbered = run(m_dir, "'Phone Photo.jpg' --platform etsy");
  EXPECT_EQ(numbered.status, 0) << numbered.err;
  EXPECT_EQ(numbered.out.rfind("phone-photo-cover-01 (2).jpg: ", 0), 0u) << numbered.out;
  auto in_folder = run(m_dir, "'Phone Photo.jpg' --platform etsy --out .");
  EXPECT_EQ(in_folder.out.rfind("./phone-photo-cover-01 (3).jpg: ", 0), 0u) << in_folder.out;

  // --force replaces the named file.
  auto forced = run(m_dir, "'Phone Photo.jpg' --platform etsy --out keep.jpg --force");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(decode_image(testing::fixture_at((m_dir / "keep.jpg").string())).ok());

  // The cause is named with the user's file, never a temporary one.
  auto missing = run(m_dir, "'Phone Photo.jpg' --platform etsy --out absent/x.jpg");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "korvessa: cannot write absent/x.jpg: No such file or directory\n");

  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(m_dir)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{
                       "Phone Photo.jpg", "keep.jpg", "keep.jpg.part", "phone-photo-cover-01.jpg",
                       "phone-photo-cover-01 (1).jpg", "phone-photo-cover-01 (2).jpg",
                       "phone-photo-cover-01 (3).jpg"}));
  EXPECT_EQ(testing::fixture_at((m_dir / "keep.jpg.part").string()), mine);
  EXPECT_EQ(testing::fixture_at((m_dir / "phone-photo-cover-01.jpg").string()), mine);
}

struct MeasuredRun {
  int status = -1;
  long peak_kb = 0;  // the largest resident size the program reached
  std::string err;
};

// Runs the program with `args` in `folder` and measures its peak memory.
MeasuredRun run_measured(const fs::path& folder, std::vector<std::string> args) {
  const fs::path err_path = folder / "stderr.txt";
  MeasuredRun result;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(KORVESSA_BINARY)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(KORVESSA_BINARY, argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.peak_kb = usage.ru_maxrss;
  result.err = testing::fixture_at(err_path.string());
  return result;
}

TEST_F(FitCli, TakesInAPhotoOfAHundredMegapixelsInLittleMemory) {
  // 12000x9000, as a 108-megapixel phone camera writes it: decoded whole it would need
  // 324 MB for its pixels alone.
  ASSERT_EQ(VIPS_INIT("fit_cli_test"), 0);
  auto photo = vips::VImage::xyz(12000, 9000)
                   .extract_band(0)
                   .bandjoin({vips::VImage::xyz(12000, 9000).extract_band(1),
                              vips::VImage::black(12000, 9000)})
                   .cast(VIPS_FORMAT_UCHAR);
  photo.jpegsave((m_dir / "big.jpg").c_str(), vips::VImage::option()->set("Q", 85));
  const MeasuredRun run = run_measured(m_dir, {"fit", "big.jpg", "--platform", "etsy", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // AddressSanitizer keeps freed memory aside and adds shadow memory: no bound to check.
  if (!support::k_address_sanitizer) {
    EXPECT_LT(run.peak_kb, 300 * 1024) << "peak " << run.peak_kb / 1024 << " MB";
  }
  std::printf("fit of a 12000x9000 JPEG: peak %ld MB\n", run.peak_kb / 1024);
}

TEST_F(FitCli, LibraryChatterNeverReachesTheTerminal) {
  // A photo with an EXIF block (the image library's path), cut off halfway: refused when it is
  // read, with what is wrong.
  std::string photo = testing::fixture("orientation-6.jpg");
  photo.resize(photo.size() / 2);
  std::ofstream(m_dir / "cut.jpg", std::ios::binary) << photo;
  // A few bytes describing minutes of blurring: refused within the drawing budget.
  std::ofstream(m_dir / "blur.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='8000' height='8000'><filter id='f'>"
         "<feGaussianBlur stdDeviation='2000'/></filter><rect width='8000' height='8000' "
         "filter='url(#f)'/></svg>";
  struct Case {
    const char* file;
    std::string refusal;  // the start of the error line, when it is refused
  };
  const Case cases[] = {
      {"cut.jpg", "korvessa: cannot read cut.jpg: not a readable picture: the file ends early\n"},
      {"blur.svg", "korvessa: cannot render blur.svg: "},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const MeasuredRun run = run_measured(m_dir, {"fit", c.file, "--platform", "etsy"});
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(k_svg_wall_seconds + 10)) << c.file;
    if (run.status == 0) {
      EXPECT_EQ(run.err, "") << c.file;
    } else {
      EXPECT_EQ(run.status, 1) << c.file;
      EXPECT_EQ(run.err.rfind(c.refusal, 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(run.err.find("VIPS"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Jpeg"), std::string::npos) << run.err;
    std::printf("fit of %s: status %d, %.1f s, peak %ld MB\n", c.file, run.status,
                std::chrono::duration<double>(took).count(), run.peak_kb / 1024);
  }
}

TEST_F(FitCli, DamagedPicturesAreRefusedInLittleMemory) {
  // A PNG header, then a chunk declaring 2 GB that the file does not hold.
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const std::string header = testing::png_header_only(64, 64).substr(0, 8 + 25);
  for (const char* type : {"iTXt", "tEXt", "zTXt", "pCAL", "sCAL", "sPLT"}) {
    const std::string file = std::string("huge-") + type + ".png";
    std::ofstream(m_dir / file, std::ios::binary) << header + be32(0x7ffffff0) + type + "abcd";
    const MeasuredRun run = run_measured(m_dir, {"fit", file, "--platform", "etsy"});
    EXPECT_EQ(run.status, 1) << file;
    EXPECT_EQ(run.err,
              "korvessa: cannot read " + file + ": not a readable picture: the file ends early\n");
    if (!support::k_address_sanitizer) {
      EXPECT_LT(run.peak_kb, 100 * 1024) << file << ": peak " << run.peak_kb / 1024 << " MB";
    }
    std::printf("fit of %s: peak %ld MB\n", file.c_str(), run.peak_kb / 1024);
  }
}

TEST_F(FitCli, NamesWhatIsWrong) {
  struct Case {
    std::string args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"'Phone Photo.jpg' --platform nope", 1, "korvessa: unknown platform: nope\n"},
      {"'Phone Photo.jpg' --platform etsy --role pin", 1,
       "korvessa: unknown role for platform etsy: pin\n"},
      {"missing.jpg --platform etsy", 1, "korvessa: cannot read missing.jpg\n"},
      {"'Phone Photo.jpg'", 2, "korvessa: --platform is required\n"},
  };
  for (const auto& c : cases) {
    auto r = run(m_dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

}  // namespace
}  // namespace korvessa::images
