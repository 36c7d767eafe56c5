// `korvessa fit IMAGE --platform ID [--role ROLE] [--out PATH] [--json]`: stores a picture as
// a project would (reduced at intake), renders it for one image slot of a platform, writes
// the picture and prints its report record.

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "catalogue/catalogue.hpp"
#include "cli/commands.hpp"
#include "export/names.hpp"
#include "images/intake.hpp"
#include "images/render.hpp"
#include "model/project.hpp"
#include "support/json.hpp"
#include "support/output_file.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace korvessa::cli {

namespace {

namespace fs = std::filesystem;

struct FitOptions {
  std::string image;
  std::string platform;
  std::string role;
  std::string out;
  bool force = false;
  bool json = false;
};

// The MIME type a file picker reports for a picture, from its extension.
std::string mime_for(const fs::path& path) {
  struct Entry {
    std::string_view extension, mime;
  };
  // clang-format off
  static constexpr Entry k_types[] = {
    {".jpg",  "image/jpeg"}, {".jpeg", "image/jpeg"}, {".jpe",  "image/jpeg"},
    {".png",  "image/png"},  {".webp", "image/webp"}, {".gif",  "image/gif"},
    {".svg",  "image/svg+xml"}, {".tif", "image/tiff"}, {".tiff", "image/tiff"},
    {".avif", "image/avif"}, {".heic", "image/heic"}, {".heif", "image/heif"},
    {".jxl",  "image/jxl"},  {".bmp",  "image/bmp"},
  };
  // clang-format on
  const std::string extension = support::to_lower_en(support::path_text(path.extension()));
  for (const Entry& e : k_types)
    if (e.extension == extension) return std::string(e.mime);
  return "application/octet-stream";
}

int fit(const FitOptions& o) {
  const catalogue::PlatformProfile* platform = catalogue::find_platform(o.platform);
  if (!platform) return fail("unknown platform: " + o.platform);
  const auto& slots = platform->slots;
  const auto slot = o.role.empty() ? slots.begin()
                                   : std::find_if(slots.begin(), slots.end(),
                                                  [&](const auto& s) { return s.role == o.role; });
  if (slot == slots.end()) {
    if (o.role.empty()) return fail("platform " + o.platform + " has no image slot");
    return fail("unknown role for platform " + o.platform + ": " + o.role);
  }

  const fs::path source = support::path_from_utf8(o.image);
  std::ifstream in(source, std::ios::binary);
  if (!in) return fail("cannot read " + o.image);
  images::PickedFile file{support::path_text(source.filename()), mime_for(source),
                          std::string(std::istreambuf_iterator<char>(in), {})};
  if (in.bad()) return fail("cannot read " + o.image);

  auto data_url = images::read_media_file(file);
  if (!data_url) return fail("cannot read " + o.image + ": " + data_url.error().message);
  // Drawn from the file itself, as an export draws from the original intake keeps.
  auto original = images::decode_image(
      file.bytes, [&](int width, int height) { return images::draw_scale(*slot, width, height); },
      0);
  Result<images::RenderedImage> rendered = make_error(ErrorCategory::decode, "");
  if (original) {
    rendered = images::render_for_slot(*original, file.name, *slot, "en");
  } else {
    model::ProjectImage image;
    image.name = file.name;
    image.data_url = std::move(data_url.value());
    image.media_type = file.mime_type;
    rendered = images::render_image(image, *slot, "en");
  }
  if (!rendered) return fail("cannot render " + o.image + ": " + rendered.error().message);

  // Named like an exported picture, with the picture's own name standing for the product.
  const std::string name =
      export_::picture_base_name(export_::picture_stem("", support::path_text(source.stem())),
                                 slot->label.en, 1) +
      "." + std::string(images::format_name(rendered->format));
  // A file the user named is never replaced unless asked; a name the program chose takes
  // the next free number instead, as a download does.
  fs::path target = support::path_from_utf8(o.out.empty() ? name : o.out);
  support::Existing existing = o.force ? support::Existing::replace : support::Existing::refuse;
  std::error_code ec;
  if (o.out.empty() || fs::is_directory(target, ec)) {
    if (!o.out.empty()) target /= support::path_from_utf8(name);
    existing = support::Existing::number;
  }
  auto written = support::write_output_file(target, rendered->bytes, existing);
  if (!written.ok()) {
    if (!o.force && existing == support::Existing::refuse && support::name_taken(target))
      return fail(support::path_text(target) + " exists already; use --force to replace it");
    return fail(written.error().message);
  }
  target = *written;

  const auto& r = rendered->report;
  if (o.json) {
    fmt::print("{}\n", support::stringify(images::to_json(r)));
  } else {
    fmt::print("{}: {} {} {} {} / max {} MB, quality {:.2f}, source {} | {}{}\n",
               support::path_text(target), r.target_size, r.fit, r.format, r.output_size,
               support::stringify(r.max_mb), r.quality, r.source_size, r.compliance_message,
               r.enlargement.empty() ? "" : " | " + r.enlargement);
  }
  return k_exit_ok;
}

}  // namespace

void register_fit(CLI::App& app, Action& action) {
  CLI::App* command = app.add_subcommand(
      "fit", "Render a picture for a platform's image slot and print its report record");
  auto options = std::make_shared<FitOptions>();
  command->add_option("IMAGE", options->image, "Picture file")->required();
  command->add_option("--platform", options->platform, "Platform id (see `platforms`)")->required();
  command->add_option("--role", options->role, "Slot role; the platform's first slot if none");
  command->add_option("--out", options->out,
                      "File or folder to write to (default: the current folder); a file "
                      "named here is never replaced without --force, a chosen name is "
                      "numbered when taken");
  command->add_flag("--force", options->force, "Replace the file named by --out");
  command->add_flag("--json", options->json, "Print the report record as JSON");
  command->callback([&action, options] { action = [options] { return fit(*options); }; });
}

}  // namespace korvessa::cli
