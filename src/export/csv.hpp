#pragma once
// Cells and records of comma- and tab-separated files as RFC 4180 writes them: one header row,
// records ended by CRLF, a cell quoted when it holds the separator, a double quote, CR or LF,
// its double quotes doubled. UTF-8 throughout, no byte-order mark.

#include <span>
#include <string>
#include <string_view>

namespace korvessa::export_ {

// A cell taken from the seller's text that a spreadsheet would read as a formula (it begins
// with `=`, `+`, `-`, `@`, a tab or a carriage return) gets a leading apostrophe, as OWASP
// advises and as WooCommerce's own exporter writes it; WooCommerce's importer takes the
// apostrophe off again. Any other text is returned unchanged.
// Example: "=HYPERLINK(\"http://x\",\"y\")" gives "'=HYPERLINK(\"http://x\",\"y\")".
[[nodiscard]] std::string spreadsheet_safe(std::string_view text);

// `text` as one cell of a file separated by `separator`, quoted when it must be.
[[nodiscard]] std::string csv_cell(std::string_view text, char separator);

// The cells joined by `separator` and ended by CRLF.
[[nodiscard]] std::string csv_record(std::span<const std::string> cells, char separator);

}  // namespace korvessa::export_
