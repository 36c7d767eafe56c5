#pragma once
// The Linux window's own declarations, shared by its two files: gtk_host.cpp (the window, the
// application scheme, downloads, the bridge) and gtk_self_test.cpp (the window testing
// itself). Only these two include it; toolkit types never reach the rest of the program.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/bridge.hpp"
#include "shell/native_host.hpp"

namespace korvessa::shell::gtk {

// Owns one GObject reference.
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* object) : m_object(object) {}
  ~GObjectPtr() {
    if (m_object) g_object_unref(m_object);
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  T* get() const { return m_object; }

 private:
  T* m_object = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

// Owns one reference of a type with an unref function of its own (GUri, GBytes, a user
// script): GRefPtr<GUri, g_uri_unref>.
template <typename T, void (*unref)(T*)>
struct GUnref {
  void operator()(T* p) const { unref(p); }
};
template <typename T, void (*unref)(T*)>
using GRefPtr = std::unique_ptr<T, GUnref<T, unref>>;

struct SelfTest {
  std::filesystem::path folder;
  std::vector<std::string> opened;
  int active_downloads = 0;
  std::vector<std::string> saved;
  std::string page_report = "null";
  int min_width = 0;
  int min_height = 0;
  std::optional<std::string> close_warning;
  bool started = false;
  int ticks = 0;
  int screenshot_tries = 0;
  std::size_t expected_files = 0;  // downloads the page started
  std::vector<std::string> download_errors;
  std::size_t exports = 0;  // packs the page exports (KORVESSA_SELFTEST_EXPORTS)
};

class GtkHost : public NativeHost {
 public:
  bool open_display(int& argc, char**& argv) override { return gtk_init_check(&argc, &argv); }

  Status open_external(std::string_view address) override {
    if (m_self_test) {
      m_self_test->opened.emplace_back(address);
      return Ok{};
    }
    GError* error = nullptr;
    std::string uri(address);
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
      std::string message = error ? error->message : "no application opens this address";
      g_clear_error(&error);
      return make_error(ErrorCategory::io, "cannot open the address: " + message);
    }
    return Ok{};
  }

  Status show_downloads() override;

  std::optional<std::filesystem::path> choose_data_folder(std::string_view why) override;

  Result<int> run(const WindowSettings& config, DesktopServices& services) override;

  void present() override {
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkHost*>(data);
          if (self->m_window) gtk_window_present(GTK_WINDOW(self->m_window));
          return G_SOURCE_REMOVE;
        },
        this);
  }

 private:
  // Whether the window may close now: asks the core, and the user when work is unsaved.
  bool may_close();
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static void on_flushed(GObject* view, GAsyncResult* result, gpointer data);
  void close_after_flush();
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer data);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer data);
  static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*,
                             gpointer data);
  static void on_download_started(WebKitWebContext*, WebKitDownload*, gpointer data);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                    gpointer data);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer data);

  // Saves a file the core offered ("korvessa://app/files/...") into the Downloads folder.
  // WebKitGTK cannot turn a navigation on a custom scheme into a download, so the host
  // answers the address itself and writes the file.
  void save_offered_file(std::string_view uri);

  // Opens `uri` outside the window when the bridge would; otherwise does nothing.
  void hand_to_system(const char* uri) {
    if (uri && check_open_address(uri).ok()) (void)open_external(uri);
  }

  void set_icon(const WindowSettings& config);
  void start_self_test();
  // Takes the screenshot once the display shows the page; false while it does not yet.
  bool take_self_test_screenshot();
  void finish_self_test();

  DesktopServices* m_services = nullptr;
  GtkWidget* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  int m_status = 0;
  std::optional<std::string> m_failure;
  std::unique_ptr<SelfTest> m_self_test;
  // Closing waits for the page to hand over its last edits.
  bool m_flushing = false;
  bool m_flushed = false;
};

}  // namespace korvessa::shell::gtk
