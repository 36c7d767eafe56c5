// The backup of a large store, written and read with at most one original in memory at a
// time: peak memory measured as the growth of this process's high-water mark meanwhile.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/project_file.hpp"
#include "model/project_ops.hpp"
#include "support/scratch.hpp"
#include "support/time.hpp"

namespace korvessa::model {
namespace {

// A field of /proc/self/status in megabytes.
double status_megabytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024.0;
  }
  return -1;
}

// From here on the high-water mark counts only what follows; returns the resident size now.
double reset_peak() {
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  return status_megabytes("VmRSS");
}

TEST(BackupMemory, FortyProjectsOfTenFiveMegabyteOriginalsStayUnder300Megabytes) {
  constexpr int k_projects = 40, k_originals = 10;
  constexpr std::size_t k_original_bytes = std::size_t(5) << 20;
  const support::testing::ScratchFolder scratch;
  support::FixedClock clock(1'800'000'000'000);
  std::vector<Project> projects;
  for (int p = 0; p < k_projects; ++p) {
    Project project = make_demo_project(clock);
    project.id = "p" + std::to_string(p);
    for (int k = 0; k < k_originals; ++k) {
      ProjectImage image;
      image.id = project.id + "-" + std::to_string(k);
      image.media_type = "image/jpeg";
      image.data_url = "data:image/jpeg;base64,AAAA";
      image.original_hash = image.id;
      project.images.push_back(std::move(image));
    }
    projects.push_back(std::move(project));
  }
  // Each original made when asked for, as the store reads it.
  const OriginalDataUrl originals = [&](const ProjectImage& image) {
    return original_data_url(image, [&](std::string_view hash) -> std::optional<std::string> {
      return std::string(k_original_bytes, char('a' + hash.size() % 26));
    });
  };

  const std::filesystem::path file = scratch / "backup.ppb";
  double before = reset_peak();
  std::uint64_t written = 0;
  std::size_t carried = 0;
  {
    std::ofstream out(file, std::ios::binary);
    const Status status =
        write_backup(projects, clock.now_ms(), originals, [&](std::string_view text) -> Status {
          written += text.size();
          if (text.size() > k_original_bytes) ++carried;
          out.write(text.data(), std::streamsize(text.size()));
          return Ok{};
        });
    ASSERT_TRUE(status.ok());
  }
  double peak = status_megabytes("VmHWM") - before;
  EXPECT_EQ(carried, std::size_t(k_projects * k_originals));
  EXPECT_GT(written, std::uint64_t(k_projects) * k_originals * k_original_bytes * 4 / 3);
  std::printf("backup of %.0f MB written with a peak of %.0f MB above the start\n",
              double(written) / 1048576.0, peak);
  EXPECT_LT(peak, 300.0);

  // Read back the same way, each original handed on as soon as it is read.
  projects.clear();
  before = reset_peak();
  std::size_t kept = 0;
  support::SequenceIdGenerator ids;
  std::ifstream in(file, std::ios::binary);
  const BackupRead read = read_backup_stream(
      in, "en", ids, clock, [&](std::string_view url) -> std::optional<std::string> {
        if (url.size() < k_original_bytes) return std::nullopt;
        return "kept-" + std::to_string(kept++);
      });
  peak = status_megabytes("VmHWM") - before;
  ASSERT_EQ(read.status, ImportStatus::imported) << read.detail;
  EXPECT_EQ(read.projects.size(), std::size_t(k_projects));
  EXPECT_EQ(kept, std::size_t(k_projects * k_originals));
  std::printf("and read back with a peak of %.0f MB above the start\n", peak);
  EXPECT_LT(peak, 300.0);
}

}  // namespace
}  // namespace korvessa::model
