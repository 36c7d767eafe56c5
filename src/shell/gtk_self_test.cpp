// The window testing itself (KORVESSA_SELFTEST_DIR): once the page has drawn, it runs a
// script that exercises the bridge and a download, shrinks the window to its minimum, takes
// a screenshot and writes report.json. With KORVESSA_SELFTEST_EXPECT it first waits (up to a
// minute) until the page shows that text, in its words or in a field, and reports whether it
// did and what the core's view was. With KORVESSA_SELFTEST_EXPORTS=n it instead opens the
// first project of the list, exports it n times as the user does, and reports after each
// export what the notice, the result panel and "Copy file name" say.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "shell/gtk_host.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"

namespace korvessa::shell::gtk {

namespace {

constexpr const char* k_self_test_script = R"js(
const root = document.getElementById("root");
for (let i = 0; i < 300 && !(root && root.childElementCount > 0); i++) {
  await new Promise((resolve) => setTimeout(resolve, 100));
}
const shows = (text) => document.body.innerText.includes(text) ||
  [...document.querySelectorAll("input, textarea")].some((field) => field.value === text);
let expected = null;
if (expect) {
  let seen = shows(expect);
  for (let i = 0; i < 600 && !seen; i++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    seen = shows(expect);
  }
  const view = await fetch("/api/view").then((r) => r.json()).catch(() => null);
  expected = { seen, screen: view && view.screen,
               projectId: view && view.work ? view.work.projectId : null };
}
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const host = window.__KORVESSA_HOST__;
const attempt = async (command, args) => {
  try { await host.invoke(command, args); return "accepted"; }
  catch (error) { return "refused: " + (error && error.message ? error.message : String(error)); }
};
const open = {};
for (const address of ["https://example.com/hub", "file:///etc/passwd", "javascript:alert(1)",
                       "korvessa://app/index.html", "/relative", ""]) {
  open[address] = host ? await attempt("plugin:shell|open", { path: address }) : "no bridge";
}
const unknown = host ? await attempt("plugin:shell|execute", { program: "sh" }) : "no bridge";
const showDownloads = host ? await attempt("plugin:shell|showDownloads", { path: "/etc" }) : "no bridge";
const link = document.createElement("a");
link.href = "mailto:team@example.com";
link.target = "_blank";
document.body.append(link);
link.click();
link.remove();
const download = document.createElement("a");
download.href = URL.createObjectURL(new Blob(["PK-test"], { type: "application/zip" }));
download.download = "pack.zip";
document.body.append(download);
download.click();
download.remove();
const api = await fetch("/api/view").then((r) => r.status).catch((e) => "failed: " + e);
const sent = "ğüş 🦆 " + "x".repeat(200000);
const echo = await fetch("/api/echo?lang=en", { method: "POST", body: sent,
                                                headers: { "Content-Type": "text/plain" } })
  .then(async (r) => ({ status: r.status, type: r.headers.get("Content-Type"),
                        same: (await r.text()) === "POST /api/echo lang=en " + sent }))
  .catch((e) => ({ failed: String(e) }));

const inApp = await fetch("/workspace/1").then((r) => r.text())
  .then((t) => t.includes('id="root"')).catch((e) => "failed: " + e);
let storage;
try { localStorage.setItem("korvessa.selftest", "kept"); storage = localStorage.getItem("korvessa.selftest"); }
catch (error) { storage = "failed: " + error; }
// Last, because following a link cancels the page's loads still under way: a file the core
// hands over, opened as an ordinary link, arrives as an attachment.
const offer = await fetch("/api/offer", { method: "POST" })
  .then((r) => (r.ok ? r.json() : null)).catch(() => null);
if (offer && offer.url) {
  const file = document.createElement("a");
  file.href = offer.url;
  document.body.append(file);
  file.click();
  file.remove();
}
return { drawn: !!root && root.childElementCount > 0, title: document.title, expected,
         offered: !!(offer && offer.url),
         hasBridge: !!host && typeof host.invoke === "function", open, unknown, showDownloads,
         api, echo, inApp,
         storage, innerWidth: window.innerWidth, innerHeight: window.innerHeight };
)js";

constexpr const char* k_exports_script = R"js(
const until = async (check, tries = 600) => {
  for (let i = 0; i < tries; i++) {
    const value = check();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return null;
};
const text = (selector) => document.querySelector(selector)?.innerText ?? null;
(await until(() => document.querySelector(".project-open")))?.click();
(await until(() => document.querySelectorAll(".step-bar .step")[3]))?.click();
const button = () => document.querySelector(".export-area button.primary");
const packs = [];
for (let i = 0; i < exports; i++) {
  await until(() => button() && !document.querySelector('[data-testid="long-work"]'));
  const before = text('[data-testid="notice"]');
  // A click while the page still settles the last answer may find the button redrawn: the
  // export has started once its bar shows or the history has one more row.
  const rows = document.querySelectorAll(".export-row").length;
  for (let tries = 0; tries < 10; tries++) {
    button().click();
    const started = () => document.querySelector('[data-testid="long-work"]') ||
      document.querySelectorAll(".export-row").length > rows;
    if (await until(started, 20)) break;
  }
  // The notice of this export; after the first, until it names the numbered file (the
  // window tells the core the name it wrote), or a minute has passed. A pack offered as
  // waiting is downloaded from the offer, as the user would.
  let fromOffer = false;
  await until(() => {
    const offer = document.querySelector('[data-testid="waiting-pack"] a');
    if (offer) {
      fromOffer = true;
      offer.click();
    }
    const notice = text('[data-testid="notice"]');
    return notice && notice !== before && (i === 0 || notice.includes(`(${i}).zip`));
  });
  const answer = await fetch("/api/action", { method: "POST", body: JSON.stringify({ type: "copyFileName" }),
                                              headers: { "Content-Type": "application/json" } })
    .then((r) => r.json()).catch(() => null);
  const copied = answer?.effects?.find((e) => e.kind === "copyText")?.text ?? null;
  packs.push({ notice: text('[data-testid="notice"]'), resultFile: text('[data-testid="result-file"]'),
               copied, fromOffer });
}
return { drawn: true, title: document.title, packs, offered: false };
)js";

}  // namespace

