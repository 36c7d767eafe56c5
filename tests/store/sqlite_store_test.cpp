#include "store/sqlite_store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "model/project_json.hpp"
#include "store/data_dir.hpp"
#include "store/key_value_store.hpp"
#include "store_test_support.hpp"

namespace korvessa::store {
namespace {

using support::Json;

// Both stores must read back the same texts; the SQLite one keeps big arrays in rows.
enum class Kind { memory, sqlite };

class StoreTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override { reopen(); }

  void reopen(SqliteOptions options = {}) {
    if (GetParam() == Kind::memory) {
      if (!m_store) m_store = std::make_unique<MemoryStore>();
      static_cast<MemoryStore&>(*m_store).set_quota(options.quota_bytes);
      return;
    }
    m_store.reset();
    auto opened = open_store_in(m_dir.path(), options);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    m_store = std::move(opened.value());
  }

  KeyValueStore& store() { return *m_store; }

  ScratchDir m_dir;
  std::unique_ptr<KeyValueStore> m_store;
};

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Kind::memory, Kind::sqlite),
                         [](const auto& info) {
                           return info.param == Kind::memory ? "memory" : "sqlite";
                         });

TEST_P(StoreTest, TextsReadBackExactly) {
  struct Case {
    std::string key, value;
  };
  const std::vector<Case> cases = {
      {"korvessa.publish.appLanguage", "en"},
      {"korvessa.publish.s14.session", R"({"projectId":null,"screen":"home","at":"x"})"},
      {"unicode", "Bir kez hazırla — 新项目 — नया 😀"},
      {"empty", ""},
      {"not json", "{unterminated"},
      {"nul inside", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) ASSERT_TRUE(store().set(c.key, c.value).ok()) << c.key;
  reopen();
  for (const auto& c : cases) EXPECT_EQ(store().get(c.key), c.value) << c.key;
  EXPECT_EQ(store().get("missing"), std::nullopt);
  ASSERT_TRUE(store().remove("unicode").ok());
  ASSERT_TRUE(store().remove("never there").ok());
  EXPECT_EQ(store().get("unicode"), std::nullopt);
}

TEST_P(StoreTest, ProjectListReadsAsTheCompactArray) {
  const std::string shared = big_data_url('s', 150000);
  ProjectList list = {
      project_ptr("a", "Alpha", {shared, big_data_url('a', 5000)}),
      project_ptr("b", "Beta \"quoted\" ünïcode", {shared, "data:image/png;base64,c21hbGw="}),
      project_ptr("c", "Gamma", {}),
  };
  ASSERT_TRUE(store().set_projects("list", list).ok());
  EXPECT_EQ(store().get("list"), compact_array(list));

  // An edit of one project, a move to the front and a drop.
  auto edited = std::make_shared<model::Project>(*list[1]);
  edited->product.title = "changed";
  edited->images.push_back(make_image("new", big_data_url('n', 9000)));
  ProjectList next = {edited, list[0]};
  ASSERT_TRUE(store().set_projects("list", next).ok());
  EXPECT_EQ(store().get("list"), compact_array(next));

  reopen();
  EXPECT_EQ(store().get("list"), compact_array(next));
  // A fresh run writes on top of what the last one left.
  ProjectList after_restart = {list[2], next[0]};
  ASSERT_TRUE(store().set_projects("list", after_restart).ok());
  EXPECT_EQ(store().get("list"), compact_array(after_restart));
}

TEST_P(StoreTest, PlainWriteReplacesRowsAndBack) {
  ProjectList list = {project_ptr("a", "Alpha", {big_data_url('a', 8000)})};
  ASSERT_TRUE(store().set_projects("list", list).ok());
  ASSERT_TRUE(store().set("list", "garbage").ok());
  EXPECT_EQ(store().get("list"), "garbage");
  ASSERT_TRUE(store().set_projects("list", list).ok());
  EXPECT_EQ(store().get("list"), compact_array(list));
  ASSERT_TRUE(store().remove("list").ok());
  EXPECT_EQ(store().get("list"), std::nullopt);
}

Json entry(std::string id, std::string project, std::string at, std::string data_url = "") {
  Json snapshot = model::to_json(*project_ptr(
      project, "P",
      data_url.empty() ? std::vector<std::string>{} : std::vector<std::string>{data_url}));
  return Json{{"id", id},
              {"projectId", project},
              {"at", at},
              {"label", "autosave"},
              {"snapshot", snapshot}};
}

TEST_P(StoreTest, PrependedEntriesReplaceSameProjectAndTimeAndStopAtTheCap) {
  const std::string image = big_data_url('h', 10000);
  ASSERT_TRUE(store().prepend_entry("h", entry("1", "p", "t1", image), 3).ok());
  ASSERT_TRUE(store().prepend_entry("h", entry("2", "q", "t1"), 3).ok());
  ASSERT_TRUE(store().prepend_entry("h", entry("3", "p", "t1", image), 3).ok());  // replaces 1
  ASSERT_TRUE(store().prepend_entry("h", entry("4", "p", "t2"), 3).ok());
  ASSERT_TRUE(store().prepend_entry("h", entry("5", "p", "t3"), 3).ok());  // 2 falls off
  const Json expected =
      Json::array({entry("5", "p", "t3"), entry("4", "p", "t2"), entry("3", "p", "t1", image)});
  EXPECT_EQ(store().get("h"), support::stringify(expected, 0));

  auto ids = [](const std::vector<HistorySummary>& summaries) {
    std::vector<std::string> out;
    for (const auto& s : summaries) out.push_back(s.id + "/" + s.project_id + "/" + s.at);
    return out;
  };
  EXPECT_EQ(ids(store().entry_summaries("h", std::nullopt)),
            (std::vector<std::string>{"5/p/t3", "4/p/t2", "3/p/t1"}));
  EXPECT_EQ(ids(store().entry_summaries("h", "q")), std::vector<std::string>{});
}

TEST_P(StoreTest, PrependStartsFromAPlainValueOrFromNothing) {
  struct Case {
    std::string name;
    std::optional<std::string> before;
    std::vector<std::string> ids_after;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, {"new"}},
      {"not json", "[{", {"new"}},
      {"not an array", R"({"id":"x"})", {"new"}},
      {"array of odd things",
       R"([1,{"id":"old","projectId":"p","at":"t0"},"s"])",
       {"new", "", "old", ""}},
      {"same project and time dropped", R"([{"id":"old","projectId":"p","at":"t9"}])", {"new"}},
  };
  for (const auto& c : cases) {
    if (c.before) {
      ASSERT_TRUE(store().set("h", *c.before).ok());
    } else {
      ASSERT_TRUE(store().remove("h").ok());
    }
    ASSERT_TRUE(store().prepend_entry("h", entry("new", "p", "t9"), 10).ok()) << c.name;
    auto text = store().get("h");
    ASSERT_TRUE(text) << c.name;
    auto parsed = support::parse_json(*text);
    ASSERT_TRUE(parsed.ok() && parsed->is_array()) << c.name;
    std::vector<std::string> ids;
    for (const auto& e : *parsed) ids.push_back(e.is_object() ? support::get_string(e, "id") : "");
    EXPECT_EQ(ids, c.ids_after) << c.name;
  }
}

