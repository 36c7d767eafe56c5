#pragma once
// A folder of a test's own on disk, and a fixture that owns one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace korvessa::support::testing {

// An empty folder under the system's temporary folder, named after the running test (and
// `label`) and unique to this process and this object, so that ctest's parallel processes
// and a test's several folders never meet; removed with everything in it when the object
// goes. KORVESSA_KEEP_SCRATCH=1 keeps it for a look at what a test wrote.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view label = "");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
  // The path of `name` inside the folder: `scratch / "a.zip"`.
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const {
    return m_path / name;
  }

 private:
  std::filesystem::path m_path;
};

// A fixture whose tests each get a fresh scratch folder, `dir()`, made before the fixture's
// constructor body runs and removed after its destructor.
class ScratchTest : public ::testing::Test {
 protected:
  [[nodiscard]] const std::filesystem::path& dir() const { return m_scratch.path(); }

 private:
  ScratchFolder m_scratch;
};

}  // namespace korvessa::support::testing
