// The parts of output files that both platforms share.

#include <string>
#include <utility>

#include "support/output_file.hpp"

namespace korvessa::support {

namespace fs = std::filesystem;

OutputFile::OutputFile(int fd, fs::path destination, fs::path temporary)
    : m_fd(fd), m_destination(std::move(destination)), m_temporary(std::move(temporary)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_destination(std::move(other.m_destination)),
      m_temporary(std::exchange(other.m_temporary, {})) {}

std::string numbered_name(std::string_view name, int n) {
  std::string stem(name);
  std::string extension;
  if (auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  return stem + " (" + std::to_string(n) + ")" + extension;
}

Result<std::filesystem::path> write_output_file(const std::filesystem::path& destination,
                                                std::string_view bytes, Existing existing) {
  auto file = OutputFile::create(destination);
  if (!file.ok()) return file.error();
  KORVESSA_TRY(file->write(bytes));
  return file->publish(existing);
}

}  // namespace korvessa::support
