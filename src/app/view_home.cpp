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

HomeView home_view(const AppCore& core) {
  const std::string& lang = core.interface_language();
  HomeView home{
      .hub_link = str(text(lang, "homeHubLink")),
      .sort_label = str(text(lang, core.list_order() == ListOrder::date ? "sortName" : "sortDate")),
  };
  const HomeList list = core.listed_projects();
  const bool searching = !support::trim(core.list_query()).empty();
  auto count = [](std::string_view pattern, std::size_t n) {
    return support::replace_all(std::string(pattern), "{n}", std::to_string(n));
  };
  home.search = ProjectSearchView{
      .label = str(text(lang, "searchProjects")),
      .hint = str(text(lang, "searchHint")),
      .query = core.list_query(),
      .count = searching ? support::replace_all(
                               count(text(lang, "projectMatches"),
                                     list.listed + (core.show_archived() ? list.archived : 0)),
                               "{m}", std::to_string(list.matching))
                         : count(text(lang, "projectCount"), list.matching),
      .empty = str(text(lang, searching ? "noMatch" : "noProject")),
      .archived_shown = core.show_archived()};
  if (list.archived > 0) {
    home.search.archived_label = core.show_archived()
                                     ? str(text(lang, "hideArchived"))
                                     : count(text(lang, "showArchived"), list.archived);
  }
  for (const auto& project : list.rows) {
    const std::string& id = project.id;
    ProjectRow row{.id = id,
                   .name = shown_name(project.id, project.name, lang),
                   .updated_at = project.updated_at,
                   .open = action<"openProject", "id">(id)};
    row.menu.push_back(entry("update", text(lang, "update"), action<"openProject", "id">(id)));
    // An archived project, shown on request, is not offered to be archived again.
    if (!std::string_view(project.name).starts_with(k_archive_prefix))
      row.menu.push_back(
          entry("archive", text(lang, "archive"), action<"archiveProject", "id">(id)));
    row.menu.push_back(entry("delete", text(lang, "delete"), action<"requestDelete", "id">(id)));
    home.rows.push_back(std::move(row));
  }
  if (list.matching > k_collapsed_rows) {
    home.expand_label = core.list_expanded() ? std::string("×") : str(text(lang, "showAll"));
  }
  // What start-up has to tell (a damaged store, say) shows on the home screen too.
  home.message = core.message();
  if (const auto pending = core.delete_pending()) {
    home.delete_confirm = DeleteConfirmView{
        .id = pending->id,
        .question = support::replace_all(str(text(lang, "deleteQuestion")), "{name}",
                                         shown_name(pending->id, pending->name, lang)),
        .confirm = str(text(lang, "delete")),
        .cancel = str(text(lang, "cancel"))};
  }
  if (!core.recently_deleted().empty()) {
    RecentlyDeletedView deleted{.title = str(text(lang, "recentlyDeleted")),
                                .restore_label = str(text(lang, "restoreDeleted"))};
    for (const auto& project : core.recently_deleted()) {
      deleted.rows.push_back(DeletedRow{.id = project.id,
                                        .name = shown_name(project.id, project.name, lang),
                                        .restore = action<"restoreDeleted", "id">(project.id)});
    }
    home.recently_deleted = std::move(deleted);
  }
  return home;
}

}  // namespace korvessa::app::view
