#include "app/app_core.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/actions.hpp"
#include "app/html_preview.hpp"
#include "app/view_model.hpp"
#include "drafting/drafts.hpp"
#include "images/test_pictures.hpp"
#include "model/project_file.hpp"
#include "model/project_json.hpp"
#include "model/project_ops.hpp"
#include "store/data_dir.hpp"
#include "store/local_store.hpp"
#include "store/originals.hpp"
#include "store/sqlite_store.hpp"
#include "support/data_url.hpp"
#include "support/json.hpp"
#include "support/scratch.hpp"

namespace korvessa::app {
namespace {

using support::Json;

constexpr support::EpochMs k_start = 1765000000000;  // 2025-12-06T05:46:40.000Z

// "p7" from "p" and 7, built by appending (GCC 12 warns falsely about "p" + std::to_string(7)).
std::string numbered(std::string_view prefix, long long n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

class AppCoreTest : public ::testing::Test {
 protected:
  AppCore& core() {
    if (!m_core)
      m_core = std::make_unique<AppCore>(AppCore::Dependencies{m_store, m_clock, m_ids, m_work});
    return *m_core;
  }
  // A new run on the same store.
  AppCore& restart(std::optional<std::string_view> lang_query = std::nullopt) {
    m_core.reset();
    core().start(lang_query);
    return core();
  }

  void store_projects(const std::vector<model::Project>& projects) {
    store::ProjectList list;
    for (const auto& p : projects) list.push_back(std::make_shared<const model::Project>(p));
    ASSERT_TRUE(store::write_projects(m_store, list).ok());
  }

  model::Project project(std::string id, std::string name) {
    model::Project p = model::make_new_project("en", m_ids, m_clock);
    p.id = std::move(id);
    p.name = std::move(name);
    return p;
  }

  std::vector<std::string> history_labels(std::string_view project_id) {
    std::vector<std::string> out;
    for (const auto& e : store::read_history(m_store, project_id)) out.push_back(e.label);
    return out;
  }

  store::MemoryStore m_store;
  support::FixedClock m_clock{k_start};
  support::SequenceIdGenerator m_ids;
  support::testing::ScratchFolder m_scratch;
  std::filesystem::path m_work = m_scratch / "work";
  std::unique_ptr<AppCore> m_core;
};

TEST_F(AppCoreTest, FirstStartIsTurkishWithTheDemoOnTheHomeScreen) {
  core().start();
  EXPECT_EQ(core().interface_language(), "tr");
  EXPECT_EQ(core().document_language(), "tr");
  ASSERT_EQ(core().projects().size(), 1u);
  EXPECT_EQ(core().projects()[0]->id, model::k_demo_project_id);
  EXPECT_EQ(core().screen(), "home");
  EXPECT_EQ(core().open(), nullptr);
  EXPECT_EQ(core().save_status(), SaveStatus::saved);
  EXPECT_FALSE(core().leave_guard());
}

// A damaged store is never silent: start names what could not be read and where it was
// kept, in the interface language, once.
TEST_F(AppCoreTest, StartTellsOfProjectsThatCouldNotBeRead) {
  const std::string kept = support::stringify(model::to_json(project("k", "Kept")), 0);
  ASSERT_TRUE(m_store.set(store::k_projects_key, "[" + kept + ",42]").ok());
  restart("en");
  ASSERT_EQ(core().projects().size(), 1u);
  EXPECT_EQ(core().projects()[0]->id, "k");
  EXPECT_EQ(core().message(), "1 project(s) could not be read. What was found is kept in memory");

  ASSERT_TRUE(m_store.set(store::k_projects_key, "{broken").ok());
  restart("tr");
  EXPECT_TRUE(core().projects().empty()) << "no demo in place of what was there";
  EXPECT_EQ(core().message(), "1 proje okunamadı. Bulunanlar şurada saklandı: memory");

  restart("tr");
  EXPECT_EQ(core().message(), "");
  ASSERT_EQ(core().projects().size(), 1u) << "an emptied list gets the demo at the next start";
}

// A store rebuilt on opening is told once, with how many projects came back and how many
// could not be read.
TEST_F(AppCoreTest, AStoreRebuiltOnOpeningIsToldOnceWithItsCounts) {
  struct Case {
    std::string list;  // the stored project list, as rebuilt
    std::string lang;
    std::string message;
  };
  const std::string one = support::stringify(model::to_json(project("one", "One")), 0);
  const std::string two = support::stringify(model::to_json(project("two", "Two")), 0);
  const Case cases[] = {
      {"[" + one + "," + two + ",42]", "en",
       "The local store was damaged and could not be opened. The damaged file was moved to "
       "/data/damaged/x.sqlite3. Everything that could be read was recovered: 2 project(s) "
       "recovered, 1 could not be read. What was found of those that could not be read is kept "
       "in memory"},
      {"[" + one + "]", "tr",
       "Yerel depo hasarlıydı ve açılamadı. Hasarlı dosya şuraya taşındı: "
       "/data/damaged/x.sqlite3. Okunabilen her şey kurtarıldı: 1 proje kurtarıldı, 0 proje "
       "okunamadı."},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(m_store.set(store::k_projects_key, c.list).ok());
    m_core = std::make_unique<AppCore>(AppCore::Dependencies{
        m_store, m_clock, m_ids, m_work, store::StoreRecovery{"/data/damaged/x.sqlite3", 12}});
    core().start(c.lang);
    EXPECT_EQ(core().message(), c.message);
    core().start(c.lang);
    EXPECT_EQ(core().message(), "");
  }
}

// Another start of the program hands its import over: the project joins the list and the
// store first, and the screen and session stay as they were.
TEST_F(AppCoreTest, AProjectFileAddedBesideTheScreenLeavesItAlone) {
  store_projects({project("open", "Open")});
  store::write_session(m_store, std::string("open"), "work", m_clock);
  restart("en");
  ASSERT_NE(core().open(), nullptr);
  const std::string file =
      R"({"fileType":"kpublish-project","project":{"id":"x","name":"Lamp Kit","appLanguage":"tr",)"
      R"("categoryId":"digital","subcategory":"Planlayıcı"}})";
  auto added = core().add_project_file(file);
  ASSERT_TRUE(added.ok()) << added.error().message;
  EXPECT_EQ((*added)->name, "Lamp Kit");
  EXPECT_NE((*added)->id, "x");
  EXPECT_EQ((*added)->app_language, "en");
  EXPECT_EQ(core().open()->id, "open");
  EXPECT_EQ(store::read_session(m_store).project_id, "open");
  ASSERT_EQ(core().projects().size(), 2u);
  EXPECT_EQ(core().projects()[0], *added);
  restart("en");
  EXPECT_EQ(core().projects()[0]->name, "Lamp Kit");

  auto refused = core().add_project_file("{not json");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(core().projects().size(), 2u);

  // One the store cannot keep (a full disk) is not listed either.
  m_store.fail_writes(true);
  auto unkept = core().add_project_file(file);
  m_store.fail_writes(false);
  ASSERT_FALSE(unkept.ok());
  EXPECT_EQ(core().projects().size(), 2u);
}

TEST_F(AppCoreTest, TheInterfaceLanguageComesFromTheQueryElseTheStore) {
  struct Case {
    std::optional<std::string> stored;
    std::optional<std::string_view> query;
    std::string expected;
    std::optional<std::string> stored_after;
  };
  const Case cases[] = {
      {"tr", "en", "en", "en"},
      {"en", "tr", "tr", "tr"},
      {"tr", "EN", "tr", "tr"},  // not exactly tr or en: ignored
      {"en", "de", "en", "en"},
      {"zh", std::nullopt, "tr", "zh"},
      {std::nullopt, std::nullopt, "tr", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.stored) {
      ASSERT_TRUE(m_store.set(store::k_language_key, *c.stored).ok());
    } else {
      ASSERT_TRUE(m_store.remove(store::k_language_key).ok());
    }
    restart(c.query);
    EXPECT_EQ(core().interface_language(), c.expected) << c.query.value_or("none");
    EXPECT_EQ(m_store.get(store::k_language_key), c.stored_after) << c.query.value_or("none");
  }
  restart();
  core().set_interface_language("en");
  restart();
  EXPECT_EQ(core().interface_language(), "en");
}

TEST_F(AppCoreTest, TheSessionReopensItsProjectOnlyWhenItIsListed) {
  model::Project kept = project("kept", "Kept");
  kept.app_language = "tr";
  kept.step = 2;
  store_projects({kept});

  store::write_session(m_store, std::string("gone"), "work", m_clock);
  restart();
  EXPECT_EQ(core().screen(), "home");

  store::write_session(m_store, std::string("kept"), "work", m_clock);
  restart();
  ASSERT_NE(core().open(), nullptr);
  EXPECT_EQ(core().open()->id, "kept");
  EXPECT_EQ(core().open()->step, 2);
  EXPECT_TRUE(history_labels("kept").empty());  // same language: nothing to sync

  restart("en");
  ASSERT_NE(core().open(), nullptr);
  EXPECT_EQ(core().open()->app_language, "en");
  EXPECT_EQ(history_labels("kept"), std::vector<std::string>{"global language sync"});
}

TEST_F(AppCoreTest, LanguageSyncKeepsSharedSubcategoriesAndReplacesTheOthers) {
  struct Case {
    std::string subcategory;
    std::string expected_in_english;
  };
  const Case cases[] = {
      {"Planner", "Planner"},
      {"SVG/PNG", "SVG/PNG"},
      {"Şablon", "Planner"},  // only in the Turkish list
      {"unknown", "Planner"},
  };
  for (const auto& c : cases) {
    model::Project p = project("p", "P");
    p.app_language = "tr";
    p.category_id = "digital";
    p.subcategory = c.subcategory;
    store_projects({p});
    store::write_session(m_store, std::string("p"), "work", m_clock);
    restart("tr");
    core().set_interface_language("en");
    ASSERT_NE(core().open(), nullptr);
    EXPECT_EQ(core().open()->app_language, "en");
    EXPECT_EQ(core().open()->subcategory, c.expected_in_english) << c.subcategory;
  }
}

TEST_F(AppCoreTest, NewProjectActsOncePerCallAndEmptiesTheMessage) {
  core().start();
  core().set_message("old");
  core().new_project();
  ASSERT_NE(core().open(), nullptr);
  EXPECT_EQ(core().open()->name, "Yeni Proje");
  EXPECT_EQ(core().message(), "");
  EXPECT_EQ(core().projects().size(), 2u);
  EXPECT_EQ(core().projects()[0]->id, core().open()->id);
  EXPECT_EQ(store::read_session(m_store).project_id, core().open()->id);
  EXPECT_EQ(core().last_saved(), support::iso_utc_ms(k_start));
}

TEST_F(AppCoreTest, OpeningSavesAndMovesTheProjectToTheTop) {
  model::Project a = project("a", "A");
  a.updated_at = "2025-01-01T00:00:00.000Z";
  a.app_language = "tr";
  model::Project b = project("b", "B");
  b.updated_at = "2025-02-01T00:00:00.000Z";
  b.images.push_back(
      model::ProjectImage{"img1", "one.png", "data:image/png;base64,AA==", {"cover"}, "image/png"});
  store_projects({b, a});
  restart("en");
  core().open_project("a");
  ASSERT_NE(core().open(), nullptr);
  EXPECT_EQ(core().open()->app_language, "en");
  EXPECT_EQ(core().projects()[0]->id, "a");
  EXPECT_EQ(core().listed_projects().rows[0].id, "a");
  EXPECT_EQ(history_labels("a"), std::vector<std::string>{"language sync open"});
  EXPECT_EQ(core().preview_image(), nullptr);

  core().open_project("b");
  ASSERT_NE(core().preview_image(), nullptr);
  EXPECT_EQ(core().preview_image()->id, "img1");
  core().close_project();
  EXPECT_EQ(core().screen(), "home");
  EXPECT_EQ(store::read_session(m_store).screen, "home");
  EXPECT_EQ(core().projects()[0]->id, "b");
}

TEST_F(AppCoreTest, ArchivingMarksOnceAndKeepsThePlace) {
  store_projects({project("a", "Alpha"), project("b", "Beta")});
  restart("en");
  m_clock.advance(5000);
  core().archive_project("b");
  m_clock.advance(5000);
  core().archive_project("b");
  ASSERT_EQ(core().projects().size(), 2u);
  EXPECT_EQ(core().projects()[1]->name, "[Arşiv] Beta");
  EXPECT_EQ(core().projects()[1]->updated_at, support::iso_utc_ms(k_start + 5000));
  EXPECT_EQ(core().message(), "This project is already archived.");
  auto stored = support::parse_json(*m_store.get(store::k_projects_key));
  EXPECT_EQ((*stored)[1]["name"], "[Arşiv] Beta");
  EXPECT_TRUE(history_labels("b").empty());
}

TEST_F(AppCoreTest, DeleteAsksFirstAndADeletedProjectComesBackDuringTheRun) {
  store_projects({project("a", "Alpha"), project("b", "Beta")});
  restart("en");
  core().request_delete("b");
  ASSERT_NE(core().delete_pending(), nullptr);
  EXPECT_EQ(build_view_model(core())["home"]["deleteConfirm"]["question"],
            "Delete \"Beta\"? Until the program closes it can be brought back from \"Recently "
            "deleted\".");
  core().cancel_delete();
  EXPECT_EQ(core().delete_pending(), nullptr);
  EXPECT_EQ(core().projects().size(), 2u);
  EXPECT_TRUE(build_view_model(core())["home"]["deleteConfirm"].is_null());

  core().request_delete("nobody");
  EXPECT_EQ(core().delete_pending(), nullptr);

  core().request_delete("b");
  core().delete_project("b");
  EXPECT_EQ(core().delete_pending(), nullptr);
  ASSERT_EQ(core().projects().size(), 1u);
  EXPECT_EQ(core().message(), "\"Beta\" was deleted.");
  const Json deleted = build_view_model(core())["home"]["recentlyDeleted"];
  ASSERT_EQ(deleted["rows"].size(), 1u);
  EXPECT_EQ(deleted["rows"][0]["id"], "b");

  core().restore_deleted("b");
  ASSERT_EQ(core().projects().size(), 2u);
  EXPECT_EQ(core().projects()[0]->id, "b");
  EXPECT_EQ(core().projects()[0]->name, "Beta");
  EXPECT_TRUE(build_view_model(core())["home"]["recentlyDeleted"].is_null());
  // It is in the store again: the next run lists it.
  restart("en");
  EXPECT_EQ(core().projects().size(), 2u);
}

TEST_F(AppCoreTest, DeletingKeepsHistoryAndExportRecordsAndAnEmptyListBringsTheDemoBack) {
  store_projects({project("a", "Alpha")});
  restart();
  core().open_project("a");
  core().close_project();
  model::ExportRecord record;
  record.id = "e1";
  record.project_id = "a";
  ASSERT_TRUE(store::add_export_record(m_store, record).ok());
  core().delete_project("a");
  EXPECT_TRUE(core().projects().empty());
  EXPECT_EQ(*m_store.get(store::k_projects_key), "[]");
  EXPECT_EQ(history_labels("a").size(), 1u);
  EXPECT_EQ(store::read_export_records(m_store).size(), 1u);
  restart();
  ASSERT_EQ(core().projects().size(), 1u);
  EXPECT_EQ(core().projects()[0]->id, model::k_demo_project_id);
}

TEST_F(AppCoreTest, HomeListShowsFiveRowsAndSortsByStoredName) {
  std::vector<model::Project> projects;
  const char* names[] = {"delta", "Alpha", "charlie", "Bravo", "echo", "Foxtrot"};
  for (int i = 0; i < 6; ++i) {
    model::Project p = project(numbered("p", i), names[i]);
    p.updated_at = support::iso_utc_ms(k_start - 1000 * i);
    projects.push_back(p);
  }
  store_projects(projects);
  restart("en");
  auto ids = [&] {
    std::string out;
    for (const auto& p : core().listed_projects().rows) out += p.name + ",";
    return out;
  };
  EXPECT_EQ(ids(), "delta,Alpha,charlie,Bravo,echo,");
  core().set_list_order(ListOrder::name);
  EXPECT_EQ(ids(), "Alpha,Bravo,charlie,delta,echo,");
  core().set_list_expanded(true);
  EXPECT_EQ(ids(), "Alpha,Bravo,charlie,delta,echo,Foxtrot,");
}

TEST_F(AppCoreTest, VersionHistoryListsTheFiveNewestOfTwelveSnapshots) {
  core().start();
  core().new_project();
  for (int i = 0; i < 11; ++i) {
    m_clock.advance(1000);
    core().save();
  }
  ASSERT_EQ(store::read_history(m_store, core().open()->id).size(), 12u);
  const auto shown = core().version_history();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].at, support::iso_utc_ms(k_start + 11000));
  EXPECT_EQ(shown[4].at, support::iso_utc_ms(k_start + 7000));
  EXPECT_EQ(core().message(), "Kaydedildi");
}

TEST_F(AppCoreTest, SaveStatusReadsSavingFor120MillisecondsAndErrorUntilASaveSucceeds) {
  core().start();
  core().new_project();
  EXPECT_EQ(core().save_status(), SaveStatus::saving);
  EXPECT_TRUE(core().leave_guard());
  m_clock.advance(120);
  EXPECT_EQ(core().save_status(), SaveStatus::saved);
  EXPECT_FALSE(core().leave_guard());

  m_store.fail_writes(true);
  core().set_product_field("title", "lost?");
  EXPECT_EQ(core().save_status(), SaveStatus::error);
  EXPECT_TRUE(core().unsaved_changes());
  EXPECT_EQ(core().leave_guard(), "Kaydedilmemiş değişiklikler var.");
  EXPECT_EQ(core().open()->product.title, "lost?");
  m_clock.advance(1000);
  EXPECT_EQ(core().save_status(), SaveStatus::error);

  m_store.fail_writes(false);
  core().set_product_field("title", "kept");
  m_clock.advance(120);
  EXPECT_EQ(core().save_status(), SaveStatus::saved);
  EXPECT_FALSE(core().unsaved_changes());
}

TEST_F(AppCoreTest, EditsWithinNinetySecondsMakeOneSnapshotAndANewRunStartsAgain) {
  core().start();
  core().new_project();
  const std::string id = core().open()->id;
  for (int i = 0; i < 5; ++i) {
    m_clock.advance(10000);
    core().set_product_field("title", std::string(i + 1, 'x'));
  }
  EXPECT_EQ(history_labels(id), std::vector<std::string>{"autosave"});
  restart();
  core().open_project(id);
  EXPECT_EQ(history_labels(id), (std::vector<std::string>{"language sync open", "autosave"}));
}

TEST_F(AppCoreTest, ProductNameNamesTheProjectUntilTheUserDoes) {
  core().start("en");
  core().new_project();
  // The name follows every keystroke, and the default name comes back with an empty field.
  for (std::string_view typed : {"C", "Ca", "Cat", "Cat Planner"}) {
    core().set_product_field("name", typed);
    EXPECT_EQ(core().open()->name, typed);
  }
  core().set_product_field("name", "");
  EXPECT_EQ(core().open()->name, "New Project");
  EXPECT_NE(core().open()->project_name_edited, true);
  core().set_product_field("name", "Dog Planner");
  EXPECT_EQ(core().open()->name, "Dog Planner");
  // A draft that fills the product name names the project too, and typing takes over.
  core().set_product_field("name", "");
  core().choose_industry("digital");
  const std::string drafted = core().open()->product.name;
  ASSERT_FALSE(drafted.empty());
  EXPECT_EQ(core().open()->name, drafted);
  core().set_product_field("name", "Ceramic Mug");
  EXPECT_EQ(core().open()->name, "Ceramic Mug");

  core().set_project_name("");
  EXPECT_EQ(core().open()->name, "New Project");
  EXPECT_EQ(core().open()->project_name_edited, true);
  core().set_product_field("name", "Bird Planner");
  EXPECT_EQ(core().open()->name, "New Project");

  core().suggest_name();
  EXPECT_EQ(core().open()->name, "Bird Planner");
  core().set_category_field("format", "PDF");
  core().set_category_field("format", "ZIP");
  ASSERT_EQ(core().open()->product.extra.size(), 1u);
  EXPECT_EQ(core().open()->product.extra[0].second, "ZIP");
}

TEST_F(AppCoreTest, ChoosingTheSocialGroupResetsPlatformsAndCategoryButKeepsTexts) {
  core().start("en");
  core().new_project();
  core().tick_platform("etsy");
  core().tick_platform("amazon");
  core().tick_platform("etsy");
  EXPECT_EQ(core().open()->selected_platform_ids, std::vector<std::string>{"amazon"});
  core().star_platform("instagram");
  core().set_product_field("title", "My own title");
  core().choose_group("social");
  const model::Project& p = *core().open();
  EXPECT_EQ(p.group, "social");
  EXPECT_EQ(p.active_platform_id, "facebook");
  EXPECT_TRUE(p.selected_platform_ids.empty());
  EXPECT_EQ(p.favorite_platform_ids, std::vector<std::string>{"instagram"});
  EXPECT_EQ(p.category_id, "socialContent");
  EXPECT_EQ(p.product.title, "My own title");
}

TEST_F(AppCoreTest, SalesLanguageSwitchKeepsLockedTitleAndReplacesTheOtherTexts) {
  core().start("en");
  core().new_project();
  core().set_product_field("name", "Budget Planner");
  for (std::string_view field : {"title", "summary", "target", "included", "keywords", "license"}) {
    core().set_product_field(field, std::string("typed ") + std::string(field));
  }
  core().toggle_lock("title");
  core().choose_sales_language("es");
  const model::Project& p = *core().open();
  EXPECT_EQ(p.output_language, "es");
  EXPECT_EQ(p.sales_language_selection, "es");
  EXPECT_EQ(p.product.title, "typed title");
  for (const std::string* text : {&p.product.summary, &p.product.target, &p.product.included,
                                  &p.product.keywords, &p.product.license}) {
    EXPECT_EQ(text->rfind("typed ", 0), std::string::npos) << *text;
    EXPECT_FALSE(text->empty());
  }

  const model::Project before = *core().open();
  core().choose_sales_language("all");
  EXPECT_EQ(core().open()->sales_language_selection, "all");
  EXPECT_EQ(core().open()->output_language, "es");
  EXPECT_EQ(core().open()->product.summary, before.product.summary);
  EXPECT_EQ(core().message(),
            "All sales languages selected. The editor stays in the interface language.");
}

TEST_F(AppCoreTest, TextsReplacedByASalesLanguageChangeComeBackWithUndo) {
  core().start("en");
  core().new_project();
  // Nothing typed yet: the draft replaces nothing of the user's, nothing to undo.
  core().choose_sales_language("tr");
  EXPECT_FALSE(core().notice().has_value());

  core().set_product_field("title", "Close trial 2 lic");
  core().set_product_field("summary", "Typed by hand");
  const model::Project typed = *core().open();
  m_clock.advance(1000);
  core().choose_sales_language("es");
  ASSERT_NE(core().open()->product.title, "Close trial 2 lic");
  ASSERT_TRUE(core().notice().has_value());
  EXPECT_EQ(core().notice()->text,
            "The sales language changed; the texts you typed were replaced by drafts in the new "
            "language.");
  EXPECT_EQ(build_view_model(core())["notice"]["undoLabel"], "Undo");
  EXPECT_EQ(history_labels(typed.id).front(), "before sales language change");

  m_clock.advance(1000);
  core().undo();
  const model::Project& back = *core().open();
  EXPECT_EQ(back.product.title, "Close trial 2 lic");
  EXPECT_EQ(back.product.summary, "Typed by hand");
  EXPECT_EQ(back.output_language, typed.output_language);
  EXPECT_EQ(core().notice()->text, "Undone.");
  EXPECT_FALSE(core().notice()->undo.has_value());
  // What the undo replaced is in the history too, and nothing is undone twice.
  EXPECT_EQ(history_labels(typed.id).front(), "before undo");
  core().undo();
  EXPECT_EQ(core().open()->product.title, "Close trial 2 lic");
  core().set_step(2);
  EXPECT_FALSE(core().notice().has_value());
}

// A suggestion over a text the user had offers the way back; over an empty field it replaces
// nothing of theirs and offers none.
TEST_F(AppCoreTest, ASuggestionOverTypedTextComesBackWithUndo) {
  struct Case {
    std::string_view field;  // "" suggests the project name
    std::string_view typed;  // "" leaves the field as the draft left it empty
  };
  // clang-format off
  const Case cases[] = {
      {"title",    "My hand-made title"},
      {"summary",  "Summary typed by hand"},
      {"keywords", "mug, my own words"},
      {"",         "A name of my own"},
      {"title",    ""},
  };
  // clang-format on
  core().start("en");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " / " + std::string(c.typed));
    core().new_project();
    core().set_product_field("name", "Ceramic Mug");
    core().set_product_field("title", "");
    if (c.field.empty()) {
      core().set_project_name(c.typed);
    } else {
      core().set_product_field(c.field, c.typed);
    }
    core().dismiss_notice();
    const model::Project typed = *core().open();
    m_clock.advance(1000);
    if (c.field.empty()) {
      core().suggest_name();
    } else if (c.field == "keywords") {
      core().suggest_keywords();
    } else {
      core().suggest(c.field);
    }
    const model::Project& suggested = *core().open();
    const std::string now =
        c.field.empty() ? suggested.name : *model::product_text(suggested.product, c.field);
    ASSERT_NE(now, c.typed);
    if (c.typed.empty()) {
      EXPECT_FALSE(core().notice().has_value());
      continue;
    }
    ASSERT_TRUE(core().notice().has_value());
    EXPECT_EQ(core().notice()->text, "The suggestion replaced the text you had.");
    EXPECT_EQ(history_labels(typed.id).front(), "before suggestion");
    m_clock.advance(1000);
    core().undo();
    const model::Project& back = *core().open();
    EXPECT_EQ(c.field.empty() ? back.name : *model::product_text(back.product, c.field), c.typed);
  }
}

