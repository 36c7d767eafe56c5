#pragma once
// Data URLs: "data:[<mime>][;param=value...][;base64],<data>".

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace korvessa::support {

struct DataUrl {
  std::string mime_type;  // lower-cased, "text/plain" when absent
  std::string params;     // between the MIME type and the comma or ";base64": ";charset=utf-8"
  bool base64 = false;
  std::string bytes;  // the decoded content
};

// Parses a data URL. Base64 content ignores ASCII white space; percent-encoded content is
// decoded once. Malformed input (no "data:" or no comma, bad base64, bad %xx) is an error.
[[nodiscard]] Result<DataUrl> parse_data_url(std::string_view url);

// "data:<mime>;base64,<base64 of bytes>".
[[nodiscard]] std::string build_data_url_base64(std::string_view mime, std::string_view bytes);
// "data:<mime>,<percent-encoded bytes>"; `mime` may carry parameters ("image/svg+xml;utf8").
// Only characters that would break the URL are encoded.
[[nodiscard]] std::string build_data_url_percent(std::string_view mime, std::string_view bytes);

[[nodiscard]] std::string base64_encode(std::string_view bytes);
[[nodiscard]] Result<std::string> base64_decode(std::string_view text);

}  // namespace korvessa::support
