#include "app/html_preview.hpp"

#include <algorithm>

#include "app/app_core.hpp"
#include "app/texts.hpp"
#include "export/names.hpp"
#include "model/offer_values.hpp"
#include "model/project_ops.hpp"
#include "review/readiness.hpp"
#include "support/text.hpp"

namespace korvessa::app {

namespace {

constexpr std::string_view k_default_title = "Korvessa Zidazir Preview";
constexpr std::string_view k_default_file_stem = "korvessa-publish-preview";

constexpr std::string_view k_style = R"css(
*{box-sizing:border-box}
body{margin:0;background:#f6f3ef;color:#171717;font-family:Arial,sans-serif}
header{position:sticky;top:0;height:64px;background:#fff;display:flex;align-items:center;justify-content:space-between;padding:0 28px;box-shadow:0 1px 6px rgba(0,0,0,.08);z-index:2}
.brand{font-weight:700;font-size:20px}
.pill{background:#fff1bf;color:#5c3b00;border-radius:999px;padding:6px 14px;font-size:14px}
main{max-width:1450px;margin:0 auto;padding:28px;display:grid;grid-template-columns:92px minmax(460px,1.05fr) minmax(360px,.72fr);gap:28px}
.thumbs{display:flex;flex-direction:column;gap:10px}
.thumb{position:relative;width:72px;height:72px;padding:0;border:1px solid #ddd;border-radius:10px;background:#fff;overflow:hidden;cursor:pointer}
.thumb img{width:100%;height:100%;object-fit:cover}
.thumb span{position:absolute;left:4px;bottom:4px;background:#000;color:#fff;border-radius:999px;font-size:11px;padding:1px 6px}
.stage{background:#fff;border-radius:18px;min-height:720px;display:flex;align-items:center;justify-content:center;overflow:hidden}
.stage img{max-width:100%;max-height:720px;object-fit:contain}
.empty{color:#777;font-size:18px}
.meta{color:#6b6b6b;font-size:14px}
h1{font-size:30px;margin:10px 0}
.stars{color:#171717;margin-bottom:12px}
.tags{display:flex;flex-wrap:wrap;gap:8px;margin:14px 0}
.tag{background:#e0f2fe;color:#0c4a6e;border-radius:999px;padding:5px 12px;font-size:13px}
.buy{background:#fff;border-radius:18px;padding:18px;margin:18px 0}
.price{font-size:28px;font-weight:700}
.select{border:1px solid #ccc;border-radius:10px;padding:8px 12px;margin:6px 0 14px;display:inline-block}
.buy label{display:block;margin:6px 0 10px}
.buy select{display:block;margin-top:4px;border:1px solid #ccc;border-radius:10px;padding:8px 12px;font:inherit;background:#fff}
.price s{color:#777;font-size:18px;font-weight:400}
.dark,.light{display:block;width:100%;border-radius:999px;padding:13px;font-size:16px;margin-top:10px;cursor:pointer}
.dark{background:#171717;color:#fff;border:0}
.light{background:#fff;color:#171717;border:2px solid #171717}
.score{background:#fff;border-radius:18px;padding:16px;margin-bottom:18px}
@media (max-width:980px){main{grid-template-columns:1fr}.stage{order:-1;min-height:420px}.thumbs{flex-direction:row;overflow-x:auto}}
)css";

std::string image_tag(const std::string& data_url) {
  return "<img src=\"" + html_escape(data_url) + "\" alt=\"\">";
}

}  // namespace

std::string html_escape(std::string_view text) { return support::html_escape(text, "&#39;"); }

std::string preview_title(const model::Project& project) {
  if (!project.product.title.empty()) return project.product.title;
  if (!project.product.name.empty()) return project.product.name;
  return std::string(k_default_title);
}

std::string preview_file_name(std::string_view title) {
  const std::string plain = support::strip_combining_marks(support::nfkd(title));
  std::string kept;
  for (char c : plain) {
    const bool ascii_letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (ascii_letter || digit || c == '-' || c == '_' || c == ' ') kept += c;
  }
  const std::size_t first = kept.find_first_not_of(' ');
  std::string stem;
  if (first != std::string::npos) {
    const std::size_t last = kept.find_last_not_of(' ');
    bool in_space = false;
    for (std::size_t i = first; i <= last; ++i) {
      const char c = kept[i];
      if (c == ' ') {
        if (!in_space) stem += '-';
        in_space = true;
      } else {
        stem += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        in_space = false;
      }
    }
  }
  // The same cut and device-name rule as the export's names, so every system saves it.
  stem = export_::shorten_name(std::move(stem));
  if (stem.empty()) stem = k_default_file_stem;
  if (export_::is_windows_reserved(stem)) stem += '_';
  return stem + ".html";
}

namespace {

// The offer's price in its currency (with the price it is reduced from, struck through) and a
// real choice for each variant option; nothing when the project sells nothing yet, as no
// price or rating is ever made up.
std::string buy_box_offer(const model::Project& project, std::string_view lang) {
  std::string html;
  if (!project.offer) return html;
  const model::Offer& offer = *project.offer;
  const std::string currency = offer.currency.value_or("");
  const auto money = [&](const std::string& amount) {
    std::string out = model::decimal_for_display(amount, lang);
    if (!currency.empty()) out += " " + currency;
    return html_escape(out);
  };
  if (offer.price && !offer.price->empty()) {
    html += "<div class=\"price\">" + money(*offer.price);
    if (offer.compare_at_price && !offer.compare_at_price->empty())
      html += " <s>" + money(*offer.compare_at_price) + "</s>";
    html += "</div>";
  }
  if (!project.variants) return html;
  const model::Variants& variants = *project.variants;
  for (std::size_t k = 0; k < variants.options.size() && k < model::k_max_variant_options; ++k) {
    std::vector<std::string> values;
    for (const model::VariantRow& row : variants.rows) {
      if (k < row.values.size() &&
          std::find(values.begin(), values.end(), row.values[k]) == values.end())
        values.push_back(row.values[k]);
    }
    html += "<label>" + html_escape(variants.options[k]) + " <select>";
    for (const std::string& value : values) html += "<option>" + html_escape(value) + "</option>";
    html += "</select></label>";
  }
  return html;
}

}  // namespace

std::string preview_html(const PreviewInput& input) {
  const model::Project& project = *input.project;
  const std::string_view lang = input.lang;
  const std::string title = preview_title(project);

  std::vector<const model::ProjectImage*> pictures;
  // The page is self-contained: a picture held at any other address (an imported project may
  // carry "http://...") would make it reach the network, so only embedded pictures show.
  for (const auto& image : project.images) {
    if (!image.is_video() && image.data_url.starts_with("data:")) pictures.push_back(&image);
  }
  const model::ProjectImage* main_picture = nullptr;
  for (const auto* picture : pictures) {
    if (picture->id == input.main_image_id) main_picture = picture;
  }
  if (!main_picture && !pictures.empty()) main_picture = pictures.front();

  std::string html = "<!doctype html>\n<html lang=\"";
  html += lang == "en" ? "en" : "tr";
  html += "\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<title>" + html_escape(title) + "</title>\n<style>" + std::string(k_style) +
          "</style>\n</head>\n<body>\n";
  html += "<header><div class=\"brand\">" + std::string(k_default_title) +
          "</div><div class=\"pill\">" + html_escape(input.platform_name) + "</div></header>\n";
  html += "<main>\n<div class=\"thumbs\">";
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    html +=
        "<button class=\"thumb\" type=\"button\" onclick=\"document.getElementById('stage')."
        "innerHTML=this.querySelector('img').outerHTML\">" +
        image_tag(pictures[i]->data_url) + "<span>" + std::to_string(i + 1) + "</span></button>";
  }
  html += "</div>\n<div class=\"stage\" id=\"stage\">";
  html += main_picture ? image_tag(main_picture->data_url) : "<div class=\"empty\">No image</div>";
  html += "</div>\n<div class=\"info\">\n";
  html += "<div class=\"meta\">" + html_escape(input.platform_name) + " • " +
          html_escape(project.subcategory) + "</div>\n";
  html += "<h1>" + html_escape(title) + "</h1>\n";
  html += "<p>" + html_escape(project.product.summary) + "</p>\n<div class=\"tags\">";
  const auto keywords = model::keyword_items(project.product.keywords);
  for (std::size_t i = 0; i < keywords.size() && i < 12; ++i) {
    html += "<span class=\"tag\">" + html_escape(keywords[i]) + "</span>";
  }
  html += "</div>\n<div class=\"buy\">" + buy_box_offer(project, lang) +
          "<div>Quantity</div><div class=\"select\">1 ▾</div>";
  html += "<button class=\"dark\" type=\"button\">" + std::string(text(lang, "addToCart")) +
          "</button><button class=\"light\" type=\"button\">" + std::string(text(lang, "buyNow")) +
          "</button></div>\n";
  html += "<div class=\"score\">" + std::string(text(lang, "publishScore")) + ": " +
          std::to_string(input.score) + "/100<div>" +
          std::string(text(lang, review::readiness_level_key(input.score, input.errors))) +
          "</div></div>\n";
  auto or_dash = [](const std::string& value) { return value.empty() ? std::string("-") : value; };
  html += "<h2>" + std::string(text(lang, "itemDetails")) + "</h2>\n<ul><li>" +
          html_escape(or_dash(project.product.included)) + "</li><li>" +
          html_escape(or_dash(project.product.license)) + "</li></ul>\n";
  html += "</div>\n</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace korvessa::app
