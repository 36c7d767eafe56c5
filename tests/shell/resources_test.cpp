#include "shell/resources.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/json.hpp"

namespace korvessa::shell {
namespace {

namespace fs = std::filesystem;

std::string read_source_file(const std::string& resource_path) {
  // The interface bundle of this build folder replaces the stand-ins in resources/.
  for (const fs::path& root :
       {fs::path(KORVESSA_WEB_DIST), fs::path(KORVESSA_SOURCE_DIR) / "resources"}) {
    fs::path file = root / fs::path(resource_path).relative_path();
    if (fs::exists(file)) {
      std::ifstream in(file, std::ios::binary);
      return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
  }
  ADD_FAILURE() << "no source file for " << resource_path;
  return {};
}

std::string compress(std::string_view raw) {
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const uint8_t*>(raw.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

std::span<const unsigned char> bytes_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The six files of the interface, with the type each must be served with.
struct Expected {
  std::string path;
  std::string type;
};
const Expected k_interface_files[] = {
    {"/index.html", "text/html; charset=utf-8"},
    {"/assets/index-DxxQKsFD.js", "text/javascript; charset=utf-8"},
    {"/assets/index-HiwiHXNX.css", "text/css; charset=utf-8"},
    {"/icon.svg", "image/svg+xml"},
    {"/manifest.webmanifest", "application/manifest+json"},
    {"/sw.js", "text/javascript; charset=utf-8"},
};

TEST(BuiltinResources, HoldEveryInterfaceFileAndDecompressToItsSource) {
  const ResourceTable& table = ResourceTable::builtin();
  for (const auto& file : k_interface_files) {
    SCOPED_TRACE(file.path);
    const EmbeddedResource* entry = table.find(file.path);
    ASSERT_NE(entry, nullptr);
    Result<std::string> bytes = table.read(file.path);
    ASSERT_TRUE(bytes.ok()) << bytes.error().message;
    EXPECT_EQ(*bytes, read_source_file(file.path));
    EXPECT_EQ(entry->raw_size, bytes->size());
    EXPECT_EQ(content_type_for(file.path), file.type);
  }
}

TEST(BuiltinResources, AreStoredCompressedSortedAndUnique) {
  auto entries = builtin_resources();
  ASSERT_GE(entries.size(), std::size(k_interface_files));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(std::string(entries[i].path));
    EXPECT_TRUE(entries[i].path.starts_with("/"));
    if (i > 0) {
      EXPECT_LT(entries[i - 1].path, entries[i].path);
    }
    // The stored bytes are a Brotli stream, not the file itself.
    std::string raw = *ResourceTable::builtin().read(entries[i].path);
    EXPECT_NE(std::string_view(reinterpret_cast<const char*>(entries[i].data), entries[i].size),
              raw);
  }
}

TEST(BuiltinResources, StartPageCarriesTheDocumentedHead) {
  std::string page = *ResourceTable::builtin().read("/index.html");
  for (const char* needle : {
           "<html lang=\"tr\">",
           "<meta charset=\"UTF-8\" />",
           "content=\"width=device-width, initial-scale=1.0\"",
           "name=\"robots\" content=\"noindex, nofollow, noarchive, nosnippet\"",
           "name=\"googlebot\" content=\"noindex, nofollow, noarchive, nosnippet\"",
           "name=\"referrer\" content=\"strict-origin-when-cross-origin\"",
           "name=\"theme-color\" content=\"#111827\"",
           "<link rel=\"icon\" type=\"image/svg+xml\" href=\"/icon.svg\"",
           "<link rel=\"manifest\" href=\"/manifest.webmanifest\"",
           "<script type=\"module\" crossorigin src=\"/assets/index-DxxQKsFD.js\">",
           "<link rel=\"stylesheet\" crossorigin href=\"/assets/index-HiwiHXNX.css\">",
           "<div id=\"root\"></div>",
       }) {
    EXPECT_NE(page.find(needle), std::string::npos) << needle;
  }
}

TEST(BuiltinResources, ManifestAndServiceWorkerSayWhatTheyShould) {
  Result<support::Json> manifest =
      support::parse_json(*ResourceTable::builtin().read("/manifest.webmanifest"));
  ASSERT_TRUE(manifest.ok());
  const support::Json expected = support::Json::parse(R"({
    "name": "Korvessa Zidazir", "short_name": "Korvessa Zidazir", "start_url": "/",
    "display": "standalone", "background_color": "#0d1117", "theme_color": "#111827",
    "icons": [{"src": "/icon.svg", "sizes": "512x512", "type": "image/svg+xml"}]})");
  EXPECT_EQ(*manifest, expected);

  std::string worker = *ResourceTable::builtin().read("/sw.js");
  EXPECT_NE(worker.find("\"install\""), std::string::npos);
  EXPECT_NE(worker.find("skipWaiting()"), std::string::npos);
  EXPECT_EQ(worker.find("fetch"), std::string::npos);   // no request handling
  EXPECT_EQ(worker.find("caches"), std::string::npos);  // no caching

  std::string icon = *ResourceTable::builtin().read("/icon.svg");
  EXPECT_NE(icon.find("width=\"512\" height=\"512\""), std::string::npos);
}

TEST(ContentType, FollowsTheExtension) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/INDEX.HTML", "text/html; charset=utf-8"},
      {"/a/b.js", "text/javascript; charset=utf-8"},
      {"/a.css", "text/css; charset=utf-8"},
      {"/icon.svg", "image/svg+xml"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/font.woff2", "font/woff2"},
      {"/photo.webp", "image/webp"},
      {"/data.json", "application/json"},
      {"/archive.zip", "application/octet-stream"},
      {"/no-extension", "application/octet-stream"},
      {"/html", "application/octet-stream"},  // a name, not an extension
      {"/", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

TEST(BrotliDecompress, RoundTripsAndRejectsDamage) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "Korvessa Zidazir çğıöşü 中文 " + std::to_string(i) + "\n";
  const std::string packed = compress(text);

  Result<std::string> back = brotli_decompress(bytes_of(packed), text.size());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, text);

  Result<std::string> empty = brotli_decompress(bytes_of(compress("")), 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, "");

  struct Bad {
    const char* what;
    std::string stream;
    std::size_t expected;
  };
  std::string flipped = packed;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
  const Bad bad[] = {
      {"truncated", packed.substr(0, packed.size() / 2), text.size()},
      {"corrupted", flipped, text.size()},
      {"not brotli", "plain text, not a stream", 24},
      {"longer than stated", packed, text.size() - 1},
      {"shorter than stated", packed, text.size() + 1},
  };
  for (const auto& b : bad) {
    Result<std::string> r = brotli_decompress(bytes_of(b.stream), b.expected);
    ASSERT_FALSE(r.ok()) << b.what;
    EXPECT_EQ(r.error().category, ErrorCategory::decode) << b.what;
  }
}

TEST(ResourceTable, FindsExactPathsOnly) {
  const std::string index = compress("<p>start</p>");
  const std::string script = compress("run()");
  const EmbeddedResource entries[] = {
      {"/a/app.js", reinterpret_cast<const unsigned char*>(script.data()), script.size(), 5},
      {"/index.html", reinterpret_cast<const unsigned char*>(index.data()), index.size(), 12},
  };
  ResourceTable table(entries);
  EXPECT_EQ(*table.read("/index.html"), "<p>start</p>");
  EXPECT_EQ(*table.read("/a/app.js"), "run()");
  for (std::string_view missing : {"/index", "/index.html/", "index.html", "/A/app.js", "/a", ""}) {
    EXPECT_EQ(table.find(missing), nullptr) << missing;
    Result<std::string> r = table.read(missing);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().category, ErrorCategory::not_found);
  }
  EXPECT_EQ(table.paths(), (std::vector<std::string_view>{"/a/app.js", "/index.html"}));
}

}  // namespace
}  // namespace korvessa::shell
