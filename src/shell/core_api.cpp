// The application core as the hosts' API handler.
//
//   POST /api/start            {"lang"?}: start-up; answers the view model
//   GET  /api/view             the view model
//   GET  /api/version          {"version": n}: n grows whenever something may have changed
//                              what the screen shows: an action of any page (another tab on
//                              the same host), another start of the program (a file opened,
//                              a project added). A page looks here cheaply and fetches the
//                              view when n is not the one its own last answer carried
//   GET  /api/progress         {"longWork": [...], "finished": n, "changed": bool}: the long
//                              work (export, intake, dry run, spelling) that runs beside the
//                              user's edits; how many pieces of work have finished in all
//                              (their results are in the view from then on); whether effects
//                              (a download) wait. When `finished` moved since the page last
//                              looked, or effects wait, the page sends the action
//                              {"type": "collectWork"}, whose answer carries the view and the
//                              effects
//   POST /api/action?view=N    an action (app/actions.hpp); answers {view, viewSerial, version,
//                              effects}.
//                              With `view` naming the serial of the last view it was sent,
//                              the page gets {viewPatch, base, viewSerial, effects} instead:
//                              the changes to that view as a JSON Patch (RFC 6902), so that a
//                              keystroke answers what it changed, not the whole screen
//   POST /api/upload?name=&type=   one picked file's bytes, kept until addFiles
//   POST /api/addFiles         hands the kept files to the core; answers {view, effects}
//   GET  /api/image/<id>       an item of the open project, decoded from its data URL
//   GET  /api/document/<id>    a document the core asked to open in a new window
//
// Effects go out as {"kind": ...}: "download" (an address on the file shelf), "openExternal",
// "copyText", "alert" and "openDocument". When the page cannot carry one out it sends the
// action {"type": "effectFailed", "effect": <the effect>} and the core takes its fallback.

#include <charconv>
#include <cstdint>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <variant>

#include "app/actions.hpp"
#include "app/app_core.hpp"
#include "app/view_model.hpp"
#include "app/view_types.hpp"
#include "images/intake.hpp"
#include "model/project_json.hpp"
#include "shell/file_shelf.hpp"
#include "shell/hosts.hpp"
#include "shell/token.hpp"
#include "store/data_dir.hpp"
#include "support/data_url.hpp"
#include "support/ids.hpp"
#include "support/json.hpp"
#include "support/strings.hpp"
#include "support/text.hpp"
#include "support/time.hpp"

namespace korvessa::shell {

namespace {

using support::Json;

// A patch of more operations than this goes as the whole view: a new screen, say.
constexpr std::size_t k_max_patch_operations = 64;

// Documents kept for their window to load; older ones are dropped.
constexpr std::size_t k_kept_documents = 4;

std::string error_body(std::string_view message) {
  return support::stringify(Json{{"error", message}}, 0);
}

bool is_media_type(std::string_view mime) {
  static constexpr std::string_view k_media[] = {
      "image/jpeg",    "image/png", "image/webp", "image/gif",       "image/avif", "image/bmp",
      "image/svg+xml", "video/mp4", "video/webm", "video/quicktime", "video/ogg"};
  const std::string lowered = support::to_lower_en(mime);
  return std::find(std::begin(k_media), std::end(k_media), lowered) != std::end(k_media);
}

class CoreApi final : public ApiHandler {
 public:
  CoreApi(std::unique_ptr<store::KeyValueStore> store, std::optional<store::StoreRecovery> recovery,
          const std::filesystem::path& data_dir, FileShelf& files, SavedBy saved_by,
          LongWorkRunner run_long_work, std::shared_ptr<store::Originals> originals)
      : m_store(std::move(store)),
        m_ids(m_clock),
        m_core({*m_store, m_clock, m_ids, data_dir / store::k_work_folder_name, std::move(recovery),
                run_long_work ? std::move(run_long_work) : m_long_work.runner(),
                std::make_shared<export_::RenderCache>(store::cache_dir(data_dir) /
                                                       store::k_render_cache_folder_name),
                saved_by == SavedBy::window ? app::FileDelivery::downloads_folder
                                            : app::FileDelivery::browser,
                std::move(originals)}),
        m_files(files) {}