TEST_P(StoreTest, RolledBackWritesLeaveNoTrace) {
  ProjectList list = {project_ptr("a", "Alpha", {big_data_url('a', 6000)})};
  ASSERT_TRUE(store().set_projects("list", list).ok());
  ASSERT_TRUE(store().set("k", "old").ok());

  ASSERT_TRUE(store().begin().ok());
  ASSERT_TRUE(store().set("k", "new").ok());
  ProjectList changed = {project_ptr("b", "Beta", {big_data_url('b', 6000)}), list[0]};
  ASSERT_TRUE(store().set_projects("list", changed).ok());
  store().rollback();
  EXPECT_EQ(store().get("k"), "old");
  EXPECT_EQ(store().get("list"), compact_array(list));

  // The store's memory of the list went back too: the next write is still right.
  ASSERT_TRUE(store().set_projects("list", changed).ok());
  EXPECT_EQ(store().get("list"), compact_array(changed));

  ASSERT_TRUE(store().begin().ok());
  ASSERT_TRUE(store().set("k", "committed").ok());
  ASSERT_TRUE(store().commit().ok());
  reopen();
  EXPECT_EQ(store().get("k"), "committed");
}

TEST_P(StoreTest, AFullStoreRefusesTheWriteAndKeepsTheOldValue) {
  reopen(SqliteOptions{.quota_bytes = 1 << 20});
  ASSERT_TRUE(store().set("k", "small").ok());
  Status refused = store().set("k", std::string(2 << 20, 'x'));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().category, ErrorCategory::full) << refused.error().message;
  EXPECT_EQ(store().get("k"), "small");

  ProjectList big = {project_ptr("a", "A", {big_data_url('a', 1500000)})};
  ASSERT_FALSE(store().set_projects("list", big).ok());
  EXPECT_EQ(store().get("list"), std::nullopt);
  ProjectList small = {project_ptr("a", "A", {big_data_url('a', 5000)})};
  ASSERT_TRUE(store().set_projects("list", small).ok());
  EXPECT_EQ(store().get("list"), compact_array(small));
}

class SqliteOnly : public ::testing::Test {
 protected:
  std::unique_ptr<SqliteStore> open(SqliteOptions options = {}) {
    auto opened = open_store_in(m_dir.path(), options);
    EXPECT_TRUE(opened.ok()) << opened.error().message;
    return opened.ok() ? std::move(opened.value()) : nullptr;
  }
  ScratchDir m_dir;
};