// Each group keeps its ticks, scope and industry while another is looked at; the change that
// replaced them offers Undo.
TEST_F(AppCoreTest, AGroupLookedAtAndLeftGivesBackTheChoicesOfTheFirst) {
  core().start("en");
  core().new_project();
  for (std::string_view id : {"etsy", "amazon", "shopify"}) core().tick_platform(id);
  core().choose_platform("amazon");
  core().choose_scope("selected");
  const model::Project marketplace = *core().open();

  m_clock.advance(1000);
  core().choose_group("social");
  EXPECT_TRUE(core().open()->selected_platform_ids.empty());
  EXPECT_EQ(core().open()->category_id, "socialContent");
  ASSERT_TRUE(core().notice().has_value());
  EXPECT_TRUE(core().notice()->undo.has_value());
  EXPECT_EQ(history_labels(marketplace.id).front(), "before group change");
  core().tick_platform("instagram");

  m_clock.advance(1000);
  core().choose_group("marketplace");
  const model::Project back = *core().open();
  EXPECT_EQ(back.selected_platform_ids, marketplace.selected_platform_ids);
  EXPECT_EQ(back.active_platform_id, "amazon");
  EXPECT_EQ(back.scope_mode, marketplace.scope_mode);
  EXPECT_EQ(back.category_id, marketplace.category_id);
  EXPECT_EQ(back.subcategory, marketplace.subcategory);

  // The way back to social media keeps its tick too, through the project file.
  const auto reread = model::project_from_json(model::to_json(back));
  ASSERT_EQ(reread.group_choices.size(), 2u);
  EXPECT_EQ(model::to_json(reread), model::to_json(back));
  core().choose_group("social");
  EXPECT_EQ(core().open()->selected_platform_ids, std::vector<std::string>{"instagram"});

  // Undo of a group change brings back the group and its ticks.
  core().undo();
  EXPECT_EQ(core().open()->group, "marketplace");
  EXPECT_EQ(core().open()->selected_platform_ids, marketplace.selected_platform_ids);
}

