#include "store/sqlite_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "store/data_dir.hpp"
#include "store/key_value_store.hpp"
#include "store/local_store.hpp"
#include "store/private_files.hpp"
#include "store/sqlite_check.hpp"
#include "store_kinds.hpp"
#include "store_test_support.hpp"
#include "support/wait.hpp"

namespace korvessa::store {
namespace {

using support::Json;

// Both stores must read back the same texts; the SQLite one keeps big arrays in rows.
using test_support::StoreKind;

class StoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { reopen(); }

  void reopen(SqliteOptions options = {}) {
    if (GetParam() == StoreKind::memory) {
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
  // Declared after m_dir and therefore destroyed before it: the store lets go of its file while
  // the folder object still exists.
  std::unique_ptr<KeyValueStore> m_store;
};

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, test_support::store_kinds(),
                         test_support::store_kind_name);

TEST_P(StoreTest, TextsReadBackExactly) {
  struct Case {
    std::string key, value;
  };
  // The last value is built with an explicit length of 3; from the bare literal the string would
  // end at the NUL and the case would test only "a". The two broken or odd texts show that set()
  // takes any bytes and does not parse them.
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
  // Removing a key that was never stored counts as success, so callers need not look first.
  ASSERT_TRUE(store().remove("never there").ok());
  EXPECT_EQ(store().get("unicode"), std::nullopt);
}

TEST_P(StoreTest, ProjectsReadBackAsWrittenWhateverTheirLargeTextsHold) {
  // Large texts of every kind: plain base64, and texts that need escapes or are not ASCII.
  std::string svg = "data:image/svg+xml;utf8,<svg title=\"Çay \\ 新\">\n\t";
  while (svg.size() < 6000) svg += "<rect width='1' height='1'/>";
  svg += "</svg>";
  ProjectList list = {
      project_ptr("a", "Alpha", {big_data_url('a', 5000), svg}),
      project_ptr("b", "Beta", {svg, "data:image/png;base64,c21hbGw="}),
  };
  ASSERT_TRUE(store().set_projects(std::string(store::k_projects_key), list).ok());
  // Read at once and read when used, the projects are what was written, byte for byte.
  for (const bool deferred : {false, true}) {
    reopen({.deferred_pictures = deferred});
    const auto read = store::read_projects(store());
    ASSERT_EQ(read.projects.size(), 2u);
    EXPECT_TRUE(read.damaged.empty());
    EXPECT_TRUE(read.damaged_pictures.empty());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(support::stringify(model::to_json(read.projects[i])),
                support::stringify(model::to_json(*list[i])))
          << i;
      for (const auto& image : read.projects[i].images) EXPECT_FALSE(image.data_missing());
    }
  }
}

TEST_P(StoreTest, ProjectListReadsAsTheCompactArray) {
  // The same large picture sits in two projects, so a store that keeps one copy of it must still
  // write it out in full for both when the list is read as text.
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
  // The edit is made on a copy. list[1] stays as it was written, so the store is given a different
  // object with the same id and has to notice the change.
  edited->product.title = "changed";
  edited->images.push_back(make_image("new", big_data_url('n', 9000)));
  ProjectList next = {edited, list[0]};
  ASSERT_TRUE(store().set_projects("list", next).ok());
  // The list went from a, b, c to the edited b followed by a; "c" is gone. The text must match an
  // array built afresh from that list, whatever rows were reused or removed on the way.
  EXPECT_EQ(store().get("list"), compact_array(next));

  reopen();
  EXPECT_EQ(store().get("list"), compact_array(next));
  // A fresh run writes on top of what the last one left.
  ProjectList after_restart = {list[2], next[0]};
  ASSERT_TRUE(store().set_projects("list", after_restart).ok());
  // This write brings back "c", which the previous one dropped, keeps the edited "b" and drops
  // "a". The reopened store has to work out those differences from what is on disk, since it did
  // not make the earlier writes itself.
  EXPECT_EQ(store().get("list"), compact_array(after_restart));
}

// One key can change between a plain text and a list of projects. The second set_projects passes
// the very same project objects as the first, so a store that still believed them stored after the
// plain write would leave rows out.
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

// Builds a history entry whose snapshot is a whole project as JSON. With no data_url the project
// has no pictures; otherwise it has exactly one.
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

// An entry replaces an older one only when both project and time match. With a cap of 3 the ids go
// [1], [2,1], [3,2], [4,3,2], [5,4,3]: entry 2 shares the time t1 with entry 1 but belongs to "q",
// so both stay until 3 arrives for "p" at t1.
TEST_P(StoreTest, PrependedEntriesReplaceSameProjectAndTimeAndStopAtTheCap) {
  const std::string image = big_data_url('h', 10000);
  ASSERT_TRUE(store().prepend_entry("h", entry("1", "p", "t1", image), 3).ok());
  ASSERT_TRUE(store().prepend_entry("h", entry("2", "q", "t1"), 3).ok());
  ASSERT_TRUE(store().prepend_entry("h", entry("3", "p", "t1", image), 3).ok());  // replaces 1
  ASSERT_TRUE(store().prepend_entry("h", entry("4", "p", "t2"), 3).ok());
  ASSERT_TRUE(store().prepend_entry("h", entry("5", "p", "t3"), 3).ok());  // 2 falls off
  const Json expected =
      Json::array({entry("5", "p", "t3"), entry("4", "p", "t2"), entry("3", "p", "t1", image)});
  // Compares the text itself and not parsed values, so the order of fields and the form of the
  // embedded picture have to survive as well.
  EXPECT_EQ(store().get("h"), support::stringify(expected, 0));

  auto ids = [](const std::vector<HistorySummary>& summaries) {
    std::vector<std::string> out;
    for (const auto& s : summaries) out.push_back(s.id + "/" + s.project_id + "/" + s.at);
    return out;
  };
  // std::nullopt asks for the entries of all projects, newest first. Asking for "q" gives nothing,
  // because its only entry was the one pushed out by the cap.
  EXPECT_EQ(ids(store().entry_summaries("h", std::nullopt)),
            (std::vector<std::string>{"5/p/t3", "4/p/t2", "3/p/t1"}));
  EXPECT_EQ(ids(store().entry_summaries("h", "q")), std::vector<std::string>{});
}

// Prepending has to cope with whatever the key held before. A missing value, broken JSON or
// something other than an array gives a new array with the one entry; in an existing array,
// elements that are not objects are kept in their places behind the new one.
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
      // All cases share the key "h", so the one without a starting value must clear what the
      // previous case left.
      ASSERT_TRUE(store().remove("h").ok());
    }
    ASSERT_TRUE(store().prepend_entry("h", entry("new", "p", "t9"), 10).ok()) << c.name;
    auto text = store().get("h");
    ASSERT_TRUE(text) << c.name;
    auto parsed = support::parse_json(*text);
    ASSERT_TRUE(parsed.ok() && parsed->is_array()) << c.name;
    std::vector<std::string> ids;
    // An element that is not an object still takes a place in the ids, so the comparison covers
    // the number and order of elements and not just the proper entries.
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
  // Puts a new project in front of an unchanged one, so the rollback has to undo both an added row
  // and a changed order, together with the plain value "k".
  ProjectList changed = {project_ptr("b", "Beta", {big_data_url('b', 6000)}), list[0]};
  ASSERT_TRUE(store().set_projects("list", changed).ok());
  store().rollback();
  EXPECT_EQ(store().get("k"), "old");
  EXPECT_EQ(store().get("list"), compact_array(list));

  // The store's memory of the list went back too: the next write is still right.
  ASSERT_TRUE(store().set_projects("list", changed).ok());
  EXPECT_EQ(store().get("list"), compact_array(changed));

  // The counterpart of the rollback: a committed write must still be there after a reopen.
  ASSERT_TRUE(store().begin().ok());
  ASSERT_TRUE(store().set("k", "committed").ok());
  ASSERT_TRUE(store().commit().ok());
  reopen();
  EXPECT_EQ(store().get("k"), "committed");
}

