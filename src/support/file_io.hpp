#pragma once
// Positional reads and writes on open files, copies between them, and unnamed scratch files:
// the few file calls whose form differs between POSIX (pwrite, copy_file_range, O_TMPFILE)
// and Windows (WriteFile at an offset, a file deleted when closed).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace korvessa::support {

// Writes all of `bytes` at `offset` of `fd` without moving its position; safe from several
// threads at once on the same file. The error's message is the system's cause.
[[nodiscard]] Status write_at(int fd, std::string_view bytes, std::uint64_t offset);

// Reads up to `size` bytes at `offset` of `fd`; fewer at the end of the file.
[[nodiscard]] Result<std::string> read_at(int fd, std::size_t size, std::uint64_t offset);

// Why a copy stopped: `from` ended before the range did, reading it failed, or writing failed
// (with the system's cause).
struct CopyFailure {
  enum class Step { ended_early, read, write } step;
  std::string cause;
};

// Appends `size` bytes from `offset` of `from` at the current position of `to` (the kernel
// copies them where it can); nothing when all went well.
[[nodiscard]] std::optional<CopyFailure> copy_range(int from, std::uint64_t offset,
                                                    std::uint64_t size, int to);

// A new empty file in `folder` that has no name, or loses it at once, and is gone when
// closed: scratch space beside an output.
[[nodiscard]] Result<UniqueFd> open_scratch_file(const std::filesystem::path& folder);

// The folder of the running program's executable; empty when the system does not say.
[[nodiscard]] std::filesystem::path executable_folder();

#ifdef _WIN32
// The system's own words for the Windows error `code` (GetLastError), without the final full
// stop, in UTF-8.
[[nodiscard]] std::string windows_error_text(unsigned long code);
#endif

}  // namespace korvessa::support
