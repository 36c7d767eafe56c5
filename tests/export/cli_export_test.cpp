// The export subcommand run as a user runs it: the real binary on a project file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
#include <vips/vips8>

#include "catalogue/catalogue.hpp"
#include "images/codec.hpp"
#include "model/project_file.hpp"
#include "model/project_ops.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "support/data_url.hpp"
#include "support/json.hpp"
#include "support/program_run.hpp"
#include "support/sanitizer.hpp"
#include "support/scratch.hpp"
#include "support/text.hpp"
#include "zip_reading.hpp"

namespace korvessa::export_ {
namespace {

namespace fs = std::filesystem;

using CommandRun = support::testing::ProgramRun;

class CliExportTest : public support::testing::ScratchTest {
 protected:
  CommandRun korvessa(const std::string& arguments,
                      const std::string& env = "SOURCE_DATE_EPOCH=1797307409") {
    return support::testing::run_shell(env + " '" KORVESSA_BINARY "' " + arguments,
                                       {.folder = dir()});
  }

  // A project file for Etsy and Amazon with one picture, or one that does not decode.
  fs::path project_file(bool broken = false, const std::string& name = "Kedi Bakım Planlayıcı",
                        const std::string& file_name = "project.kpublish") {
    support::FixedClock clock(1797307409000);
    support::SequenceIdGenerator ids;
    model::Project p = model::make_new_project("tr", ids, clock);
    p.id = "p-" + file_name;
    p.updated_at = "2026-03-04T05:06:07.089Z";
    p.name = name;
    p.scope_mode = "selected";
    p.selected_platform_ids = {"etsy", "amazon"};
    p.product.name = name;
    p.product.title = name;
    images::PixelBuffer pixels;
    pixels.width = 64;
    pixels.height = 48;
    pixels.rgb.assign(64 * 48 * 3, 200);
    auto jpeg = images::encode_image(pixels.view(), images::OutputFormat::jpg, 80);
    model::ProjectImage image;
    image.id = "i1";
    image.name = "photo.jpg";
    image.media_type = "image/jpeg";
    image.roles = {"productMain", "cover"};
    image.data_url = broken ? "data:image/jpeg;base64,AAAA"
                            : support::build_data_url_base64("image/jpeg", *jpeg);
    p.images.push_back(image);
    fs::path path = dir() / file_name;
    std::ofstream(path) << model::project_file_content(p, "en", 1797307409000);
    return path;
  }

  // The files in `folder`, sorted.
  static std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(CliExportTest, WritesTheArchiveBesideAnExistingOneAndReproducibly) {
  fs::path input = project_file();
  CommandRun first = korvessa("export project.kpublish --out .");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "./kedi-bakim-planlayici-korvessa-publish.zip\n");
  CommandRun second = korvessa("export project.kpublish");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "./kedi-bakim-planlayici-korvessa-publish (1).zip\n");
  // Under SOURCE_DATE_EPOCH the same project gives the same bytes.
  EXPECT_EQ(test_support::read_file(dir() / "kedi-bakim-planlayici-korvessa-publish.zip"),
            test_support::read_file(dir() / "kedi-bakim-planlayici-korvessa-publish (1).zip"));
  // No progress bar when standard error is not a terminal.
  EXPECT_EQ(first.err, "");

  auto entries =
      test_support::read_with_libzip(dir() / "kedi-bakim-planlayici-korvessa-publish.zip");
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].name, "Projeyi Düzenle.kpublish");

  // A file the user named is refused and left as it was, unless --force; a dangling
  // symlink counts as taken.
  std::ofstream(dir() / "mine.zip") << "mine";
  fs::create_symlink("nowhere.zip", dir() / "link.zip");
  for (const char* name : {"mine.zip", "link.zip"}) {
    CommandRun refused = korvessa(std::string("export project.kpublish --out ") + name);
    EXPECT_EQ(refused.status, 1) << name;
    EXPECT_EQ(refused.err,
              std::string("korvessa: ") + name + " exists already; use --force to replace it\n");
  }
  EXPECT_EQ(test_support::read_file(dir() / "mine.zip"), "mine");
  EXPECT_TRUE(fs::is_symlink(dir() / "link.zip"));
  CommandRun forced = korvessa("export project.kpublish --out mine.zip --force");
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(test_support::read_file(dir() / "mine.zip"),
            test_support::read_file(dir() / "kedi-bakim-planlayici-korvessa-publish.zip"));
}