// Across groups the ticks are not the group's: another group keeps them and the scope, and
// changes only the industry and the platform in focus.
TEST_F(AppCoreTest, AnotherGroupKeepsTheTicksOfAScopeAcrossGroups) {
  core().start("en");
  core().new_project();
  core().choose_scope("across");
  for (std::string_view id : {"etsy", "instagram"}) core().tick_platform(id);
  m_clock.advance(1000);
  core().choose_group("social");
  const model::Project& social = *core().open();
  EXPECT_EQ(social.scope_mode, "across");
  EXPECT_EQ(social.selected_platform_ids, (std::vector<std::string>{"etsy", "instagram"}));
  EXPECT_EQ(social.category_id, "socialContent");
  EXPECT_EQ(social.active_platform_id, "facebook");
  ASSERT_TRUE(core().notice().has_value());
  EXPECT_EQ(core().notice()->text,
            "The group changed; your industry was replaced by this group's. Your ticked "
            "platforms stay.");
  std::vector<std::string> scope;
  for (const auto* profile : core().scope()) scope.push_back(profile->id);
  EXPECT_EQ(scope, (std::vector<std::string>{"etsy", "instagram"}));
}

TEST_F(AppCoreTest, AVersionFromTheHistoryIsRestoredAndTheRestoreCanBeUndone) {
  core().start("en");
  core().new_project();
  core().set_product_field("title", "First title");
  core().save();  // a snapshot
  const std::string entry = store::read_history(m_store, core().open()->id).front().id;
  m_clock.advance(1000);
  core().set_product_field("title", "Second title");

  core().toggle_version_preview(entry);
  ASSERT_TRUE(core().version_preview().has_value());
  core().set_step(3);
  const Json preview = build_view_model(core())["work"]["preview"];
  ASSERT_FALSE(preview["versionTexts"].is_null());
  EXPECT_EQ(preview["versionTexts"][2]["value"], "First title");
  EXPECT_EQ(preview["versions"][0]["label"], "Manual save");

  m_clock.advance(1000);
  core().restore_version(entry);
  EXPECT_EQ(core().open()->product.title, "First title");
  EXPECT_EQ(core().open()->step, 3);  // the user stays on the step where they chose it
  EXPECT_FALSE(core().version_preview().has_value());
  ASSERT_TRUE(core().notice()->undo.has_value());
  EXPECT_EQ(history_labels(core().open()->id).front(), "before restore");
  m_clock.advance(1000);
  core().undo();
  EXPECT_EQ(core().open()->product.title, "Second title");

  core().restore_version("no-such-entry");
  EXPECT_EQ(core().open()->product.title, "Second title");
}

