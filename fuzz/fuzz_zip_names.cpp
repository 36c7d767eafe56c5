// Names made from user text: every slug, archive and picture name stays a short, visible,
// portable ASCII name, and the archive writer takes every path the builders make of them.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "export/archive.hpp"
#include "export/names.hpp"
#include "export/zip_writer.hpp"

namespace {

// `whole`: the name is a whole file name, so a Windows device name is wrong too; a slug
// alone is only ever the start of one ("aux" begins "aux-main-image-01.jpg").
void check_name(const std::string& name, bool whole) {
  if (name.empty() || name.size() > 255 || name.front() == '.' || name.front() == '-') std::abort();
  for (unsigned char c : name)
    if (c >= 0x80 || c == '/' || c == '\\' || c < 0x20) std::abort();
  if (whole && korvessa::export_::is_windows_reserved(name)) std::abort();
  if (whole && (name.back() == '.' || name.back() == ' ')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvessa::export_;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string s = slug(text);
  if (s.size() > k_slug_max) std::abort();
  check_name(s, false);
  check_name(archive_file_name(text), true);
  const std::string stem = picture_stem(text, text);
  const std::string picture = picture_base_name(stem, text, 100) + ".webp";
  check_name(picture, true);
  if (picture.size() > 2 * k_slug_max + 10) std::abort();

  static const std::filesystem::path folder = [] {
    std::filesystem::path f =
        std::filesystem::temp_directory_path() / ("korvessa-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  // Never finished: the unnamed archive vanishes with the writer.
  auto zip = ZipWriter::create(folder / "fuzz.zip");
  if (!zip.ok()) std::abort();
  // The archive's plan as the builder makes one, written entry by entry as the builder does.
  ArchivePlan plan;
  const std::string picture_path = "Images/" + picture;
  if (text != picture_path) plan.add_text(std::string(text), "raw path");  // each path once
  plan.add_text(picture_path, "picture");
  plan.add_folder(std::string(text) + "/" + s);
  const DosTime time = dos_time_utc(1797307409000);
  for (const ArchivePlan::Entry& entry : plan.entries()) {
    const auto* content = std::get_if<std::string>(&entry.content);
    const auto written = content ? (*zip)->add_file(entry.name, *content, time)
                                 : (*zip)->add_directory(entry.name, time);
    // Only a path too long for the ZIP name field may be refused.
    if (!written.ok() && entry.name.size() <= 60000) std::abort();
  }
  return 0;
}