TEST_F(CliExportTest, OriginalsTravelInTheProjectFileOnlyWhenAskedAndComeBackThroughImport) {
  // The project file of a picture kept whole: a 64 x 48 copy, and its 1200 x 900 original.
  project_file();
  images::PixelBuffer pixels{1200, 900, std::vector<std::uint8_t>(1200 * 900 * 3, 120)};
  const std::string original = support::build_data_url_base64(
      "image/jpeg", *images::encode_image(pixels.view(), images::OutputFormat::jpg, 90));
  {
    std::ifstream in(dir() / "project.kpublish");
    auto file = support::parse_json(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(file.ok());
    (*file)["project"]["images"][0]["originalDataUrl"] = original;
    std::ofstream(dir() / "project.kpublish") << support::stringify(*file);
  }
  auto project_in = [](const fs::path& archive) {
    for (const auto& e : test_support::read_with_libzip(archive))
      if (e.name.ends_with(".kpublish")) return support::parse_json(e.data).value();
    return support::Json();
  };
  auto sources = [](const fs::path& archive) {
    for (const auto& e : test_support::read_with_libzip(archive))
      if (e.name == "Etsy/Görsel Raporu.txt") return e.data.substr(e.data.find("source="), 15);
    return std::string();
  };
  struct Case {
    std::string flags;
    bool carried;
  };
  for (const Case& c : {Case{"", false}, Case{" --with-originals", true}}) {
    fs::remove(dir() / "a.zip");
    CommandRun run = korvessa("export project.kpublish --platforms etsy --out a.zip" + c.flags);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sources(dir() / "a.zip"), "source=1200x900") << c.flags;
    const support::Json image = project_in(dir() / "a.zip")["project"]["images"][0];
    EXPECT_EQ(image.contains("originalDataUrl"), c.carried) << c.flags;
    if (c.carried) {
      EXPECT_EQ(image["originalDataUrl"], original);
    }
  }
  // Imported into a store, the project is drawn from the original the file carried.
  std::ofstream(dir() / "again.kpublish") << support::stringify(project_in(dir() / "a.zip"));
  CommandRun imported = korvessa("import again.kpublish --data-dir data");
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::string id = imported.out.substr(0, imported.out.find(' '));
  CommandRun stored =
      korvessa("export --project " + id + " --data-dir data --platforms etsy --out b.zip");
  ASSERT_EQ(stored.status, 0) << stored.err;
  EXPECT_EQ(sources(dir() / "b.zip"), "source=1200x900");
}

TEST_F(CliExportTest, JsonPrintsTheRecordAndThePath) {
  project_file();
  fs::create_directory(dir() / "out");
  CommandRun run =
      korvessa("export project.kpublish --app-lang en --platforms etsy --out out --json");
  ASSERT_EQ(run.status, 0) << run.err;
  auto json = support::parse_json(run.out);
  ASSERT_TRUE(json.ok()) << run.out;
  std::vector<std::string> keys;
  for (auto it = json->begin(); it != json->end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "projectId", "at", "fileName", "platforms", "score",
                                      "appLanguage", "outputLanguage", "salesLanguageSelection",
                                      "salesLanguages", "packageSummary", "path"}));
  EXPECT_EQ((*json)["platforms"], support::Json::array({"etsy"}));
  EXPECT_EQ((*json)["at"], "2026-12-15T04:03:29.000Z");
  EXPECT_EQ((*json)["fileName"], "kedi-bakim-planlayici-korvessa-publish.zip");
  EXPECT_EQ((*json)["path"], "out/kedi-bakim-planlayici-korvessa-publish.zip");
  auto entries =
      test_support::read_with_libzip(dir() / "out" / (*json)["fileName"].get<std::string>());
  EXPECT_EQ(entries[0].name, "Edit Project.kpublish");
}

