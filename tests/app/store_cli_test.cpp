// Runs the built program's projects, import and backup subcommands on a scratch store.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/app_core.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "support/json.hpp"
#include "support/program_run.hpp"
#include "support/scratch.hpp"

namespace korvessa {
namespace {

using support::testing::ProgramRun;

class StoreCli : public ::testing::Test {
 protected:
  // Runs the program with `args` (quoted for the shell) on the scratch store.
  ProgramRun run(const std::string& args, const std::string& env = "") {
    return support::testing::run_shell(env + "'" + std::string(KORVESSA_BINARY) + "' " + args +
                                       " --data-dir '" + (m_dir / "data").string() + "'");
  }

  std::string write_file(const std::string& name, const std::string& content) {
    const auto path = m_dir / name;
    std::ofstream(path, std::ios::binary) << content;
    return "'" + path.string() + "'";
  }

  support::testing::ScratchFolder m_scratch;
  std::filesystem::path m_dir = m_scratch.path();
};

TEST_F(StoreCli, ImportListAndBackUp) {
  ProgramRun listed = run("projects --json");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "[]\n");

  const std::string project_file = write_file(
      "p.kpublish",
      R"({"app":"Korvessa Zidazir","fileType":"kpublish-project","project":{"id":"old-id",)"
      R"("name":"Lamp Kit","createdAt":"2026-01-01T00:00:00.000Z","appLanguage":"en",)"
      R"("outputLanguage":"en","group":"marketplace","scopeMode":"single",)"
      R"("activePlatformId":"etsy","categoryId":"digital","subcategory":"Planner","step":1}})");
  ProgramRun imported = run("import " + project_file);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("Lamp Kit"), std::string::npos);
  EXPECT_EQ(imported.out.find("old-id"), std::string::npos);

  listed = run("projects --json");
  ASSERT_EQ(listed.status, 0) << listed.err;
  auto projects = support::parse_json(listed.out);
  ASSERT_TRUE(projects.ok()) << listed.out;
  // The first start of the store made the demo; the import went in front of it.
  ASSERT_EQ(projects->size(), 2u) << listed.out;
  EXPECT_EQ((*projects)[0]["name"], "Lamp Kit");
  EXPECT_EQ((*projects)[1]["id"], "korvessa-publish-demo-project");
  EXPECT_EQ((*projects)[1]["displayName"], "Korvessa Zidazir Demo Paketi");

  const std::string backup = (m_dir / "backup.ppb").string();
  ProgramRun backed = run("backup --out '" + backup + "'");
  ASSERT_EQ(backed.status, 0) << backed.err;
  std::ifstream in(backup);
  const std::string content{std::istreambuf_iterator<char>(in), {}};
  auto parsed = support::parse_json(content);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ((*parsed)["fileType"], "kpublish-backup");
  EXPECT_EQ((*parsed)["projects"].size(), 2u);

  backed = run("backup --out '" + backup + "'");
  EXPECT_EQ(backed.status, 1);
  EXPECT_NE(backed.err.find("exists already"), std::string::npos) << backed.err;
  EXPECT_EQ(run("backup --force --out '" + backup + "'").status, 0);
}

TEST_F(StoreCli, ImportUnderSourceDateEpochIsReproducible) {
  const std::string project_file = write_file(
      "p.kpublish",
      R"({"app":"Korvessa Zidazir","fileType":"kpublish-project","project":{"id":"old-id",)"
      R"("name":"Lamp Kit","appLanguage":"en","outputLanguage":"en"}})");
  std::string stores[2];
  for (int i = 0; i < 2; ++i) {
    std::filesystem::remove_all(m_dir / "data");
    ProgramRun imported = run("import " + project_file, "SOURCE_DATE_EPOCH=1797307409 ");
    ASSERT_EQ(imported.status, 0) << imported.err;
    ProgramRun listed = run("projects --json");
    ASSERT_EQ(listed.status, 0) << listed.err;
    stores[i] = listed.out;
  }
  EXPECT_EQ(stores[0], stores[1]);
  EXPECT_NE(stores[0].find("2026-12-15T04:03:29.000Z"), std::string::npos) << stores[0];
}