TEST_F(AppCoreTest, ASubcategoryMissingFromTheSpanishListBecomesItsFirst) {
  core().start("en");
  core().new_project();
  core().choose_subcategory("Template");
  core().choose_sales_language("es");
  EXPECT_EQ(core().open()->subcategory, "Planner");
  core().choose_subcategory("Plantilla");
  core().choose_sales_language("en");
  EXPECT_EQ(core().open()->subcategory, "Planner");
}

TEST_F(AppCoreTest, ChangingIndustryFillsOnlyEmptyTexts) {
  core().start("en");
  core().new_project();
  core().set_product_field("title", "Typed title");
  core().choose_industry("physical");
  EXPECT_EQ(core().open()->category_id, "physical");
  EXPECT_EQ(core().open()->subcategory, "General product");
  EXPECT_EQ(core().open()->product.title, "Typed title");
  EXPECT_FALSE(core().open()->product.summary.empty());
  core().toggle_lock("summary");
  const std::string summary = core().open()->product.summary;
  core().set_product_field("summary", "");
  core().suggest("summary");  // locked: no suggestion
  EXPECT_EQ(core().open()->product.summary, "");
  core().toggle_lock("summary");
  core().suggest("summary");
  EXPECT_FALSE(core().open()->product.summary.empty());
}

TEST_F(AppCoreTest, ChangeProjectFillsFromTheDraftOnlyWhenAsked) {
  core().start("en");
  core().new_project();
  core().change_project([](model::Project& p) { p.step = 2; });
  EXPECT_EQ(core().open()->step, 2);
  EXPECT_TRUE(core().open()->product.title.empty());
  core().change_project([](model::Project& p) { p.scope_mode = "all"; }, AppCore::DraftFill::yes);
  EXPECT_EQ(core().open()->scope_mode, "all");
  EXPECT_FALSE(core().open()->product.title.empty());
  EXPECT_FALSE(core().open()->product.name.empty());
  EXPECT_EQ(core().open()->step, 2) << "the rest stays as it was";
}