// A scope across groups covers the ticked platforms of every group, in platform-list order,
// with the tightest limits of the four (Pinterest's safe title 90, Instagram's 5 tags).
TEST_F(CliExportTest, AScopeAcrossGroupsReviewsAndExportsEveryTickedPlatform) {
  support::FixedClock clock(1797307409000);
  support::SequenceIdGenerator ids;
  model::Project p = model::make_new_project("en", ids, clock);
  p.scope_mode = "across";
  p.selected_platform_ids = {"shopify", "instagram", "etsy", "pinterest"};
  p.product.title = std::string(91, 'm');
  p.product.keywords = "mug, gift, coffee";
  std::ofstream(dir() / "across.kpublish") << model::project_file_content(p, "en", 1797307409000);

  CommandRun review = korvessa("review --json --app-lang en across.kpublish");
  ASSERT_EQ(review.status, 0) << review.err;
  auto report = support::parse_json(review.out);
  ASSERT_TRUE(report.ok()) << review.out;
  std::vector<std::string> found;
  for (const auto& issue : (*report)["issues"]) {
    found.push_back(issue.value("platformId", std::string("-")) + " " +
                    issue["code"].get<std::string>());
  }
  EXPECT_EQ(found,
            (std::vector<std::string>{"- title-safe-limit", "- summary-missing", "- tags-low",
                                      "- package-content-missing", "- images-missing",
                                      "etsy missing-role-cover", "instagram missing-role-post",
                                      "pinterest missing-role-pin", "shopify missing-role-cover"}));
  // Instagram's per-post cap of 5 does not lower the count the others ask for.
  EXPECT_EQ((*report)["warnings"][2], "Keyword / tag count is low. (3/13)");

  CommandRun run = korvessa("export across.kpublish --out . --json");
  ASSERT_EQ(run.status, 0) << run.err;
  auto record = support::parse_json(run.out);
  ASSERT_TRUE(record.ok()) << run.out;
  EXPECT_EQ((*record)["platforms"],
            support::Json::array({"etsy", "instagram", "pinterest", "shopify"}));
  std::set<std::string> folders;
  for (const auto& entry :
       test_support::read_with_libzip(dir() / (*record)["fileName"].get<std::string>())) {
    if (entry.name.ends_with("/") && entry.name.find('/') + 1 == entry.name.size()) {
      folders.insert(entry.name);
    }
  }
  for (const char* folder : {"Etsy/", "Instagram/", "Pinterest/", "Shopify/"}) {
    EXPECT_TRUE(folders.contains(folder)) << folder;
  }
}

// Files below `folder`, as "/"-separated paths.
std::set<std::string> files_below(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), folder).generic_string());
  return out;
}

