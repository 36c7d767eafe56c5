// The home screen: the project list, its order and row menu.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "app/texts.hpp"
#include "app/view_parts.hpp"
#include "catalogue/catalogue.hpp"
#include "drafting/drafts.hpp"
#include "drafting/providers.hpp"
#include "drafting/quality.hpp"
#include "export/manifests.hpp"
#include "images/slots.hpp"
#include "model/project_ops.hpp"
#include "review/readiness.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"

namespace korvessa::app::view {

Json home_view(const AppCore& core) {
  const std::string& lang = core.interface_language();
  Json rows = Json::array();
  for (const auto& project : core.listed_projects()) {
    const std::string& id = project.id;
    rows.push_back(
        {{"id", id},
         {"name", model::display_name(project.id, project.name, lang)},
         {"updatedAt", project.updated_at},
         {"open", action("openProject", "id", id)},
         {"menu",
          Json::array(
              {entry("update", text(lang, "update"), action("openProject", "id", id)),
               entry("archive", text(lang, "archive"), action("archiveProject", "id", id)),
               entry("delete", text(lang, "delete"), action("requestDelete", "id", id))})}});
  }
  Json home{
      {"hubLink", text(lang, "homeHubLink")},
      {"sortLabel", text(lang, core.list_order() == ListOrder::date ? "sortName" : "sortDate")},
      {"rows", std::move(rows)}};
  if (core.project_count() > k_collapsed_rows) {
    home["expandLabel"] = core.list_expanded() ? std::string("×") : str(text(lang, "showAll"));
  } else {
    home["expandLabel"] = nullptr;
  }
  // What start-up has to tell (a damaged store, say) shows on the home screen too.
  home["message"] = core.message();
  if (const auto pending = core.delete_pending()) {
    home["deleteConfirm"] = {
        {"id", pending->id},
        {"question", support::replace_all(str(text(lang, "deleteQuestion")), "{name}",
                                          model::display_name(*pending, lang))},
        {"confirm", text(lang, "delete")},
        {"cancel", text(lang, "cancel")}};
  } else {
    home["deleteConfirm"] = nullptr;
  }
  if (core.recently_deleted().empty()) {
    home["recentlyDeleted"] = nullptr;
  } else {
    Json deleted = Json::array();
    for (const auto& project : core.recently_deleted()) {
      deleted.push_back({{"id", project.id},
                         {"name", model::display_name(project, lang)},
                         {"restore", action("restoreDeleted", "id", project.id)}});
    }
    home["recentlyDeleted"] = {{"title", text(lang, "recentlyDeleted")},
                               {"restoreLabel", text(lang, "restoreDeleted")},
                               {"rows", std::move(deleted)}};
  }
  return home;
}

}  // namespace korvessa::app::view
