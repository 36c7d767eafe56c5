#include "store/local_store.hpp"

#include <gtest/gtest.h>

#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "store/data_dir.hpp"
#include "store/start_language.hpp"
#include "store_kinds.hpp"
#include "store_test_support.hpp"

namespace korvessa::store {
namespace {

using support::Json;

constexpr support::EpochMs k_start = 1765000000000;  // 2025-12-06T05:46:40.000Z

using test_support::StoreKind;

class LocalStoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { open(); }

  void open(std::optional<std::size_t> quota = std::nullopt) {
    if (GetParam() == StoreKind::memory) {
      if (!m_store) {
        m_store = std::make_unique<MemoryStore>(quota);
      } else {
        static_cast<MemoryStore&>(*m_store).set_quota(quota);
      }
    } else {
      m_store.reset();
      auto opened = open_store_in(m_dir.path(), SqliteOptions{quota});
      ASSERT_TRUE(opened.ok()) << opened.error().message;
      m_store = std::move(opened.value());
    }
    m_autosave = std::make_unique<Autosave>(*m_store, m_clock, m_ids);
  }

  Json stored(std::string_view key) {
    auto text = m_store->get(key);
    EXPECT_TRUE(text) << key;
    auto parsed = support::parse_json(text.value_or("null"));
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? *parsed : Json();
  }

  std::vector<std::string> stored_project_ids() {
    std::vector<std::string> ids;
    for (const auto& p : stored(k_projects_key)) ids.push_back(support::get_string(p, "id"));
    return ids;
  }

  std::vector<std::string> history_labels(std::string_view project_id) {
    std::vector<std::string> labels;
    for (const auto& entry : read_history(*m_store, project_id)) labels.push_back(entry.label);
    return labels;
  }

  Autosave::Outcome save(model::Project project, Manual manual = Manual::no,
                         std::string_view label = {}) {
    return m_autosave->save_project(m_list, std::move(project), manual, label);
  }

  ScratchDir m_dir;
  std::unique_ptr<KeyValueStore> m_store;
  support::FixedClock m_clock{k_start};
  support::SequenceIdGenerator m_ids;
  std::unique_ptr<Autosave> m_autosave;
  ProjectList m_list;
};

INSTANTIATE_TEST_SUITE_P(Stores, LocalStoreTest, test_support::store_kinds(),
                         test_support::store_kind_name);

TEST_P(LocalStoreTest, OnlyAMissingOrEmptyListBecomesTheDemoProject) {
  const std::optional<std::string> cases[] = {std::nullopt, "[]"};
  for (const auto& before : cases) {
    ASSERT_TRUE(m_store->remove(k_history_key).ok());
    if (before) {
      ASSERT_TRUE(m_store->set(k_projects_key, *before).ok());
    } else {
      ASSERT_TRUE(m_store->remove(k_projects_key).ok());
    }
    const LoadedProjects loaded = load_projects(*m_store, m_clock, m_ids);
    const std::string label = before.value_or("missing");
    ASSERT_EQ(loaded.list.size(), 1u) << label;
    EXPECT_EQ(loaded.list[0]->id, model::k_demo_project_id) << label;
    EXPECT_EQ(loaded.report.unreadable, 0u);
    EXPECT_EQ(stored_project_ids(), std::vector<std::string>{"korvessa-publish-demo-project"});
    EXPECT_EQ(history_labels(model::k_demo_project_id),
              std::vector<std::string>{"Demo project created"});
    // The demo is stored as made: sales selection and provider stay absent until a save.
    const Json demo = stored(k_projects_key)[0];
    EXPECT_FALSE(demo.contains("salesLanguageSelection"));
    EXPECT_FALSE(demo.contains("translationProviderId"));
  }
}

// What cannot be read is set aside and counted; it never takes the readable projects with
// it, and it never turns into the demo project.
TEST_P(LocalStoreTest, UnreadableEntriesAreSetAsideAndTheRestKept) {
  const std::string b = support::stringify(model::to_json(*project_ptr("b", "B")), 0);
  const std::string d = support::stringify(model::to_json(*project_ptr("d", "D")), 0);
  struct Case {
    std::string stored;
    std::vector<std::string> kept;
    std::size_t unreadable;
  };
  const Case cases[] = {
      {"not json", {}, 1},
      {R"({"id":"x"})", {}, 1},
      {"[" + b + ",7," + d + "]", {"b", "d"}, 1},
      {"[\"text\"," + b + ",null]", {"b"}, 2},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(m_store->set(k_projects_key, c.stored).ok());
    const LoadedProjects loaded = load_projects(*m_store, m_clock, m_ids);
    std::vector<std::string> ids;
    for (const auto& p : loaded.list) ids.push_back(p->id);
    EXPECT_EQ(ids, c.kept) << c.stored;
    EXPECT_EQ(loaded.report.unreadable, c.unreadable) << c.stored;
    EXPECT_FALSE(loaded.report.kept_at.empty());
    // The readable list is what the store now holds; a second start finds nothing wrong.
    EXPECT_EQ(stored_project_ids(), c.kept);
    const LoadedProjects again = load_projects(*m_store, m_clock, m_ids);
    EXPECT_EQ(again.report.unreadable, 0u) << c.stored;
    // A list left empty is an empty store now: the demo comes in.
    EXPECT_EQ(again.list.size(), std::max<std::size_t>(c.kept.size(), 1)) << c.stored;
  }
  if (GetParam() == StoreKind::memory) {
    const auto& kept = static_cast<MemoryStore&>(*m_store).set_aside_elements();
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept[0].found, "not json");
    EXPECT_EQ(kept[2].found, "7");
  }
}