TEST_P(StoreTest, AFullStoreRefusesTheWriteAndKeepsTheOldValue) {
  // The quota is 1 << 20 = 1048576 bytes. The refused text has 2 << 20 = 2097152, so it cannot fit
  // whatever else the store needs room for.
  reopen(SqliteOptions{.quota_bytes = 1 << 20});
  ASSERT_TRUE(store().set("k", "small").ok());
  Status refused = store().set("k", std::string(2 << 20, 'x'));
  ASSERT_FALSE(refused.ok());
  // The category matters to callers, who can tell a full store from other failures without reading
  // the message.
  EXPECT_EQ(refused.error().category, ErrorCategory::full) << refused.error().message;
  EXPECT_EQ(store().get("k"), "small");

  // A picture asked for at 1500000 is above the quota too. As "list" did not exist before, the
  // failed write must leave it absent and not as a partly written list; the small list that
  // follows shows that the store stays usable after the refusal.
  ProjectList big = {project_ptr("a", "A", {big_data_url('a', 1500000)})};
  ASSERT_FALSE(store().set_projects("list", big).ok());
  EXPECT_EQ(store().get("list"), std::nullopt);
  ProjectList small = {project_ptr("a", "A", {big_data_url('a', 5000)})};
  ASSERT_TRUE(store().set_projects("list", small).ok());
  EXPECT_EQ(store().get("list"), compact_array(small));
}

// Fixture for behaviour that only the SQLite store has. It keeps just the folder; each case owns
// the stores it opens, and so decides when they close and can hold two at once.
class SqliteOnly : public ::testing::Test {
 protected:
  // By default a damaged file is recovered, unlike a plain open_store_in(), which refuses it. A
  // failed open is reported and gives nullptr, so a case that goes on to use the store can assert
  // on the result.
  std::unique_ptr<SqliteStore> open(SqliteOptions options = {.on_damage = OnDamage::recover}) {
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
    // Every project has the common cover and a picture of its own, made different by the fill
    // character '0' + i.
    list.push_back(project_ptr(numbered("p", i), "P", {cover, big_data_url('0' + i, 5000)}));
  }
  ASSERT_TRUE(store->set_projects("list", list).ok());
  // Ten pictures are in use but only six are stored: the shared cover once and five that differ.
  EXPECT_EQ(store->blob_count(), 6u);
  ASSERT_TRUE(store->prepend_entry("h", entry("e", "p0", "t", cover), 10).ok());
  ASSERT_TRUE(store->set_projects("list", ProjectList{}).ok());
  EXPECT_EQ(store->blob_count(), 1u);  // the history entry still holds the cover
  ASSERT_TRUE(store->remove("h").ok());
  // The history entry was the last user of the cover, so removing it must take the picture along.
  // Lists and history therefore count as users of the same stored pictures.
  EXPECT_EQ(store->blob_count(), 0u);
}

// Runs `sql` on the store file of `dir` through a connection of its own.
void run_sql(const std::filesystem::path& dir, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / k_store_file_name).string().c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // sqlite3_exec fills `error` only on failure. It is allocated by SQLite and must go back through
  // sqlite3_free, which accepts null.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << " in " << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

// Counts rows through a separate connection, so the answer is what is on disk and not what a store
// object believes. `where` is placed straight after FROM: a table name, with a condition if
// wanted.
std::int64_t count_rows(const std::filesystem::path& dir, const std::string& where) {
  sqlite3* db = nullptr;
  sqlite3_open((dir / k_store_file_name).string().c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + where).c_str(), -1, &statement, nullptr);
  // Stays -1 when the query gives no row, so a failed query cannot pass for an empty table.
  std::int64_t count = -1;
  if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return count;
}

std::vector<std::string> ids_of(const ProjectList& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p->id);
  return out;
}

// Counts the direct entries of a folder. With the error_code form a folder that cannot be opened
// gives the end iterator, so a missing one counts as 0 instead of throwing.
std::size_t files_in(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ignored);
       it != std::filesystem::directory_iterator(); ++it) {
    ++count;
  }
  return count;
}