TEST_F(SqliteOnly, EqualImagesAreStoredOnceAndGoWithTheirLastUser) {
  auto store = open();
  const std::string cover = big_data_url('c', 150000);
  ProjectList list;
  for (int i = 0; i < 5; ++i) {
    list.push_back(project_ptr("p" + std::to_string(i), "P", {cover, big_data_url('0' + i, 5000)}));
  }
  ASSERT_TRUE(store->set_projects("list", list).ok());
  EXPECT_EQ(store->blob_count(), 6u);
  ASSERT_TRUE(store->prepend_entry("h", entry("e", "p0", "t", cover), 10).ok());
  ASSERT_TRUE(store->set_projects("list", ProjectList{}).ok());
  EXPECT_EQ(store->blob_count(), 1u);  // the history entry still holds the cover
  ASSERT_TRUE(store->remove("h").ok());
  EXPECT_EQ(store->blob_count(), 0u);
}

TEST(DataDir, FlagThenEnvironmentThenXdgThenHome) {
  struct Env {
    const char* name;
    std::optional<std::string> saved;
  };
  std::vector<Env> env = {{"KORVESSA_DATA_DIR", {}}, {"XDG_DATA_HOME", {}}, {"HOME", {}}};
  for (auto& e : env) {
    if (const char* v = std::getenv(e.name)) e.saved = v;
  }
  auto set_env = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  struct Case {
    const char* flag;
    const char* korvessa;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/flag", "/env", "/xdg", "/home/u", "/flag"},
      {nullptr, "/env", "/xdg", "/home/u", "/env"},
      {nullptr, nullptr, "/xdg", "/home/u", "/xdg/korvessa-zidazir"},
      {nullptr, nullptr, "relative", "/home/u", "/home/u/.local/share/korvessa-zidazir"},
      {nullptr, "", nullptr, "/home/u", "/home/u/.local/share/korvessa-zidazir"},
  };
  for (const auto& c : cases) {
    set_env("KORVESSA_DATA_DIR", c.korvessa);
    set_env("XDG_DATA_HOME", c.xdg);
    set_env("HOME", c.home);
    const auto flag = c.flag ? std::optional<std::filesystem::path>(c.flag) : std::nullopt;
    EXPECT_EQ(data_dir(flag).string(), c.expected);
  }
  for (const auto& e : env) set_env(e.name, e.saved ? e.saved->c_str() : nullptr);
}

// A writer process killed at a random moment leaves the last committed save: the project
// list and the session of one and the same save, never a mixture or a damaged file.
TEST_F(SqliteOnly, AWriterKilledMidSaveLeavesTheOldOrTheNewState) {
  auto version_of = [](KeyValueStore& store) -> std::optional<int> {
    auto list = store.get("list");
    auto session = store.get("session");
    if (!list && !session) return 0;
    EXPECT_TRUE(list && session);
    if (!list || !session) return std::nullopt;
    auto parsed = support::parse_json(*list);
    EXPECT_TRUE(parsed.ok() && parsed->is_array() && parsed->size() == 6) << list->substr(0, 200);
    if (!parsed.ok() || !parsed->is_array() || parsed->size() != 6) return std::nullopt;
    const std::string name = support::get_string((*parsed)[0], "name");
    for (const auto& project : *parsed) {
      EXPECT_EQ(support::get_string(project, "name"), name);
      const auto& images = project["images"];
      EXPECT_EQ(images.size(), 2u);
      EXPECT_EQ(images[0]["dataUrl"], big_data_url(name.back(), 120000));
    }
    EXPECT_EQ(*session, name);
    return std::stoi(name.substr(1));
  };

  int last_version = 0;
  for (int round = 0; round < 6; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto opened = open_store_in(m_dir.path());
      if (!opened.ok()) _exit(3);
      auto& store = *opened.value();
      for (int v = 1;; ++v) {
        const std::string name = "v" + std::to_string(round * 100000 + v);
        ProjectList list;
        for (int i = 0; i < 6; ++i) {
          list.push_back(project_ptr(
              "p" + std::to_string(i), name,
              {big_data_url(name.back(), 120000), big_data_url('a' + i, 8000 + v % 50)}));
        }
        if (!store.begin().ok()) _exit(4);
        if (!store.set_projects("list", list).ok()) _exit(5);
        if (!store.set("session", name).ok()) _exit(6);
        if (!store.commit().ok()) _exit(7);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * round));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself with " << WEXITSTATUS(status);

    auto store = open();
    ASSERT_TRUE(store);
    auto version = version_of(*store);
    ASSERT_TRUE(version);
    EXPECT_GT(*version, last_version) << "round " << round;
    last_version = *version;
  }
}

}  // namespace
}  // namespace korvessa::store
