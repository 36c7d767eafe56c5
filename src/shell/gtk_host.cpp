// The desktop window on Linux: GTK 3 with a WebKitGTK web view.
//
// The page comes from the application scheme "korvessa://app/...", answered by the shared
// router on a worker thread; nothing else of the file system is reachable. The bridge is a
// script message handler with replies. Navigation away from the scheme and new windows go to
// the system's default handler when the address is one the bridge accepts, and nowhere
// otherwise. Downloads land in the XDG download folder (else ~/Downloads) under a free name.
//
// KORVESSA_SELFTEST_DIR, when set, turns the window into its own test: it waits until the
// page has drawn, exercises the bridge and a download, writes screenshot.png and report.json
// into that folder and quits. Opening addresses is then only recorded.

#include "shell/gtk_host.hpp"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/sendfile.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/bridge.hpp"
#include "shell/native_host.hpp"
#include "support/paths.hpp"

namespace korvessa::shell::gtk {

namespace {

constexpr const char* k_scheme = "korvessa";
constexpr const char* k_origin = "korvessa://app";
constexpr const char* k_message_handler = "korvessa";

std::filesystem::path downloads_folder() {
  const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::filesystem::path folder = xdg && *xdg
                                     ? support::path_from_utf8(xdg)
                                     : support::path_from_utf8(g_get_home_dir()) / "Downloads";
  g_mkdir_with_parents(folder.c_str(), 0700);
  return folder;
}

// ---------------------------------------------------------------------------------------
// The application scheme

struct SchemeJob {
  DesktopServices* services;
  HttpRequest request;
  HttpResponse response;
};

HttpRequest scheme_request(WebKitURISchemeRequest* request) {
  HttpRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method && *method ? method : "GET";
  GRefPtr<GUri, g_uri_unref> uri(
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  if (uri) {
    out.path = percent_decode(g_uri_get_path(uri.get()));
    if (out.path.empty()) out.path.push_back('/');
    if (const char* query = g_uri_get_query(uri.get())) out.query = query;
  }
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
          static_cast<Headers*>(data)->emplace_back(name, value);
        },
        &out.headers);
  }
  if (GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request)); body.get()) {
    char buffer[64 * 1024];
    gssize n;
    while ((n = g_input_stream_read(body.get(), buffer, sizeof buffer, nullptr, nullptr)) > 0) {
      out.body.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return out;
}

// The response's body as a stream: its file on disk, read as the page reads it, or its bytes.
GInputStream* body_stream(HttpResponse& response, gint64& length) {
  if (response.body_file) {
    GObjectPtr<GFile> file(g_file_new_for_path(response.body_file->path().c_str()));
    std::error_code error;
    length = static_cast<gint64>(std::filesystem::file_size(response.body_file->path(), error));
    // Once open, the stream reads on even after the file is removed from the folder.
    if (GFileInputStream* stream = g_file_read(file.get(), nullptr, nullptr); stream && !error) {
      return G_INPUT_STREAM(stream);
    }
    response.status = 404;
    response.body = "This file is no longer available.\n";
    response.content_type = "text/plain; charset=utf-8";
    response.download_name.clear();
  }
  auto* body = new std::string(std::move(response.body));
  GRefPtr<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  length = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  return g_memory_input_stream_new_from_bytes(bytes.get());
}

void finish_scheme_request(WebKitURISchemeRequest* request, HttpResponse& response) {
  gint64 length = 0;
  GObjectPtr<GInputStream> stream(body_stream(response, length));
  GObjectPtr<WebKitURISchemeResponse> out(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(out.get(), static_cast<guint>(response.status), nullptr);
  if (!response.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(out.get(), response.content_type.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (!response.download_name.empty()) {
    soup_message_headers_append(headers, "Content-Disposition",
                                content_disposition(response.download_name).c_str());
  }
  if (!response.content_type.empty()) {
    soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(out.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, out.get());
}

// Requests are answered on a worker thread, so that a long API call (an export) does not
// stop the window from drawing; the answer is handed back on the main thread.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* job = new SchemeJob{static_cast<DesktopServices*>(data), scheme_request(request), {}};
  GObjectPtr<GTask> task(g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer user) {
        // The reference taken below for the answer ends with it.
        GObjectPtr<WebKitURISchemeRequest> request(static_cast<WebKitURISchemeRequest*>(user));
        auto* job = static_cast<SchemeJob*>(g_task_get_task_data(G_TASK(result)));
        finish_scheme_request(request.get(), job->response);
      },
      g_object_ref(request)));
  g_task_set_task_data(task.get(), job, [](gpointer p) { delete static_cast<SchemeJob*>(p); });
  g_task_run_in_thread(task.get(), [](GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<SchemeJob*>(data);
    job->response = job->services->serve(job->request);
    g_task_return_boolean(task, TRUE);
  });
}

}  // namespace

Status GtkHost::show_downloads() {
  const std::filesystem::path folder = downloads_folder();
  if (m_self_test) {
    m_self_test->opened.push_back(support::path_text(folder));
    return Ok{};
  }
  GCharPtr uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
  GError* error = nullptr;
  if (!uri || !g_app_info_launch_default_for_uri(uri.get(), nullptr, &error)) {
    std::string message = error ? error->message : "no application shows this folder";
    g_clear_error(&error);
    return make_error(ErrorCategory::io, "cannot show the Downloads folder: " + message);
  }
  return Ok{};
}

std::optional<std::filesystem::path> GtkHost::choose_data_folder(std::string_view why) {
  if (auto folder = support::environment_path("KORVESSA_SELFTEST_DIR")) {
    // A test cannot press buttons: it records the question and answers with the folder in
    // KORVESSA_SELFTEST_CHOOSE, or declines without one.
    std::ofstream(*folder / "data-folder-question.txt") << why;
    return support::environment_path("KORVESSA_SELFTEST_CHOOSE");
  }
  const std::string text(why);
  GtkWidget* question =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                             "%s", "This folder cannot hold the program's data");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(question), "Korvessa Zidazir");
  gtk_dialog_add_buttons(GTK_DIALOG(question), "_Quit", GTK_RESPONSE_CANCEL,
                         "_Choose Another Folder…", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT);
  const int answer = gtk_dialog_run(GTK_DIALOG(question));
  gtk_widget_destroy(question);
  if (answer != GTK_RESPONSE_ACCEPT) return std::nullopt;

  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new("Choose a Folder for Korvessa Zidazir's Data", nullptr,
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Choose", "_Cancel");
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(chooser), TRUE);
  std::optional<std::filesystem::path> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    GCharPtr name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)));
    if (name) chosen = support::path_from_utf8(name.get());
  }
  g_object_unref(chooser);
  return chosen;
}