// One damaged row of the project list costs that project alone: the others stay, in order,
// the damaged row and its pictures are kept under a key of their own, and a copy of what
// was found lies in the folder "damaged".
TEST_F(SqliteOnly, ADamagedRowCostsItsProjectAloneAndIsKept) {
  struct Case {
    std::string name;
    std::string sql;  // damages the row of project "b"
    std::vector<std::string> kept = {"a", "c"};
  };
  const std::string row_of_b =
      "(SELECT id FROM items WHERE key = 'korvessa.publish.s14.state' AND project_id = 'b')";
  const Case cases[] = {
      {"project row deleted", "DELETE FROM items WHERE id = " + row_of_b},
      {"body cut short", "UPDATE items SET body = substr(body, 1, 40) WHERE id = " + row_of_b},
      // The row itself is whole: it comes back after the others, as left outside the list.
      {"bad id in the order",
       "UPDATE arrays SET items = replace(items, " + row_of_b +
           ", 'x9') WHERE key = "
           "'korvessa.publish.s14.state'",
       {"a", "c", "b"}},
  };
  support::FixedClock clock{1765000000000};
  support::SequenceIdGenerator ids;
  for (const auto& c : cases) {
    std::filesystem::remove_all(m_dir.path());
    std::filesystem::create_directories(m_dir.path());
    {
      auto store = open();
      ProjectList list = {project_ptr("a", "A", {big_data_url('a', 9000)}),
                          project_ptr("b", "B", {big_data_url('b', 9000)}),
                          project_ptr("c", "C", {big_data_url('c', 9000)})};
      ASSERT_TRUE(write_projects(*store, list).ok());
    }
    run_sql(m_dir.path(), c.sql);
    auto store = open();
    // The quick read of the list leaves a damaged one to the careful read.
    EXPECT_EQ(read_project_summaries(*store), std::nullopt) << c.name;
    const LoadedProjects loaded = load_projects(*store, clock, ids);
    EXPECT_EQ(ids_of(loaded.list), c.kept) << c.name;
    EXPECT_EQ(loaded.report.unreadable, 1u) << c.name;
    EXPECT_EQ(loaded.report.kept_at, (m_dir.path() / "damaged").string());
    EXPECT_EQ(files_in(m_dir.path() / "damaged"), 1u) << c.name;
    EXPECT_EQ(store->blob_count(), 3u) << c.name;
    if (c.name != "project row deleted" && c.name != "bad id in the order") {
      EXPECT_EQ(count_rows(m_dir.path(), "items WHERE key LIKE '%#set-aside'"), 1) << c.name;
    }
    // The others are as they were, and the next start finds nothing wrong.
    auto again = load_projects(*store, clock, ids);
    EXPECT_EQ(again.report.unreadable, 0u) << c.name;
    EXPECT_EQ(ids_of(again.list), c.kept) << c.name;
    EXPECT_EQ(again.list[1]->images[0].data_url, big_data_url('c', 9000));
    const auto summaries = read_project_summaries(*store);
    ASSERT_TRUE(summaries) << c.name;
    EXPECT_EQ(summaries->size(), c.kept.size()) << c.name;
  }
}

// Overwrites `count` bytes of `file` at `offset` with random ones.
void scribble(const std::filesystem::path& file, std::size_t offset, std::size_t count) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(std::streamoff(offset));
  std::mt19937 random(11);
  for (std::size_t i = 0; i < count; ++i) f.put(char(random() & 0xff));
}

constexpr std::size_t k_page = 4096;  // the store file's page size

// Where a page of `file` lies that holds the data of a picture filled with `fill` and
// nothing else: the middle one of the pages its text runs on into, each all `fill` after
// its link to the next. Those are the bytes SQLite reads the picture from; copies of parts
// of it may also lie in the free space of other pages, where a SQLite built without secure
// deletion (the Windows build's) leaves them.
std::size_t picture_page(const std::filesystem::path& file, char fill) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string data(k_page - 4, fill);
  std::vector<std::size_t> pages;
  for (std::size_t at = 0; at + k_page <= bytes.size(); at += k_page) {
    if (bytes.compare(at + 4, data.size(), data) == 0) pages.push_back(at);
  }
  EXPECT_GE(pages.size(), 3u);
  return pages.empty() ? 0 : pages[pages.size() / 2];
}

// A picture that cannot be read costs the picture, not its project: the project stays in
// the list with the item (id, name, roles) and an empty data URL, what was found of the
// picture is kept, the start counts it once, and the other pictures are untouched. Both
// ways of reading: everything at once, and pictures when used (the hosts).
TEST_F(SqliteOnly, ADamagedPictureCostsThePictureNotItsProject) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> damage;  // damages the picture of "b"
    bool kept_in_store = false;      // the broken picture's row stays in the store, set aside
    bool noticed_when_used = false;  // read when used, it is found broken only then
    bool file_recovered = false;     // SQLite finds the file damaged: it is rebuilt
  };
  const std::string cover_of_b = "text LIKE '\"data:image/jpeg;base64,bbbb%'";
  const auto sql = [&](std::string statement) {
    return [this, statement](const std::filesystem::path&) { run_sql(m_dir.path(), statement); };
  };
  const Case cases[] = {
      {"picture row deleted", sql("DELETE FROM blobs WHERE " + cover_of_b)},
      {"picture text not a string",
       sql("UPDATE blobs SET text = X'22FF00C3283A' WHERE " + cover_of_b), true, true},
      {"random bytes inside a picture's page",
       [](const std::filesystem::path& file) {
         scribble(file, picture_page(file, 'b') + 2000, 64);
       },
       true, true},
      // The page's link to the next one goes too: SQLite finds the file damaged, and the
      // next start recovers it.
      {"random bytes over a whole page of a picture",
       [](const std::filesystem::path& file) { scribble(file, picture_page(file, 'b'), k_page); },
       false, false, true},
  };
  support::FixedClock clock{1765000000000};
  support::SequenceIdGenerator ids;
  for (const auto& c : cases) {
    for (const bool deferred : {false, true}) {
      const std::string name = c.name + (deferred ? ", read when used" : ", read at once");
      const SqliteOptions options{.on_damage = OnDamage::recover, .deferred_pictures = deferred};
      std::filesystem::remove_all(m_dir.path());
      std::filesystem::create_directories(m_dir.path());
      model::Project b =
          make_project("b", "B", {big_data_url('b', 150000), big_data_url('x', 9000)});
      b.images[0].name = "Kapak görseli.jpg";
      b.images[0].roles = {"cover", "gallery"};
      const ProjectList list = {project_ptr("a", "A", {big_data_url('a', 9000)}),
                                std::make_shared<const model::Project>(b),
                                project_ptr("c", "C", {big_data_url('c', 9000)})};
      {
        auto store = open(options);
        ASSERT_TRUE(write_projects(*store, list).ok());
      }
      const auto file = m_dir.path() / k_store_file_name;
      c.damage(file);
      // A damage the check beside the work found is noted so; the next start checks in full.
      (void)write_private_file(check_marker(file), "");

      auto store = open(options);
      ASSERT_TRUE(store) << name;
      EXPECT_EQ(store->recovery().has_value(), c.file_recovered) << name;
      const LoadedProjects loaded = load_projects(*store, clock, ids);
      ASSERT_EQ(ids_of(loaded.list), (std::vector<std::string>{"a", "b", "c"})) << name;
      EXPECT_EQ(loaded.report.unreadable, 0u) << name;
      const bool noticed_at_start = !(deferred && c.noticed_when_used);
      EXPECT_EQ(loaded.report.unreadable_pictures, noticed_at_start ? 1u : 0u) << name;
      const model::ProjectImage& damaged = loaded.list[1]->images[0];
      EXPECT_EQ(damaged.id, b.images[0].id) << name;
      EXPECT_EQ(damaged.name, b.images[0].name) << name;
      EXPECT_EQ(damaged.roles, b.images[0].roles) << name;
      EXPECT_EQ(damaged.media_type, "image/jpeg") << name;
      // Not read yet, a picture counts as there; once read, it is known to be missing.
      EXPECT_EQ(damaged.unreadable, noticed_at_start) << name;
      EXPECT_EQ(damaged.data_missing(), noticed_at_start) << name;
      EXPECT_EQ(damaged.data_url, "") << name;
      EXPECT_TRUE(damaged.data_missing()) << name;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const std::size_t first_whole = i == 1 ? 1 : 0;
        for (std::size_t k = first_whole; k < list[i]->images.size(); ++k) {
          EXPECT_TRUE(loaded.list[i]->images[k].data_url == list[i]->images[k].data_url)
              << name << " " << i << " " << k;
        }
      }
      if (noticed_at_start) {
        EXPECT_EQ(loaded.report.pictures_kept_at, (m_dir.path() / "damaged").string()) << name;
        EXPECT_GE(files_in(m_dir.path() / "damaged"), 1u) << name;
      }
      if (c.kept_in_store && noticed_at_start) {
        EXPECT_EQ(count_rows(m_dir.path(), "blobs WHERE hash LIKE '%#set-aside-%'"), 1) << name;
      }
      // The next start finds nothing new to report, and the item is still there, missing.
      const LoadedProjects again = load_projects(*store, clock, ids);
      EXPECT_EQ(again.report.unreadable_pictures, 0u) << name;
      ASSERT_EQ(ids_of(again.list), (std::vector<std::string>{"a", "b", "c"})) << name;
      ASSERT_EQ(again.list[1]->images.size(), 2u) << name;
      EXPECT_EQ(again.list[1]->images[0].data_url, "") << name;
      EXPECT_TRUE(again.list[1]->images[0].data_missing()) << name;
      EXPECT_TRUE(again.list[1]->images[1].data_url == big_data_url('x', 9000)) << name;
      if (noticed_at_start) {
        EXPECT_TRUE(read_project_summaries(*store)) << name;
      }
    }
  }
}

