// The desktop window as a user starts it (`korvessa` without a subcommand), under a virtual
// X display. The window's self-test mode waits until the page has drawn, exercises the
// bridge and a download, and leaves a screenshot and a report behind.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "support/json.hpp"
#include "support/program_run.hpp"
#include "support/sanitizer.hpp"
#include "support/scratch.hpp"
#include "support/wait.hpp"

namespace korvessa {
namespace {

namespace fs = std::filesystem;
using support::testing::run_program;
using support::testing::wait_until;

struct Outcome {
  int status = -1;
  std::string err;
};

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `command` through the shell with `home` as the user's home and its XDG folders, the
// variables in `unset` removed and the assignments in `set` added.
Outcome run_as_user(const fs::path& home, const std::string& unset, const std::string& set,
                    const std::string& command, const std::string& err_name = "stderr.txt") {
  fs::create_directories(home);
  // Under AddressSanitizer, LeakSanitizer's final check crashes in a process that has loaded
  // the window's toolkit module (its tracer faults on the toolkit's threads), so the window
  // runs without it; the core's own leaks are checked by the other suites.
  const std::string leaks =
      support::k_address_sanitizer ? " ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\"" : "";
  std::string line = "cd '" + home.string() + "' && env -u KORVESSA_DATA_DIR " + unset + " HOME='" +
                     home.string() + "' XDG_CONFIG_HOME='" + (home / ".config").string() +
                     "' XDG_DATA_HOME='" + (home / ".local/share").string() + "' XDG_CACHE_HOME='" +
                     (home / ".cache").string() + "'" + leaks + " " + set + " " + command + " 2>'" +
                     (home / err_name).string() + "' >/dev/null";
  int status = std::system(line.c_str());
  Outcome run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = slurp(home / err_name);
  return run;
}

// The home folder of the window run `name`, apart from every other test run's; the homes
// of a process go when it ends.
fs::path desktop_home(const std::string& name) {
  static const support::testing::ScratchFolder homes("desktop");
  return homes / name;
}

fs::path fresh_home(const std::string& name) {
  fs::path home = desktop_home(name);
  fs::remove_all(home);
  fs::create_directories(home);
  return home;
}

struct WindowRun {
  fs::path home;
  fs::path downloads;
  fs::path out;
  support::Json report;
};

// Starts `binary` as the desktop window under a virtual display in self-test mode, with an
// XDG download folder that already holds a "pack.zip".
// `display` is the first X display number to try: each test starts from its own, because
// ctest may run them at once and xvfb-run's search for a free number is not atomic.
WindowRun run_window(const std::string& name, const std::string& binary, int display,
                     const std::string& set = "") {
  EXPECT_EQ(std::system("command -v xvfb-run >/dev/null"), 0)
      << "xvfb-run is missing: scripts/bootstrap installs it (package xvfb)";
  WindowRun run;
  run.home = desktop_home(name);
  if (set.empty()) run.home = fresh_home(name);
  run.downloads = run.home / "İndirilenler";
  fs::create_directories(run.downloads);
  fs::create_directories(run.home / ".config");
  std::ofstream(run.home / ".config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n";
  std::ofstream(run.downloads / "pack.zip") << "older pack";
  run.out = run.home / "selftest";
  fs::create_directories(run.out);

  Outcome outcome =
      run_as_user(run.home, "", "KORVESSA_SELFTEST_DIR='" + run.out.string() + "' " + set,
                  "timeout 150 xvfb-run -a -n " + std::to_string(display) +
                      " -s '-screen 0 1280x1024x24' " + binary);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  Result<support::Json> parsed = support::parse_json(slurp(run.out / "report.json"));
  EXPECT_TRUE(parsed.ok()) << slurp(run.out / "report.json");
  if (parsed) run.report = *parsed;
  return run;
}

std::vector<std::string> sorted_strings(const support::Json& array) {
  std::vector<std::string> out;
  for (const auto& item : array) out.push_back(item.get<std::string>());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DesktopWindow, DrawsTheInterfaceAndCarriesBridgeAndDownloads) {
  WindowRun run = run_window("window", KORVESSA_BINARY, 170);
  ASSERT_TRUE(run.report.is_object());
  const support::Json& report = run.report;
  const fs::path& downloads = run.downloads;
  const fs::path& out = run.out;
  SCOPED_TRACE(report.dump(2));
  const support::Json& page = report["page"];

  // The window.
  EXPECT_EQ(report["windowTitle"], "Korvessa Zidazir");
  EXPECT_EQ(report["windowName"], "main");
  EXPECT_EQ(page["innerWidth"], 1180);
  EXPECT_EQ(page["innerHeight"], 820);
  EXPECT_EQ(report["shrunkTo"], support::Json::array({390, 640})) << "minimum size not kept";

  // The page came from the application scheme and drew itself.
  EXPECT_EQ(page["drawn"], true);
  EXPECT_EQ(page["title"], "Korvessa® Zidazir");
  EXPECT_EQ(page["inApp"], true) << "an unknown path must give the start page";
  EXPECT_EQ(page["storage"], "kept");

  // The bridge: http(s) goes to the system, everything else is refused before it.
  EXPECT_EQ(page["hasBridge"], true);
  const support::Json& open = page["open"];
  EXPECT_EQ(open["https://example.com/hub"], "accepted");
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)",
                              "korvessa://app/index.html", "/relative", ""}) {
    ASSERT_TRUE(open[refused].is_string()) << refused;
    EXPECT_TRUE(open[refused].get<std::string>().starts_with("refused: address refused"))
        << refused;
  }
  EXPECT_EQ(page["unknown"], "refused: unknown command \"plugin:shell|execute\"");
  // "Show in folder" opens the Downloads folder, whatever the page names.
  EXPECT_EQ(page["showDownloads"], "accepted");
  // The mailto link with a new-window target went the same way as the bridge call.
  EXPECT_EQ(report["opened"], support::Json::array({"https://example.com/hub", downloads.string(),
                                                    "mailto:team@example.com"}));

