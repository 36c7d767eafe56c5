#pragma once
// The data folder belongs to its user alone: folders 0700, files 0600. These helpers make
// new ones that way and tighten what an older version left readable to others.

#include <filesystem>
#include <string_view>

#include "support/result.hpp"

namespace korvessa::store {

// Creates `folder` (and its parents) when missing and makes it owner-only.
// `what` names it in the message of a failure ("cannot create the data folder …").
[[nodiscard]] Status make_private_folder(const std::filesystem::path& folder,
                                         std::string_view what = "folder");

// Makes `root` and everything below it owner-only: folders 0700, files 0600. Symbolic links
// are left alone and not followed. Failures on single entries are ignored.
void tighten_permissions(const std::filesystem::path& root);

// Writes `bytes` to a new owner-only file at `path`; refuses when `path` exists.
[[nodiscard]] Status write_private_file(const std::filesystem::path& path, std::string_view bytes);

#ifdef _WIN32
// A security descriptor (a PSECURITY_DESCRIPTOR, freed with LocalFree) whose access list
// lets this process's user alone in, with `rights` and `inheritance` in SDDL's words, and
// the entries `others` after it; null when the system refused.
[[nodiscard]] void* user_only_descriptor(std::wstring_view inheritance, std::wstring_view rights,
                                         std::wstring_view others = {});
#endif

// The folder beside the store file `store_file` where damaged data is kept for the user.
[[nodiscard]] std::filesystem::path damaged_folder(const std::filesystem::path& store_file);

}  // namespace korvessa::store