TEST_F(CliExportTest, LongTitlesGiveAnArchiveEveryToolExtractsOnEverySystem) {
  // 480 characters of words, as a Threads title may be, for the project and the product;
  // every platform, every language folder and the Spanish names, the longest.
  std::string long_text;
  while (long_text.size() < 480) long_text += "Handmade Ceramic Mug Çay ";
  long_text.resize(480);
  support::FixedClock clock(1797307409000);
  support::SequenceIdGenerator ids;
  model::Project p = model::make_new_project("en", ids, clock);
  p.name = long_text;
  p.app_language = "es";
  p.sales_language_selection = "all";
  p.scope_mode = "selected";
  p.selected_platform_ids.clear();
  std::set<std::string> roles;
  for (const auto& platform : catalogue::platform_list()) {
    p.selected_platform_ids.push_back(platform.id);
    for (const auto& slot : platform.slots)
      if (slot.role != "video") roles.insert(slot.role);
  }
  p.product.name = long_text;
  p.product.title = long_text;
  images::PixelBuffer pixels;
  pixels.width = 8;
  pixels.height = 8;
  pixels.rgb.assign(8 * 8 * 3, 90);
  auto png = images::encode_image(pixels.view(), images::OutputFormat::png, 90);
  model::ProjectImage image;
  image.id = "i1";
  image.name = "photo.png";
  image.media_type = "image/png";
  image.roles.assign(roles.begin(), roles.end());
  image.data_url = support::build_data_url_base64("image/png", *png);
  p.images.push_back(image);
  std::ofstream(dir() / "project.kpublish") << model::project_file_content(p, "all", 1797307409000);

  CommandRun run = korvessa("export project.kpublish --json --out .");
  ASSERT_EQ(run.status, 0) << run.err;
  auto record = support::parse_json(run.out);
  ASSERT_TRUE(record.ok()) << run.out;
  const std::string archive = (*record)["fileName"].get<std::string>();
  ASSERT_LE(archive.size(), 255u);
  const fs::path path = dir() / archive;
  ASSERT_TRUE(fs::exists(path)) << archive;

  std::set<std::string> expected;
  std::size_t longest = 0;
  for (const auto& e : test_support::read_with_libzip(path)) {
    std::size_t start = 0;
    while (start < e.name.size()) {
      std::size_t end = e.name.find('/', start);
      if (end == std::string::npos) end = e.name.size();
      EXPECT_LE(end - start, 255u) << e.name;
      EXPECT_NE(e.name[start], '.') << e.name;
      start = end + 1;
    }
    longest = std::max(longest, support::utf16_length(e.name));
    if (!e.name.ends_with("/")) expected.insert(e.name);
  }
  // Explorer's "Extract all" puts the entries into a folder named after the archive.
  const std::string windows_folder = "C:\\Users\\" + std::string(20, 'u') + "\\Downloads\\" +
                                     archive.substr(0, archive.size() - 4) + "\\";
  EXPECT_LE(support::utf16_length(windows_folder) + longest, 259u)
      << "longest entry " << longest << " after " << support::utf16_length(windows_folder);
  std::printf("480-character title: archive %s, longest entry %zu, Windows path %zu of 259\n",
              archive.c_str(), longest, support::utf16_length(windows_folder) + longest);

  const std::string zip = path.string();
  struct Tool {
    std::string name, command;
  };
  const Tool tools[] = {
      {"unzip", "unzip -q '" + zip + "' -d "},
      {"bsdtar", "mkdir -p {} && bsdtar -xf '" + zip + "' -C "},
      {"python", "python3 -m zipfile -e '" + zip + "' "},
  };
  for (const Tool& tool : tools) {
    const fs::path target = dir() / ("x-" + tool.name);
    std::string command = tool.command + "'" + target.string() + "'";
    if (auto brace = command.find("{}"); brace != std::string::npos)
      command.replace(brace, 2, "'" + target.string() + "'");
    EXPECT_EQ(std::system((command + " 2>'" + (dir() / "tool.err").string() + "'").c_str()), 0)
        << tool.name << ": " << test_support::read_file(dir() / "tool.err");
    EXPECT_EQ(files_below(target), expected) << tool.name;
  }
}