// The home list's fields read without the projects are the loaded projects' own; a list
// the quick read cannot vouch for is left to load_projects.
TEST_F(SqliteOnly, ProjectSummariesAreTheLoadedProjectsFields) {
  auto store = open();
  EXPECT_EQ(read_project_summaries(*store), std::nullopt);  // nothing stored yet
  model::Project odd = model::project_from_json(
      Json{{"id", "q\"uote"},
           {"name", "Ördek 😀\n"},
           {"updatedAt", 5},
           {"product", Json{{"name", "Çay 'bardağı'"}, {"brandName", 7}}}});
  ProjectList list = {project_ptr("a", "A", {big_data_url('a', 9000)}),
                      std::make_shared<const model::Project>(odd), project_ptr("c", "")};
  ASSERT_TRUE(write_projects(*store, list).ok());
  const auto summaries = read_project_summaries(*store);
  ASSERT_TRUE(summaries);
  ASSERT_EQ(summaries->size(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ((*summaries)[i].id, list[i]->id);
    EXPECT_EQ((*summaries)[i].name, list[i]->name);
    EXPECT_EQ((*summaries)[i].updated_at, list[i]->updated_at);
    EXPECT_EQ((*summaries)[i].product_name, list[i]->product.name);
    EXPECT_EQ((*summaries)[i].brand, list[i]->product.brand_name);
  }
  EXPECT_EQ((*summaries)[1].product_name, "Çay 'bardağı'");
  // A long name is read whole.
  ASSERT_TRUE(
      write_projects(*store, ProjectList{project_ptr("long", std::string(9000, 'n'))}).ok());
  const auto long_name = read_project_summaries(*store);
  ASSERT_TRUE(long_name);
  EXPECT_EQ(long_name->at(0).name, std::string(9000, 'n'));
  MemoryStore memory;
  ASSERT_TRUE(write_projects(memory, list).ok());
  EXPECT_EQ(read_project_summaries(memory), std::nullopt);
}

// Takes list columns out of the store file of `dir` again: the file is then as a store
// made before them left it. By default all of them; the search columns alone give the
// layout of the release before them.
// With `values`, the columns stay and lose their values, as rows an older program wrote on
// the upgraded file have them.
enum class Dropped { all, search, values };
void drop_list_columns(const std::filesystem::path& dir, Dropped dropped = Dropped::all) {
  if (dropped == Dropped::values) {
    run_sql(dir, "UPDATE items SET product_name = NULL, brand = NULL");
    return;
  }
  run_sql(dir, "ALTER TABLE items DROP COLUMN product_name; ALTER TABLE items DROP COLUMN brand;");
  if (dropped == Dropped::search) return;
  run_sql(dir,
          "ALTER TABLE items DROP COLUMN name; ALTER TABLE items DROP COLUMN updated_at; "
          "ALTER TABLE items DROP COLUMN body_bytes;");
}

std::int64_t list_column_count(const std::filesystem::path& dir) {
  return count_rows(dir,
                    "pragma_table_info('items') WHERE name IN ('name', 'updated_at', "
                    "'body_bytes', 'product_name', 'brand')");
}

// Everything a store made before the list columns (all of them, or the search columns alone)
// holds is there after they are added: every project with its pictures (read deferred as
// well), the damaged row and the row set aside earlier, the history with its snapshots, the
// export log, the session and the language. The home list then reads from the columns.
TEST_F(SqliteOnly, AStoreMadeBeforeTheListColumnsGetsThemAndLosesNothing) {
  for (const Dropped dropped : {Dropped::all, Dropped::search, Dropped::values}) {
    SCOPED_TRACE(dropped == Dropped::all      ? "all list columns"
                 : dropped == Dropped::search ? "the search columns"
                                              : "the search columns' values");
    std::filesystem::remove_all(m_dir.path());
    std::filesystem::create_directories(m_dir.path());
    support::FixedClock clock{1765000000000};
    support::SequenceIdGenerator ids;
    const std::string cover = big_data_url('c', 150000);
    {
      auto store = open();
      ASSERT_TRUE(
          write_projects(*store, ProjectList{project_ptr("a", "A", {cover}),
                                             project_ptr("x", "X", {big_data_url('x', 9000)})})
              .ok());
      run_sql(m_dir.path(),
              "UPDATE items SET body = substr(body, 1, 30) WHERE project_id = 'x' AND key = "
              "'korvessa.publish.s14.state'");
      ASSERT_EQ(load_projects(*store, clock, ids).report.unreadable, 1u);  // "x" set aside
      model::Project b = *project_ptr("b", "Ördek \"B\"", {cover, big_data_url('b', 9000)});
      b.product.name = "Çay bardağı";
      b.product.brand_name = "Işık % _Atölye";
      const ProjectList list = {project_ptr("a", "A", {cover}),
                                std::make_shared<const model::Project>(b),
                                project_ptr("d", "D", {big_data_url('d', 9000)})};
      ASSERT_TRUE(write_projects(*store, list).ok());
      add_history_entry(*store, *list[0], k_label_manual_save, clock, ids);
      add_history_entry(*store, *list[1], k_label_autosave, clock, ids);
      model::ExportRecord record;
      record.id = "e1";
      record.project_id = "b";
      record.file_name = "b.zip";
      ASSERT_TRUE(add_export_record(*store, record).ok());
      write_session(*store, "b", "work", clock);
      write_interface_language(*store, "en");
      run_sql(m_dir.path(),
              "UPDATE items SET body = substr(body, 1, 30) WHERE project_id = 'd' AND key = "
              "'korvessa.publish.s14.state'");
    }
    std::vector<std::string> texts_before;
    std::vector<model::Project> projects_before;
    {
      auto store = open();
      for (std::string_view key : {k_history_key, k_exports_key, k_session_key, k_language_key}) {
        texts_before.push_back(store->get(key).value_or("(missing)"));
      }
      const ProjectsRead read = read_projects(*store);
      ASSERT_EQ(read.damaged.size(), 1u);
      projects_before = read.projects;
    }
    const std::int64_t rows_before = count_rows(m_dir.path(), "items");
    const std::int64_t pictures_before = count_rows(m_dir.path(), "blobs");
    drop_list_columns(m_dir.path(), dropped);
    ASSERT_EQ(list_column_count(m_dir.path()), dropped == Dropped::all      ? 0
                                               : dropped == Dropped::search ? 3
                                                                            : 5);

    auto store = open({.on_damage = OnDamage::recover, .deferred_pictures = true});
    EXPECT_EQ(list_column_count(m_dir.path()), 5);
    // Filled on opening, before anything else writes the rows again.
    EXPECT_EQ(count_rows(m_dir.path(),
                         "items WHERE project_id = 'b' AND key = "
                         "'korvessa.publish.s14.state' AND brand = 'Işık % _Atölye'"),
              1);
    EXPECT_EQ(count_rows(m_dir.path(), "items WHERE name IS NOT NULL AND brand IS NULL"), 0);
    EXPECT_EQ(count_rows(m_dir.path(), "items"), rows_before);
    EXPECT_EQ(count_rows(m_dir.path(), "blobs"), pictures_before);
    EXPECT_EQ(count_rows(m_dir.path(), "items WHERE key LIKE '%#set-aside'"), 1);
    std::vector<std::string> texts_after;
    for (std::string_view key : {k_history_key, k_exports_key, k_session_key, k_language_key}) {
      texts_after.push_back(store->get(key).value_or("(missing)"));
    }
    EXPECT_EQ(texts_after, texts_before);
    ASSERT_EQ(read_history(*store).size(), 2u);
    const auto snapshot = read_history_snapshot(*store, "b", read_history(*store, "b")[0].id);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->images.size(), 2u);

    // The damaged row is still there for the careful read to find and keep.
    EXPECT_EQ(read_project_summaries(*store), std::nullopt);
    const LoadedProjects loaded = load_projects(*store, clock, ids);
    EXPECT_EQ(loaded.report.unreadable, 1u);
    ASSERT_EQ(loaded.list.size(), projects_before.size());
    for (std::size_t i = 0; i < projects_before.size(); ++i) {
      EXPECT_EQ(model::to_json(*loaded.list[i]), model::to_json(projects_before[i]))
          << projects_before[i].id;
    }
    const auto summaries = read_project_summaries(*store);
    ASSERT_TRUE(summaries);
    ASSERT_EQ(summaries->size(), 2u);
    EXPECT_EQ((*summaries)[1].id, "b");
    EXPECT_EQ((*summaries)[1].name, "Ördek \"B\"");
    EXPECT_EQ((*summaries)[1].updated_at, projects_before[1].updated_at);
    EXPECT_EQ((*summaries)[1].product_name, "Çay bardağı");
    EXPECT_EQ((*summaries)[1].brand, "Işık % _Atölye");
    EXPECT_EQ((*summaries)[0].product_name, "");
  }
}

