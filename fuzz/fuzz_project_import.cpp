// Project import: a project file, a backup or a bare project object, as the import action
// and the command line take them from disk. Any text is imported, ignored or refused with a
// message; an imported project writes back to a project file that imports again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/project_file.hpp"
#include "model/project_json.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvessa;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  support::FixedClock clock(1797307409000);
  support::SequenceIdGenerator ids;
  model::ImportOutcome outcome = model::import_project(text, "en", ids, clock);
  if (outcome.status == model::ImportStatus::unreadable && outcome.message.empty()) std::abort();
  if (outcome.project) {
    const std::string file = model::project_file_content(*outcome.project, "all", 1797307409000);
    if (model::import_project(file, "tr", ids, clock).status != model::ImportStatus::imported)
      std::abort();
  }
  // The projects of a backup.
  if (auto value = support::parse_json(text); value.ok() && value->is_object()) {
    if (const support::Json* list = support::find(*value, "projects"); list && list->is_array()) {
      for (const support::Json& item : *list) (void)model::project_from_json(item);
    }
  }
  return 0;
}
