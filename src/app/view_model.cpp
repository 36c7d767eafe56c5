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
// clang-format on

}  // namespace

std::string image_address(std::string_view image_id) {
  return "/api/image/" + support::percent_encode(image_id);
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