TEST_F(CliExportTest, AStopSignalLeavesTheOutputFolderAsItWas) {
  // A picture big enough that every platform's renders take a while.
  support::FixedClock clock(1797307409000);
  support::SequenceIdGenerator ids;
  model::Project p = model::make_new_project("en", ids, clock);
  p.scope_mode = "selected";
  p.selected_platform_ids.clear();
  for (const auto& platform : catalogue::platform_list())
    p.selected_platform_ids.push_back(platform.id);
  images::PixelBuffer pixels;
  pixels.width = 3000;
  pixels.height = 2000;
  pixels.rgb.resize(std::size_t(3000) * 2000 * 3);
  std::minstd_rand noise(7);
  for (auto& value : pixels.rgb) value = std::uint8_t(noise());
  auto png = images::encode_image(pixels.view(), images::OutputFormat::png, 90);
  ASSERT_TRUE(png.ok());
  model::ProjectImage image;
  image.id = "i1";
  image.name = "big.png";
  image.media_type = "image/png";
  for (const auto& platform : catalogue::platform_list())
    for (const auto& slot : platform.slots)
      if (slot.role != "video") image.roles.push_back(slot.role);
  image.data_url = support::build_data_url_base64("image/png", *png);
  p.images.push_back(image);
  std::ofstream(dir() / "project.kpublish") << model::project_file_content(p, "en", 1797307409000);
  const fs::path out = dir() / "out";
  fs::create_directory(out);
  std::ofstream(out / "earlier.zip") << "earlier";

  for (int sig : {SIGTERM, SIGINT}) {
    // The named temporary (file systems without unnamed files) shows when the archive
    // has begun: the moment to stop it.
    int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::chdir(dir().c_str()) != 0) ::_exit(3);
      ::setenv("KORVESSA_NAMED_TEMPORARIES", "1", 1);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(KORVESSA_BINARY, "korvessa", "export", "project.kpublish", "--out", "out",
              static_cast<char*>(nullptr));
      ::_exit(4);
    }
    alignas(inotify_event) char events[4096];
    bool started = false;
    while (!started) {
      ssize_t n = ::read(watch, events, sizeof events);
      ASSERT_GT(n, 0);
      for (char* at = events; at < events + n;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        if (event->len && std::string(event->name).starts_with(".korvessa-")) started = true;
        at += sizeof(inotify_event) + event->len;
      }
    }
    ::close(watch);
    ASSERT_EQ(::kill(child, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"earlier.zip"})) << strsignal(sig);
  }
  EXPECT_EQ(test_support::read_file(out / "earlier.zip"), "earlier");
}

// Runs programs from a process forked before the test holds anything large, and reports the
// peak memory of each. A child's peak (ru_maxrss) counts the address space it was forked with,
// and exec keeps that figure: forked from a test that has just made huge pictures, a program
// would be charged for them. Each run's arguments and environment are made before the fork,
// so the small process only forks, execs, waits and writes (async-signal-safe calls alone).
class QuietSpawner {
 public:
  struct Run {
    std::vector<std::string> arguments, environment;
  };
  struct Outcome {
    int status = -1;
    long peak_kb = 0;
  };

  QuietSpawner(std::vector<Run> runs, const fs::path& folder) : m_runs(std::move(runs)) {
    for (Run& run : m_runs) {
      std::vector<char*> argv, envp;
      for (std::string& a : run.arguments) argv.push_back(a.data());
      for (std::string& e : run.environment) envp.push_back(e.data());
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      m_argv.push_back(std::move(argv));
      m_envp.push_back(std::move(envp));
    }
    const std::string where = folder.string();
    if (::pipe(m_go) != 0 || ::pipe(m_done) != 0) return;
    m_spawner = ::fork();
    if (m_spawner != 0) {
      ::close(m_go[0]);
      ::close(m_done[1]);
      return;
    }
    ::close(m_go[1]);
    ::close(m_done[0]);
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
      char go = 0;
      if (::read(m_go[0], &go, 1) != 1) ::_exit(0);
      Outcome outcome;
      const pid_t child = ::fork();
      if (child == 0) {
        if (::chdir(where.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execve(m_argv[i][0], m_argv[i].data(), m_envp[i].data());
        ::_exit(127);
      }
      int status = 0;
      rusage usage{};
      if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.peak_kb = usage.ru_maxrss;
      }
      if (::write(m_done[1], &outcome, sizeof outcome) != sizeof outcome) ::_exit(1);
    }
    ::_exit(0);
  }
  ~QuietSpawner() {
    if (m_spawner <= 0) return;
    ::close(m_go[1]);
    ::close(m_done[0]);
    ::waitpid(m_spawner, nullptr, 0);
  }
  QuietSpawner(const QuietSpawner&) = delete;
  QuietSpawner& operator=(const QuietSpawner&) = delete;

  // Runs the next of the runs given at construction and waits for it.
  Outcome next() {
    Outcome outcome;
    const char go = 1;
    if (m_spawner <= 0 || ::write(m_go[1], &go, 1) != 1) return outcome;
    if (::read(m_done[0], &outcome, sizeof outcome) != sizeof outcome) return Outcome{};
    return outcome;
  }

