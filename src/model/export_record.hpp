#pragma once
// The record of one finished export, as the export log keeps it and the command line prints
// it: which project went to which archive, for which platforms and sales languages.

#include <optional>
#include <string>
#include <vector>

#include "support/json.hpp"

namespace korvessa::model {

struct ExportRecord {
  std::string id;
  std::string project_id;
  std::string at;
  std::string file_name;
  std::vector<std::string> platforms;
  std::optional<double> score;  // absent in a record that has none
  std::string app_language;
  std::string output_language;
  std::string sales_language_selection;
  std::vector<std::string> sales_languages;
  std::vector<std::string> package_summary;
};

// The record's JSON object, keys in their stored order ("score" only when present).
[[nodiscard]] support::Json to_json(const ExportRecord& record);
// Reads what it can; missing or mistyped fields read empty.
[[nodiscard]] ExportRecord export_record_from_json(const support::Json& value);

}  // namespace korvessa::model