TEST_F(AppCoreTest, ProviderChoiceAndDryRun) {
  core().start("en");
  core().new_project();
  core().choose_provider("deepl");
  EXPECT_EQ(core().open()->translation_provider_id, "deepl");
  EXPECT_TRUE(core().message().ends_with(" is not configured yet. No live request will be sent."))
      << core().message();
  core().choose_provider("nonsense");
  EXPECT_EQ(core().open()->translation_provider_id, "offline-manual-review");
  EXPECT_EQ(core().message(), "Offline/manual translation review provider selected.");

  const std::string saved_at = *core().last_saved();
  m_clock.advance(1000);
  core().dry_run();
  EXPECT_FALSE(core().dry_run_running());
  ASSERT_TRUE(core().dry_run_result());
  EXPECT_EQ(core().dry_run_result()->provider_id, "offline-manual-review");
  EXPECT_EQ(*core().last_saved(), saved_at);  // a dry run does not save
  EXPECT_NE(core().message().find(": provider test completed. No live request was sent."),
            std::string::npos);
}

TEST_F(AppCoreTest, ExternalLinksAreCheckedAndFallBackToTheClipboard) {
  core().start("en");
  const std::string invalid[] = {"", "   ", "ftp://x.example", "www.etsy.com",
                                 "javascript:alert(1)"};
  for (const auto& address : invalid) {
    core().set_message("");
    EXPECT_TRUE(core().open_external_link(address).empty()) << address;
    EXPECT_EQ(core().message(), "Platform link is invalid.") << address;
  }
  const Effects effects = core().open_external_link("  HTTPS://www.Etsy.com/sell ");
  ASSERT_EQ(effects.size(), 1u);
  const auto& open = std::get<OpenExternal>(effects[0]);
  EXPECT_EQ(open.address, "HTTPS://www.Etsy.com/sell");

  const Effects fallback = core().effect_failed(effects[0]);
  ASSERT_EQ(fallback.size(), 1u);
  EXPECT_EQ(std::get<CopyText>(fallback[0]).text, "HTTPS://www.Etsy.com/sell");
  EXPECT_EQ(core().message(),
            "Could not open the link automatically. The link was copied if clipboard access is "
            "available: HTTPS://www.Etsy.com/sell");

  // The language of the message is the open project's.
  core().new_project();
  core().change_project([](model::Project& p) { p.app_language = "tr"; });
  core().open_external_link("mailto:x");
  EXPECT_EQ(core().message(), "Platform bağlantısı geçersiz.");

  const auto hub = core().open_hub_page();
  EXPECT_EQ(std::get<OpenExternal>(hub[0]).address, hub_page_address("en"));
  const auto support_page = core().open_menu_support_page();
  EXPECT_EQ(std::get<OpenExternal>(support_page[0]).address, hub_page_address("tr") + "/support");
}

TEST_F(AppCoreTest, ImportAddsANewProjectOrAlertsOrIgnores) {
  core().start("en");
  model::Project source = project("src", "From a file");
  source.app_language = "tr";
  source.step = 3;
  const std::string file = model::project_file_content(source, "en", k_start - 1000);

  m_clock.advance(5000);
  EXPECT_TRUE(core().import_project(file).empty());
  ASSERT_NE(core().open(), nullptr);
  EXPECT_NE(core().open()->id, "src");
  EXPECT_EQ(core().open()->name, "From a file");
  EXPECT_EQ(core().open()->step, 3);
  EXPECT_EQ(core().open()->app_language, "en");
  EXPECT_EQ(core().open()->updated_at, support::iso_utc_ms(k_start + 5000));
  EXPECT_EQ(store::read_session(m_store).project_id, core().open()->id);
  EXPECT_FALSE(build_view_model(core())["notice"].is_object()) << "a name not listed before";
  const std::size_t first = core().projects().size();
  // The same file again: a second project of that name, and the user is told so.
  EXPECT_TRUE(core().import_project(file).empty());
  EXPECT_EQ(build_view_model(core())["notice"]["text"],
            "Added as a second project named “From a file”.");
  const std::size_t count = core().projects().size();
  EXPECT_EQ(count, first + 1);

  const Effects alert = core().import_project("{not json");
  ASSERT_EQ(alert.size(), 1u);
  EXPECT_EQ(std::get<Alert>(alert[0]).message, "Proje dosyası okunamadı.");
  EXPECT_TRUE(core().import_project(R"({"fileType":"kpublish-backup","projects":[]})").empty());
  EXPECT_EQ(core().projects().size(), count);

  const Effects backup = core().make_backup();
  ASSERT_EQ(backup.size(), 1u);
  const auto& file_effect = std::get<SaveFile>(backup[0]);
  EXPECT_EQ(file_effect.file_name, "korvessa-publish-backup.ppb");
  EXPECT_EQ(file_effect.mime_type, "application/json");
  auto parsed = support::parse_json(file_effect.bytes);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ((*parsed)["projects"].size(), count);
}

// A damaged picture among picked files is refused; the message line names it and says what is
// wrong with it in the interface language. A file that is only too large has no such reason.
TEST_F(AppCoreTest, ADamagedPictureIsNamedWithWhatIsWrongInTheInterfaceLanguage) {
  images::PixelBuffer px{40, 30, std::vector<std::uint8_t>(40 * 30 * 3, 90)};
  const std::string png = images::encode_image(px.view(), images::OutputFormat::png, 0).value();
  const std::string cut = png.substr(0, png.size() / 2);
  struct Case {
    std::string lang;
    images::PickedFile file;
    std::string message;
  };
  const Case cases[] = {
      {"en",
       {"cut.png", "image/png", cut},
       "Bazı dosyalar okunamadı: cut.png (the file ends early)"},
      {"tr",
       {"cut.png", "image/png", cut},
       "Bazı dosyalar okunamadı: cut.png (dosya erken bitiyor)"},
      {"en",
       {"huge.png", "image/png", images::testing::png_header_only(100000, 100000)},
       "Bazı dosyalar okunamadı: huge.png"},
  };
  for (const Case& c : cases) {
    m_core = std::make_unique<AppCore>(AppCore::Dependencies{
        .store = m_store, .clock = m_clock, .ids = m_ids, .work_dir = m_work});
    core().start(c.lang);
    core().new_project();
    const std::vector<images::PickedFile> files = {c.file};
    core().add_files(files);
    EXPECT_TRUE(core().open()->images.empty()) << c.file.name;
    EXPECT_EQ(core().message(), c.message) << c.lang;
  }
}

TEST_F(AppCoreTest, PickedPicturesAndImportedOriginalsAreKeptByHashBesideTheReducedCopy) {
  auto originals = std::make_shared<store::MemoryOriginals>();
  m_core = std::make_unique<AppCore>(AppCore::Dependencies{.store = m_store,
                                                           .clock = m_clock,
                                                           .ids = m_ids,
                                                           .work_dir = m_work,
                                                           .originals = originals});
  core().start("en");
  core().new_project();
  images::PixelBuffer px{1600, 1200, std::vector<std::uint8_t>(1600 * 1200 * 3, 90)};
  const std::string photo = images::encode_image(px.view(), images::OutputFormat::png, 0).value();
  const std::vector<images::PickedFile> files = {{"photo.png", "image/png", photo},
                                                 {"clip.mp4", "video/mp4", "not a picture"}};
  core().add_files(files);
  ASSERT_EQ(core().open()->images.size(), 2u);
  const model::ProjectImage& picked = core().open()->images[0];
  EXPECT_EQ(picked.original_hash, store::original_hash(photo));
  EXPECT_TRUE(picked.data_url.starts_with("data:image/jpeg;base64,"));
  EXPECT_LT(picked.data_url.size(), photo.size());
  EXPECT_FALSE(core().open()->images[1].has_original());
  EXPECT_EQ(originals->reader()(picked.original_hash), photo);

  // A project file that carries an original: kept the same way, the store's copy names it.
  model::Project carried = project("src", "Carried");
  model::ProjectImage image;
  image.id = "i";
  image.data_url = picked.data_url;
  image.media_type = "image/png";
  image.original_data_url = support::build_data_url_base64("image/png", "other bytes");
  carried.images.push_back(image);
  support::Json file = model::project_file_json(carried, "en", k_start);
  file["project"]["images"][0]["originalDataUrl"] = image.original_data_url.str();
  EXPECT_TRUE(core().import_project(support::stringify(file)).empty());
  ASSERT_EQ(core().open()->images.size(), 1u);
  EXPECT_EQ(core().open()->images[0].original_hash, store::original_hash("other bytes"));
  EXPECT_TRUE(core().open()->images[0].original_data_url.empty());
  EXPECT_EQ(originals->size(), 2u);
  const std::string stored = m_store.get(store::k_projects_key).value_or("");
  EXPECT_NE(stored.find(store::original_hash("other bytes")), std::string::npos);
  EXPECT_EQ(stored.find(support::base64_encode("other bytes")), std::string::npos);
}