  HttpResponse handle(const HttpRequest& request) override {
    collect_long_work();
    notice_pack_taken();
    const std::string& path = request.path;
    const bool read = request.method == "GET" || request.method == "HEAD";
    if (!read && (path == "/api/view" || path == "/api/progress" || path == "/api/version" ||
                  path.starts_with("/api/image/") || path.starts_with("/api/document/"))) {
      return HttpResponse::json(405, error_body("use GET"));
    }
    if (path == "/api/view") return view_response();
    if (path == "/api/progress") {
      // A count, not a flag that a view fetched meanwhile (by another page, say) would clear:
      // each page compares it with what it saw last. Effects wait for an answer that
      // carries them.
      Json body{{"longWork", app::long_work_view(m_core)},
                {"finished", m_work_finished},
                {"changed", !m_waiting_effects.empty()}};
      return HttpResponse::json(200, support::stringify(body, 0));
    }
    if (path == "/api/version") {
      return HttpResponse::json(200, support::stringify(Json{{"version", m_version}}, 0));
    }
    if (path.starts_with("/api/image/")) return image(path.substr(11));
    if (path.starts_with("/api/document/")) return document(path.substr(14));
    if (request.method != "POST") return HttpResponse::json(405, error_body("use POST"));
    if (path == "/api/start") return start(request);
    if (path == "/api/action") return action(request);
    if (path == "/api/upload") return upload(request);
    if (path == "/api/addFiles") {
      std::vector<images::PickedFile> files;
      files.swap(m_pending);
      return answer(m_core.add_files(files));
    }
    return HttpResponse::json(404, error_body("unknown API path " + path));
  }

  std::optional<std::string> leave_warning() override { return m_core.leave_guard(); }

  Json peer_request(const Json& request) override {
    const std::string op = support::get_string(request, "op");
    if (op == "import") {
      auto added = m_core.add_project_file(support::get_string(request, "text"));
      if (!added.ok()) return Json{{"error", added.error().message}};
      ++m_version;
      return Json{{"id", (*added)->id}, {"name", (*added)->name}};
    }
    if (op == "open") {
      PendingOpen file{support::get_string(request, "name"), support::get_string(request, "text")};
      // Before the page has started the core, the store is not loaded yet: the file waits.
      if (!m_started) {
        m_pending_opens.push_back(std::move(file));
        return Json{{"ok", true}};
      }
      return open_file(file);
    }
    if (op == "project") {
      const std::string id = support::get_string(request, "id");
      for (const auto& project : m_core.projects()) {
        if (project->id == id) return Json{{"project", model::to_json(*project)}};
      }
      return Json{{"error", "no stored project has the id " + id}};
    }
    if (op == "fileWritten") {
      // The window saved a download under a name of its own (" (1)" added, say).
      m_core.file_written(support::get_string(request, "offered"),
                          support::get_string(request, "written"));
      ++m_version;
      return Json{{"ok", true}};
    }
    if (op == "exportRecord") {
      const Json* record = support::find(request, "record");
      if (!record || !record->is_object()) return Json{{"error", "exportRecord needs a record"}};
      Status added = store::add_export_record(*m_store, model::export_record_from_json(*record));
      if (!added.ok()) return Json{{"error", added.error().message}};
      return Json{{"ok", true}};
    }
    return ApiHandler::peer_request(request);
  }

 private:
  struct PendingOpen {
    std::string name;
    std::string text;
  };

  // Opens a file handed over by another start; an alert it leads to goes to the message line,
  // since no page asked for it.
  Json open_file(const PendingOpen& file) {
    app::Effects effects = m_core.open_file(file.name, file.text);
    ++m_version;
    for (const app::Effect& effect : effects) {
      if (const auto* alert = std::get_if<app::Alert>(&effect)) {
        m_core.set_message(alert->message);
        return Json{{"error", alert->message}};
      }
    }
    return Json{{"ok", true}};
  }

  // Applies the long work that finished since the last request. Its effects wait for the
  // next answer that carries effects.
  void collect_long_work() {
    if (!m_core.long_work_finished()) return;
    // At once, not when a page asks: a pack goes on the shelf even when no page is open.
    for (const auto& effect : m_core.collect_long_work()) {
      m_waiting_effects.push_back(effect_to_json(effect));
    }
    ++m_work_finished;
  }

  // Once a page has downloaded the waiting pack, no page offers it any more.
  void notice_pack_taken() {
    if (m_pack_address.empty() || m_files.holds(m_pack_address)) return;
    m_pack_address.clear();
    m_core.set_waiting_pack(std::nullopt);
    ++m_version;
  }

  HttpResponse view_response() {
    return HttpResponse::json(200, support::stringify(app::build_view_model(m_core), 0));
  }

  HttpResponse start(const HttpRequest& request) {
    std::optional<std::string> lang;
    if (auto body = support::parse_json(request.body.empty() ? "{}" : request.body); body.ok()) {
      if (support::has_string(*body, "lang")) lang = support::get_string(*body, "lang");
    }
    m_pending.clear();
    // A pack whose page went away is offered by the page that opens now, not downloaded
    // unasked.
    const auto dropped = std::erase_if(m_waiting_effects, [](const Json& effect) {
      return support::get_string(effect, "kind") == "download";
    });
    // Nothing is downloading it yet: the notice that says so goes, the offer stays.
    if (dropped > 0) (void)m_core.dismiss_notice();
    (void)m_core.start(lang ? std::optional<std::string_view>(*lang) : std::nullopt);
    m_started = true;
    ++m_version;
    std::vector<PendingOpen> waiting;
    waiting.swap(m_pending_opens);
    for (const PendingOpen& file : waiting) (void)open_file(file);
    return view_response();
  }

