#include "export/csv.hpp"

namespace korvessa::export_ {

std::string spreadsheet_safe(std::string_view text) {
  if (text.empty()) return std::string();
  switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': {
      std::string out = "'";
      out += text;
      return out;
    }
    default:
      return std::string(text);
  }
}

std::string csv_cell(std::string_view text, char separator) {
  if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos)
    return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csv_record(std::span<const std::string> cells, char separator) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += separator;
    out += csv_cell(cells[i], separator);
  }
  out += "\r\n";
  return out;
}

}  // namespace korvessa::export_
