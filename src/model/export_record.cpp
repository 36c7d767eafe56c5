#include "model/export_record.hpp"

namespace korvessa::model {

namespace {

support::Json string_array(const std::vector<std::string>& items) {
  support::Json out = support::Json::array();
  for (const auto& item : items) out.push_back(item);
  return out;
}

std::vector<std::string> read_string_array(const support::Json& object, std::string_view key) {
  std::vector<std::string> out;
  const support::Json* value = support::find(object, key);
  if (!value || !value->is_array()) return out;
  for (const auto& item : *value) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

support::Json to_json(const ExportRecord& record) {
  support::Json out = support::Json::object();
  out["id"] = record.id;
  out["projectId"] = record.project_id;
  out["at"] = record.at;
  out["fileName"] = record.file_name;
  out["platforms"] = string_array(record.platforms);
  if (record.score) out["score"] = *record.score;
  out["appLanguage"] = record.app_language;
  out["outputLanguage"] = record.output_language;
  out["salesLanguageSelection"] = record.sales_language_selection;
  out["salesLanguages"] = string_array(record.sales_languages);
  out["packageSummary"] = string_array(record.package_summary);
  return out;
}

ExportRecord export_record_from_json(const support::Json& value) {
  ExportRecord record;
  if (!value.is_object()) return record;
  record.id = support::get_string(value, "id");
  record.project_id = support::get_string(value, "projectId");
  record.at = support::get_string(value, "at");
  record.file_name = support::get_string(value, "fileName");
  record.platforms = read_string_array(value, "platforms");
  if (const support::Json* score = support::find(value, "score"); score && score->is_number()) {
    record.score = score->get<double>();
  }
  record.app_language = support::get_string(value, "appLanguage");
  record.output_language = support::get_string(value, "outputLanguage");
  record.sales_language_selection = support::get_string(value, "salesLanguageSelection");
  record.sales_languages = read_string_array(value, "salesLanguages");
  record.package_summary = read_string_array(value, "packageSummary");
  return record;
}

}  // namespace korvessa::model