void GtkHost::start_self_test() {
  const std::string expect = support::environment_text("KORVESSA_SELFTEST_EXPECT").value_or("");
  const std::string exports_value =
      support::environment_text("KORVESSA_SELFTEST_EXPORTS").value_or("0");
  const int exports = std::atoi(exports_value.c_str());
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "expect", g_variant_new_string(expect.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "exports", g_variant_new_int32(exports));
  m_self_test->exports = static_cast<std::size_t>(std::max(exports, 0));
  webkit_web_view_call_async_javascript_function(
      m_view, exports > 0 ? k_exports_script : k_self_test_script, -1,
      g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<GtkHost*>(data);
        GError* error = nullptr;
        GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error));
        if (value.get()) {
          GCharPtr json(jsc_value_to_json(value.get(), 0));
          if (json) self->m_self_test->page_report = json.get();
          Result<support::Json> page = support::parse_json(self->m_self_test->page_report);
          bool offered = page && page->is_object() && page->value("offered", false);
          self->m_self_test->expected_files = self->m_self_test->exports > 0
                                                  ? self->m_self_test->exports
                                              : offered ? 2
                                                        : 1;
        } else {
          self->m_self_test->page_report =
              support::stringify(support::Json{{"error", error ? error->message : "?"}}, 0);
          g_clear_error(&error);
        }
        // The screenshot: what the display shows of the window, once the page's drawing has
        // reached it (the page has drawn before the display has the frame; on a busy machine
        // that takes a moment).
        g_timeout_add(
            50,
            +[](gpointer data) -> gboolean {
              auto* self = static_cast<GtkHost*>(data);
              return self->take_self_test_screenshot() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
            },
            self);
      },
      this);
}

bool GtkHost::take_self_test_screenshot() {
  SelfTest& test = *m_self_test;
  GdkWindow* window = gtk_widget_get_window(m_window);
  GObjectPtr<GdkPixbuf> shot(gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                        gdk_window_get_height(window)));
  // Drawn when a sample of its pixels holds more than a few colours; at most five seconds.
  bool drawn = false;
  if (shot.get() && gdk_pixbuf_get_n_channels(shot.get()) >= 3) {
    const int width = gdk_pixbuf_get_width(shot.get());
    const int height = gdk_pixbuf_get_height(shot.get());
    const int stride = gdk_pixbuf_get_rowstride(shot.get());
    const int channels = gdk_pixbuf_get_n_channels(shot.get());
    const guchar* pixels = gdk_pixbuf_get_pixels(shot.get());
    std::set<int> colours;
    for (int y = 0; y < height && colours.size() <= 20; y += std::max(1, height / 64)) {
      for (int x = 0; x < width; x += std::max(1, width / 64)) {
        const guchar* p = pixels + y * stride + x * channels;
        colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
      }
    }
    drawn = colours.size() > 20;
  }
  if (!drawn && ++test.screenshot_tries < 100) return false;
  if (shot.get()) {
    std::string file = support::path_text(test.folder / "screenshot.png");
    gdk_pixbuf_save(shot.get(), file.c_str(), "png", nullptr, nullptr);
  }
  // Then try to shrink the window below its minimum.
  gtk_window_resize(GTK_WINDOW(m_window), 200, 200);
  g_timeout_add(
      100,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<GtkHost*>(data);
        // Give the resize a moment, and the downloads up to twenty seconds.
        SelfTest& test = *self->m_self_test;
        ++test.ticks;
        bool files_pending = test.active_downloads > 0 || test.saved.size() < test.expected_files;
        if ((test.ticks < 10 || files_pending) && test.ticks < 200) {
          return G_SOURCE_CONTINUE;
        }
        gtk_window_get_size(GTK_WINDOW(self->m_window), &self->m_self_test->min_width,
                            &self->m_self_test->min_height);
        self->finish_self_test();
        return G_SOURCE_REMOVE;
      },
      this);
  return true;
}

void GtkHost::finish_self_test() {
  support::Json report;
  Result<support::Json> page = support::parse_json(m_self_test->page_report);
  report["page"] = page ? *page : support::Json(m_self_test->page_report);
  report["windowTitle"] = gtk_window_get_title(GTK_WINDOW(m_window));
  report["windowName"] = gtk_widget_get_name(m_window);
  report["shrunkTo"] = {m_self_test->min_width, m_self_test->min_height};
  report["opened"] = m_self_test->opened;
  report["saved"] = m_self_test->saved;
  report["downloadsPending"] = m_self_test->active_downloads;
  report["downloadErrors"] = m_self_test->download_errors;
  report["closeAllowed"] = may_close();
  report["closeWarning"] =
      m_self_test->close_warning ? support::Json(*m_self_test->close_warning) : support::Json();
  std::string text = support::stringify(report);
  std::string file = support::path_text(m_self_test->folder / "report.json");
  g_file_set_contents(file.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
  m_status = 0;
  gtk_widget_destroy(m_window);
}

}  // namespace korvessa::shell::gtk