// When the columns cannot be added (here the store is full), the file is left as it was and
// used as it is; the next opening that can, adds them.
TEST_F(SqliteOnly, AStoreThatCannotGetTheListColumnsIsUsedAsItIs) {
  ProjectList list;
  for (int i = 0; i < 40; ++i) {
    list.push_back(
        project_ptr(numbered("p", i), std::string(2000, static_cast<char>('a' + i % 26))));
  }
  {
    auto store = open();
    ASSERT_TRUE(write_projects(*store, list).ok());
  }
  drop_list_columns(m_dir.path());
  run_sql(m_dir.path(), "VACUUM");
  // Room for a few pages more: not for the names of all the projects once more.
  const auto full_at = std::filesystem::file_size(m_dir.path() / k_store_file_name) + 3 * 4096;
  {
    auto store = open({.quota_bytes = full_at, .on_damage = OnDamage::recover});
    ASSERT_TRUE(store);
    EXPECT_EQ(list_column_count(m_dir.path()), 0);
    EXPECT_EQ(read_project_summaries(*store), std::nullopt);
    const ProjectsRead read = read_projects(*store);
    EXPECT_TRUE(read.damaged.empty());
    EXPECT_EQ(read.projects.size(), list.size());
    // It writes rows as it reads them.
    ASSERT_TRUE(store->prepend_entry(k_history_key, entry("h1", "p0", "t"), 10).ok());
    EXPECT_EQ(read_history(*store).size(), 1u);
  }
  auto store = open();
  EXPECT_EQ(list_column_count(m_dir.path()), 5);
  const auto summaries = read_project_summaries(*store);
  ASSERT_TRUE(summaries);
  ASSERT_EQ(summaries->size(), list.size());
  EXPECT_EQ((*summaries)[1].name, list[1]->name);
  EXPECT_EQ(read_history(*store).size(), 1u);
}