TEST_P(LocalStoreTest, AStoredListIsReadAsItIs) {
  ProjectList list = {project_ptr("b", "B"), project_ptr("a", "A")};
  ASSERT_TRUE(write_projects(*m_store, list).ok());
  open();
  const ProjectList loaded = load_projects(*m_store, m_clock, m_ids).list;
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]->id, "b");
  EXPECT_EQ(loaded[1]->id, "a");
  EXPECT_TRUE(read_history(*m_store).empty());
}

TEST_P(LocalStoreTest, SaveNormalisesPutsFirstAndWritesListAndSession) {
  m_list = {project_ptr("a", "A"), project_ptr("b", "B")};
  model::Project edited = *m_list[1];
  edited.output_language = "es";
  edited.name = "  New Project ";
  edited.product.name = "  Budget Planner ";
  const auto outcome = save(edited);
  ASSERT_TRUE(outcome.saved) << outcome.error;
  EXPECT_EQ(outcome.project->sales_language_selection, "es");
  EXPECT_EQ(outcome.project->translation_provider_id, "offline-manual-review");
  EXPECT_EQ(outcome.project->name, "Budget Planner");
  EXPECT_EQ(outcome.project->updated_at, support::iso_utc_ms(k_start));
  ASSERT_EQ(m_list.size(), 2u);
  EXPECT_EQ(m_list[0], outcome.project);
  EXPECT_EQ(stored_project_ids(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(stored(k_projects_key)[0], model::to_json(*outcome.project));
  const SessionRecord session = read_session(*m_store);
  EXPECT_EQ(session.project_id, "b");
  EXPECT_EQ(session.screen, "work");
}

TEST_P(LocalStoreTest, SavingNeverDropsAnotherProjectHoweverLongTheList) {
  // The history keeps 120 entries; well past that, and past the old list of 100, every
  // project stays, and resaving an old one moves it to the front without dropping any.
  constexpr int k_count = 130;
  for (int i = 0; i < k_count; ++i) {
    m_clock.advance(1000);
    ASSERT_TRUE(save(make_project(numbered("p", i), "P"), Manual::yes).saved);
  }
  m_clock.advance(1000);
  ASSERT_TRUE(save(make_project(numbered("p", 0), "P")).saved);
  ASSERT_EQ(m_list.size(), std::size_t(k_count));
  EXPECT_EQ(m_list.front()->id, numbered("p", 0));
  EXPECT_EQ(m_list.back()->id, numbered("p", 1));
  const auto ids = stored_project_ids();
  ASSERT_EQ(ids.size(), std::size_t(k_count));
  EXPECT_EQ(ids.front(), numbered("p", 0));
  EXPECT_EQ(ids.back(), numbered("p", 1));
  EXPECT_EQ(read_history(*m_store).size(), k_max_history_entries);
}

TEST_P(LocalStoreTest, SnapshotsAreThrottledToOnePerNinetySecondsExceptManualSaves) {
  struct Step {
    support::EpochMs advance;
    Manual manual;
    std::string label;
    std::vector<std::string> labels_after;  // newest first
  };
  const std::vector<Step> steps = {
      {0, Manual::no, "", {"autosave"}},  // the first save of a run always counts
      {1000, Manual::no, "", {"autosave"}},
      {89000, Manual::no, "", {"autosave"}},  // exactly 90 s after the snapshot: not more
      {1, Manual::no, "language sync open", {"language sync open", "autosave"}},
      {10, Manual::yes, "", {"manual save", "language sync open", "autosave"}},
      {10,
       Manual::yes,
       "manual save",
       {"manual save", "manual save", "language sync open", "autosave"}},
      {89990, Manual::no, "", {"manual save", "manual save", "language sync open", "autosave"}},
      {11,
       Manual::no,
       "global language sync",
       {"global language sync", "manual save", "manual save", "language sync open", "autosave"}},
  };
  model::Project project = make_project("p", "P");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    m_clock.advance(steps[i].advance);
    project.product.title += "x";
    ASSERT_TRUE(save(project, steps[i].manual, steps[i].label).saved);
    EXPECT_EQ(history_labels("p"), steps[i].labels_after) << "step " << i;
  }
  // A new run: its first edit takes a snapshot even one millisecond later.
  m_clock.advance(1);
  open();
  ASSERT_TRUE(save(project).saved);
  EXPECT_EQ(history_labels("p").size(), steps.back().labels_after.size() + 1);
}

TEST_P(LocalStoreTest, SnapshotsOfTheSameMillisecondLeaveOnlyTheLater) {
  model::Project project = make_project("p", "P");
  ASSERT_TRUE(save(project, Manual::yes).saved);
  project.product.title = "later";
  ASSERT_TRUE(save(project, Manual::yes).saved);
  const auto history = read_history(*m_store, "p");
  ASSERT_EQ(history.size(), 1u);
  const Json entries = stored(k_history_key);
  EXPECT_EQ(entries[0]["snapshot"]["product"]["title"], "later");
  EXPECT_EQ(entries[0]["at"], support::iso_utc_ms(k_start));
}

TEST_P(LocalStoreTest, HistoryIsCappedAtOneHundredTwentyOverAllProjects) {
  for (int i = 0; i < 125; ++i) {
    m_clock.advance(1);
    ASSERT_TRUE(save(make_project(numbered("p", i % 7), "P"), Manual::yes).saved);
  }
  const auto history = read_history(*m_store);
  ASSERT_EQ(history.size(), 120u);
  EXPECT_EQ(history.front().at, support::iso_utc_ms(k_start + 125));
  EXPECT_EQ(history.back().at, support::iso_utc_ms(k_start + 6));
}

TEST_P(LocalStoreTest, LargeImagesStayInTheListButNotInSnapshots) {
  const std::string at_limit = big_data_url('a', 120000);
  const std::string over = big_data_url('b', 150000);
  ASSERT_TRUE(save(make_project("p", "P", {at_limit, over})).saved);
  const Json listed = stored(k_projects_key)[0]["images"];
  EXPECT_EQ(listed[0]["dataUrl"], at_limit);
  EXPECT_EQ(listed[1]["dataUrl"], over);
  const Json snapshot = stored(k_history_key)[0]["snapshot"]["images"];
  EXPECT_EQ(snapshot[0]["dataUrl"], at_limit);
  EXPECT_EQ(snapshot[1]["dataUrl"], "");
  EXPECT_EQ(snapshot[1]["id"], "p-img1");
}

// A distinct image of `length` characters for project `n`, so that no two are shared.
std::string distinct_image(int n, std::size_t length) {
  std::string url = big_data_url('x', length);
  const std::string tag = std::to_string(n) + "-";
  url.replace(30, tag.size(), tag);
  return url;
}

TEST_P(LocalStoreTest, AFullStoreGetsTheReducedListAndTheSaveStillSucceeds) {
  open(std::size_t{6} << 20);
  for (int i = 44; i >= 0; --i) {
    m_list.push_back(project_ptr(numbered("p", i), numbered("P", i),
                                 {distinct_image(i, 230000), distinct_image(100 + i, 5000)}));
  }
  std::reverse(m_list.begin(), m_list.end());  // p0 first
  model::Project edited = *m_list[3];
  edited.product.title = "edited";
  const auto outcome = save(edited);
  ASSERT_TRUE(outcome.saved) << outcome.error;
  EXPECT_TRUE(outcome.reduced);

  const Json stored_list = stored(k_projects_key);
  ASSERT_EQ(stored_list.size(), 40u);
  EXPECT_EQ(stored_list[0]["id"], "p3");
  EXPECT_EQ(stored_list[0]["product"]["title"], "edited");
  for (const auto& p : stored_list) {
    EXPECT_EQ(p["images"][0]["dataUrl"], "");
    EXPECT_EQ(p["images"][1]["dataUrl"].get<std::string>().size(), 5000u);
  }
  // The run keeps everything in full.
  ASSERT_EQ(m_list.size(), 45u);
  EXPECT_EQ(m_list[0]->images[0].data_url.size(), 230000u);
  EXPECT_EQ(read_session(*m_store).project_id, "p3");
  EXPECT_EQ(history_labels("p3"), std::vector<std::string>{"autosave"});
}

TEST(LocalStore, WhenTheReducedListIsRefusedTooTheSaveFails) {
  MemoryStore store;
  support::FixedClock clock{k_start};
  support::SequenceIdGenerator ids;
  Autosave autosave(store, clock, ids);
  ProjectList list = {project_ptr("a", "A")};
  ASSERT_TRUE(autosave.save_project(list, *list[0], Manual::no).saved);
  const auto before = store.get(k_projects_key);

  store.fail_writes(true);
  model::Project edited = *list[0];
  edited.product.title = "lost";
  const auto outcome = autosave.save_project(list, edited, Manual::no);
  EXPECT_FALSE(outcome.saved);
  EXPECT_FALSE(outcome.error.empty());
  EXPECT_EQ(list[0]->product.title, "lost");  // the run goes on with the edit
  store.fail_writes(false);
  EXPECT_EQ(store.get(k_projects_key), before);

  // The next save tries the full list again.
  const auto next = autosave.save_project(list, *list[0], Manual::no);
  EXPECT_TRUE(next.saved);
  EXPECT_FALSE(next.reduced);
  EXPECT_NE(store.get(k_projects_key)->find("lost"), std::string::npos);
}

TEST_P(LocalStoreTest, SessionReadsTolerateAnything) {
  struct Case {
    std::optional<std::string> stored;
    std::optional<std::string> project_id;
    std::string screen;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "home"},
      {"{broken", std::nullopt, "home"},
      {R"(["work"])", std::nullopt, "home"},
      {R"({"projectId":"p","screen":"work","at":"t"})", "p", "work"},
      {R"({"projectId":"p","screen":"settings"})", "p", "home"},
      {R"({"projectId":null,"screen":"work"})", std::nullopt, "work"},
      {R"({"projectId":7,"screen":"home"})", std::nullopt, "home"},
  };
  for (const auto& c : cases) {
    if (c.stored) {
      ASSERT_TRUE(m_store->set(k_session_key, *c.stored).ok());
    } else {
      ASSERT_TRUE(m_store->remove(k_session_key).ok());
    }
    const SessionRecord session = read_session(*m_store);
    EXPECT_EQ(session.project_id, c.project_id) << c.stored.value_or("missing");
    EXPECT_EQ(session.screen, c.screen) << c.stored.value_or("missing");
  }
  write_session(*m_store, std::nullopt, "home", m_clock);
  EXPECT_EQ(m_store->get(k_session_key),
            R"({"projectId":null,"screen":"home","at":"2025-12-06T05:46:40.000Z"})");
}

