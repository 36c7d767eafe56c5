/*
 * Checks that preview_html shows pictures only from data URLs and that preview_file_name turns a
 * title into a short lower-case name.
 */
#include "app/html_preview.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvessa::app {
namespace {

model::ProjectImage picture(std::string id, std::string address) {
  model::ProjectImage image;
  image.id = std::move(id);
  // Reads image.id because the parameter has just been moved from.
  image.name = image.id + ".png";
  image.media_type = "image/png";
  image.data_url = std::move(address);
  return image;
}

TEST(PreviewHtml, EmbedsOnlyDataPicturesAndNeverReachesTheNetwork) {
  model::Project project;
  project.product.title = "Lamp";
  const std::string embedded = "data:image/png;base64,iVBORw0KGgo=";
  project.images = {picture("far", "http://example.com/tracker.png"), picture("near", embedded),
                    picture("proto", "//example.com/x.png"), picture("file", "file:///etc/passwd")};
  // With main naming the remote picture, or nothing, the page must still show the embedded one,
  // second in the list.
  for (const std::string main : {"far", "near", ""}) {
    const std::string html = preview_html({&project, "en", "Etsy", main, 50});
    // The whole page is searched, so an outside address in a link or style fails too.
    for (const char* outside : {"http:", "https:", "//example.com", "file:"})
      EXPECT_EQ(html.find(outside), std::string::npos) << main << ": " << outside;
    EXPECT_NE(html.find("<img src=\"" + embedded + "\""), std::string::npos) << main;
  }
  project.images = {picture("far", "https://example.com/a.png")};
  const std::string none = preview_html({&project, "en", "Etsy", "far", 50});
  EXPECT_EQ(none.find("example.com"), std::string::npos);
  EXPECT_NE(none.find("No image"), std::string::npos);
}

TEST(PreviewFileName, ShortAndSafeOnEverySystem) {
  struct Case {
    std::string title, expected;
  };
  std::string long_title;
  for (int i = 0; i < 40; ++i) long_title += "Lamp" + std::to_string(i) + " ";
  // Windows reserves CON and LPT1 even before an extension; Console merely starts like one. The
  // long title is cut between words: ten words and nine hyphens make 59 characters, and "-lamp10"
  // would make 66.
  const Case cases[] = {
      {"Desk Lamp", "desk-lamp.html"},
      {"CON", "con_.html"},
      {"lpt1", "lpt1_.html"},
      {"Console", "console.html"},
      {long_title, "lamp0-lamp1-lamp2-lamp3-lamp4-lamp5-lamp6-lamp7-lamp8-lamp9.html"},
      {"", "korvessa-publish-preview.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_file_name(c.title), c.expected) << c.title;
}

}  // namespace
}  // namespace korvessa::app
