#pragma once
// Where the desktop window saves the files the page downloads.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace korvessa::shell {

// A file name made safe to create in the Downloads folder from the name a page suggests:
// only its last path component, without control characters, without leading dots, at most
// 200 bytes (cut at a UTF-8 character boundary, the extension kept); "download" when
// nothing is left.
[[nodiscard]] std::string safe_download_name(std::string_view suggested);

// The first path in `folder` for `name` that `exists` says is free: "name.ext", then
// "name (1).ext", "name (2).ext" and so on, as browsers do. The extension is what follows
// the last dot ("pack.tar.gz" gives "pack.tar (1).gz").
[[nodiscard]] std::filesystem::path free_download_path(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace korvessa::shell