bool GtkHost::may_close() {
  std::optional<std::string> warning = m_services->leave_warning();
  if (!warning) return true;
  if (m_self_test) {
    // A test cannot press buttons: it records the question and stays.
    m_self_test->close_warning = *warning;
    return false;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(GTK_WINDOW(m_window), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_OK_CANCEL, "%s", warning->c_str());
  int answer = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return answer == GTK_RESPONSE_OK;
}

// The page's text edits still on their way go to the core before the window closes: the
// page sends them and answers when the core has them (or the wait runs out).
constexpr const char* k_flush_script =
    "if (window.__korvessaFlush) await window.__korvessaFlush(); return true;";
constexpr guint k_flush_wait_ms = 2000;

gboolean GtkHost::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (!self->m_flushed && self->m_view && !self->m_self_test) {
    if (!self->m_flushing) {
      self->m_flushing = true;
      webkit_web_view_call_async_javascript_function(self->m_view, k_flush_script, -1, nullptr,
                                                     nullptr, nullptr, nullptr, on_flushed, self);
      g_timeout_add(
          k_flush_wait_ms,
          [](gpointer data) -> gboolean {
            static_cast<GtkHost*>(data)->close_after_flush();
            return G_SOURCE_REMOVE;
          },
          self);
    }
    return TRUE;
  }
  // A close the user declines flushes again next time.
  self->m_flushed = false;
  return self->may_close() ? FALSE : TRUE;  // TRUE keeps the window
}