// Two connections that write the same list in turn (as two programs would if one slipped
// past the lock) never leave the list pointing at rows that are gone, nor rows outside it.
TEST_F(SqliteOnly, TwoWritersInTurnLeaveAReadableListAndNoStrays) {
  // Both stores stay open for all rounds, so from the second write on each one's memory of the
  // list is out of date when it writes again.
  auto first = open();
  auto second = open();
  ProjectList one = {project_ptr("a", "A", {big_data_url('a', 9000)})};
  ProjectList two = {project_ptr("b", "B", {big_data_url('b', 9000)})};
  for (int round = 0; round < 4; ++round) {
    one.insert(one.begin(), project_ptr(numbered("a", round), "A"));
    ASSERT_TRUE(first->set_projects(k_projects_key, one).ok());
    two.insert(two.begin(), project_ptr(numbered("b", round), "B"));
    ASSERT_TRUE(second->set_projects(k_projects_key, two).ok());
    for (auto* store : {first.get(), second.get()}) {
      const ArrayRead read = store->read_elements(k_projects_key, Strays::collect);
      EXPECT_TRUE(read.damaged.empty()) << "round " << round;
      EXPECT_TRUE(read.strays.empty()) << "round " << round;
      // Both connections must see the list written last, which is the one of `second`. In round 0
      // that is b0 and b, two elements; in round 3 it is five.
      EXPECT_EQ(read.elements.size(), two.size());
    }
  }
  // Counts every row of the table, so leftovers from `first` would show even if no list or stray
  // check mentioned them.
  EXPECT_EQ(count_rows(m_dir.path(), "items"), static_cast<std::int64_t>(two.size()));
}

