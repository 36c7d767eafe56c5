#include "support/scratch.hpp"

#include <atomic>
#include <cstdlib>
#include <random>
#include <string>

namespace korvessa::support::testing {
namespace {

// `text` with every character but letters and digits turned into '-' ("Cli/Export.1" gives
// "Cli-Export-1"), for a folder name that reads alike on every system.
std::string name_part(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 40)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += plain ? c : '-';
  }
  return out;
}

std::string running_test_name() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return "no-test";
  return name_part(std::string(test->test_suite_name()) + "." + test->name());
}

}  // namespace

ScratchFolder::ScratchFolder(std::string_view label) {
  static std::atomic<unsigned> counter{0};
  // The random part keeps processes apart (two ctest processes run the same test name in
  // two build folders), the counter the folders of one process; creating the folder is the
  // test of uniqueness, so a name taken already is passed over.
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  const std::string stem = "korvessa-" + running_test_name() +
                           (label.empty() ? "" : "-" + name_part(label)) + "-" +
                           std::to_string(counter++) + "-";
  for (;;) {
    m_path = base / (stem + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(m_path, error)) return;
    if (error) {
      ADD_FAILURE() << "cannot make the scratch folder " << m_path << ": " << error.message();
      return;
    }
  }
}

ScratchFolder::~ScratchFolder() {
  if (std::getenv("KORVESSA_KEEP_SCRATCH")) return;
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace korvessa::support::testing