 private:
  std::vector<Run> m_runs;
  std::vector<std::vector<char*>> m_argv, m_envp;
  int m_go[2] = {-1, -1};
  int m_done[2] = {-1, -1};
  pid_t m_spawner = -1;
};

TEST_F(CliExportTest, ManyHugePicturesExportInBoundedMemory) {
  // The export with two rendering workers and with sixteen, whatever this machine has: the
  // bound holds for any number of processors.
  const std::vector<int> worker_counts = {2, 16};
  std::vector<QuietSpawner::Run> runs;
  for (int workers : worker_counts) {
    QuietSpawner::Run run;
    run.arguments = {KORVESSA_BINARY, "export", "project.kpublish", "--out",
                     "out-" + std::to_string(workers) + ".zip"};
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("KORVESSA_WORKERS=")) run.environment.push_back(*e);
    run.environment.push_back("KORVESSA_WORKERS=" + std::to_string(workers));
    runs.push_back(std::move(run));
  }
  QuietSpawner spawner(std::move(runs), dir());

  // Eight different 100-megapixel PNGs, carried as data URLs as an imported project may
  // carry them (intake never reduced them): 300 MB each once decoded whole.
  ASSERT_EQ(VIPS_INIT("cli_export_test"), 0);
  support::FixedClock clock(1797307409000);
  support::SequenceIdGenerator ids;
  model::Project p = model::make_new_project("en", ids, clock);
  p.name = "Huge";
  p.scope_mode = "selected";
  p.selected_platform_ids = {"etsy", "amazon"};
  for (int i = 0; i < 8; ++i) {
    vips::VImage flat =
        vips::VImage::black(10000, 10000, vips::VImage::option()->set("bands", 3))
            .linear(std::vector<double>{1, 1, 1}, std::vector<double>{20.0 * i, 100, 200})
            .cast(VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    std::size_t length = 0;
    flat.write_to_buffer(".png", &buffer, &length, vips::VImage::option()->set("compression", 1));
    model::ProjectImage image;
    image.id = "i" + std::to_string(i);
    image.name = "huge-" + std::to_string(i) + ".png";
    image.media_type = "image/png";
    image.roles = {"gallery"};
    image.data_url = support::build_data_url_base64(
        "image/png", std::string_view(static_cast<const char*>(buffer), length));
    g_free(buffer);
    p.images.push_back(std::move(image));
  }
  std::ofstream(dir() / "project.kpublish") << model::project_file_content(p, "en", 1797307409000);
  p = model::Project{};

  for (int workers : worker_counts) {
    const QuietSpawner::Outcome run = spawner.next();
    ASSERT_EQ(run.status, 0) << workers << " workers";
    // AddressSanitizer keeps freed memory aside and adds shadow memory: no bound to check.
    if (!support::k_address_sanitizer) {
      EXPECT_LT(run.peak_kb, 500 * 1024)
          << workers << " workers: peak " << run.peak_kb / 1024 << " MB";
    }
    std::printf("export of eight 100-MP PNGs, %d workers: peak %ld MB\n", workers,
                run.peak_kb / 1024);
    const std::string archive = "out-" + std::to_string(workers) + ".zip";
    auto entries = test_support::read_with_libzip(dir() / archive);
    std::size_t pictures = 0;
    for (const auto& e : entries) pictures += e.name.ends_with(".jpg");
    EXPECT_EQ(pictures, 8u * 2) << archive;
  }
}

TEST_F(CliExportTest, FailuresExitWithOneLineAndWriteNothing) {
  project_file(/*broken=*/true);
  CommandRun broken = korvessa("export project.kpublish --out out.zip");
  EXPECT_EQ(broken.status, 1);
  EXPECT_TRUE(broken.err.starts_with("korvessa: image \"photo.jpg\" (Amazon, Main image)"))
      << broken.err;
  EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1);
  EXPECT_EQ(broken.out, "");

  CommandRun unknown = korvessa("export project.kpublish --platforms etsy,nowhere");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "korvessa: unknown platform id 'nowhere'\n");

  CommandRun missing = korvessa("export absent.kpublish");
  EXPECT_EQ(missing.status, 1);

  for (const auto& e : fs::directory_iterator(dir()))
    EXPECT_EQ(e.path().filename(), "project.kpublish") << "nothing else written";
}