// Rows that an earlier writer left outside the list are projects that were lost from it:
// start takes them back, after the listed ones.
TEST_F(SqliteOnly, ProjectsLeftOutsideTheListAreTakenBack) {
  {
    auto store = open();
    ASSERT_TRUE(
        write_projects(*store, ProjectList{project_ptr("a", "A"), project_ptr("b", "B")}).ok());
  }
  // The order forgets "b", as a second writer's list would have.
  run_sql(m_dir.path(),
          "UPDATE arrays SET items = (SELECT id FROM items WHERE project_id = 'a') WHERE key = "
          "'korvessa.publish.s14.state'");
  auto store = open();
  support::FixedClock clock{1765000000000};
  support::SequenceIdGenerator ids;
  // The rows present are all sound, but one is outside the order. The quick read must refuse here
  // too, or the home list would silently lack "b".
  EXPECT_EQ(read_project_summaries(*store), std::nullopt);
  const LoadedProjects loaded = load_projects(*store, clock, ids);
  EXPECT_EQ(ids_of(loaded.list), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(loaded.report.recovered, 1u);
  // The second load finds nothing to recover because the first stored the completed order. The row
  // count below shows that "b" was put back without a second copy of its row.
  EXPECT_EQ(load_projects(*store, clock, ids).report.recovered, 0u);
  EXPECT_EQ(count_rows(m_dir.path(), "items"), 2);
}

// The hosts read the project list without its pictures. A picture is read when first used,
// from any thread; a project saved without its pictures read keeps them; and a picture whose
// last project is deleted stays readable in the copy still held (a deleted project that can
// be restored), also once it is written back.
TEST_F(SqliteOnly, DeferredPicturesAreReadWhenUsedAndNeverLost) {
  const std::string cover = big_data_url('c', 150000);
  const std::string back = big_data_url('b', 90000);
  const std::string tiny = "data:image/png;base64,c21hbGw=";
  {
    auto store = open();
    ASSERT_TRUE(write_projects(*store, ProjectList{project_ptr("a", "A", {cover, tiny}),
                                                   project_ptr("b", "B", {back})})
                    .ok());
  }
  auto store = open({.on_damage = OnDamage::recover, .deferred_pictures = true});
  const ProjectsRead read = read_projects(*store);
  ASSERT_EQ(read.projects.size(), 2u);
  const model::Project& a = read.projects[0];
  const model::Project& b = read.projects[1];
  // ready() tells whether the text is in memory, without causing a read, so it can be used to
  // check that loading left the large picture alone.
  EXPECT_FALSE(a.images[0].data_url.ready());
  EXPECT_TRUE(a.images[1].data_url.ready());  // small texts live in the row itself
  EXPECT_EQ(a.images[1].data_url, tiny);

  // Read on another thread, once, whichever copy asks.
  const model::Project copy = a;
  std::string seen;
  // join() comes before `seen` is looked at, so the other thread has finished writing it.
  std::thread([&] { seen = copy.images[0].data_url.str(); }).join();
  EXPECT_EQ(seen, cover);
  // The read was made through `copy`, yet `a` has the text as well: copies of a project share one
  // deferred picture.
  EXPECT_TRUE(a.images[0].data_url.ready());

  // "a" renamed and saved with "b" still unread; then "b" deleted: its picture is kept for
  // the copy held, and comes back with it.
  model::Project renamed = a;
  renamed.name = "A2";
  model::Project deleted = b;
  ASSERT_TRUE(write_projects(*store, ProjectList{std::make_shared<const model::Project>(renamed),
                                                 std::make_shared<const model::Project>(b)})
                  .ok());
  // Writing "b" back did not read its picture, so saving a list stays cheap and an unread picture
  // is carried over by reference.
  EXPECT_FALSE(b.images[0].data_url.ready());
  ASSERT_TRUE(
      write_projects(*store, ProjectList{std::make_shared<const model::Project>(renamed)}).ok());
  // Only the cover of "a" is left. The tiny picture sits in the project row and is not counted,
  // and the picture of "b" went with its last user.
  EXPECT_EQ(store->blob_count(), 1u);
  // This comparison is the first use of the picture, after its stored row is gone. It must still
  // give the full text, or a deleted project could not be restored.
  EXPECT_EQ(deleted.images[0].data_url, back);
  ASSERT_TRUE(write_projects(*store, ProjectList{std::make_shared<const model::Project>(renamed),
                                                 std::make_shared<const model::Project>(deleted)})
                  .ok());
  // Closes the store so that the checks below read from a new one, with pictures loaded at once,
  // and cannot be served by texts still held here.
  store.reset();

  auto plain = open();
  const ProjectsRead again = read_projects(*plain);
  ASSERT_EQ(again.projects.size(), 2u);
  EXPECT_EQ(again.projects[0].name, "A2");
  EXPECT_EQ(again.projects[0].images[0].data_url, cover);
  EXPECT_EQ(again.projects[0].images[1].data_url, tiny);
  EXPECT_EQ(again.projects[1].images[0].data_url, back);
}

// A file SQLite cannot use is moved aside whole, never deleted, and what can still be read
// comes back into a fresh store.
TEST_F(SqliteOnly, ADamagedFileIsMovedAsideAndWhatCanBeReadRecovered) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> damage;
    std::size_t projects_back;  // at least
  };
  const Case cases[] = {
      {"truncated to half",
       [](const std::filesystem::path& file) {
         std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
       },
       1},
      // The header is rebuilt from the pages: every project comes back.
      {"header overwritten",
       [](const std::filesystem::path& file) {
         FILE* f = std::fopen(file.string().c_str(), "r+b");
         std::fputs("this is not a database file at all, not at all, no.........", f);
         std::fclose(f);
       },
       40},
      {"header's 100 bytes random",
       [](const std::filesystem::path& file) {
         FILE* f = std::fopen(file.string().c_str(), "r+b");
         std::mt19937 random(7);
         for (int i = 0; i < 100; ++i) std::fputc(int(random() & 0xff), f);
         std::fclose(f);
       },
       40},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(m_dir.path());
    std::filesystem::create_directories(m_dir.path());
    ProjectList list;
    for (int i = 0; i < 40; ++i) {
      list.push_back(project_ptr(numbered("p", i), "P", {big_data_url('a' + i % 26, 6000)}));
    }
    {
      auto store = open();
      ASSERT_TRUE(write_projects(*store, list).ok());
    }  // closing checkpoints the journal into the file
    const auto file = m_dir.path() / k_store_file_name;
    const auto size_before = std::filesystem::file_size(file);
    c.damage(file);
    const auto damaged_size = std::filesystem::file_size(file);
    // Without the lock, a program only says so and leaves the file as it is.
    auto refused = open_store_in(m_dir.path());
    ASSERT_FALSE(refused.ok()) << c.name;
    EXPECT_NE(refused.error().message.find("is damaged"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(file), damaged_size);

    auto store = open();
    ASSERT_TRUE(store) << c.name;
    ASSERT_TRUE(store->recovery()) << c.name;
    const auto moved = store->recovery()->moved_to;
    EXPECT_EQ(moved.parent_path(), m_dir.path() / "damaged") << c.name;
    EXPECT_EQ(std::filesystem::file_size(moved), damaged_size) << c.name;
    EXPECT_LE(damaged_size, size_before);

    support::FixedClock clock{1765000000000};
    support::SequenceIdGenerator ids;
    const LoadedProjects loaded = load_projects(*store, clock, ids);
    EXPECT_GT(store->recovery()->rows_copied, 0u) << c.name;
    EXPECT_GE(loaded.list.size(), c.projects_back) << c.name;
    ASSERT_FALSE(loaded.list.empty()) << c.name;
    EXPECT_NE(loaded.list[0]->id, model::k_demo_project_id) << c.name;
    if (c.projects_back == list.size()) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        ASSERT_EQ(loaded.list[i]->images.size(), list[i]->images.size()) << c.name << " " << i;
        EXPECT_EQ(loaded.list[i]->images[0].data_url, list[i]->images[0].data_url) << c.name;
      }
    }
    // The fresh store works and opens again without complaint.
    ASSERT_TRUE(write_projects(*store, ProjectList{project_ptr("new", "N")}).ok());
    store.reset();
    EXPECT_FALSE(open()->recovery()) << c.name;
  }
}

// A store that reads pictures when they are used does not read them to check the file at
// start-up: their table is checked beside the work, and a damage found there is repaired at
// the next start.
TEST_F(SqliteOnly, DamagedPicturesAreFoundBesideTheWorkAndRepairedAtTheNextStart) {
  const SqliteOptions host = {.on_damage = OnDamage::recover, .deferred_pictures = true};
  {
    auto store = open(host);
    ProjectList list;
    for (int i = 0; i < 3; ++i) {
      list.push_back(project_ptr(numbered("p", i), "P", {big_data_url('a' + i, 150000)}));
    }
    ASSERT_TRUE(write_projects(*store, list).ok());
  }
  const auto file = m_dir.path() / k_store_file_name;
  auto marker = file;
  marker += ".check";
  {
    // The pictures' table loses its root page's type.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'blobs'", -1,
                       &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const std::int64_t root = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    FILE* f = std::fopen(file.string().c_str(), "r+b");
    std::fseek(f, long((root - 1) * 4096), SEEK_SET);
    std::fputc(0x7f, f);
    std::fclose(f);
  }
  {
    auto store = open(host);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->recovery());
    support::FixedClock clock{1765000000000};
    support::SequenceIdGenerator ids;
    EXPECT_EQ(ids_of(load_projects(*store, clock, ids).list),
              (std::vector<std::string>{"p0", "p1", "p2"}));
    EXPECT_TRUE(support::testing::wait_until([&] { return std::filesystem::exists(marker); },
                                             std::chrono::seconds(10)));
  }
  auto store = open(host);
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->recovery());
  EXPECT_FALSE(std::filesystem::exists(marker));
  store.reset();
  EXPECT_FALSE(open(host)->recovery());
}

#ifdef _WIN32

