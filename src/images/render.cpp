#include "images/render.hpp"

#include <algorithm>
#include <cstring>
#include <regex>

#include "model/project.hpp"
#include "support/rounding.hpp"
#include "support/text.hpp"

namespace korvessa::images {
namespace {

struct FitTexts {
  std::string_view lang;
  std::string_view short_contain, short_cover, long_contain, long_cover;
};

// clang-format off
constexpr FitTexts k_fit_texts[] = {
  {"tr", "tamamı görünür / taşmaz",          "alanı doldurur / kırpabilir",
         "Ürün tamamen görünür; boş alan kalabilir.",
         "Alan dolar; kenarlardan kırpma olabilir."},
  {"en", "full image visible / no overflow", "fills area / may crop",
         "Full image visible; empty space may remain.",
         "Area filled; edges may be cropped."},
  {"es", "imagen completa / sin desbordar",  "rellena el área / puede recortar",
         "La imagen completa será visible; puede quedar margen.",
         "Rellena el área; puede recortar bordes."},
  {"ar", "تظهر كاملة / بلا تجاوز",            "تملأ المساحة / قد تقص",
         "تظهر الصورة كاملة وقد تظهر مساحة فارغة.",
         "تملأ المساحة وقد يتم قص الأطراف."},
  {"zh", "完整显示 / 不溢出",                  "填满区域 / 可能裁剪",
         "完整显示，可能留白。",
         "填满区域，边缘可能裁切。"},
  {"hi", "पूरी छवि / बाहर नहीं निकलेगी",         "क्षेत्र भरेगी / कट सकती है",
         "पूरी छवि दिखेगी; खाली जगह रह सकती है।",
         "क्षेत्र भरेगा; किनारे कट सकते हैं।"},
};
// clang-format on

const FitTexts& fit_texts(std::string_view lang) {
  for (const auto& texts : k_fit_texts)
    if (texts.lang == lang) return texts;
  return k_fit_texts[1];
}

std::string size_pair(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

// Fills rows [y0, y1) x columns [x0, x1) of a packed RGB canvas with white.
void fill_white(std::uint8_t* canvas, int canvas_width, int x0, int x1, int y0, int y1) {
  if (x1 <= x0 || y1 <= y0) return;
  const std::size_t stride = std::size_t(canvas_width) * k_channels;
  for (int y = y0; y < y1; ++y)
    std::memset(canvas + stride * std::size_t(y) + std::size_t(x0) * k_channels, 0xff,
                std::size_t(x1 - x0) * k_channels);
}

}  // namespace

Size target_size(const catalogue::ImageSlot& slot) {
  if (slot.width && slot.height && *slot.width > 0 && *slot.height > 0)
    return {*slot.width, *slot.height};
  static const std::regex k_size_pattern("(\\d{3,5})x(\\d{3,5})");
  std::smatch match;
  if (std::regex_search(slot.preset, match, k_size_pattern)) {
    const Size size{std::stoi(match[1].str()), std::stoi(match[2].str())};
    if (size.width > 0 && size.height > 0) return size;
  }
  return k_default_target;
}

FitMode fit_mode(const catalogue::ImageSlot& slot) {
  if (slot.fit == "contain") return FitMode::contain;
  if (slot.fit == "cover") return FitMode::cover;
  const std::string text = support::to_lower_en(slot.role + " " + slot.preset);
  if (contains_any(text, {"amazon", "main", "product"})) return FitMode::contain;
  if (contains_any(text, {"story", "reel", "pin", "banner"})) return FitMode::cover;
  return FitMode::contain;
}

OutputFormat output_format(const catalogue::ImageSlot& slot) {
  if (slot.format == "png") return OutputFormat::png;
  if (slot.format == "webp") return OutputFormat::webp;
  if (!slot.format && contains_any(support::to_lower_en(slot.preset), {"png"}))
    return OutputFormat::png;
  return OutputFormat::jpg;
}

double max_mb(const catalogue::ImageSlot& slot) { return slot.max_mb.value_or(k_default_max_mb); }

std::string_view format_name(OutputFormat format) {
  switch (format) {
    case OutputFormat::png:
      return "png";
    case OutputFormat::webp:
      return "webp";
    case OutputFormat::jpg:
      break;
  }
  return "jpg";
}

std::string_view mime_type(OutputFormat format) {
  switch (format) {
    case OutputFormat::png:
      return "image/png";
    case OutputFormat::webp:
      return "image/webp";
    case OutputFormat::jpg:
      break;
  }
  return "image/jpeg";
}

std::string_view fit_name(FitMode fit) { return fit == FitMode::cover ? "cover" : "contain"; }

Placement placement(int source_width, int source_height, int target_width, int target_height,
                    FitMode fit) {
  const double sx = double(target_width) / double(source_width);
  const double sy = double(target_height) / double(source_height);
  Placement p;
  p.scale = fit == FitMode::cover ? std::max(sx, sy) : std::min(sx, sy);
  p.width = int(std::max(1LL, support::round_half_up_int(source_width * p.scale)));
  p.height = int(std::max(1LL, support::round_half_up_int(source_height * p.scale)));
  p.x = int(support::round_half_up_int((target_width - p.width) / 2.0));
  p.y = int(support::round_half_up_int((target_height - p.height) / 2.0));
  return p;
}

double draw_scale(const catalogue::ImageSlot& slot, int width, int height) {
  const Size target = target_size(slot);
  return placement(width, height, target.width, target.height, fit_mode(slot)).scale;
}

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < k_megabyte) return std::to_string((bytes + 512) / 1024) + " KB";
  // Two decimals, an exact half rounded up (as Number.prototype.toFixed does).
  const std::uint64_t hundredths = (bytes * 100 + k_megabyte / 2) / k_megabyte;
  const std::uint64_t cents = hundredths % 100;
  return std::to_string(hundredths / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents) +
         " MB";
}

