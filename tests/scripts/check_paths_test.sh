#!/usr/bin/env bash
# The path check refuses each way of making a path from a plain string (or a string from a
# path, or a name from the ANSI environment) and lets through what the helper is for: paths
# joined with literals, paths from paths, function declarations, comments.
set -uo pipefail
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# Each line: refused or allowed, then one line of C++.
while IFS='|' read -r want code; do
  printf '%s\n' "$code" >"$scratch/case.cpp"
  if python3 "$script" checkfile "$scratch/case.cpp" >/dev/null 2>&1; then got=allowed; else got=refused; fi
  if [ "$got" != "$want" ]; then
    echo "FAIL $code: $got, not $want"
    failures=$((failures + 1))
  fi
done <<'CASES'
refused|  const fs::path source(o.image);
refused|  fs::path target{options.out};
refused|  return std::filesystem::path(value);
refused|  fs::path out = options.out;
refused|  fs::path out = job->file;
refused|  return store::data_dir(std::optional<std::filesystem::path>(flag));
refused|  fmt::print("{}\n", done.outcome->path.string());
refused|  const std::string name = it->path().filename().generic_string();
refused|  const std::u8string text = path.u8string();
refused|  if (const char* dir = std::getenv("KORVESSA_DICTIONARY_DIR")) {
refused|  FILE* file = fopen(name.c_str(), "rb");
refused|  std::ifstream file{std::string(path), std::ios::binary};
refused|  const auto aff = folder / (std::string(source.file) + ".aff");
refused|  std::filesystem::path first = folder / std::string(name);
allowed|  const fs::path source = support::path_from_utf8(o.image);
allowed|  return {fs::path(".") / archive_name, support::Existing::number};
allowed|  std::filesystem::path profile = data_dir / "browser-profile";
allowed|  fs::path folder = destination.parent_path();
allowed|  std::filesystem::path copy;
allowed|  std::filesystem::path check_marker(const std::filesystem::path& file) {
allowed|  [[nodiscard]] std::filesystem::path command_data_dir(const std::string& flag);
allowed|  std::filesystem::path free_download_path(
allowed|  fmt::print("{}\n", support::path_text(done.outcome->path));
allowed|  // path.string() garbles a name on Windows
allowed|  const std::string text = "fs::path(name).string()";
CASES
exit $((failures > 0))
