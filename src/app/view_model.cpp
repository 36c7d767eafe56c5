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

namespace {

std::vector<view::LongWorkItem> long_work_items(const AppCore& core) {
  const std::string& lang = core.interface_language();
  std::vector<view::LongWorkItem> out;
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
    out.push_back(
        view::LongWorkItem{.kind = {kind},
                           .project_id = work->project_id,
                           .percent = measured ? std::optional(work->percent()) : std::nullopt,
                           .label = label});
  }
  return out;
}

}  // namespace

Json long_work_view(const AppCore& core) { return contract::to_json(long_work_items(core)); }

Json build_view_model(const AppCore& core) {
  const std::string& lang = core.interface_language();
  Json texts = Json::object();
  for (const auto& e : text_catalogue()) texts[std::string(e.key)] = text(lang, e.key);
  for (const auto& e : screen_texts()) texts[std::string(e.key)] = text(lang, e.key);
  view::View out{.lang = lang,
                 .document_lang = core.document_language(),
                 .document_title = std::string(k_window_title),
                 .screen = {std::string(core.screen())},
                 .texts = {std::move(texts)},
                 .leave_warning = core.leave_guard(),
                 .long_work = long_work_items(core)};
  for (const auto& e : k_interface_languages) {
    out.languages.push_back(
        view::entry(e.id, e.label, action<"setInterfaceLanguage", "code">(e.id)));
  }
  // A backup opened with the program waits for the user's yes before anything is added.
  if (const std::size_t count = core.restore_offer(); count > 0) {
    out.restore_offer = view::RestoreOfferView{
        .count = count,
        .question = support::replace_all(std::string(text(lang, "restoreQuestion")), "{n}",
                                         std::to_string(count)),
        .confirm = std::string(text(lang, "restoreConfirm")),
        .cancel = std::string(text(lang, "cancel"))};
  }
  if (const auto& notice = core.notice()) {
    out.notice = view::NoticeView{
        .text = notice->text,
        .undo_label = notice->undo ? std::optional(std::string(text(lang, "undo"))) : std::nullopt,
        .show_folder_label = notice->file_saved
                                 ? std::optional(std::string(text(lang, "showInFolder")))
                                 : std::nullopt,
        .dismiss_label = std::string(text(lang, "dismiss"))};
  }
  if (const auto& pack = core.waiting_pack()) {
    out.waiting_pack =
        view::WaitingPackView{.text = support::replace_all(std::string(text(lang, "packWaiting")),
                                                           "{file}", pack->file_name),
                              .download_label = std::string(text(lang, "packDownload")),
                              .url = pack->url,
                              .file_name = pack->file_name};
  }
  if (const auto* project = core.open()) {
    out.work.value = view::work_view(core, *project);
  } else {
    out.home.value = view::home_view(core);
  }
  return contract::to_json(out);
}

}  // namespace korvessa::app