TEST_F(AppCoreTest, AnOpenedProjectFileIsImportedAndOpened) {
  store_projects({project("stored", "Stored")});
  restart("en");
  model::Project source = project("src", "Opened by a double-click");
  source.step = 2;
  // The content decides, whatever the name says.
  EXPECT_TRUE(
      core().open_file("x.ppb", model::project_file_content(source, "en", k_start)).empty());
  ASSERT_NE(core().open(), nullptr);
  EXPECT_EQ(core().screen(), "work");
  EXPECT_EQ(core().open()->name, "Opened by a double-click");
  EXPECT_NE(core().open()->id, "src");
  EXPECT_EQ(core().open()->step, 2);
  EXPECT_EQ(core().projects().size(), 2u);
  EXPECT_EQ(core().restore_offer(), 0u);
}

TEST_F(AppCoreTest, AnOpenedBackupIsOfferedThenAddedBesideTheStoredProjects) {
  store_projects({project("a", "Stored A"), project("b", "Stored B")});
  restart("en");
  // The backup holds one of the stored projects and two others.
  const std::vector<model::Project> backed_up = {project("b", "Backed-up B"), project("c", "C"),
                                                 project("d", "D")};
  const std::string backup = model::backup_content(backed_up, k_start);

  EXPECT_TRUE(core().open_file("korvessa-publish-backup.ppb", backup).empty());
  EXPECT_EQ(core().restore_offer(), 3u);
  EXPECT_EQ(core().projects().size(), 2u) << "nothing is added before the user says yes";
  EXPECT_EQ(core().screen(), "home");
  // The page asks with the core's words and its two actions' labels.
  const support::Json offer = build_view_model(core())["restoreOffer"];
  EXPECT_EQ(offer["count"], 3);
  EXPECT_EQ(offer["question"],
            "Add the 3 project(s) of the backup file to the list? Stored projects stay as they "
            "are.");
  EXPECT_EQ(offer["confirm"], "Add projects");
  EXPECT_EQ(offer["cancel"], "Cancel");

  EXPECT_TRUE(core().dismiss_restore().empty());
  EXPECT_TRUE(build_view_model(core())["restoreOffer"].is_null());
  EXPECT_EQ(core().restore_offer(), 0u);
  EXPECT_EQ(core().projects().size(), 2u);

  // A backup picked in Import is offered the same way.
  EXPECT_TRUE(core().import_project(backup).empty());
  EXPECT_EQ(core().restore_offer(), 3u);
  EXPECT_EQ(core().projects().size(), 2u);
  EXPECT_TRUE(core().dismiss_restore().empty());

  (void)core().open_file("renamed.json", backup);
  EXPECT_TRUE(core().restore_backup().empty());
  EXPECT_EQ(core().restore_offer(), 0u);
  EXPECT_EQ(core().message(), "3 project(s) restored from the backup.");
  EXPECT_EQ(core().screen(), "home") << "the screen stays as it was";
  std::vector<std::string> names, ids;
  for (const auto& p : core().projects()) {
    names.push_back(p->name);
    ids.push_back(p->id);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Backed-up B", "C", "D", "Stored A", "Stored B"}));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "every restored project is new";
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "b"), 1) << "the stored B is untouched";
  restart("en");
  EXPECT_EQ(core().projects().size(), 5u);
  EXPECT_TRUE(core().restore_backup().empty()) << "no offer, nothing happens";
  EXPECT_EQ(core().projects().size(), 5u);
}

// The reduced list is the last resort of a full store: the save goes on, and says what it did.
TEST_F(AppCoreTest, ASaveThatCouldWriteOnlyTheReducedListTellsTheUser) {
  std::vector<model::Project> stored;
  for (int i = 0; i < 45; ++i) {
    model::Project p = project("s" + std::to_string(i), "S");
    p.images.push_back(model::ProjectImage{"img",
                                           "big.jpg",
                                           "data:image/jpeg;base64," + std::string(230000, 'A'),
                                           {"cover"},
                                           "image/jpeg"});
    stored.push_back(p);
  }
  store_projects(stored);
  restart("en");
  core().open_project("s0");
  m_store.set_quota(std::size_t{1} << 20);
  core().set_product_field("title", "typed while full");
  EXPECT_EQ(core().save_status(), SaveStatus::saving);  // then saved: the write succeeded
  ASSERT_TRUE(core().notice());
  EXPECT_EQ(core().notice()->text.rfind("The disk is full: only the 40 newest projects", 0), 0u);
  EXPECT_EQ(core().projects().size(), 45u) << "the run keeps every project";
  m_store.set_quota(std::nullopt);
  core().set_product_field("title", "typed with room again");
  EXPECT_FALSE(core().notice() && core().notice()->text.rfind("The disk is full", 0) == 0);
  EXPECT_EQ(support::parse_json(*m_store.get(store::k_projects_key))->size(), 45u);
}

TEST_F(AppCoreTest, ARestoreAddsEveryProjectBesideALongList) {
  std::vector<model::Project> stored;
  for (int i = 0; i < 100; ++i) stored.push_back(project("s" + std::to_string(i), "S"));
  store_projects(stored);
  restart("en");
  const std::string backup = model::backup_content(
      std::vector<model::Project>{project("x", "X"), project("y", "Y")}, k_start);
  (void)core().open_file("b.ppb", backup);
  EXPECT_EQ(core().restore_offer(), 2u);
  (void)core().restore_backup();
  ASSERT_EQ(core().projects().size(), 102u);
  EXPECT_EQ(core().projects().back()->id, "s99") << "the oldest stored project stays";
  restart("en");
  EXPECT_EQ(core().projects().size(), 102u);
}

TEST_F(AppCoreTest, HtmlPreviewEscapesTextsAndFallsBackToAFile) {
  core().start("en");
  core().new_project();
  core().set_product_field("title", "Tom & Jerry <Deluxe> \"quoted\" 'single'");
  const Effects effects = core().html_preview();
  ASSERT_EQ(effects.size(), 1u);
  const auto& document = std::get<OpenDocument>(effects[0]);
  EXPECT_NE(
      document.html.find(
          "<title>Tom &amp; Jerry &lt;Deluxe&gt; &quot;quoted&quot; &#39;single&#39;</title>"),
      std::string::npos);
  EXPECT_EQ(document.html.find("<Deluxe>"), std::string::npos);
  EXPECT_NE(document.html.find("No image"), std::string::npos);
  EXPECT_EQ(document.html.find("class=\"thumb\""), std::string::npos);
  EXPECT_NE(document.html.find("Add to cart"), std::string::npos);
  EXPECT_EQ(document.file_name, "tom-jerry-deluxe-quoted-single.html");

  const Effects fallback = core().effect_failed(effects[0]);
  ASSERT_EQ(fallback.size(), 1u);
  const auto& saved = std::get<SaveFile>(fallback[0]);
  EXPECT_EQ(saved.mime_type, "text/html;charset=utf-8");
  EXPECT_EQ(saved.bytes, document.html);
  EXPECT_EQ(core().message().rfind("Preview HTML file was prepared.", 0), 0u);
}

TEST(PreviewFileName, KeepsLatinLettersDigitsDashesAndUnderscores) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Minimal Budget Planner", "minimal-budget-planner.html"},
      {"  Çanta   Ağacı_v2 ", "canta-agac_v2.html"},  // ı has no decomposition: dropped
      {"Café – Crème", "cafe-creme.html"},
      {"新项目", "korvessa-publish-preview.html"},
      {"!!!", "korvessa-publish-preview.html"},
      {"ﬁne Ⅻ", "fine-xii.html"},  // compatibility forms decompose
  };
  for (const auto& [title, expected] : cases)
    EXPECT_EQ(preview_file_name(title), expected) << title;
}

}  // namespace
}  // namespace korvessa::app