  HttpResponse action(const HttpRequest& request) {
    auto parsed = support::parse_json(request.body);
    if (!parsed.ok()) return HttpResponse::json(400, error_body(parsed.error().message));
    auto effects = app::dispatch_action(m_core, *parsed, m_action_host);
    if (!effects.ok()) return HttpResponse::json(400, error_body(effects.error().message));
    return answer(*effects, held_view(request));
  }

  HttpResponse upload(const HttpRequest& request) {
    if (m_pending.size() >= images::k_max_files_per_pick) {
      return HttpResponse::json(413, error_body("too many files in one pick"));
    }
    images::PickedFile file;
    file.name = query_value(request.query, "name").value_or("");
    file.mime_type = query_value(request.query, "type").value_or("");
    file.bytes = request.body;
    m_pending.push_back(std::move(file));
    return HttpResponse::json(200, support::stringify(Json{{"pending", m_pending.size()}}, 0));
  }

  HttpResponse image(std::string_view id) {
    const model::Project* project = m_core.open();
    if (project) {
      for (const auto& item : project->images) {
        if (item.id != id) continue;
        auto decoded = support::parse_data_url(item.data_url);
        if (!decoded.ok()) break;
        HttpResponse response;
        response.body = std::move(decoded->bytes);
        // Only picture and video types are served as themselves; anything else an imported
        // item may claim to be (text/html, say) is a file to save, never a page to show.
        if (is_media_type(decoded->mime_type)) {
          response.content_type = decoded->mime_type;
        } else {
          response.content_type = "application/octet-stream";
          response.download_name = item.name.empty() ? "item" : item.name;
        }
        // An item's content never changes under its id.
        response.headers.emplace_back("Cache-Control", "private, max-age=3600");
        response.headers.emplace_back("X-Content-Type-Options", "nosniff");
        // A picture may be an SVG: opened on its own it must not run scripts or reach out.
        response.headers.emplace_back("Content-Security-Policy",
                                      "sandbox; default-src 'none'; style-src 'unsafe-inline'");
        return response;
      }
    }
    return HttpResponse::text(404, "no such item");
  }

  HttpResponse document(std::string_view id) {
    for (auto& kept : m_documents) {
      // Its address is a secret for one load: the window that opens it.
      if (kept.served || !same_secret(kept.id, id)) continue;
      kept.served = true;
      HttpResponse response;
      response.content_type = "text/html; charset=utf-8";
      response.body = kept.document.html;
      response.headers.emplace_back("Cache-Control", "no-store");
      return response;
    }
    return HttpResponse::text(404, "no such document");
  }

  // The serial of the view the page says it holds (`?view=N`).
  static std::optional<std::uint64_t> held_view(const HttpRequest& request) {
    auto serial = query_value(request.query, "view");
    if (!serial || serial->empty()) return std::nullopt;
    std::uint64_t value = 0;
    const char* end = serial->data() + serial->size();
    if (std::from_chars(serial->data(), end, value).ptr != end) return std::nullopt;
    return value;
  }

  // The view and the effects. A page that holds the last view sent gets only the changes,
  // unless they are so many that the whole view is as cheap.
  HttpResponse answer(const app::Effects& effects, std::optional<std::uint64_t> held = {}) {
    Json out = Json::array();
    for (auto& effect : m_waiting_effects) out.push_back(std::move(effect));
    m_waiting_effects.clear();
    for (const auto& effect : effects) out.push_back(effect_to_json(effect));
    Json view = app::build_view_model(m_core);
    // The body is {"viewPatch":…,"base":…} or {"view":…}, then "viewSerial", "version" and
    // "effects", written piece by piece so that the view, the largest part, is not copied.
    std::string body = "{";
    bool patched = false;
    if (held && *held == m_sent_serial && m_sent_serial != 0) {
      Json patch = Json::diff(m_sent_view, view);
      if (patch.size() <= k_max_patch_operations) {
        body += "\"viewPatch\":" + support::stringify(patch, 0);
        body += ",\"base\":" + std::to_string(*held);
        patched = true;
      }
    }
    if (!patched) body += "\"view\":" + support::stringify(view, 0);
    m_sent_view = std::move(view);
    body += ",\"viewSerial\":" + std::to_string(++m_sent_serial);
    body += ",\"version\":" + std::to_string(++m_version);
    body += ",\"effects\":" + support::stringify(out, 0) + "}";
    return HttpResponse::json(200, std::move(body));
  }