TEST_F(CliExportTest, AFileIsExportedAsItHoldsTheProject) {
  project_file();
  CommandRun run = korvessa("export project.kpublish --json");
  ASSERT_EQ(run.status, 0) << run.err;
  auto record = support::parse_json(run.out);
  ASSERT_TRUE(record.ok()) << run.out;
  EXPECT_EQ((*record)["projectId"], "p-project.kpublish");
  auto entries = test_support::read_with_libzip(dir() / (*record)["fileName"].get<std::string>());
  ASSERT_FALSE(entries.empty());
  auto inside = support::parse_json(entries[0].data);
  ASSERT_TRUE(inside.ok());
  // The id and the times as the file holds them, not the import rule's new id and "now".
  EXPECT_EQ((*inside)["project"]["id"], "p-project.kpublish");
  EXPECT_EQ((*inside)["project"]["updatedAt"], "2026-03-04T05:06:07.089Z");
  EXPECT_EQ((*inside)["project"]["createdAt"], "2026-12-15T04:03:29.000Z");
}

// A file that cannot be read is named once in its error and in the summary, whether it is
// missing or not a project, in a batch as alone.
TEST_F(CliExportTest, AnUnreadableFileIsNamedOnce) {
  project_file(false, "Kuş Yemi", "good.kpublish");
  std::ofstream(dir() / "torn.kpublish") << "{ not json";
  fs::create_directory(dir() / "packs");
  CommandRun run = korvessa("export good.kpublish torn.kpublish gone.kpublish --out packs");
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> err, failed;
  std::istringstream err_lines(run.err), out_lines(run.out);
  for (std::string line; std::getline(err_lines, line);) err.push_back(line);
  for (std::string line; std::getline(out_lines, line);)
    if (line.starts_with("failed    ")) failed.push_back(line);
  ASSERT_EQ(err.size(), 2u) << run.err;
  ASSERT_EQ(failed.size(), 2u) << run.out;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "torn.kpublish" : "gone.kpublish";
    const std::size_t first = err[i].find(name);
    ASSERT_NE(first, std::string::npos) << err[i];
    EXPECT_EQ(err[i].find(name, first + 1), std::string::npos) << err[i];
    EXPECT_EQ(failed[i], "failed    " + err[i].substr(10));
  }
  EXPECT_TRUE(err[1].starts_with("korvessa: cannot read 'gone.kpublish': ")) << err[1];
}

