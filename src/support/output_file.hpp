#pragma once
// Files the program hands to the user (archives, pictures, backups, previews): written in
// full before they get a name, never over what exists unless asked, nothing left behind.
//
// An OutputFile is an unnamed file (O_TMPFILE) in the folder of its destination, linked to
// its name by publish() once complete. Where the file system has no unnamed files it is a
// hidden named file in the same folder, removed by the destructor and, should the program
// be stopped by SIGINT or SIGTERM, by a signal handler. Either way a failure, a signal or a
// full disk leaves the folder as it was. Errors name the destination and the cause, never
// the temporary file.

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace korvessa::support {

// What publish() does when the name is taken (a file, a folder, or a symlink, dangling or
// not).
enum class Existing {
  refuse,   // fail and leave what is there untouched
  number,   // take "name (1).ext", "name (2).ext"... as a browser names a download
  replace,  // replace it in one step
};

class OutputFile {
 public:
  // A new empty file that will become `destination`; the folder must exist.
  [[nodiscard]] static Result<OutputFile> create(std::filesystem::path destination);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();

  // For readers and writers of their own (copy_file_range, pwrite).
  [[nodiscard]] int fd() const { return m_fd; }
  [[nodiscard]] const std::filesystem::path& destination() const { return m_destination; }

  // Appends `bytes` at the current offset.
  [[nodiscard]] Status write(std::string_view bytes);

  // Gives the complete file its name and closes it; returns the path it got. With
  // Existing::number the free name is found by the link itself, so two programs writing the
  // same name at once both keep their file.
  [[nodiscard]] Result<std::filesystem::path> publish(Existing existing);

  // "cannot write <destination>: <cause>", the message of every failure of this file.
  [[nodiscard]] Error failure(std::string_view cause) const;

 private:
  OutputFile(int fd, std::filesystem::path destination, std::filesystem::path temporary);
  int link_to(const std::filesystem::path& name);

  int m_fd = -1;
  std::filesystem::path m_destination;
  std::filesystem::path m_temporary;  // empty for an unnamed file
};

// `name` with " (n)" before its extension: ("a.zip", 2) gives "a (2).zip", ("a", 1) "a (1)".
[[nodiscard]] std::string numbered_name(std::string_view name, int n);

// Whether anything is at `path`, a dangling symlink included.
[[nodiscard]] bool name_taken(const std::filesystem::path& path);

// Writes `bytes` as a new file at `destination`: OutputFile::create, write, publish.
[[nodiscard]] Result<std::filesystem::path> write_output_file(
    const std::filesystem::path& destination, std::string_view bytes, Existing existing);

// For tests: makes create() use the named fallback, as on a file system without O_TMPFILE.
void force_named_temporaries(bool on);

}  // namespace korvessa::support
