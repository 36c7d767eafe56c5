#include "app/view_types.hpp"

namespace korvessa::app::view {

std::string view_typescript() {
  contract::TypeCollector types;
  types.add<View>();
  types.add<DownloadEffect>();
  types.add<AlertEffect>();
  types.add<CopyTextEffect>();
  types.add<OpenExternalEffect>();
  types.add<OpenDocumentEffect>();
  std::string out =
      "// Written by the build from the core's view records (src/app/view_types.hpp) and its\n"
      "// action table (src/app/actions.hpp): do not edit. The page renders these and computes\n"
      "// nothing the core knows.\n\n";
  out += types.text();
  out += "\n// One effect the core asks the page to carry out.\n";
  out +=
      "export type Effect = DownloadEffect | AlertEffect | CopyTextEffect | OpenExternalEffect "
      "| OpenDocumentEffect;\n\n";
  out += action_typescript();
  return out;
}

}  // namespace korvessa::app::view