std::string_view short_fit_description(FitMode fit, std::string_view lang) {
  const auto& texts = fit_texts(lang);
  return fit == FitMode::cover ? texts.short_cover : texts.short_contain;
}

std::string_view long_fit_description(FitMode fit, std::string_view lang) {
  const auto& texts = fit_texts(lang);
  return fit == FitMode::cover ? texts.long_cover : texts.long_contain;
}

std::string_view compliance_message(std::uint64_t bytes, double limit_mb, std::string_view lang) {
  const bool within = double(bytes) <= limit_mb * double(k_megabyte);
  if (lang == "tr")
    return within ? "Platform ölçüsü ve MB sınırı uygun." : "Kontrol gerekli: MB sınırı yüksek.";
  return within ? "Platform dimensions and MB limit are OK." : "Needs review: over MB limit.";
}

std::string enlargement_text(int source_width, int source_height, std::string_view lang) {
  const std::string size = std::to_string(source_width) + " × " + std::to_string(source_height);
  return lang == "tr" ? size + " boyutundan büyütüldü" : "enlarged from " + size;
}

support::Json to_json(const ImageReport& r) {
  support::Json j = support::Json::object();
  j["sourceName"] = r.source_name;
  j["role"] = r.role;
  j["sourceSize"] = r.source_size;
  j["targetSize"] = r.target_size;
  j["fit"] = r.fit;
  j["format"] = r.format;
  j["maxMb"] = r.max_mb;
  j["outputBytes"] = r.output_bytes;
  j["outputSize"] = r.output_size;
  j["quality"] = r.quality;
  j["resized"] = r.resized;
  j["canvasSize"] = r.canvas_size;
  j["meetsDimensions"] = r.meets_dimensions;
  j["meetsMaxMb"] = r.meets_max_mb;
  j["modeHint"] = r.mode_hint;
  j["complianceMessage"] = r.compliance_message;
  if (!r.enlarged_from.empty()) j["enlargedFrom"] = r.enlarged_from;
  return j;
}

