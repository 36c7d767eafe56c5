#include "app/view_model.hpp"

#include <string>
#include <string_view>
#include <variant>

#include "app/texts.hpp"
#include "app/view_parts.hpp"
#include "support/overloaded.hpp"
#include "support/strings.hpp"

namespace korvessa::app {

using support::Json;

namespace {

// What the bar of a piece of long work shows.
struct WorkShown {
  const char* kind;
  std::string label;
  bool measured;  // with a percentage
};

}  // namespace

std::string image_address(std::string_view image_id) {
  return "/api/image/" + support::percent_encode(image_id);
}

Json long_work_view(const AppCore& core) {
  const std::string& lang = core.interface_language();
  Json out = Json::array();
  for (const LongWorkPtr& work : core.long_work()) {
    // Exports and intakes count their pictures; the rest have no measure to show.
    const auto counted = [&](std::string_view label) {
      std::string shown =
          support::replace_all(std::string(label), "{done}", std::to_string(work->done.load()));
      return support::replace_all(std::move(shown), "{total}", std::to_string(work->total.load()));
    };
    const auto [kind, label, measured] = std::visit(
        support::Overloaded{
            [&](const ExportWork& exporting) {
              // Before the export has counted its pictures, it has no count to show.
              const std::string_view step = exporting.writing  ? text(lang, "workWriting")
                                            : work->total == 0 ? text(lang, "workStarting")
                                                               : text(lang, "workExport");
              return WorkShown{"export", counted(step), true};
            },
            [&](const IntakeWork&) {
              return WorkShown{"intake", counted(text(lang, "workIntake")), true};
            },
            [&](const DryRunWork&) {
              return WorkShown{"dryRun", std::string(text(lang, "workDryRun")), false};
            },
            [&](const SpellingWork&) {
              return WorkShown{"spelling", std::string(text(lang, "workSpelling")), false};
            },
        },
        work->kind);
    out.push_back(Json{{"kind", kind},
                       {"projectId", work->project_id},
                       {"percent", measured ? Json(work->percent()) : Json(nullptr)},
                       {"label", label}});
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