void GtkHost::on_flushed(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  // The answer is not needed: that the page answered at all is the news.
  GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
  g_clear_error(&error);
  static_cast<GtkHost*>(data)->close_after_flush();
}

void GtkHost::close_after_flush() {
  if (!m_flushing) return;  // the other of the answer and the timeout came first
  m_flushing = false;
  m_flushed = true;
  if (m_window) gtk_window_close(GTK_WINDOW(m_window));
}

gboolean GtkHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(navigation);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string_view address = uri ? uri : "";
      bool own = address.starts_with(k_origin) || address.starts_with("about:") ||
                 address.starts_with("blob:korvessa://") || address.starts_with("data:");
      if (address.starts_with(std::string(k_origin) + "/files/")) {
        webkit_policy_decision_ignore(decision);
        self->save_offered_file(address);
        return TRUE;
      }
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      if (webkit_navigation_action_is_user_gesture(action) ||
          type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        self->hand_to_system(uri);
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
      SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
      const char* disposition =
          headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
      bool attachment = disposition && g_str_has_prefix(disposition, "attachment");
      if (attachment ||
          !webkit_response_policy_decision_is_mime_type_supported(response_decision)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// window.open and links to new windows: never a second web view.
GtkWidget* GtkHost::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && std::string_view(uri).starts_with(std::string(k_origin) + "/files/")) {
    self->save_offered_file(uri);
  } else {
    self->hand_to_system(uri);
  }
  return nullptr;
}

gboolean GtkHost::on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  GCharPtr json(jsc_value_to_json(value, 0));
  Result<support::Json> message = support::parse_json(json ? json.get() : "null");
  if (!message || !message->is_object()) {
    webkit_script_message_reply_return_error_message(reply, "malformed bridge call");
    return TRUE;
  }
  std::string command = support::get_string(*message, "command");
  const support::Json* args = support::find(*message, "args");
  Result<support::Json> result =
      self->m_services->invoke(command, args ? *args : support::Json::object());
  if (!result) {
    webkit_script_message_reply_return_error_message(reply, result.error().message.c_str());
    return TRUE;
  }
  std::string text = support::stringify(*result, 0);
  GObjectPtr<JSCValue> answer(jsc_value_new_from_json(jsc_value_get_context(value), text.c_str()));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

void GtkHost::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect(
      download, "decide-destination",
      G_CALLBACK(+[](WebKitDownload* download, gchar* suggested, gpointer data) -> gboolean {
        auto* self = static_cast<GtkHost*>(data);
        std::filesystem::path target =
            self->m_services->save_path(downloads_folder(), suggested ? suggested : "");
        GCharPtr uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
        if (uri) webkit_download_set_destination(download, uri.get());
        if (suggested) self->m_services->saved_as(suggested, target);
        if (self->m_self_test) self->m_self_test->saved.push_back(support::path_text(target));
        return TRUE;
      }),
      self);
  if (self->m_self_test) {
    ++self->m_self_test->active_downloads;
    auto done = +[](WebKitDownload*, gpointer data) {
      auto* self = static_cast<GtkHost*>(data);
      --self->m_self_test->active_downloads;
    };
    g_signal_connect(download, "finished", G_CALLBACK(done), self);
    auto failed = +[](WebKitDownload*, GError* error, gpointer data) {
      auto* self = static_cast<GtkHost*>(data);
      self->m_self_test->download_errors.push_back(error ? error->message : "?");
    };
    g_signal_connect(download, "failed", G_CALLBACK(failed), self);
  }
}

void GtkHost::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                    gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  self->m_failure = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                        ? "the page ran out of memory"
                        : "the page's process stopped";
  gtk_main_quit();
}

