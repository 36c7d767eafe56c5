#include "app/view_model.hpp"

#include "app/texts.hpp"
#include "app/view_parts.hpp"
#include "support/strings.hpp"

namespace korvessa::app {

using support::Json;

namespace {

// clang-format off
constexpr LocalText k_restore_question = {"Yedek dosyasındaki {n} proje listeye eklensin mi? Kayıtlı projeler olduğu gibi kalır.",
                                          "Add the {n} project(s) of the backup file to the list? Stored projects stay as they are."};
constexpr LocalText k_restore_confirm  = {"Projeleri ekle", "Add projects"};
constexpr LocalText k_restore_cancel   = {"Vazgeç", "Cancel"};
constexpr LocalText k_work_export      = {"Paket hazırlanıyor: resimler {done}/{total}", "Preparing the pack: pictures {done}/{total}"};
constexpr LocalText k_work_starting    = {"Paket hazırlanıyor", "Preparing the pack"};
constexpr LocalText k_work_writing     = {"Paket yazılıyor", "Writing the pack"};
constexpr LocalText k_work_intake      = {"Resimler ekleniyor: {done}/{total}", "Adding pictures: {done}/{total}"};
constexpr LocalText k_work_dry_run     = {"Kuru test sürüyor", "Dry run running"};
constexpr LocalText k_work_spelling    = {"Yazım denetimi için sözlük yükleniyor", "Loading the dictionary for the spelling check"};
// clang-format on

}  // namespace

std::string image_address(std::string_view image_id) {
  return "/api/image/" + support::percent_encode(image_id);
}

Json long_work_view(const AppCore& core) {
  const std::string& lang = core.interface_language();
  Json out = Json::array();
  for (const LongWorkPtr& work : core.long_work()) {
    const char* kind = "dryRun";
    std::string label(k_work_dry_run.in(lang));
    // Exports and intakes count their pictures; the rest have no measure to show.
    const bool measured =
        work->kind == LongWorkKind::export_pack || work->kind == LongWorkKind::intake;
    if (work->kind == LongWorkKind::spelling) {
      kind = "spelling";
      label = k_work_spelling.in(lang);
    } else if (work->kind != LongWorkKind::dry_run) {
      const bool exporting = work->kind == LongWorkKind::export_pack;
      kind = exporting ? "export" : "intake";
      // Before the export has counted its pictures, it has no count to show.
      label = !exporting           ? k_work_intake.in(lang)
              : work->writing      ? k_work_writing.in(lang)
              : work->total == 0   ? k_work_starting.in(lang)
                                   : k_work_export.in(lang);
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
  for (const auto& e : k_interface_languages) languages.push_back(view::entry(e.id, e.label));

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
             {"question", support::replace_all(std::string(k_restore_question.in(lang)), "{n}",
                                               std::to_string(count))},
             {"confirm", k_restore_confirm.in(lang)},
             {"cancel", k_restore_cancel.in(lang)}};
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
