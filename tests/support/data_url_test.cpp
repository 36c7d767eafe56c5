#include "support/data_url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvessa::support {
namespace {

TEST(Base64, KnownVectors) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.bytes), c.text);
    const auto back = base64_decode(c.text);
    ASSERT_TRUE(back.ok()) << c.text;
    EXPECT_EQ(*back, c.bytes);
  }
  // Padding may be left out and white space is ignored.
  EXPECT_EQ(base64_decode("Zm9vYg").value(), "foob");
  EXPECT_EQ(base64_decode(" Zm9v\r\nYmFy\t").value(), "foobar");
}

TEST(DataUrl, Parses) {
  struct Case {
    std::string url;
    std::string mime;
    std::string params;
    bool base64;
    std::string bytes;
  };
  const Case cases[] = {
      {"data:image/png;base64,AP/+", "image/png", "", true, std::string("\0\xff\xfe", 3)},
      {"data:,Hello%2C%20World", "text/plain", "", false, "Hello, World"},
      {"data:text/plain;charset=UTF-8,caf%C3%A9", "text/plain", ";charset=UTF-8", false, "café"},
      {"DATA:Image/SVG+XML;utf8,<svg/>", "image/svg+xml", ";utf8", false, "<svg/>"},
      {"data:;base64,SGVs\n bG8=", "text/plain", "", true, "Hello"},
      {"data:image/jpeg;BASE64,SGVsbG8", "image/jpeg", "", true, "Hello"},
      {"data:;base64,SGVsbG8%3D", "text/plain", "", true, "Hello"},
      {"data:a/b;base64;x=y,raw", "a/b", ";base64;x=y", false, "raw"},  // base64 only last
      {"data:text/plain,a,b", "text/plain", "", false, "a,b"},
      {"data:image/png;base64,", "image/png", "", true, ""},
  };
  for (const auto& c : cases) {
    const auto r = parse_data_url(c.url);
    ASSERT_TRUE(r.ok()) << c.url << ": " << r.error().message;
    EXPECT_EQ(r->mime_type, c.mime) << c.url;
    EXPECT_EQ(r->params, c.params) << c.url;
    EXPECT_EQ(r->base64, c.base64) << c.url;
    EXPECT_EQ(r->bytes, c.bytes) << c.url;
  }
}

TEST(DataUrl, MalformedInputIsAnError) {
  struct Case {
    std::string url;
    std::string fragment;
  };
  const Case cases[] = {
      {"", "missing \"data:\""},
      {"image/png;base64,AAAA", "missing \"data:\""},
      {"https://example.com/a.png", "missing \"data:\""},
      {"data:image/png;base64", "no comma"},
      {"data:;base64,S", "bad length"},
      {"data:;base64,SGVsbG8==x", "invalid character"},
      {"data:;base64,SG!s", "invalid character"},
      {"data:;base64,====", "invalid character"},
      {"data:,%zz", "bad percent escape at offset 0"},
      {"data:,ab%4", "bad percent escape at offset 2"},
      {"data:,%", "bad percent escape"},
  };
  for (const auto& c : cases) {
    const auto r = parse_data_url(c.url);
    ASSERT_FALSE(r.ok()) << c.url;
    EXPECT_EQ(r.error().category, ErrorCategory::decode);
    EXPECT_NE(r.error().message.find(c.fragment), std::string::npos)
        << c.url << ": " << r.error().message;
  }
}

TEST(DataUrl, BuildsAndReadsBack) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  const std::vector<std::string> contents = {
      "",
      all_bytes,
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><text fill='#f00'>100% Çiçek 😀</text></svg>",
      "a,b;c=d%20",
  };
  for (const auto& bytes : contents) {
    const auto b64 = parse_data_url(build_data_url_base64("image/png", bytes));
    ASSERT_TRUE(b64.ok());
    EXPECT_EQ(b64->mime_type, "image/png");
    EXPECT_TRUE(b64->base64);
    EXPECT_EQ(b64->bytes, bytes);

    const std::string url = build_data_url_percent("image/svg+xml;utf8", bytes);
    for (char c : url.substr(5)) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u > 0x20 && u < 0x7F && c != '#' && c != '"' && c != '\'' && c != '<' && c != '>')
          << "unsafe character " << static_cast<int>(u) << " in " << url;
    }
    const auto pct = parse_data_url(url);
    ASSERT_TRUE(pct.ok()) << url;
    EXPECT_EQ(pct->mime_type, "image/svg+xml");
    EXPECT_EQ(pct->params, ";utf8");
    EXPECT_FALSE(pct->base64);
    EXPECT_EQ(pct->bytes, bytes);
  }
  EXPECT_EQ(build_data_url_percent("image/svg+xml", "<svg a=\"1\">#x 50%</svg>"),
            "data:image/svg+xml,%3Csvg%20a=%221%22%3E%23x%2050%25%3C/svg%3E");
  EXPECT_EQ(build_data_url_base64("text/plain", "foob"), "data:text/plain;base64,Zm9vYg==");
}

}  // namespace
}  // namespace korvessa::support
