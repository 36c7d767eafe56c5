// `korvessa categories [--json]`: the product categories with their fields.

#include <fmt/core.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/catalogue_json.hpp"
#include "cli/commands.hpp"
#include "support/json.hpp"

namespace korvessa::cli {

namespace {

// Joins the keys with commas, as in "a, b"; a category without such fields shows "-" so that the
// label is not followed by a blank.
std::string field_keys(const std::vector<catalogue::CategoryField>& fields) {
  std::vector<std::string> keys;
  for (const catalogue::CategoryField& field : fields) keys.push_back(field.key);
  return keys.empty() ? "-" : fmt::format("{}", fmt::join(keys, ", "));
}

// JSON output is one array holding the full categories, while the plain listing shows the English
// name and only the keys of the fields.
int print_categories(bool as_json) {
  const auto categories = catalogue::categories();
  if (as_json) {
    support::Json array = support::Json::array();
    for (const catalogue::ProductCategory& category : categories) {
      array.push_back(catalogue::category_to_json(category));
    }
    fmt::print("{}\n", support::stringify(array));
    return k_exit_ok;
  }
  for (const catalogue::ProductCategory& c : categories) {
    // The widths are minimums: a shorter value is padded, and a longer one is printed whole and
    // shifts the rest of its row.
    fmt::print("{:<20} {:<23} {:<12} required: {}  optional: {}\n", c.id, c.name.en, c.group,
               field_keys(c.required_fields), field_keys(c.optional_fields));
  }
  return k_exit_ok;
}

}  // namespace

void register_categories(CLI::App& app, Action& action) {
  CLI::App* command = app.add_subcommand(
      "categories", "List the product categories: id, name, group and their extra fields");
  // CLI11 writes the flag through a reference while parsing, after this function has returned, so
  // the bool lives on the heap and the callback's copy of the pointer keeps it alive.
  auto as_json = std::make_shared<bool>(false);
  command->add_flag("--json", *as_json, "Print the full categories as a JSON array");
  command->callback(
      [&action, as_json] { action = [as_json] { return print_categories(*as_json); }; });
}

}  // namespace korvessa::cli