TEST_P(LocalStoreTest, InterfaceLanguageReadsOnlyTurkishOrEnglish) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "tr"}, {"en", "en"}, {"tr", "tr"}, {"zh", "tr"},
      {"es", "tr"},         {"EN", "tr"}, {"", "tr"},   {"\"en\"", "tr"},
  };
  for (const auto& [value, expected] : cases) {
    if (value) {
      ASSERT_TRUE(m_store->set(k_language_key, *value).ok());
    } else {
      ASSERT_TRUE(m_store->remove(k_language_key).ok());
    }
    EXPECT_EQ(read_interface_language(*m_store), expected) << value.value_or("missing");
    if (GetParam() == StoreKind::sqlite) {
      // As a start that failed reads it for its message, while this store holds the file.
      EXPECT_EQ(stored_interface_language(m_dir.path()), expected) << value.value_or("missing");
    }
  }
  write_interface_language(*m_store, "en");
  EXPECT_EQ(m_store->get(k_language_key), "en");  // the bare code, not JSON
}

TEST(StoredInterfaceLanguage, AFolderWithoutAStoreGivesTurkishAndStaysEmpty) {
  const ScratchDir scratch;
  EXPECT_EQ(stored_interface_language(scratch.path()), "tr");
  EXPECT_EQ(stored_interface_language(scratch.path() / "missing"), "tr");
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST_P(LocalStoreTest, ExportLogKeepsTheNewestHundred) {
  ASSERT_TRUE(m_store->set(k_exports_key, "unreadable").ok());
  EXPECT_TRUE(read_export_records(*m_store).empty());
  for (int i = 0; i < 101; ++i) {
    model::ExportRecord record;
    record.id = numbered("e", i);
    record.project_id = "p";
    record.score = i;
    ASSERT_TRUE(add_export_record(*m_store, record).ok());
  }
  const auto records = read_export_records(*m_store);
  ASSERT_EQ(records.size(), 100u);
  EXPECT_EQ(records.front().id, "e100");
  EXPECT_EQ(records.back().id, "e1");
  EXPECT_EQ(records.front().score, 100);
}

TEST_P(LocalStoreTest, ArchiveAndDeleteKeepHistoryAndExportRecords) {
  ASSERT_TRUE(save(make_project("gone", "G"), Manual::yes).saved);
  model::ExportRecord record;
  record.id = "e";
  record.project_id = "gone";
  ASSERT_TRUE(add_export_record(*m_store, record).ok());
  ASSERT_TRUE(write_projects(*m_store, ProjectList{}).ok());
  EXPECT_EQ(stored(k_projects_key), Json::array());
  EXPECT_EQ(history_labels("gone"), std::vector<std::string>{"manual save"});
  EXPECT_EQ(read_export_records(*m_store).size(), 1u);
}

}  // namespace
}  // namespace korvessa::store