TEST(DataDir, FlagThenEnvironmentThenApplicationData) {
  const wchar_t* before = _wgetenv(L"KORVESSA_DATA_DIR");
  const std::optional<std::wstring> saved =
      before ? std::optional<std::wstring>(before) : std::nullopt;
  _wputenv_s(L"KORVESSA_DATA_DIR", L"C:\\env");
  EXPECT_EQ(data_dir(std::filesystem::path("C:\\flag")), std::filesystem::path("C:\\flag"));
  EXPECT_EQ(data_dir(), std::filesystem::path("C:\\env"));
  _wputenv_s(L"KORVESSA_DATA_DIR", L"");
  const std::filesystem::path dir = data_dir();
  EXPECT_TRUE(dir.is_absolute()) << dir;
  EXPECT_EQ(dir.filename(), std::filesystem::path("Korvessa Zidazir"));
  // The usual folder roams between machines, so its caches are kept in the local one; a folder
  // the user chose keeps its own.
  const std::filesystem::path caches = cache_dir(dir);
  EXPECT_EQ(caches.filename(), std::filesystem::path("Korvessa Zidazir"));
  EXPECT_EQ(caches.parent_path().filename(), std::filesystem::path("Local")) << caches;
  EXPECT_EQ(cache_dir(std::filesystem::path("C:\\flag")), std::filesystem::path("C:\\flag"));
  _wputenv_s(L"KORVESSA_DATA_DIR", saved ? saved->c_str() : L"");
}

#else

// Permissions, the XDG folders and a killed writer process are Linux's.
TEST_F(SqliteOnly, TheDataFolderAndItsFilesAreOwnerOnly) {
  namespace fs = std::filesystem;
  const fs::path dir = m_dir.path() / "data";
  fs::create_directories(dir / "webview");
  { std::ofstream(dir / "webview" / "cookies") << "x"; }
  // Starts with a folder and a file that others may read, so the checks show that opening tightens
  // what already exists, including files the store did not create.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir / "webview" / "cookies", fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);
  auto opened = open_store_in(dir);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  // Masked with perms::all so that only the owner, group and other bits are compared.
  auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(mode(dir), fs::perms::owner_all);
  EXPECT_EQ(mode(dir / "webview"), fs::perms::owner_all);
  EXPECT_EQ(mode(dir / "webview" / "cookies"), rw);
  // A write comes before the file checks, and `opened` is still alive during them: SQLite normally
  // removes the -wal file when the last connection closes.
  ASSERT_TRUE(opened.value()->set("k", "v").ok());
  EXPECT_EQ(mode(dir / k_store_file_name), rw);
  EXPECT_EQ(mode(dir / (std::string(k_store_file_name) + "-wal")), rw);
  // A fresh folder is made owner-only from the start.
  ASSERT_TRUE(open_store_in(m_dir.path() / "fresh" / "inner").ok());
  EXPECT_EQ(mode(m_dir.path() / "fresh" / "inner"), fs::perms::owner_all);
}

TEST(DataDir, FlagThenEnvironmentThenXdgThenHome) {
  struct Env {
    const char* name;
    std::optional<std::string> saved;
  };
  std::vector<Env> env = {{"KORVESSA_DATA_DIR", {}}, {"XDG_DATA_HOME", {}}, {"HOME", {}}};
  for (auto& e : env) {
    // Copied into a string because setenv and unsetenv may change or free what getenv points to.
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
  // Each row drops the strongest source of the row before. A flag or KORVESSA_DATA_DIR is used as
  // it stands, while XDG_DATA_HOME and HOME get the application folder added. A relative
  // XDG_DATA_HOME is passed over in favour of HOME.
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
    // EXPECT and not ASSERT, so a wrong row does not leave the test before the loop below puts the
    // environment back.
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
    // The writer reports each commit through a pipe; it is killed once it has made a few,
    // somewhere in the save that follows.
    int commits[2];
    ASSERT_EQ(pipe(commits), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(commits[0]);
      auto opened = open_store_in(m_dir.path());
      if (!opened.ok()) _exit(3);
      auto& store = *opened.value();
      for (int v = 1;; ++v) {
        const std::string name = numbered("v", round * 100000 + v);
        ProjectList list;
        for (int i = 0; i < 6; ++i) {
          list.push_back(project_ptr(
              numbered("p", i), name,
              {big_data_url(name.back(), 120000), big_data_url('a' + i, 8000 + v % 50)}));
        }
        if (!store.begin().ok()) _exit(4);
        if (!store.set_projects("list", list).ok()) _exit(5);
        if (!store.set("session", name).ok()) _exit(6);
        if (!store.commit().ok()) _exit(7);
        const char done = 1;
        if (write(commits[1], &done, 1) != 1) _exit(8);
      }
    }
    close(commits[1]);
    char done = 0;
    for (int seen = 0; seen < 2 + round; ++seen) ASSERT_EQ(read(commits[0], &done, 1), 1);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    close(commits[0]);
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

// A program killed while it gives a store its list columns leaves the store as it was or
// with them, never between: the next opening reads every project.
TEST_F(SqliteOnly, AnOpeningKilledWhileAddingTheListColumnsLeavesTheStoreWhole) {
  ProjectList list;
  for (int i = 0; i < 60; ++i) {
    list.push_back(project_ptr(numbered("p", i), std::string(3000, static_cast<char>('a' + i % 26)),
                               {big_data_url('a' + i % 26, 9000)}));
  }
  {
    auto store = open();
    ASSERT_TRUE(write_projects(*store, list).ok());
  }
  drop_list_columns(m_dir.path());
  const std::filesystem::path before = m_dir.path() / "before";
  std::filesystem::copy_file(m_dir.path() / k_store_file_name, before);
  for (int round = 0; round < 8; ++round) {
    std::filesystem::copy_file(before, m_dir.path() / k_store_file_name,
                               std::filesystem::copy_options::overwrite_existing);
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(started[0]);
      const char go = 1;
      if (write(started[1], &go, 1) != 1) _exit(8);
      auto opened = open_store_in(m_dir.path());
      _exit(opened.ok() ? 0 : 3);
    }
    close(started[1]);
    char go = 0;
    ASSERT_EQ(read(started[0], &go, 1), 1);
    close(started[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(list_column_count(m_dir.path()), 5) << "round " << round;
    const ProjectsRead read = read_projects(*store);
    EXPECT_TRUE(read.damaged.empty()) << "round " << round;
    ASSERT_EQ(read.projects.size(), list.size()) << "round " << round;
    EXPECT_EQ(read.projects[59].name, list[59]->name);
    const auto summaries = read_project_summaries(*store);
    ASSERT_TRUE(summaries) << "round " << round;
    EXPECT_EQ((*summaries)[59].name, list[59]->name);
  }
}

#endif

}  // namespace
}  // namespace korvessa::store
