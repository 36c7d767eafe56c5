#include "app/view_model.hpp"

#include "app/texts.hpp"
#include "app/view_parts.hpp"
#include "support/strings.hpp"

namespace korvessa::app {

using support::Json;

std::string image_address(std::string_view image_id) {
  return "/api/image/" + support::percent_encode(image_id);
}

Json long_work_view(const AppCore& core) {
  const std::string& lang = core.interface_language();
  Json out = Json::array();
  for (const LongWorkPtr& work : core.long_work()) {
    const char* kind = "dryRun";
    std::string label(text(lang, "workDryRun"));
    // Exports and intakes count their pictures; the rest have no measure to show.
    const bool measured =
        work->kind == LongWorkKind::export_pack || work->kind == LongWorkKind::intake;
    if (work->kind == LongWorkKind::spelling) {
      kind = "spelling";
      label = text(lang, "workSpelling");
    } else if (work->kind != LongWorkKind::dry_run) {
      const bool exporting = work->kind == LongWorkKind::export_pack;
      kind = exporting ? "export" : "intake";
      // Before the export has counted its pictures, it has no count to show.
      label = !exporting         ? text(lang, "workIntake")
              : work->writing    ? text(lang, "workWriting")
              : work->total == 0 ? text(lang, "workStarting")
                                 : text(lang, "workExport");
      label = support::replace_all(std::move(label), "{done}", std::to_string(work->done.load()));
      label = support::replace_all(std::move(label), "{total}", std::to_string(work->total.load()));
    }
    out.push_back(Json{{"kind", kind},
                       {"projectId", work->project_id},
                       {"percent", measured ? Json(work->percent()) : Json(nullptr)},
                       {"label", std::move(label)}});
  }
  return out;
}

Json build_view_model(const AppCore& core) {
  const std::string& lang = core.interface_language();
  Json texts = Json::object();
  for (const auto& e : text_catalogue()) texts[std::string(e.key)] = text(lang, e.key);
  for (const auto& e : screen_texts()) texts[std::string(e.key)] = text(lang, e.key);
  Json languages = Json::array();
  for (const auto& e : k_interface_languages) {
    languages.push_back(
        view::entry(e.id, e.label, view::action("setInterfaceLanguage", "code", e.id)));
  }

  Json out{{"lang", lang},
           {"documentLang", core.document_language()},
           {"documentTitle", k_window_title},
           {"screen", core.screen()},
           {"texts", std::move(texts)},
           {"languages", std::move(languages)}};
  const auto warning = core.leave_guard();
  out["leaveWarning"] = warning ? Json(*warning) : Json(nullptr);
  out["longWork"] = long_work_view(core);
  // A backup opened with the program waits for the user's yes before anything is added.
  if (const std::size_t count = core.restore_offer(); count > 0) {
    out["restoreOffer"] =
        Json{{"count", count},
             {"question", support::replace_all(std::string(text(lang, "restoreQuestion")), "{n}",
                                               std::to_string(count))},
             {"confirm", text(lang, "restoreConfirm")},
             {"cancel", text(lang, "cancel")}};
  } else {
    out["restoreOffer"] = nullptr;
  }
  if (const auto& notice = core.notice()) {
    out["notice"] = {
        {"text", notice->text},
        {"undoLabel", notice->undo ? Json(text(lang, "undo")) : Json(nullptr)},
        {"showFolderLabel", notice->file_saved ? Json(text(lang, "showInFolder")) : Json(nullptr)},
        {"dismissLabel", text(lang, "dismiss")}};
  } else {
    out["notice"] = nullptr;
  }
  if (const auto* project = core.open()) {
    out["work"] = view::work_view(core, *project);
  } else {
    out["home"] = view::home_view(core);
  }
  return out;
}

}  // namespace korvessa::app