  // The application core answers the API: its view model, and 404 for a path it does not
  // serve. Nothing is unsaved, so closing needs no confirmation.
  EXPECT_EQ(page["api"], 200);
  EXPECT_EQ(page["echo"]["status"], 404);
  EXPECT_EQ(report["closeAllowed"], true);
  EXPECT_TRUE(report["closeWarning"].is_null());

  // The download landed next to the older file without replacing it.
  EXPECT_EQ(report["downloadsPending"], 0);
  EXPECT_EQ(report["saved"], support::Json::array({(downloads / "pack (1).zip").string()}));
  EXPECT_EQ(slurp(downloads / "pack (1).zip"), "PK-test");
  EXPECT_EQ(slurp(downloads / "pack.zip"), "older pack");

  // The screenshot shows a drawn page: the window's size, light text on the dark look.
  GError* error = nullptr;
  GdkPixbuf* shot = gdk_pixbuf_new_from_file((out / "screenshot.png").c_str(), &error);
  ASSERT_NE(shot, nullptr) << (error ? error->message : "");
  const int width = gdk_pixbuf_get_width(shot);
  const int height = gdk_pixbuf_get_height(shot);
  EXPECT_EQ(width, 1180);
  EXPECT_EQ(height, 820);
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  std::map<unsigned, int> colours;
  long light = 0, dark = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      ++colours[(p[0] << 16) | (p[1] << 8) | p[2]];
      int luma = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
      if (luma > 200) ++light;
      if (luma < 60) ++dark;
    }
  }
  g_object_unref(shot);
  int most = 0;
  for (const auto& [colour, count] : colours) most = std::max(most, count);
  EXPECT_GT(colours.size(), 20u) << "a flat screenshot";
  EXPECT_LT(most, width * height * 9 / 10) << "one colour fills the window";
  EXPECT_GT(light, 200) << "no text drawn";
  EXPECT_GT(dark, width * height / 4) << "the dark look is missing";
}

// With a core attached (a stand-in that echoes, offers a file and has unsaved work).
TEST(DesktopWindow, CarriesTheCoreAndAsksBeforeClosingUnsavedWork) {
  WindowRun run = run_window("probe", KORVESSA_WINDOW_PROBE, 190);
  ASSERT_TRUE(run.report.is_object());
  SCOPED_TRACE(run.report.dump(2));
  const support::Json& echo = run.report["page"]["echo"];
  EXPECT_EQ(echo["status"], 200);
  EXPECT_EQ(echo["type"], "text/plain; charset=utf-8");
  EXPECT_EQ(echo["same"], true) << "method, path, query or body changed on the way";

  // The file the core handed over was saved under its own name, beside the page's download.
  EXPECT_EQ(sorted_strings(run.report["saved"]),
            (std::vector<std::string>{(run.downloads / "offered ürün.zip").string(),
                                      (run.downloads / "pack (1).zip").string()}));
  EXPECT_EQ(slurp(run.downloads / "offered ürün.zip"), "PK-offered");

  EXPECT_EQ(run.report["closeAllowed"], false);
  EXPECT_EQ(run.report["closeWarning"], "Kaydedilmemiş değişiklikler var.");
}