TEST_F(StoreCli, ImportRefusesWhatHoldsNoProject) {
  struct Case {
    std::string content;
    std::string error;
  };
  const Case cases[] = {
      {"{not json", "Proje dosyası okunamadı."},
      {R"({"fileType":"kpublish-backup","projects":[]})", "holds no project"},
      {R"({"project":{"id":""}})", "holds no project"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = run("import " + write_file("in.json", c.content));
    EXPECT_EQ(r.status, 1) << c.content;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  const ProgramRun missing = run("import '" + (m_dir / "nothing.kpublish").string() + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

TEST_F(StoreCli, ExportOfAStoredProjectGoesIntoTheExportLog) {
  const ProgramRun imported =
      run("import " + write_file("p.json", R"({"id":"x","name":"Desk Lamp",)"
                                           R"("appLanguage":"en","step":0})"));
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::string id = imported.out.substr(0, imported.out.find(' '));

  const ProgramRun exported =
      run("export --project '" + id + "' --json --out '" + m_dir.string() + "'");
  ASSERT_EQ(exported.status, 0) << exported.err;
  auto record = support::parse_json(exported.out);
  ASSERT_TRUE(record.ok()) << exported.out;
  EXPECT_EQ((*record)["projectId"], id);
  EXPECT_TRUE(std::filesystem::exists(support::get_string(*record, "path")));

  auto db = store::open_store_in(m_dir / "data");
  ASSERT_TRUE(db.ok());
  const auto log = store::read_export_records(*db.value());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].id, support::get_string(*record, "id"));

  const ProgramRun unknown = run("export --project nope --out '" + m_dir.string() + "'");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no stored project with id 'nope'"), std::string::npos) << unknown.err;
  EXPECT_EQ(run("export").status, 2);
}

TEST_F(StoreCli, AHundredAndFiftyImportsAndTwoNewProjectsAreAllListed) {
  constexpr int k_imports = 150;
  for (int i = 0; i < k_imports; ++i) {
    const std::string n = std::to_string(i);
    const ProgramRun imported = run(
        "import " + write_file("p.json", R"({"id":"same-id","name":"Kit )" + n +
                                             R"(","appLanguage":"en","product":{"name":"Lamp )" +
                                             n + R"("}})"));
    ASSERT_EQ(imported.status, 0) << i << ": " << imported.err;
  }
  {
    auto db = store::open_store_in(m_dir / "data");
    ASSERT_TRUE(db.ok());
    support::SystemClock clock;
    support::RandomIdGenerator ids(clock);
    app::AppCore core({*db.value(), clock, ids, m_dir / "work"});
    core.start("en");
    // Start-up lists the projects from the store's columns: one is found by its product name.
    (void)core.search_projects("lamp 137");
    const app::HomeList found = core.listed_projects();
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].name, "Kit 137");
    EXPECT_EQ(found.listed, std::size_t(k_imports + 1));
    (void)core.search_projects("");
    core.new_project();
    core.new_project();
  }
  const ProgramRun listed = run("projects --json");
  ASSERT_EQ(listed.status, 0) << listed.err;
  auto projects = support::parse_json(listed.out);
  ASSERT_TRUE(projects.ok()) << listed.out;
  // The demo project that the first start made is there too.
  ASSERT_EQ(projects->size(), std::size_t(k_imports + 3));
  std::set<std::string> names, ids;
  for (const auto& p : *projects) {
    names.insert(support::get_string(p, "name"));
    ids.insert(support::get_string(p, "id"));
  }
  EXPECT_EQ(ids.size(), projects->size()) << "each import is a project of its own";
  for (int i = 0; i < k_imports; ++i) EXPECT_TRUE(names.count("Kit " + std::to_string(i))) << i;
}

}  // namespace
}  // namespace korvessa
