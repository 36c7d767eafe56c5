#pragma once
// A fixture that owns a fresh scratch folder per test and removes it afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace korvessa::export_::test_support {

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    m_dir = std::filesystem::temp_directory_path() /
            ("korvessa-export-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override {
    // KORVESSA_KEEP_SCRATCH=1 keeps the folder for a look at what a test wrote.
    if (std::getenv("KORVESSA_KEEP_SCRATCH")) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  [[nodiscard]] const std::filesystem::path& dir() const { return m_dir; }

 private:
  std::filesystem::path m_dir;
};

}  // namespace korvessa::export_::test_support