// `korvessa FILE.kpublish` while the window runs (what a double-click does): the second
// start hands the file over and ends, and the running window's page, drawn already, notices
// and shows the project in its workspace, imported under a new id.
TEST(DesktopWindow, AProjectFileOpenedByASecondStartShowsInTheRunningWindow) {
  const std::string name = "Ωmega Kedi Planlayıcı 7";
  const fs::path home = fresh_home("open-file");
  const std::string demo =
      std::string("'") + KORVESSA_BINARY + "' demo >'" + (home / "demo.kpublish").string() + "'";
  ASSERT_EQ(std::system(demo.c_str()), 0);
  Result<support::Json> file = support::parse_json(slurp(home / "demo.kpublish"));
  ASSERT_TRUE(file.ok());
  support::Json& project = (*file)["project"];
  const std::string original_id = project["id"].get<std::string>();
  project["name"] = name;
  project["product"]["name"] = name;
  project["step"] = 1;  // the product step, whose fields show the name
  std::ofstream(home / "kedi ürün.kpublish") << support::stringify(*file);

  WindowRun run;
  std::thread window([&] {
    run = run_window("open-file", KORVESSA_BINARY, 210, "KORVESSA_SELFTEST_EXPECT='" + name + "'");
  });
  // The window holds the data folder once its door is open.
  const fs::path door = home / ".local/share/korvessa-zidazir/korvessa.sock";
  EXPECT_TRUE(wait_until([&] { return fs::exists(door); }, std::chrono::seconds(60)))
      << "the window did not open its door";
  // And its page has started the core once the store lists the demo that a first start adds:
  // from then on the file reaches a page that is already drawn.
  const std::vector<std::string> list = {KORVESSA_BINARY, "projects", "--data-dir",
                                         door.parent_path().string()};
  EXPECT_TRUE(wait_until([&] { return !run_program({.argv = list}).out.empty(); },
                         std::chrono::seconds(60)))
      << "the page never started the core";
  Outcome second = run_as_user(home, "-u DISPLAY -u WAYLAND_DISPLAY", "",
                               std::string("'") + KORVESSA_BINARY + "' 'kedi ürün.kpublish'",
                               "second-stderr.txt");
  window.join();
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");

  ASSERT_TRUE(run.report.is_object());
  SCOPED_TRACE(run.report.dump(2));
  const support::Json& expected = run.report["page"]["expected"];
  EXPECT_EQ(expected["seen"], true) << "the page never showed the opened project";
  EXPECT_EQ(expected["screen"], "work");
  ASSERT_TRUE(expected["projectId"].is_string());
  EXPECT_NE(expected["projectId"], original_id) << "an opened file is imported as a new project";
}

// Two exports of one project: the window saves the second under a numbered name, and the
// notice, the result panel and "Copy file name" name that file, the one that exists.
TEST(DesktopWindow, ASecondExportIsNamedAsTheFileTheWindowWrote) {
  fresh_home("exports");
  WindowRun run = run_window("exports", KORVESSA_BINARY, 230, "KORVESSA_SELFTEST_EXPORTS=2");
  ASSERT_TRUE(run.report.is_object());
  SCOPED_TRACE(run.report.dump(2));
  const support::Json& saved = run.report["saved"];
  ASSERT_EQ(saved.size(), 2u);
  const fs::path first = saved[0].get<std::string>();
  const fs::path second = saved[1].get<std::string>();
  ASSERT_EQ(second.parent_path(), run.downloads);
  EXPECT_EQ(second.filename().string(), first.stem().string() + " (1).zip");
  EXPECT_TRUE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));

  const support::Json& packs = run.report["page"]["packs"];
  ASSERT_EQ(packs.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string name = (i == 0 ? first : second).filename().string();
    SCOPED_TRACE(name);
    ASSERT_TRUE(packs[i]["notice"].is_string());
    EXPECT_EQ(packs[i]["notice"].get<std::string>().find(name), 0u);
    EXPECT_EQ(packs[i]["resultFile"], name);
    EXPECT_EQ(packs[i]["copied"], name);
  }
}