void GtkHost::save_offered_file(std::string_view uri) {
  HttpRequest request;
  request.path = percent_decode(uri.substr(std::string_view(k_origin).size()));
  HttpResponse response = m_services->serve(request);
  if (response.status != 200 || response.download_name.empty()) return;
  std::filesystem::path target = m_services->save_path(downloads_folder(), response.download_name);
  // O_EXCL: a file that appeared meanwhile is never replaced.
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool complete = true;
  if (response.body_file) {
    // Copied from the file on disk, never held in memory whole.
    const int source = open(response.body_file->path().c_str(), O_RDONLY | O_CLOEXEC);
    complete = source >= 0;
    ssize_t n = 0;
    while (complete && (n = sendfile(fd, source, nullptr, 1 << 30)) > 0) {
    }
    if (n < 0) complete = false;
    if (source >= 0) close(source);
  } else {
    std::string_view rest = response.body;
    while (!rest.empty()) {
      ssize_t n = write(fd, rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    complete = rest.empty();
  }
  if (close(fd) != 0) complete = false;
  if (!complete) {
    std::filesystem::remove(target);  // no partial file left as if it were complete
    return;
  }
  m_services->saved_as(response.download_name, target);
  if (m_self_test) m_self_test->saved.push_back(support::path_text(target));
}

void GtkHost::set_icon(const WindowSettings& config) {
  const std::string* svg = &config.icon_svg;
  if (svg->empty()) return;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("svg", nullptr));
  if (!loader.get()) return;  // no SVG loader installed: the toolkit's default icon stays
  gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(svg->data()), svg->size(),
                          nullptr);
  if (gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get())) {
      gtk_window_set_icon(GTK_WINDOW(m_window), icon);
    }
  }
}

Result<int> GtkHost::run(const WindowSettings& config, DesktopServices& services) {
  m_services = &services;
  if (auto folder = support::environment_path("KORVESSA_SELFTEST_DIR")) {
    m_self_test = std::make_unique<SelfTest>();
    m_self_test->folder = *folder;
  }

  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", config.web_data_dir.c_str(), "base-cache-directory",
      config.web_cache_dir.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data.get()));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context.get(), k_scheme, on_scheme_request, &services,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, k_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, k_scheme);
  g_signal_connect(context.get(), "download-started", G_CALLBACK(on_download_started), this);

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  std::string script = bridge_script(k_message_handler);
  GRefPtr<WebKitUserScript, webkit_user_script_unref> user_script(
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content.get(), user_script.get());
  g_signal_connect(content.get(), "script-message-with-reply-received::korvessa",
                   G_CALLBACK(on_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content.get(), k_message_handler, nullptr)) {
    return make_error(ErrorCategory::internal, "cannot install the bridge");
  }

  m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                        "user-content-manager", content.get(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(m_view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(m_view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);

  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(m_window, config.label.c_str());
  gtk_window_set_role(GTK_WINDOW(m_window), config.label.c_str());
  gtk_window_set_title(GTK_WINDOW(m_window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(m_window), config.width, config.height);
  gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
  // The web view's size request is the window's minimum, enforced by GTK itself.
  gtk_widget_set_size_request(GTK_WIDGET(m_view), config.min_width, config.min_height);
  set_icon(config);
  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
  g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(m_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  std::string start = std::string(k_origin) + config.start_path;
  webkit_web_view_load_uri(m_view, start.c_str());
  gtk_widget_show_all(m_window);
  if (m_self_test) {
    g_timeout_add_seconds(
        90,
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<GtkHost*>(data);
          self->m_failure = "the self-test timed out";
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  gtk_main();
  if (m_failure) return make_error(ErrorCategory::internal, *m_failure);
  return m_status;
}

void GtkHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (event == WEBKIT_LOAD_FINISHED && self->m_self_test && !self->m_self_test->started) {
    self->m_self_test->started = true;
    self->start_self_test();
  }
}

}  // namespace korvessa::shell::gtk

namespace korvessa::shell {

extern "C" __attribute__((visibility("default"))) NativeHost* korvessa_window_host() {
  return new gtk::GtkHost();
}

}  // namespace korvessa::shell
