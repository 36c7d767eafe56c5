#include "export/render_cache.hpp"

#include "images/codec.hpp"
#include "images/render.hpp"
#include "support/digest.hpp"
#include "support/strings.hpp"

namespace korvessa::export_ {

RenderCache::RenderCache(std::filesystem::path folder, std::uint64_t capacity)
    : m_folder(std::move(folder)), m_capacity(capacity) {}

std::string RenderCache::use_text(const catalogue::ImageSlot& slot) {
  const images::Size size = images::target_size(slot);
  std::string out = std::to_string(size.width);
  out += 'x';
  out += std::to_string(size.height);
  out += ' ';
  out += images::fit_name(images::fit_mode(slot));
  return out;
}

std::string RenderCache::key(std::string_view source_digest, std::string_view uses,
                             const catalogue::ImageSlot& slot) {
  std::string text = "render 1\n";
  text += images::encoder_identity();
  text += '\n';
  text += source_digest;
  text += '\n';
  text += uses;
  text += '\n';
  text += use_text(slot);
  text += ' ';
  text += images::format_name(images::output_format(slot));
  text += ' ';
  // The limit decides where the quality steps stop; its exact bits name it.
  const double limit = images::max_mb(slot);
  text += support::hex(std::string_view(reinterpret_cast<const char*>(&limit), sizeof limit));
  return support::sha256_hex(text);
}

}  // namespace korvessa::export_
