#pragma once
// The stand-alone HTML preview of a listing: one self-contained page that looks like a store's
// product page, with every project text escaped.

#include <string>
#include <string_view>

#include "model/project.hpp"
#include "review/readiness.hpp"

namespace korvessa::app {

// `text` with & < > " and ' written as HTML character references.
[[nodiscard]] std::string html_escape(std::string_view text);

// The page's title: the product title, else the product name, else "Korvessa Zidazir Preview".
[[nodiscard]] std::string preview_title(const model::Project& project);

// The file name of a saved preview: the title without accents, keeping only a-z, A-Z, 0-9,
// "-", "_" and spaces, trimmed, runs of spaces made "-", lower-cased, then ".html";
// "korvessa-publish-preview.html" when nothing is left.
[[nodiscard]] std::string preview_file_name(std::string_view title);

struct PreviewInput {
  const model::Project* project = nullptr;
  std::string_view lang;      // interface language
  std::string platform_name;  // display name of the platform in focus
  std::string main_image_id;  // the preview item, when it is a picture
  int score = 0;
  review::ErrorStands errors = review::ErrorStands::no;  // whether the review holds an error
};

[[nodiscard]] std::string preview_html(const PreviewInput& input);

}  // namespace korvessa::app
