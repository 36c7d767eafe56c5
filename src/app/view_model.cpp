#include "app/view_model.hpp"

#include "app/view_parts.hpp"
#include "support/strings.hpp"

namespace korvessa::app {

using support::Json;

std::string image_address(std::string_view image_id) {
  return "/api/image/" + support::percent_encode(image_id);
}

Json build_view_model(const AppCore& core) {
  const std::string& lang = core.interface_language();
  Json texts = Json::object();
  for (const auto& e : text_catalogue()) texts[std::string(e.key)] = text(lang, e.key);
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
  if (const auto* project = core.open()) {
    out["work"] = view::work_view(core, *project);
  } else {
    out["home"] = view::home_view(core);
  }
  return out;
}

}  // namespace korvessa::app
