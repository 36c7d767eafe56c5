// One writer per data folder, as a user meets it: commands run beside the browser host,
// many commands at once, a second host on the same folder, a damaged project list.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "store/data_dir.hpp"
#include "support/json.hpp"
#include "support/scratch.hpp"
#include "support/wait.hpp"

extern char** environ;

namespace korvessa {
namespace {

namespace fs = std::filesystem;

// A started program: its pid, and files with what it printed.
struct Child {
  pid_t pid = -1;
  fs::path out, err;
};

struct Finished {
  int status = -1;
  std::string out, err;
};

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OneWriter : public ::testing::Test {
 protected:
  OneWriter() {
    m_project = m_dir / "p.kpublish";
    std::ofstream(m_project)
        << R"({"app":"Korvessa Zidazir","fileType":"kpublish-project","project":{"id":"old-id",)"
           R"("name":"Lamp Kit","createdAt":"2026-01-01T00:00:00.000Z","appLanguage":"en",)"
           R"("outputLanguage":"en","group":"marketplace","scopeMode":"single",)"
           R"("activePlatformId":"etsy","categoryId":"digital","subcategory":"Planner"}})";
  }
  ~OneWriter() override {
    for (pid_t pid : m_servers) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  fs::path data() const { return m_dir / "data"; }

  // Reads and backs up a folder made read-only, its store in the current layout or in the
  // one before the list columns.
  void check_read_only_folder(bool earlier_layout);

  // Starts the program with `args` and the scratch data folder; its output goes to files of
  // its own, so that many can run at once.
  Child start(std::vector<std::string> args) {
    static int counter = 0;
    Child child;
    const int n = counter++;
    child.out = m_dir / ("out-" + std::to_string(n));
    child.err = m_dir / ("err-" + std::to_string(n));
    args.insert(args.begin(), KORVESSA_BINARY);
    args.push_back("--data-dir");
    args.push_back(data().string());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, child.out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, child.err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    EXPECT_EQ(posix_spawn(&child.pid, KORVESSA_BINARY, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return child;
  }

  Finished finish(const Child& child) {
    int status = 0;
    waitpid(child.pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_all(child.out), read_all(child.err)};
  }

  Finished run(std::vector<std::string> args) { return finish(start(std::move(args))); }

  // Starts `korvessa serve` and waits for the address it prints.
  std::pair<int, std::string> serve() {
    Child child = start({"serve", "--port", "0"});
    m_servers.push_back(child.pid);
    const std::regex address(R"(http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]+))");
    std::string printed;
    std::smatch match;
    if (support::testing::wait_until(
            [&] {
              printed = read_all(child.out);
              return std::regex_search(printed, match, address);
            },
            std::chrono::seconds(10))) {
      return {std::stoi(match[1]), match[2]};
    }
    ADD_FAILURE() << "serve printed no address: " << read_all(child.err);
    return {0, ""};
  }

  std::vector<std::string> stored_names() {
    Finished listed = run({"projects", "--json"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> names;
    auto parsed = support::parse_json(listed.out);
    if (!parsed.ok()) return names;
    for (const auto& p : *parsed) names.push_back(support::get_string(p, "name"));
    return names;
  }

  static long count(const std::vector<std::string>& names, const std::string& name) {
    return std::count(names.begin(), names.end(), name);
  }

  support::testing::ScratchFolder m_scratch;
  fs::path m_dir = m_scratch.path();
  fs::path m_project;
  std::vector<pid_t> m_servers;
};

// Forty imports at once, in two waves of twenty: every one of them is in the list.
TEST_F(OneWriter, ConcurrentImportsAllLand) {
  std::vector<Child> running;
  for (int wave = 0; wave < 2; ++wave) {
    for (int i = 0; i < 20; ++i) running.push_back(start({"import", m_project.string()}));
  }
  for (const auto& child : running) {
    Finished done = finish(child);
    EXPECT_EQ(done.status, 0) << done.err;
  }
  EXPECT_EQ(count(stored_names(), "Lamp Kit"), 40);
}

// An import while the browser host runs goes through that host: the project stays after the
// host's own later saves, and the host's list shows it.
TEST_F(OneWriter, ImportBesideTheHostStays) {
  auto [port, token] = serve();
  ASSERT_NE(port, 0);
  httplib::Client client("127.0.0.1", port);
  const httplib::Headers auth = {{"X-Korvessa-Token", token}};
  ASSERT_EQ(client.Post("/api/start", auth, "{}", "application/json")->status, 200);

  Finished imported = run({"import", m_project.string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The host saves again, as every edit does.
  auto created = client.Post("/api/action", auth, R"({"type":"newProject"})", "application/json");
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 200);
  auto home = client.Post("/api/action", auth, R"({"type":"closeProject"})", "application/json");
  ASSERT_TRUE(home);
  EXPECT_NE(home->body.find("Lamp Kit"), std::string::npos) << "the home list shows it";

  const auto names = stored_names();
  EXPECT_EQ(count(names, "Lamp Kit"), 1);
  EXPECT_EQ(names.size(), 3u);  // the new project, the import and the demo

  // Imports at once beside the host all land too.
  std::vector<Child> running;
  for (int i = 0; i < 10; ++i) running.push_back(start({"import", m_project.string()}));
  for (const auto& child : running) EXPECT_EQ(finish(child).status, 0);
  EXPECT_EQ(count(stored_names(), "Lamp Kit"), 11);
}

// Files opened by a start without a subcommand go to the host that holds the folder: its
// page learns of them from the version it polls, a project file opens in the workspace and a
// backup waits for a yes before its projects are added.
TEST_F(OneWriter, FilesOpenedBesideTheHostGoToIt) {
  auto [port, token] = serve();
  ASSERT_NE(port, 0);
  httplib::Client client("127.0.0.1", port);
  const httplib::Headers auth = {{"X-Korvessa-Token", token}};
  ASSERT_EQ(client.Post("/api/start", auth, "{}", "application/json")->status, 200);
  auto version = [&] {
    auto answer = client.Get("/api/version", auth);
    auto parsed = support::parse_json(answer ? answer->body : "");
    return parsed.ok() ? (*parsed)["version"].get<int>() : -1;
  };
  auto view = [&] {
    auto answer = client.Get("/api/view", auth);
    auto parsed = support::parse_json(answer ? answer->body : "");
    return parsed.ok() ? *parsed : support::Json();
  };
  // The page's own start counts as a change too (another tab's screen may follow it).
  const int started = version();
  EXPECT_GE(started, 0);

  Finished opened = run({m_project.string()});
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_NE(opened.out.find("already running at"), std::string::npos) << opened.out;
  EXPECT_EQ(version(), started + 1);
  support::Json shown = view();
  EXPECT_EQ(shown["screen"], "work");
  EXPECT_NE(shown["work"]["projectId"], "old-id");
  EXPECT_EQ(count(stored_names(), "Lamp Kit"), 1);

  const fs::path backup = m_dir / "backup.ppb";
  ASSERT_EQ(run({"backup", "--out", backup.string()}).status, 0);  // the demo and Lamp Kit
  opened = run({backup.string()});
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(version(), started + 2);
  shown = view();
  ASSERT_TRUE(shown["restoreOffer"].is_object()) << shown.dump();
  EXPECT_EQ(shown["restoreOffer"]["count"], 2);
  EXPECT_EQ(stored_names().size(), 2u) << "nothing added before the yes";
  ASSERT_EQ(
      client.Post("/api/action", auth, R"({"type":"restoreBackup"})", "application/json")->status,
      200);
  const auto names = stored_names();
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(count(names, "Lamp Kit"), 2);

  // A file that is not a project answers with its error, and the start says so.
  const fs::path junk = m_dir / "junk.kpublish";
  std::ofstream(junk) << "not json";
  opened = run({junk.string()});
  EXPECT_EQ(opened.status, 1);
  EXPECT_EQ(opened.err, "korvessa: 'junk.kpublish' was not opened: Proje dosyası okunamadı.\n");
}

// A second host on the same folder hands over to the first instead of opening the store.
TEST_F(OneWriter, ASecondHostHandsOver) {
  auto [port, token] = serve();
  ASSERT_NE(port, 0);
  Finished second = run({"serve", "--port", "0"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("already running at http://127.0.0.1:" + std::to_string(port) +
                            "/#token=" + token),
            std::string::npos)
      << second.out;

  httplib::Client client("127.0.0.1", port);
  const httplib::Headers auth = {{"X-Korvessa-Token", token}};
  ASSERT_EQ(client.Post("/api/start", auth, "{}", "application/json")->status, 200);
  ASSERT_EQ(
      client.Post("/api/action", auth, R"({"type":"newProject"})", "application/json")->status,
      200);
  EXPECT_EQ(stored_names().size(), 2u);
}

// Every entry below `root`: its path, mode and, for a file, its bytes.
std::map<std::string, std::pair<unsigned, std::string>> snapshot(const fs::path& root) {
  std::map<std::string, std::pair<unsigned, std::string>> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    EXPECT_EQ(lstat(entry.path().c_str(), &info), 0);
    entries[fs::relative(entry.path(), root).string()] = {
        info.st_mode & 07777, entry.is_regular_file() ? read_all(entry.path()) : ""};
  }
  return entries;
}

// A folder of the user's named as the data folder: every command refuses it with a message
// naming it, and nothing in it changes, not even a mode.
TEST_F(OneWriter, AFolderOfTheUsersIsRefusedAndLeftAsItWas) {
  fs::create_directories(data() / "work" / "thesis");
  fs::create_directories(data() / "photos");
  std::ofstream(data() / "work" / "thesis" / "ch1.tex") << "\\chapter{One}";
  std::ofstream(data() / "work" / "todo.txt") << "write chapter two";
  std::ofstream(data() / "photos" / "a.jpg") << "not really a picture";
  chmod(data().c_str(), 0755);
  chmod((data() / "photos" / "a.jpg").c_str(), 0644);
  const auto before = snapshot(data());

  const std::vector<std::vector<std::string>> commands = {
      {"serve", "--port", "0"},
      {"projects"},
      {"import", m_project.string()},
      {"backup", "--out", (m_dir / "all.ppb").string()},
      {"export", "--all", "--out", m_dir.string()},
  };
  for (const auto& command : commands) {
    const Finished done = run(command);
    EXPECT_EQ(done.status, 1) << command[0] << ": " << done.out << done.err;
    EXPECT_NE(done.err.find("the folder " + data().string() + " holds files that are not"),
              std::string::npos)
        << command[0] << ": " << done.err;
    EXPECT_EQ(snapshot(data()), before) << command[0];
  }
  EXPECT_FALSE(fs::exists(m_dir / "all.ppb"));
}

// A data folder made by an earlier version (a store, no mark, exports in "work" and, where
// the user pointed it at a folder of their own, their files beside it) is taken as it is:
// every project is there, and only the program's own files are removed or tightened.
TEST_F(OneWriter, AnEarlierVersionsFolderKeepsItsProjectsAndTheUsersFiles) {
  ASSERT_EQ(run({"import", m_project.string()}).status, 0);
  ASSERT_TRUE(fs::remove(data() / store::k_marker_file_name));
  fs::create_directories(data() / "work");
  std::ofstream(data() / "work" / "export-0b6e1c2a-5f0e-4d7a-9a43-1f7d5c3e8b21.zip") << "pack";
  std::ofstream(data() / "work" / "todo.txt") << "mine";
  std::ofstream(data() / "notes.txt") << "mine too";
  chmod((data() / "notes.txt").c_str(), 0644);
  chmod((data() / "work" / "todo.txt").c_str(), 0644);

  const Finished listed = run({"projects"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("Lamp Kit"), std::string::npos) << listed.out;
  EXPECT_TRUE(fs::exists(data() / store::k_marker_file_name)) << "marked as the program's now";
  {
    auto [port, token] = serve();
    ASSERT_NE(port, 0);
  }
  EXPECT_FALSE(fs::exists(data() / "work" / "export-0b6e1c2a-5f0e-4d7a-9a43-1f7d5c3e8b21.zip"));
  EXPECT_EQ(read_all(data() / "work" / "todo.txt"), "mine");
  EXPECT_EQ(read_all(data() / "notes.txt"), "mine too");
  struct stat info {};
  ASSERT_EQ(stat((data() / "notes.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  ASSERT_EQ(stat((data() / "work" / "todo.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// On a read-only disk (a mount of its own, made read-only: root only) the commands that read
// work and say that the folder is read-only; nothing is written there, not even the list
// columns a store made before them would get.
TEST_F(OneWriter, AReadOnlyFolderIsStillReadAndBackedUp) {
  if (geteuid() != 0 || std::system("command -v unshare >/dev/null") != 0) {
    GTEST_SKIP() << "needs root and unshare to mount the folder read-only";
  }
  for (const bool earlier_layout : {false, true}) {
    SCOPED_TRACE(earlier_layout ? "a store made before the list columns" : "a current store");
    fs::remove_all(data());
    check_read_only_folder(earlier_layout);
  }
}

void OneWriter::check_read_only_folder(bool earlier_layout) {
  fs::remove(m_dir / "all.ppb");
  ASSERT_EQ(run({"import", m_project.string()}).status, 0);
  if (earlier_layout) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data() / store::k_store_file_name).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "ALTER TABLE items DROP COLUMN name; ALTER TABLE items DROP COLUMN "
                           "updated_at; ALTER TABLE items DROP COLUMN body_bytes;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const auto before = snapshot(data());
  const std::string d = data().string();
  const std::string script =
      "mount --bind '" + d + "' '" + d + "' && mount -o remount,bind,ro '" + d + "' && " +
      "'" KORVESSA_BINARY "' projects --data-dir '" + d + "' >'" + (m_dir / "projects").string() +
      "' 2>&1 && '" KORVESSA_BINARY "' backup --data-dir '" + d + "' --out '" +
      (m_dir / "all.ppb").string() + "' >'" + (m_dir / "backup").string() + "' 2>&1";
  const int status = std::system(("unshare -m sh -c \"" + script + "\"").c_str());
  const std::string listed = read_all(m_dir / "projects");
  EXPECT_EQ(status, 0) << listed << read_all(m_dir / "backup");
  EXPECT_NE(listed.find("Lamp Kit"), std::string::npos) << listed;
  EXPECT_NE(listed.find("the data folder " + d + " is read-only"), std::string::npos) << listed;
  EXPECT_NE(read_all(m_dir / "all.ppb").find("Lamp Kit"), std::string::npos);
  EXPECT_EQ(snapshot(data()), before);
}

// The data folder is its owner's alone, a killed run's leftovers go at the next start, and
// the host leaves no socket behind.
TEST_F(OneWriter, TheFolderIsPrivateAndTheDoorCloses) {
  fs::create_directories(data() / store::k_work_folder_name);
  std::ofstream(data() / store::k_work_folder_name / "export-x.zip.korvessa-1234abcd.tmp")
      << "partial";
  {
    auto [port, token] = serve();
    ASSERT_NE(port, 0);
    struct stat info {};
    ASSERT_EQ(stat(data().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((data() / "korvessa.sock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    ASSERT_EQ(stat((data() / store::k_store_file_name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(
        fs::exists(data() / store::k_work_folder_name / "export-x.zip.korvessa-1234abcd.tmp"));
  }
  kill(m_servers.back(), SIGTERM);
  waitpid(m_servers.back(), nullptr, 0);
  m_servers.pop_back();
  EXPECT_FALSE(fs::exists(data() / "korvessa.sock"));
  // With no host, a command takes the folder itself.
  EXPECT_EQ(run({"import", m_project.string()}).status, 0);
}

// One damaged row: the commands that read say so and fail, listing what they can; the host
// sets it aside at start and tells the user; nothing is deleted.
TEST_F(OneWriter, ADamagedRowIsReportedAndSetAside) {
  ASSERT_EQ(run({"import", m_project.string()}).status, 0);
  ASSERT_EQ(run({"import", m_project.string()}).status, 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data() / store::k_store_file_name).c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE items SET body = substr(body, 1, 30) WHERE id = (SELECT max(id) "
                         "FROM items WHERE key = 'korvessa.publish.s14.state')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  Finished listed = run({"projects"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.err.find("1 stored project(s) could not be read"), std::string::npos)
      << listed.err;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2);  // the other two

  Finished backup = run({"backup", "--out", (m_dir / "b.ppb").string()});
  EXPECT_EQ(backup.status, 1);
  EXPECT_NE(backup.err.find("could not be read"), std::string::npos);
  EXPECT_NE(backup.out.find("(2 projects)"), std::string::npos) << backup.out;

  auto [port, token] = serve();
  httplib::Client client("127.0.0.1", port);
  auto started = client.Post("/api/start", {{"X-Korvessa-Token", token}}, R"({"lang":"en"})",
                             "application/json");
  ASSERT_TRUE(started);
  EXPECT_NE(started->body.find("1 project(s) could not be read. What was found is kept in " +
                               (data() / "damaged").string()),
            std::string::npos)
      << started->body.substr(0, 400);
  EXPECT_EQ(std::distance(fs::directory_iterator(data() / "damaged"), fs::directory_iterator()), 1);
  EXPECT_EQ(stored_names().size(), 2u);
}

// An imported item that claims to be a web page is served as a file to save, never as a
// page, and every item is sandboxed.
TEST_F(OneWriter, PicturesAreServedOnlyAsPictures) {
  auto [port, token] = serve();
  httplib::Client client("127.0.0.1", port);
  const httplib::Headers auth = {{"X-Korvessa-Token", token}};
  ASSERT_EQ(client.Post("/api/start", auth, "{}", "application/json")->status, 200);
  support::Json file = {
      {"fileType", "kpublish-project"},
      {"project",
       {{"id", "p"},
        {"name", "Items"},
        {"images", support::Json::array(
                       {{{"id", "page"},
                         {"name", "x.html"},
                         {"dataUrl", "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg=="},
                         {"roles", support::Json::array()}},
                        {{"id", "png"},
                         {"name", "x.png"},
                         {"dataUrl", "data:image/png;base64,iVBORw0KGgo="},
                         {"roles", support::Json::array()}}})}}}};
  support::Json action = {{"type", "importProject"}, {"text", support::stringify(file, 0)}};
  ASSERT_EQ(
      client.Post("/api/action", auth, support::stringify(action, 0), "application/json")->status,
      200);
  auto page = client.Get("/api/image/page", auth);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_TRUE(page->get_header_value("Content-Disposition").starts_with("attachment"));
  EXPECT_TRUE(page->get_header_value("Content-Security-Policy").starts_with("sandbox"));
  auto png = client.Get("/api/image/png", auth);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  EXPECT_TRUE(png->get_header_value("Content-Security-Policy").starts_with("sandbox"));
  EXPECT_EQ(client.Get("/api/image/png")->status, 403) << "pictures need the token too";
}

}  // namespace
}  // namespace korvessa