TEST_F(CliExportTest, ABatchExportsEveryGoodFileAndNamesTheBrokenOne) {
  project_file(false, "Kedi Bakım Planlayıcı", "a.kpublish");
  project_file(true, "Köpek Tasması", "b.kpublish");
  project_file(false, "Kuş Yemi", "c.kpublish");
  fs::create_directory(dir() / "packs");
  CommandRun run = korvessa("export a.kpublish b.kpublish c.kpublish --out packs");
  EXPECT_EQ(run.status, 1) << "one project failed";
  EXPECT_EQ(listing(dir() / "packs"),
            (std::vector<std::string>{"kedi-bakim-planlayici-korvessa-publish.zip",
                                      "kus-yemi-korvessa-publish.zip"}));
  // One clear error, naming the file and the picture; no progress lines off a terminal.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(run.err.starts_with("korvessa: b.kpublish: image \"photo.jpg\"")) << run.err;
  // The summary: archive, platforms and score, or the error, in the order given.
  std::vector<std::string> summary;
  std::istringstream lines_of(run.out);
  for (std::string line; std::getline(lines_of, line);) summary.push_back(line);
  ASSERT_EQ(summary.size(), 4u) << run.out;
  EXPECT_TRUE(summary[0].starts_with(
      "exported  packs/kedi-bakim-planlayici-korvessa-publish.zip  (2 platforms, score "))
      << summary[0];
  EXPECT_EQ(summary[1] + "\n", "failed    b.kpublish: " + run.err.substr(22)) << "the same error";
  EXPECT_TRUE(summary[2].starts_with("exported  packs/kus-yemi-korvessa-publish.zip  (2 platforms"))
      << summary[2];
  EXPECT_EQ(summary[3], "2 of 3 projects exported, 1 failed");

  // Each archive is the one its file alone gives.
  fs::create_directory(dir() / "single");
  ASSERT_EQ(korvessa("export c.kpublish --out single").status, 0);
  EXPECT_EQ(test_support::read_file(dir() / "packs/kus-yemi-korvessa-publish.zip"),
            test_support::read_file(dir() / "single/kus-yemi-korvessa-publish.zip"));

  // --json: one record per line, the failure as its source and error.
  fs::remove_all(dir() / "packs");
  run = korvessa("export a.kpublish b.kpublish missing.kpublish --out packs --json");
  EXPECT_EQ(run.status, 1);
  std::vector<support::Json> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    auto json = support::parse_json(line);
    ASSERT_TRUE(json.ok()) << line;
    lines.push_back(*json);
  }
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0]["source"], "a.kpublish");
  EXPECT_EQ(lines[0]["path"], "packs/kedi-bakim-planlayici-korvessa-publish.zip");
  EXPECT_EQ(lines[0]["projectId"], "p-a.kpublish");
  EXPECT_EQ(lines[1]["source"], "b.kpublish");
  EXPECT_TRUE(lines[1]["error"].get<std::string>().starts_with("image \"photo.jpg\""));
  EXPECT_EQ(lines[2]["source"], "missing.kpublish");
  EXPECT_EQ(lines[2]["error"], "cannot read 'missing.kpublish': No such file or directory");
}

TEST_F(CliExportTest, AllExportsTheStoredProjectsAndLogsThem) {
  // A store of three: the demo that a new store starts with, one project and an archived one.
  project_file(false, "Kedi Bakım Planlayıcı", "a.kpublish");
  project_file(false, "[Arşiv] Eski Tasma", "b.kpublish");
  for (const char* file : {"a.kpublish", "b.kpublish"}) {
    ASSERT_EQ(korvessa(std::string("import ") + file + " --data-dir store").status, 0);
  }

  CommandRun run = korvessa("export --all --data-dir store --out packs");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing(dir() / "packs"),
            (std::vector<std::string>{"kedi-bakim-planlayici-korvessa-publish.zip",
                                      "korvessa-zidazir-demo-project-korvessa-publish.zip"}))
      << "the archived project stays out";
  EXPECT_TRUE(run.out.ends_with("2 of 2 projects exported\n")) << run.out;

  run = korvessa("export --all --include-archived --data-dir store --out more");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing(dir() / "more"),
            (std::vector<std::string>{"arsiv-eski-tasma-korvessa-publish.zip",
                                      "kedi-bakim-planlayici-korvessa-publish.zip",
                                      "korvessa-zidazir-demo-project-korvessa-publish.zip"}));

  // Stored projects are exported as the interface exports them: each into the export log.
  auto store = store::open_store_in(dir() / "store");
  ASSERT_TRUE(store.ok());
  EXPECT_EQ(store::read_export_records(**store).size(), 5u);
}

TEST_F(CliExportTest, SourcesAreOneOfFilesAllOrProject) {
  project_file();
  struct Case {
    const char* arguments;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {"export",                                    "korvessa: export needs FILE..., --all or --project ID (one of them)\n"},
      {"export project.kpublish --all",             "korvessa: export needs FILE..., --all or --project ID (one of them)\n"},
      {"export --all --project x",                  "korvessa: export needs FILE..., --all or --project ID (one of them)\n"},
      {"export project.kpublish --include-archived", "korvessa: --include-archived goes with --all\n"},
      {"export project.kpublish project.kpublish --out project.kpublish",
                                                    "korvessa: --out must be a folder when several projects are exported\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    CommandRun run = korvessa(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.err, c.error) << c.arguments;
  }
}

}  // namespace
}  // namespace korvessa::export_