  Json effect_to_json(const app::Effect& effect) {
    using namespace app::view;
    if (const auto* save = std::get_if<app::SaveFile>(&effect)) {
      FileOffer offer{save->file_name, save->mime_type, save->bytes, nullptr};
      if (save->path.empty()) {
        const std::string url = m_files.offer(std::move(offer));
        return app::contract::to_json(DownloadEffect{.url = url, .file_name = save->file_name});
      }
      // A pack: the archive stays on disk, and on offer to every page, until a page has
      // downloaded it; the offer removes the file after. A newer pack replaces it.
      offer.file = std::make_shared<const BodyFile>(save->path, true);
      const std::string url = m_files.offer(std::move(offer), Keep::until_taken);
      // A backup written to a file (one that carries originals) is offered the same way,
      // but is no pack.
      if (save->mime_type != "application/zip") {
        return app::contract::to_json(DownloadEffect{.url = url, .file_name = save->file_name});
      }
      if (!m_pack_address.empty()) m_files.withdraw(m_pack_address);
      m_pack_address = url;
      m_core.set_waiting_pack(app::WaitingPack{save->file_name, url});
      return app::contract::to_json(DownloadEffect{.url = url, .file_name = save->file_name});
    }
    if (const auto* open = std::get_if<app::OpenExternal>(&effect)) {
      return app::contract::to_json(OpenExternalEffect{.address = open->address});
    }
    if (const auto* copy = std::get_if<app::CopyText>(&effect)) {
      return app::contract::to_json(CopyTextEffect{
          .text = copy->text,
          .purpose = {copy->purpose == app::CopyPurpose::file_name ? "fileName" : "link"}});
    }
    if (const auto* alert = std::get_if<app::Alert>(&effect)) {
      return app::contract::to_json(AlertEffect{.message = alert->message});
    }
    const auto& document = std::get<app::OpenDocument>(effect);
    const std::string id = support::random_hex(16);
    m_documents.push_back({id, document, false});
    if (m_documents.size() > k_kept_documents) m_documents.pop_front();
    return app::contract::to_json(OpenDocumentEffect{
        .id = id, .url = "/api/document/" + id, .file_name = document.file_name});
  }

  // A document handed out under `id`, for an effect the page could not carry out.
  std::optional<app::OpenDocument> kept_document(std::string_view id) const {
    for (const auto& kept : m_documents) {
      if (kept.id == id) return kept.document;
    }
    return std::nullopt;
  }

  std::unique_ptr<store::KeyValueStore> m_store;
  support::SystemClock m_clock;
  support::RandomIdGenerator m_ids;
  // Before the core: the core goes first, then the running work is waited for, while the
  // clock it reads still stands.
  app::LongWorkThreads m_long_work;
  app::AppCore m_core;
  std::vector<Json> m_waiting_effects;  // effects that wait for an answer to carry them
  std::string m_pack_address;           // the pack on offer until a page downloads it
  std::uint64_t m_work_finished = 0;    // collections of finished long work
  FileShelf& m_files;
  std::vector<images::PickedFile> m_pending;
  bool m_started = false;
  std::vector<PendingOpen> m_pending_opens;
  std::uint64_t m_version = 0;
  // The view last sent in an answer, and its serial (0: none yet).
  Json m_sent_view;
  std::uint64_t m_sent_serial = 0;
  struct KeptDocument {
    std::string id;
    app::OpenDocument document;
    bool served = false;
  };
  std::deque<KeptDocument> m_documents;
  app::ActionHost m_action_host{
      .find_document = [this](std::string_view id) { return kept_document(id); }};
};

}  // namespace

ApiFactory core_api_factory(LongWorkRunner run_long_work) {
  return [run_long_work](ApiContext& context) -> Result<std::unique_ptr<ApiHandler>> {
    // The host holds the data folder's lock: a damaged store may be set aside and rebuilt.
    auto opened = store::open_store_in(context.data_dir, store::k_host_store_options);
    if (!opened.ok()) return opened.error();
    std::optional<store::StoreRecovery> recovery = (*opened)->recovery();
    std::unique_ptr<ApiHandler> handler = std::make_unique<CoreApi>(
        std::move(*opened), std::move(recovery), context.data_dir, context.files, context.saved_by,
        run_long_work, store::sqlite_originals(context.data_dir / store::k_store_file_name));
    return handler;
  };
}

std::unique_ptr<ApiHandler> core_api_over(std::unique_ptr<store::KeyValueStore> store,
                                          ApiContext& context, LongWorkRunner run_long_work) {
  return std::make_unique<CoreApi>(std::move(store), std::nullopt, context.data_dir, context.files,
                                   context.saved_by, std::move(run_long_work),
                                   std::make_shared<store::MemoryOriginals>());
}

}  // namespace korvessa::shell