TEST(DesktopWindow, WithoutADisplaySuggestsServe) {
  const fs::path home = fresh_home("no-display");
  Outcome run = run_as_user(home, "-u DISPLAY -u WAYLAND_DISPLAY", "", KORVESSA_BINARY);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "korvessa: no display is available for the window; run `korvessa serve` and open the "
            "printed address in a browser\n");
}

TEST(DesktopWindow, AFileToOpenThatIsNotThereIsAUsageError) {
  const fs::path home = fresh_home("absent-file");
  Outcome run = run_as_user(home, "-u DISPLAY -u WAYLAND_DISPLAY", "",
                            std::string("'") + KORVESSA_BINARY + "' absent.kpublish");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "korvessa: 'absent.kpublish' is neither a command nor a file\n");
}

TEST(DesktopWindow, AContextThatCannotBeBuiltExitsWith101) {
  const fs::path home = fresh_home("bad-data-dir");
  std::ofstream(home / "not-a-folder") << "x";
  Outcome run = run_as_user(
      home, "", "KORVESSA_DATA_DIR='" + (home / "not-a-folder").string() + "'", KORVESSA_BINARY);
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(
      run.err.starts_with("korvessa: cannot start the desktop app: cannot create the data folder"))
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// A folder of the user's is never taken as the data folder, and nothing in it changes.
// Without a display the program refuses it, as the commands do; the window asks for another
// folder instead, quits when none is chosen and runs on the one that is.
TEST(DesktopWindow, AFolderOfTheUsersIsNotTakenAsTheDataFolder) {
  const fs::path home = fresh_home("users-folder");
  const fs::path folder = home / "Documents";
  fs::create_directories(folder / "work");
  std::ofstream(folder / "work" / "todo.txt") << "mine";
  constexpr auto k_mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read;
  fs::permissions(folder / "work" / "todo.txt", k_mode);
  const auto expect_untouched = [&] {
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), {}),
              std::vector<fs::path>{folder / "work"});
    EXPECT_EQ(fs::status(folder / "work" / "todo.txt").permissions() & fs::perms::all, k_mode);
    EXPECT_EQ(slurp(folder / "work" / "todo.txt"), "mine");
  };
  const std::string data_dir = "KORVESSA_DATA_DIR='" + folder.string() + "'";
  const std::string question = "The folder " + folder.string() + " holds files that are not";

  Outcome refused = run_as_user(home, "-u DISPLAY -u WAYLAND_DISPLAY", data_dir, KORVESSA_BINARY);
  EXPECT_EQ(refused.status, 101);
  EXPECT_NE(refused.err.find("the folder " + folder.string() + " holds files that are not"),
            std::string::npos)
      << refused.err;
  expect_untouched();

  const fs::path declined = home / "declined";
  fs::create_directories(declined);
  Outcome quit = run_as_user(
      home, "", data_dir + " KORVESSA_SELFTEST_DIR='" + declined.string() + "'",
      std::string("timeout 150 xvfb-run -a -n 230 -s '-screen 0 1280x1024x24' ") + KORVESSA_BINARY);
  EXPECT_EQ(quit.status, 101) << quit.err;
  EXPECT_TRUE(slurp(declined / "data-folder-question.txt").starts_with(question))
      << slurp(declined / "data-folder-question.txt");
  expect_untouched();

  const fs::path chosen = home / "Korvessa data";
  WindowRun run = run_window("users-folder", KORVESSA_BINARY, 250,
                             data_dir + " KORVESSA_SELFTEST_CHOOSE='" + chosen.string() + "'");
  EXPECT_TRUE(slurp(run.out / "data-folder-question.txt").starts_with(question));
  EXPECT_TRUE(fs::exists(chosen / ".korvessa-data"));
  EXPECT_TRUE(fs::exists(chosen / "local-store.sqlite3")) << "the window ran on the folder chosen";
  expect_untouched();
}

}  // namespace
}  // namespace korvessa