Result<RenderedImage> render_for_slot(const DecodedImage& source, std::string_view source_name,
                                      const catalogue::ImageSlot& slot, std::string_view lang,
                                      RenderWorkspace& ws) {
  if (source.width <= 0 || source.height <= 0)
    return make_error(ErrorCategory::decode, "not a readable picture: it has no pixels");
  const Size target = target_size(slot);
  if (target.width > k_max_side || target.height > k_max_side ||
      std::int64_t(target.width) * target.height > k_max_pixels)
    return make_error(ErrorCategory::invalid_input,
                      "slot size too large: " + size_pair(target.width, target.height));
  const FitMode fit = fit_mode(slot);
  const OutputFormat format = output_format(slot);
  const double limit_mb = max_mb(slot);
  // Placed by its own size: a picture decoded reduced lands exactly where the whole one would.
  const Placement p =
      placement(source.own_width(), source.own_height(), target.width, target.height, fit);

  // The part of the drawn picture that lands on the canvas; the rest of the canvas is white.
  const int x0 = std::max(0, p.x);
  const int x1 = std::min(target.width, p.x + p.width);
  const int y0 = std::max(0, p.y);
  const int y1 = std::min(target.height, p.y + p.height);
  const std::size_t stride = std::size_t(target.width) * k_channels;
  const std::size_t canvas_bytes = stride * std::size_t(target.height);
  if (ws.canvas.size() < canvas_bytes) ws.canvas.resize(canvas_bytes);
  std::uint8_t* canvas = ws.canvas.data();
  fill_white(canvas, target.width, 0, target.width, 0, y0);
  fill_white(canvas, target.width, 0, target.width, y1, target.height);
  fill_white(canvas, target.width, 0, x0, y0, y1);
  fill_white(canvas, target.width, x1, target.width, y0, y1);
  if (x1 > x0 && y1 > y0) {
    MutableImageView window{canvas + stride * std::size_t(y0) + std::size_t(x0) * k_channels,
                            x1 - x0, y1 - y0, stride};
    resample_lanczos3(source.view(), p.width, p.height, x0 - p.x, y0 - p.y, window, ws.resample);
  }
  const ImageView canvas_view{canvas, target.width, target.height, stride};

  const std::uint64_t limit_bytes = std::uint64_t(limit_mb * double(k_megabyte));
  int quality = k_first_quality;
  auto encoded = encode_image(canvas_view, format, quality);
  if (!encoded) return encoded.error();
  if (format != OutputFormat::png) {
    while (encoded->size() > limit_bytes && quality > k_last_quality) {
      quality -= k_quality_step;
      encoded = encode_image(canvas_view, format, quality);
      if (!encoded) return encoded.error();
    }
  }

  return rendered_image(std::move(encoded.value()), quality, source.own_width(),
                        source.own_height(), source_name, slot, lang);
}

RenderedImage rendered_image(std::string bytes, int quality, int source_width, int source_height,
                             std::string_view source_name, const catalogue::ImageSlot& slot,
                             std::string_view lang) {
  const Size target = target_size(slot);
  const FitMode fit = fit_mode(slot);
  const OutputFormat format = output_format(slot);
  const double limit_mb = max_mb(slot);
  RenderedImage out;
  out.bytes = std::move(bytes);
  out.format = format;
  out.mime = std::string(mime_type(format));
  out.width = target.width;
  out.height = target.height;

  ImageReport& r = out.report;
  r.source_name = std::string(source_name);
  r.role = slot.role;
  r.source_size = size_pair(source_width, source_height);
  r.target_size = size_pair(target.width, target.height);
  r.fit = std::string(fit_name(fit));
  r.format = std::string(format_name(format));
  r.max_mb = limit_mb;
  r.output_bytes = out.bytes.size();
  r.output_size = size_text(r.output_bytes);
  r.quality = quality / 100.0;
  r.resized = source_width != target.width || source_height != target.height;
  r.canvas_size = size_pair(out.width, out.height);
  r.meets_dimensions = true;
  r.meets_max_mb = double(r.output_bytes) <= limit_mb * double(k_megabyte);
  r.mode_hint = std::string(long_fit_description(fit, lang));
  r.compliance_message = std::string(compliance_message(r.output_bytes, limit_mb, lang));
  const Placement drawn = placement(source_width, source_height, target.width, target.height, fit);
  if (drawn.width > source_width || drawn.height > source_height) {
    r.enlarged_from = size_pair(source_width, source_height);
    r.enlargement = enlargement_text(source_width, source_height, lang);
  }
  return out;
}

Result<RenderedImage> render_for_slot(const DecodedImage& source, std::string_view source_name,
                                      const catalogue::ImageSlot& slot, std::string_view lang) {
  thread_local RenderWorkspace workspace;
  return render_for_slot(source, source_name, slot, lang, workspace);
}

Result<RenderedImage> render_image(const model::ProjectImage& image,
                                   const catalogue::ImageSlot& slot, std::string_view lang) {
  auto decoded = decode_data_url(
      image.data_url, [&slot](int width, int height) { return draw_scale(slot, width, height); });
  if (!decoded) return decoded.error();
  return render_for_slot(*decoded, image.name, slot, lang);
}

}  // namespace korvessa::images