namespace korvessa::app {
namespace {

TEST_F(AppCoreTest, ExportResultStaysAcrossProjectsAndALogFailureShowsNoNewResult) {
  core().start("en");
  core().new_project();
  core().set_product_field("name", "Desk Lamp");
  const std::string first_project = core().open()->id;
  const Effects effects = core().export_pack();
  ASSERT_EQ(effects.size(), 1u);
  const auto& archive = std::get<SaveFile>(effects[0]);
  EXPECT_EQ(archive.mime_type, "application/zip");
  EXPECT_TRUE(std::filesystem::exists(archive.path));
  ASSERT_TRUE(core().last_export());
  EXPECT_EQ(archive.file_name, core().last_export()->file_name);
  EXPECT_EQ(core().last_export()->project_id, first_project);
  EXPECT_EQ(core().message(), "Package prepared: " + archive.file_name);
  EXPECT_EQ(core().export_history().size(), 1u);

  // Another project shows the same result until it is exported itself.
  core().new_project();
  EXPECT_EQ(core().last_export()->project_id, first_project);
  EXPECT_TRUE(core().export_history().empty());
  core().choose_sales_language("all");
  m_clock.advance(1000);
  const std::string message_before = core().message();

  // The archive is handed over all the same; a log that cannot be written ends the export
  // there: neither the new result nor the message, and the save status says so.
  m_store.fail_writes(true);
  const Effects second = core().export_pack();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(core().last_export()->project_id, first_project);
  EXPECT_EQ(core().message(), message_before);
  EXPECT_EQ(core().save_status(), SaveStatus::error);
  m_store.fail_writes(false);
  EXPECT_TRUE(core().export_history().empty());

  const Effects copy = core().copy_file_name();
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(std::get<CopyText>(copy[0]).text, archive.file_name);
  EXPECT_EQ(core().message(), "File name copied.");
  core().effect_failed(copy[0]);
  EXPECT_EQ(core().message(), "File name: " + archive.file_name);
}

}  // namespace
}  // namespace korvessa::app

namespace korvessa::app {
namespace {

// Long work held back until the test lets it run, as a slow worker would.
class HeldWorkTest : public AppCoreTest {
 protected:
  AppCore& held_core() {
    if (!m_core) {
      AppCore::Dependencies dependencies{m_store, m_clock, m_ids, m_work};
      dependencies.run_long_work = [this](std::function<void()> work) {
        m_held.push_back(std::move(work));
      };
      m_core = std::make_unique<AppCore>(std::move(dependencies));
    }
    return *m_core;
  }
  // Runs the held work number `index` (in the order it was started).
  void finish(std::size_t index) { m_held.at(index)(); }

  static std::vector<images::PickedFile> clips(std::initializer_list<const char*> names) {
    std::vector<images::PickedFile> out;
    for (const char* name : names) out.push_back({name, "video/mp4", "not decoded"});
    return out;
  }
  std::vector<std::string> item_names(const model::Project& project) {
    std::vector<std::string> out;
    for (const auto& item : project.images) out.push_back(item.name);
    return out;
  }

  std::vector<std::function<void()>> m_held;
};

TEST_F(HeldWorkTest, EditsLandWhileAnExportRunsAndItsResultArrivesWhenCollected) {
  held_core().start("en");
  held_core().new_project();
  held_core().set_product_field("name", "Desk Lamp");
  EXPECT_TRUE(held_core().export_pack().empty());
  ASSERT_EQ(held_core().long_work().size(), 1u);
  EXPECT_EQ(held_core().leave_guard(),
            "Work is still running (a pack, pictures being added or a provider test); leaving "
            "now "
            "loses its result.");

  // The user goes on: a text, a step; a second export of the same project is refused.
  held_core().set_product_field("title", "Typed meanwhile");
  held_core().set_step(1);
  EXPECT_TRUE(held_core().export_pack().empty());
  EXPECT_EQ(held_core().long_work().size(), 1u);
  EXPECT_EQ(held_core().message(),
            "This project's pack is already being prepared; it will be ready when that finishes.");
  EXPECT_FALSE(held_core().long_work_finished());
  EXPECT_TRUE(held_core().collect_long_work().empty());

  finish(0);
  EXPECT_EQ(held_core().long_work().front()->percent(), 100);
  ASSERT_TRUE(held_core().long_work_finished());
  const Effects effects = held_core().collect_long_work();
  ASSERT_EQ(effects.size(), 1u);
  const auto& archive = std::get<SaveFile>(effects[0]);
  EXPECT_TRUE(std::filesystem::exists(archive.path));
  ASSERT_TRUE(held_core().last_export());
  EXPECT_EQ(held_core().message(), "Package prepared: " + archive.file_name);
  EXPECT_TRUE(held_core().long_work().empty());
  m_clock.advance(1000);  // past the moment of "saving"
  EXPECT_EQ(held_core().leave_guard(), std::nullopt);
  EXPECT_EQ(held_core().open()->product.title, "Typed meanwhile");
}

TEST_F(HeldWorkTest, IntakesAppendToTheCurrentProjectInTheOrderTheyWereStarted) {
  held_core().start("en");
  held_core().new_project();
  const std::string first = held_core().open()->id;
  held_core().add_files(clips({"a.mp4", "b.mp4"}));
  held_core().add_files(clips({"c.mp4"}));
  held_core().set_product_field("title", "Typed meanwhile");

  // The second pick is read first: it waits for the first.
  finish(1);
  held_core().collect_long_work();
  EXPECT_TRUE(held_core().open()->images.empty());
  EXPECT_EQ(held_core().long_work().size(), 2u);

  // The user moved on to another project: the pictures still join the first one.
  held_core().new_project();
  const std::string second = held_core().open()->id;
  finish(0);
  held_core().collect_long_work();
  EXPECT_TRUE(held_core().long_work().empty());
  EXPECT_EQ(held_core().open()->id, second);
  EXPECT_TRUE(held_core().open()->images.empty());
  const auto it = std::find_if(held_core().projects().begin(), held_core().projects().end(),
                               [&](const auto& p) { return p->id == first; });
  ASSERT_NE(it, held_core().projects().end());
  EXPECT_EQ(item_names(**it), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
  EXPECT_EQ((*it)->product.title, "Typed meanwhile");
  // And they are stored.
  const auto stored = store::read_projects(m_store).projects;
  const auto kept =
      std::find_if(stored.begin(), stored.end(), [&](const auto& p) { return p.id == first; });
  ASSERT_NE(kept, stored.end());
  EXPECT_EQ(kept->images.size(), 3u);
}

TEST_F(HeldWorkTest, APickPastTheProjectsBoundIsRefusedWhole) {
  held_core().start("en");
  std::string images;
  for (int i = 0; i < 499; ++i)
    images += (i ? "," : "") + std::string(R"({"id":"i)") + std::to_string(i) + R"("})";
  held_core().import_project(R"({"project":{"id":"p","name":"Full","images":[)" + images + "]}}");
  ASSERT_EQ(held_core().open()->images.size(), 499u);
  held_core().add_files(clips({"a.mp4", "b.mp4"}));
  EXPECT_TRUE(held_core().long_work().empty()) << "nothing is read";
  EXPECT_EQ(held_core().message(),
            "A project holds at most 500 images and videos; this one has 499. The chosen files "
            "were not added.");
  held_core().add_files(clips({"a.mp4"}));
  EXPECT_EQ(held_core().long_work().size(), 1u) << "one more fits";
}

TEST_F(HeldWorkTest, AnIntakeForADeletedProjectIsDropped) {
  held_core().start("en");
  held_core().new_project();
  const std::string id = held_core().open()->id;
  held_core().add_files(clips({"a.mp4"}));
  held_core().close_project();
  held_core().delete_project(id);
  finish(0);
  held_core().collect_long_work();
  EXPECT_TRUE(held_core().long_work().empty());
  for (const auto& p : held_core().projects()) EXPECT_NE(p->id, id);
}

TEST(LongWorkThreads, RunsBesideTheCallerAndWaitsForTheWorkWhenDestroyed) {
  std::atomic<bool> release{false};
  std::atomic<int> done{0};
  {
    LongWorkThreads threads;
    auto run = threads.runner();
    for (int i = 0; i < 3; ++i) {
      run([&] {
        while (!release.load()) std::this_thread::yield();
        ++done;
      });
    }
    // The caller was not held up by work that cannot finish yet.
    EXPECT_EQ(done.load(), 0);
    release = true;
  }
  EXPECT_EQ(done.load(), 3);
}

// A picture the store cannot read costs the picture: start says so, the project opens with
// the item marked missing in the Images step, and the review counts it as absent.
TEST(AppCoreOnDisk, ADamagedPictureIsToldAtStartAndMarkedMissing) {
  const support::testing::ScratchFolder scratch;
  const std::filesystem::path dir = scratch.path();
  support::FixedClock clock{k_start};
  support::SequenceIdGenerator ids;
  {
    auto writer = store::open_store_in(dir, store::k_host_store_options);
    ASSERT_TRUE(writer.ok()) << writer.error().message;
    model::Project p = model::make_new_project("en", ids, clock);
    p.id = "p";
    p.active_platform_id = "etsy";
    p.scope_mode = "single";
    for (const char fill : {'A', 'B'}) {
      model::ProjectImage image;
      image.id = std::string(1, fill);
      image.name = std::string(1, fill) + ".png";
      image.media_type = "image/png";
      image.roles = fill == 'A' ? std::vector<std::string>{"cover", "gallery"}
                                : std::vector<std::string>{"gallery"};
      image.data_url = "data:image/png;base64," + std::string(6000, fill);
      p.images.push_back(image);
    }
    ASSERT_TRUE(store::write_projects(**writer,
                                      store::ProjectList{std::make_shared<const model::Project>(p)})
                    .ok());
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / store::k_store_file_name).string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM blobs WHERE text LIKE '\"data:image/png;base64,AAAA%'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  for (int run = 0; run < 2; ++run) {
    auto db = store::open_store_in(dir, store::k_host_store_options);
    ASSERT_TRUE(db.ok()) << db.error().message;
    AppCore core({**db, clock, ids, dir / "work"});
    core.start("en");
    EXPECT_EQ(core.message(),
              run == 0 ? "1 picture(s) could not be read; they are marked missing in their "
                         "projects, add them again. What was found is kept in " +
                             (dir / "damaged").string()
                       : "")
        << "told once";
    ASSERT_EQ(core.projects().size(), 1u);
    core.open_project("p");
    ASSERT_NE(core.open(), nullptr);
    ASSERT_TRUE(dispatch_action(core, Json{{"type", "setStep"}, {"step", 2}}).ok());
    const Json images = build_view_model(core)["work"]["images"];
    ASSERT_EQ(images["items"].size(), 2u);
    EXPECT_EQ(images["items"][0]["name"], "A.png");
    EXPECT_EQ(images["items"][0]["missing"], true);
    EXPECT_EQ(images["items"][0]["missingText"], "This picture could not be read; add it again.");
    EXPECT_FALSE(images["items"][1].contains("missing"));
    EXPECT_EQ(images["counters"][0]["role"], "cover");
    EXPECT_EQ(images["counters"][0]["missing"], true);
    const auto review = core.readiness();
    EXPECT_TRUE(std::any_of(review.issues.begin(), review.issues.end(),
                            [](const auto& issue) { return issue.code == "missing-role-cover"; }));
  }
}

// The same helpers over the hosts' runner, which runs each piece of work on a thread of its own.
class ThreadedWorkTest : public HeldWorkTest {};

// Every kind of long work runs at once while the core answers as a host does (a view, a text
// typed, a collect), and each outcome lands.
TEST_F(ThreadedWorkTest, EveryKindOfLongWorkLandsFromItsOwnThreadWhileTheCoreAnswers) {
  LongWorkThreads threads;
  AppCore::Dependencies dependencies{m_store, m_clock, m_ids, m_work};
  dependencies.run_long_work = threads.runner();
  AppCore core(std::move(dependencies));
  core.start("en");
  (void)core.new_project();
  (void)core.set_product_field("summary", "You will recieve teh file");
  (void)core.set_step(1);
  // Each operation collects what has finished by then.
  Effects effects;
  const auto keep = [&effects](Effects more) {
    for (auto& effect : more) effects.push_back(std::move(effect));
  };
  keep(core.export_pack());
  keep(core.add_files(clips({"a.mp4", "b.mp4"})));
  keep(core.add_files(clips({"c.mp4"})));
  keep(core.dry_run());
  keep(core.check_spelling());  // loads the dictionary unless an earlier case did

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::string title;
  for (int typed = 1; !core.long_work().empty(); ++typed) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << core.long_work().size() << " left";
    (void)build_view_model(core);
    title = numbered("Desk lamp ", typed);
    keep(core.set_product_field("title", title));
    keep(core.collect_long_work());
  }
  keep(core.check_spelling());  // as the page asks when the typing stops

  ASSERT_EQ(effects.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(std::get<SaveFile>(effects[0]).path));
  EXPECT_TRUE(core.last_export());
  EXPECT_EQ(item_names(*core.open()), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
  ASSERT_TRUE(core.dry_run_result());
  EXPECT_EQ(core.open()->product.title, title);
  const Json line = build_view_model(core)["work"]["product"]["qualityCard"]["spelling"];
  EXPECT_FALSE(line["pending"]);
  std::vector<std::string> words;
  for (const Json& w : line["words"]) words.push_back(w["word"].get<std::string>());
  EXPECT_EQ(words, (std::vector<std::string>{"recieve", "teh"}));
}

// On the program's own store, start-up reads only what the home list shows: the list looks
// the same as after the projects are read, in either order, and the projects are read when
// first needed, taking the store as it is then.
TEST(AppCoreOnDisk, StartReadsTheHomeListAndTheProjectsWhenFirstNeeded) {
  const support::testing::ScratchFolder scratch;
  const auto dir = scratch / "data";
  support::FixedClock clock{k_start};
  support::SequenceIdGenerator ids;
  {
    auto writer = store::open_store_in(dir, store::k_host_store_options);
    ASSERT_TRUE(writer.ok()) << writer.error().message;
    store::ProjectList list;
    const char* names[] = {"Zeytin \"sabunu\"", "çiçek", "Ördek\nlamba", "", "Apple", "İğne", "b"};
    for (int i = 0; i < 7; ++i) {
      model::Project p = model::make_new_project("en", ids, clock);
      p.id = numbered("p", i);
      p.name = names[i];
      p.updated_at = support::iso_utc_ms(k_start + (i * 7919) % 5 * 1000);
      model::ProjectImage image;
      image.id = "i";
      image.data_url = "data:image/png;base64," + std::string(6000, char('A' + i));
      p.images.push_back(image);
      list.push_back(std::make_shared<const model::Project>(std::move(p)));
    }
    ASSERT_TRUE(store::write_projects(**writer, list).ok());
  }
  {
    auto opened = store::open_store_in(dir, store::k_host_store_options);
    ASSERT_TRUE(opened.ok());
    store::SqliteStore& db = **opened;
    auto home_of = [](AppCore& core) { return build_view_model(core)["home"]; };
    for (const bool by_name : {false, true}) {
      for (const bool expanded : {false, true}) {
        AppCore lazy({db, clock, ids, dir / "work"});
        lazy.start("en");
        AppCore whole({db, clock, ids, dir / "work"});
        whole.start("en");
        ASSERT_EQ(whole.projects().size(), 7u);  // read now
        for (AppCore* core : {&lazy, &whole}) {
          if (by_name) core->set_list_order(ListOrder::name);
          core->set_list_expanded(expanded);
        }
        EXPECT_EQ(home_of(lazy), home_of(whole)) << by_name << expanded;
      }
    }

    // Another writer breaks the list after start-up: the home list still shows what start-up
    // read; the first action that needs the projects reads them and tells what it found.
    AppCore core({db, clock, ids, dir / "work"});
    core.start("en");
    {
      auto other = store::open_store_in(dir);
      ASSERT_TRUE(other.ok());
      ASSERT_TRUE((*other)->set(store::k_projects_key, "[{\"id\":\"p0\"},").ok());
    }
    EXPECT_EQ(home_of(core)["rows"].size(), 5u);
    core.open_project("p1");
    EXPECT_EQ(core.open(), nullptr);
    EXPECT_EQ(core.projects().size(), 0u);
    EXPECT_NE(core.message().find("could not be read"), std::string::npos) << core.message();
  }
}

}  // namespace
}  // namespace korvessa::app
