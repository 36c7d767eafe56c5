#include "app/view_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/actions.hpp"
#include "model/project_ops.hpp"
#include "store/local_store.hpp"
#include "support/data_url.hpp"
#include "support/scratch.hpp"

namespace korvessa::app {
namespace {

using support::Json;

constexpr support::EpochMs k_start = 1765000000000;

class ViewModelTest : public ::testing::Test {
 protected:
  ViewModelTest() {
    m_core = std::make_unique<AppCore>(AppCore::Dependencies{m_store, m_clock, m_ids, m_work});
  }

  Json act(Json action) {
    auto done = dispatch_action(*m_core, action);
    EXPECT_TRUE(done.ok()) << (done.ok() ? "" : done.error().message);
    return build_view_model(*m_core);
  }

  // A new English project holding `count` pictures "img1"... "imgN" and no roles.
  void new_project_with_pictures(int count) {
    (void)m_core->start("en");
    act({{"type", "newProject"}});
    const std::string data =
        support::build_data_url_base64("image/svg+xml", model::demo_cover_svg());
    std::vector<model::ProjectImage> images;
    for (int i = 1; i <= count; ++i) {
      model::ProjectImage image;
      image.id = "img" + std::to_string(i);
      image.name = "photo-" + std::to_string(i) + ".svg";
      image.data_url = data;
      image.media_type = "image/svg+xml";
      images.push_back(std::move(image));
    }
    (void)m_core->change_project([&](model::Project& p) { p.images = std::move(images); });
  }

  static const Json& field(const Json& fields, std::string_view key) {
    for (const auto& f : fields) {
      if (f["key"] == key) return f;
    }
    static const Json none;
    ADD_FAILURE() << "no field " << key;
    return none;
  }

  store::MemoryStore m_store;
  support::FixedClock m_clock{k_start};
  support::SequenceIdGenerator m_ids;
  support::testing::ScratchFolder m_scratch;
  std::filesystem::path m_work = m_scratch / "work";
  std::unique_ptr<AppCore> m_core;
};

TEST_F(ViewModelTest, FirstStartDrawsTheTurkishHomeWithTheDemo) {
  (void)m_core->start();
  const Json view = build_view_model(*m_core);
  EXPECT_EQ(view["screen"], "home");
  EXPECT_EQ(view["lang"], "tr");
  EXPECT_EQ(view["documentTitle"], "Korvessa® Zidazir");
  EXPECT_EQ(view["texts"]["newProject"], "Yeni Proje");
  EXPECT_FALSE(view.contains("work"));
  const Json& home = view["home"];
  EXPECT_EQ(home["hubLink"], "← Rodirez Iri'a Dön");
  ASSERT_EQ(home["rows"].size(), 1u);
  EXPECT_EQ(home["rows"][0]["name"], "Korvessa Zidazir Demo Paketi");
  EXPECT_TRUE(home["expandLabel"].is_null());
  EXPECT_EQ(home["sortLabel"], "Ada göre");
  EXPECT_TRUE(view["leaveWarning"].is_null());
}

TEST_F(ViewModelTest, HomeListOffersShowAllPastFiveProjectsAndFollowsTheSortToggle) {
  (void)m_core->start("en");
  for (int i = 0; i < 5; ++i) {
    (void)m_core->new_project();
    (void)m_core->close_project();
  }
  Json view = build_view_model(*m_core);
  EXPECT_EQ(view["home"]["rows"].size(), 5u);
  EXPECT_EQ(view["home"]["expandLabel"], "Show all");
  EXPECT_EQ(view["home"]["sortLabel"], "Sort by name");
  view = act({{"type", "toggleListExpanded"}});
  EXPECT_EQ(view["home"]["rows"].size(), 6u);
  EXPECT_EQ(view["home"]["expandLabel"], "×");
  view = act({{"type", "toggleListOrder"}});
  EXPECT_EQ(view["home"]["sortLabel"], "Sort by date");
}

TEST_F(ViewModelTest, HomeSearchCountsWhatItFindsAndArchivedProjectsShowOnRequest) {
  (void)m_core->start("en");
  for (const char* name : {"Desk Lamp", "Tea Glass", "Old Lamp"}) {
    act({{"type", "newProject"}});
    act({{"type", "setProjectName"}, {"text", name}});
    act({{"type", "closeProject"}});
  }
  const std::string old_id = m_core->projects().front()->id;
  act({{"type", "archiveProject"}, {"id", old_id}});
  struct Step {
    Json action;
    std::vector<std::string> names;
    std::string count, archived_label;
  };
  const Step steps[] = {
      {{{"type", "searchProjects"}, {"query", ""}},
       {"Tea Glass", "Desk Lamp", "Korvessa Zidazir Demo Pack"},
       "3 project(s)",
       "Show archived (1)"},
      {{{"type", "searchProjects"}, {"query", "lamp"}},
       {"Desk Lamp"},
       "1 of 3 project(s) found",
       "Show archived (1)"},
      {{{"type", "toggleArchived"}},
       {"[Archived] Old Lamp", "Desk Lamp"},
       "2 of 4 project(s) found",
       "Hide archived"},
      {{{"type", "searchProjects"}, {"query", "nothing like it"}},
       {},
       "0 of 4 project(s) found",
       "Hide archived"},
  };
  for (const auto& step : steps) {
    const Json view = act(step.action);
    const Json& home = view["home"];
    std::vector<std::string> names;
    for (const auto& row : home["rows"]) names.push_back(row["name"]);
    EXPECT_EQ(names, step.names) << step.action;
    EXPECT_EQ(home["search"]["count"], step.count) << step.action;
    EXPECT_EQ(home["search"]["archivedLabel"], step.archived_label) << step.action;
    EXPECT_EQ(home["search"]["query"], step.action.value("query", home["search"]["query"]));
  }
  EXPECT_EQ(build_view_model(*m_core)["home"]["search"]["empty"], "No project matches the search.");
  // An archived row's menu does not offer to archive it again; the others' do.
  const Json rows = act({{"type", "searchProjects"}, {"query", "lamp"}})["home"]["rows"];
  std::vector<std::string> menus;
  for (const auto& row : rows) {
    std::string ids;
    for (const auto& item : row["menu"]) ids += item["id"].get<std::string>() + " ";
    menus.push_back(ids);
  }
  EXPECT_EQ(menus, (std::vector<std::string>{"update delete ", "update archive delete "}));
  // The search and the choices are the run's: nothing was saved for them.
  EXPECT_EQ(m_core->projects().size(), 4u);
}

// A suggested text left as it was is still a template: the score card's line names the field
// by the label the product step gives it, in the interface language.
TEST_F(ViewModelTest, TemplateIssueNamesItsFieldByTheProductStepLabel) {
  for (std::string_view lang : {"tr", "en"}) {
    (void)m_core->start(lang);
    act({{"type", "newProject"}});
    act({{"type", "setStep"}, {"step", 1}});
    const Json product = act({{"type", "suggest"}, {"field", "summary"}});
    const std::string label = field(product["work"]["product"]["fields"], "summary")["label"];
    const Json view = act({{"type", "setStep"}, {"step", 3}});
    std::vector<std::string> lines;
    for (const Json& issue : view["work"]["preview"]["scoreCard"]["issues"]) {
      const std::string message = issue["message"];
      if (message.find("(") != std::string::npos && message.ends_with(")"))
        lines.push_back(message);
    }
    const std::string expected =
        std::string(lang == "tr" ? "Bu metin hâlâ bir şablon: ürününüzü anlatın"
                                 : "This text is still a template: describe your product") +
        " (" + label + ")";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
        << lang << ": " << Json(lines).dump();
  }
}

TEST_F(ViewModelTest, ProductFormShowsLimitsCountsAndLocks) {
  (void)m_core->start("en");
  act({{"type", "newProject"}});
  // An empty platform scope falls back to the default limits.
  act({{"type", "chooseScope"}, {"id", "selected"}});
  act({{"type", "setProductField"}, {"field", "keywords"}, {"text", "a,b;;c"}});
  act({{"type", "toggleLock"}, {"field", "title"}});
  const Json view = act({{"type", "setStep"}, {"step", 1}});
  const Json& product = view["work"]["product"];
  ASSERT_TRUE(product.is_object());
  EXPECT_EQ(product["scoreLabel"].get<std::string>().rfind("Product info ", 0), 0u);

  std::vector<std::string> order;
  for (const auto& f : product["fields"]) order.push_back(f["key"]);
  EXPECT_EQ(order, (std::vector<std::string>{"name", "title", "summary", "target", "included",
                                             "keywords", "license", "projectName"}));
  const Json& title = field(product["fields"], "title");
  EXPECT_EQ(title["limit"], 120);
  EXPECT_TRUE(title["locked"].get<bool>());
  EXPECT_TRUE(title["suggest"].is_null());
  EXPECT_EQ(title["lock"], (Json{{"type", "toggleLock"}, {"field", "title"}}));
  EXPECT_EQ(title["edit"], (Json{{"type", "setProductField"}, {"field", "title"}}));
  EXPECT_EQ(title["lockLabel"], "Unlock");
  EXPECT_EQ(field(product["fields"], "summary")["limit"], 300);
  EXPECT_EQ(field(product["fields"], "target")["maxLength"], 240);
  const Json& keywords = field(product["fields"], "keywords");
  EXPECT_EQ(keywords["count"], 3);
  EXPECT_TRUE(keywords["maxLength"].is_null());
  EXPECT_TRUE(keywords["lockLabel"].is_null());
  EXPECT_EQ(keywords["suggest"], (Json{{"type", "suggestKeywords"}}));
  EXPECT_EQ(field(product["fields"], "summary")["suggest"],
            (Json{{"type", "suggest"}, {"field", "summary"}}));
  const Json& name = field(product["fields"], "projectName");
  EXPECT_EQ(name["suggest"], (Json{{"type", "suggestName"}}));
  EXPECT_EQ(name["edit"], (Json{{"type", "setProjectName"}}));
  EXPECT_EQ(name["limit"], 100);
  EXPECT_EQ(name["placeholder"], "Edit project name");
  EXPECT_EQ(product["brandTitle"], "Brand / Optional");
  EXPECT_EQ(product["providerCard"]["title"], "Sales language & provider");
}

TEST_F(ViewModelTest, TheDemoStepSpeaksTheInterfaceLanguage) {
  for (const auto& [lang, words] :
       {std::pair<std::string, std::vector<std::string>>{"tr", {"İyi", "Gözden geçir", "Uyarı"}},
        {"en", {"Good", "Review", "Warning"}}}) {
    m_core = std::make_unique<AppCore>(AppCore::Dependencies{m_store, m_clock, m_ids, m_work});
    (void)m_core->start(lang);
    act({{"type", "openProject"}, {"id", model::k_demo_project_id}});
    const Json view = act({{"type", "setStep"}, {"step", 1}});
    const Json& product = view["work"]["product"];
    // The quality badge is a word of the interface language, never the raw status.
    const std::string badge = product["qualityCard"]["badges"][0];
    EXPECT_NE(std::find(words.begin(), words.end(), badge), words.end()) << lang << ": " << badge;
    // The demo's category id is no category's: the menu shows the category it behaves as.
    const Json& industry = product["industryMenu"];
    EXPECT_NE(industry["value"], "digital-product");
    bool listed = false;
    for (const auto& entry : industry["entries"])
      listed = listed || entry["id"] == industry["value"];
    EXPECT_TRUE(listed) << industry.dump();
  }
}

// Codes stay in the data: the screen names the sales languages, and the archived marker that
// a stored name keeps in Turkish reads in the interface language.
TEST_F(ViewModelTest, SalesLanguagesAndTheArchivedMarkerAreWordsOfTheInterfaceLanguage) {
  struct Case {
    std::string lang, chinese, note_start, archived;
  };
  const Case cases[] = {
      {"tr", "Çince", "Satış taslağı dili: İngilizce.", "[Arşiv] "},
      {"en", "Chinese", "Sales draft language: English.", "[Archived] "},
  };
  for (const auto& c : cases) {
    m_core = std::make_unique<AppCore>(AppCore::Dependencies{m_store, m_clock, m_ids, m_work});
    (void)m_core->start(c.lang);
    act({{"type", "openProject"}, {"id", model::k_demo_project_id}});
    const Json view = act({{"type", "setStep"}, {"step", 1}});
    const Json& product = view["work"]["product"];
    std::string chinese;
    for (const auto& entry : product["salesMenu"]["entries"]) {
      if (entry["id"] == "zh") chinese = entry["label"];
    }
    EXPECT_EQ(chinese, c.chinese);
    const std::string note = product["providerCard"]["salesNote"];
    EXPECT_EQ(note.rfind(c.note_start, 0), 0u) << note;

    act({{"type", "closeProject"}});
    act({{"type", "archiveProject"}, {"id", model::k_demo_project_id}});
    // Archived projects are listed on request.
    const Json home = act({{"type", "toggleArchived"}});
    ASSERT_EQ(home["home"]["rows"].size(), 1u);
    const std::string row = home["home"]["rows"][0]["name"];
    EXPECT_EQ(row.rfind(c.archived, 0), 0u) << row;
    EXPECT_EQ(m_core->projects()[0]->name.rfind("[Arşiv] ", 0), 0u);  // the stored name
  }
}

// Menus and rows carry the action the core made; sent back unchanged, it does what choosing
// the entry means.
TEST_F(ViewModelTest, MenusAndRowsCarryActionsTheCoreCarriesOut) {
  (void)m_core->start("en");
  Json view = build_view_model(*m_core);
  const Json& row = view["home"]["rows"][0];
  const std::string id = row["id"];
  std::vector<std::string> menu_types;
  for (const Json& entry : row["menu"]) {
    EXPECT_EQ(entry["action"]["id"], id);
    menu_types.push_back(entry["action"]["type"]);
  }
  EXPECT_EQ(menu_types,
            (std::vector<std::string>{"openProject", "archiveProject", "requestDelete"}));
  view = act(row["open"]);
  EXPECT_EQ(view["screen"], "work");

  view = act({{"type", "setStep"}, {"step", 1}});
  const Json& industries = view["work"]["product"]["industryMenu"]["entries"];
  ASSERT_GT(industries.size(), 1u);
  const Json chosen = industries[industries.size() - 1];
  view = act(chosen["action"]);
  EXPECT_EQ(view["work"]["product"]["industryMenu"]["value"], chosen["id"]);

  const Json sales = view["work"]["product"]["salesMenu"]["entries"][1];
  view = act(sales["action"]);
  EXPECT_EQ(view["work"]["product"]["salesMenu"]["value"], sales["id"]);

  Json other;
  for (const Json& language : view["languages"])
    if (language["id"] != view["lang"]) other = language;
  ASSERT_FALSE(other.is_null());
  view = act(other["action"]);
  EXPECT_EQ(view["lang"], other["id"]);
  for (const Json& item : view["work"]["menu"]) EXPECT_TRUE(item["action"].contains("type"));

  // The platform step's choices and tiles carry theirs too.
  view = act({{"type", "setStep"}, {"step", 0}});
  const Json scope = view["work"]["platform"]["scopes"][2];
  view = act(scope["action"]);
  EXPECT_TRUE(view["work"]["platform"]["scopes"][2]["active"]) << scope.dump();
  const Json tile = view["work"]["platform"]["tiles"][0];
  view = act(tile["star"]);
  EXPECT_NE(view["work"]["platform"]["tiles"][0]["favorite"], tile["favorite"]) << tile.dump();
  const Json group = view["work"]["platform"]["groups"][1];
  view = act(group["action"]);
  EXPECT_TRUE(view["work"]["platform"]["groups"][1]["active"]) << group.dump();
}

TEST_F(ViewModelTest, PlatformStepWithAnEmptyScopeShowsTheDash) {
  (void)m_core->start("en");
  act({{"type", "newProject"}});
  const Json view = act({{"type", "chooseScope"}, {"id", "selected"}});
  const Json& platform = view["work"]["platform"];
  EXPECT_EQ(platform["selectedLine"], "Platforms to prepare: —");
  EXPECT_EQ(platform["limitLine"], "Common safe limit: 108/120");
  ASSERT_TRUE(platform["tiles"].is_array());
  EXPECT_FALSE(platform["tiles"].empty());
  for (const auto& tile : platform["tiles"]) EXPECT_FALSE(tile["highlighted"].get<bool>());
  EXPECT_TRUE(platform["rules"].empty());
  const Json single = act({{"type", "chooseScope"}, {"id", "single"}});
  EXPECT_TRUE(single["work"]["platform"]["tiles"].is_null());
}

TEST_F(ViewModelTest, ImagesAreAddressedNeverInlined) {
  (void)m_core->start("en");
  act({{"type", "newProject"}});
  model::Project project = *m_core->open();
  model::ProjectImage image;
  image.id = "img1";
  image.name = "cover.svg";
  image.media_type = "image/svg+xml";
  image.data_url = support::build_data_url_base64("image/svg+xml", model::demo_cover_svg());
  image.roles = {"cover"};
  project.images.push_back(image);
  (void)m_core->change_project([&](model::Project& p) { p.images = {image}; });

  for (int step : {2, 3}) {
    const Json view = act({{"type", "setStep"}, {"step", step}});
    EXPECT_EQ(support::stringify(view, 0).find("data:"), std::string::npos) << "step " << step;
  }
  const Json view = build_view_model(*m_core);
  const Json& preview = view["work"]["preview"];
  EXPECT_EQ(preview["listing"]["media"]["main"]["url"], "/api/image/img1");
  const Json images = act({{"type", "setStep"}, {"step", 2}})["work"]["images"];
  ASSERT_EQ(images["items"].size(), 1u);
  EXPECT_EQ(images["items"][0]["url"], "/api/image/img1");
  EXPECT_EQ(images["countLine"], "1 files selected");
}

// A project at its bound of 500 items: the Images step sends a page of them at a time and
// the preview twelve thumbnails, the one on show among them; the rest are counted.
TEST_F(ViewModelTest, ManyItemsAreSentAPageAtATime) {
  new_project_with_pictures(500);

  struct Page {
    std::size_t items;
    std::string more;  // empty: no more to show
  } const pages[] = {
      {60, "Show 60 more (440 not shown)"},
      {120, "Show 60 more (380 not shown)"},
      {180, "Show 60 more (320 not shown)"},
      {240, "Show 60 more (260 not shown)"},
      {300, "Show 60 more (200 not shown)"},
      {360, "Show 60 more (140 not shown)"},
      {420, "Show 60 more (80 not shown)"},
      {480, "Show 20 more (20 not shown)"},
      {500, ""},
  };
  Json step = act({{"type", "setStep"}, {"step", 2}})["work"]["images"];
  for (const Page& page : pages) {
    EXPECT_EQ(step["items"].size(), page.items);
    EXPECT_EQ(step["countLine"], "500 files selected");
    if (page.more.empty()) {
      EXPECT_TRUE(step["more"].is_null());
      break;
    }
    EXPECT_EQ(step["more"]["label"], page.more);
    step = act(step["more"]["action"])["work"]["images"];
  }
  // Another project starts again from the first page.
  act({{"type", "newProject"}});
  EXPECT_TRUE(act({{"type", "setStep"}, {"step", 2}})["work"]["images"]["more"].is_null());
}

TEST_F(ViewModelTest, ThePreviewShowsTwelveThumbnailsWithTheOneOnShow) {
  new_project_with_pictures(30);
  act({{"type", "setStep"}, {"step", 3}});
  const auto thumbs = [&](const Json& view) {
    std::vector<std::string> ids;
    for (const Json& thumb : view["work"]["preview"]["listing"]["media"]["thumbs"]) {
      ids.push_back(thumb["id"].get<std::string>());
    }
    return ids;
  };
  Json view = build_view_model(*m_core);
  std::vector<std::string> first = thumbs(view);
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(first.front(), "img1");
  EXPECT_EQ(first.back(), "img12");
  EXPECT_EQ(view["work"]["preview"]["listing"]["media"]["moreThumbs"], "+18 more");

  view = act({{"type", "selectPreviewImage"}, {"imageId", "img25"}});
  std::vector<std::string> chosen = thumbs(view);
  ASSERT_EQ(chosen.size(), 12u);
  EXPECT_EQ(chosen[10], "img11");
  EXPECT_EQ(chosen.back(), "img25");
  EXPECT_EQ(view["work"]["preview"]["listing"]["media"]["main"]["id"], "img25");
}

// A role missing on many platforms is one line naming the first three, with one Fix that
// lands on the role; the review itself keeps one issue per platform.
TEST_F(ViewModelTest, ScoreCardGroupsARoleMissingOnManyPlatformsAndNamesEachFixTarget) {
  (void)m_core->start("en");
  act({{"type", "newProject"}});
  act({{"type", "chooseScope"}, {"id", "all"}});
  act({{"type", "setProductField"}, {"field", "title"}, {"text", std::string(140, 'm')}});
  const Json view = act({{"type", "setStep"}, {"step", 3}});
  std::vector<std::string> lines;
  for (const Json& issue : view["work"]["preview"]["scoreCard"]["issues"]) {
    const Json target = issue.value("target", Json());
    lines.push_back(issue["message"].get<std::string>() + " -> " +
                    (target.is_null() ? std::string("none")
                                      : target["kind"].get<std::string>() + ":" +
                                            target["key"].get<std::string>()));
  }
  const std::vector<std::string> expected{
      "Other platform is a generic profile. Choose a real platform for a precise score. -> "
      "tile:other-marketplace",
      "Title exceeds the safe limit and may be truncated on the platform. -> field:title",
      "Short description is missing. -> field:summary",
      "Keyword / tag count is low. (0/7) -> field:keywords",
      "Package content or usage information is missing. -> field:included",
      "No image added. -> upload:",
      "Cover missing: Alibaba, AliExpress, Creative Market and 8 more -> role:cover",
      "Main product missing: Amazon, Hepsiburada, n11 and 2 more -> role:productMain"};
  EXPECT_EQ(lines, expected);
  const auto review = m_core->readiness();
  EXPECT_EQ(std::count_if(review.issues.begin(), review.issues.end(),
                          [](const auto& issue) { return issue.code == "missing-role-cover"; }),
            11);

  // In Turkish, and one platform alone keeps the review's own message.
  (void)m_core->set_interface_language("tr");
  act({{"type", "chooseScope"}, {"id", "selected"}});
  act({{"type", "tickPlatform"}, {"id", "etsy"}});
  act({{"type", "tickPlatform"}, {"id", "amazon"}});
  act({{"type", "tickPlatform"}, {"id", "walmart"}});
  const Json tr = act({{"type", "setStep"}, {"step", 3}});
  std::vector<std::string> roles;
  for (const Json& issue : tr["work"]["preview"]["scoreCard"]["issues"]) {
    if (issue.contains("target") && issue["target"]["kind"] == "role") {
      roles.push_back(issue["message"]);
    }
  }
  EXPECT_EQ(roles, (std::vector<std::string>{
                       "Ana ürün eksik: Amazon, Walmart",
                       "Etsy: Kapak eksik. Görsel yükleyip \"Kapak\" rolünü seçin."}));
}

TEST_F(ViewModelTest, ScoreCardListsAtMostEightIssuesWithTheirStepColourAndSeverity) {
  (void)m_core->start("en");
  act({{"type", "newProject"}});
  const Json view = act({{"type", "setStep"}, {"step", 3}});
  const Json& preview = view["work"]["preview"];
  const Json& card = preview["scoreCard"];
  const auto review = m_core->readiness();
  ASSERT_FALSE(review.issues.empty());
  EXPECT_EQ(card["issues"].size(), std::min<std::size_t>(review.issues.size(), 8));
  for (std::size_t i = 0; i < card["issues"].size(); ++i) {
    const auto& issue = review.issues[i];
    EXPECT_EQ(card["issues"][i]["step"], issue.target_step);
    const std::string colour = issue.severity == "error"  ? "#f87171"
                               : issue.severity == "info" ? "#38bdf8"
                                                          : "#fbbf24";
    EXPECT_EQ(card["issues"][i]["colour"], colour);
    // The colour never speaks alone: the severity is written beside it.
    const std::string label = issue.severity == "error"  ? "Error"
                              : issue.severity == "info" ? "Info"
                                                         : "Warning";
    EXPECT_EQ(card["issues"][i]["severityLabel"], label);
  }
  const std::string headline = card["headline"];
  EXPECT_EQ(headline.rfind("Zidazir Score: " + std::to_string(review.overall) + "/100 — ", 0), 0u);
  // Without images the preview shows the no-image box, and there is no result panel yet.
  EXPECT_TRUE(preview["listing"]["media"]["main"].is_null());
  EXPECT_EQ(preview["listing"]["media"]["noImages"], "No image");
  EXPECT_TRUE(preview["result"].is_null());
  EXPECT_EQ(preview["tree"][0], "Korvessa_Publish_Export/");
}

TEST_F(ViewModelTest, BadActionsAreErrorsThatNameTheProblem) {
  (void)m_core->start("en");
  const struct {
    Json action;
    std::string message;
  } cases[] = {
      {{{"type", "nope"}}, "unknown action: nope"},
      {Json::array(), "an action must be a JSON object"},
      {{{"type", "setProductField"}, {"field", "title"}},
       "action setProductField needs the text field text"},
      {{{"type", "setStep"}, {"step", "2"}}, "action setStep needs the number step"},
  };
  for (const auto& c : cases) {
    auto done = dispatch_action(*m_core, c.action);
    ASSERT_FALSE(done.ok()) << c.message;
    EXPECT_EQ(done.error().message, c.message);
  }
}

TEST_F(ViewModelTest, WorkspaceFrameCarriesStepsSaveStatusAndMenu) {
  (void)m_core->start("tr");
  Json view = act({{"type", "newProject"}});
  const Json& work = view["work"];
  EXPECT_EQ(work["steps"], Json::array({"1. Platform", "2. Ürün Bilgisi", "3. Görseller",
                                        "4. Önizleme ve Dışa Aktar"}));
  // The step bar, Back, Next and the score button carry their steps; Back is off at the first.
  EXPECT_EQ(work["stepActions"][2], (Json{{"type", "setStep"}, {"step", 2}}));
  EXPECT_TRUE(work["back"].is_null());
  EXPECT_EQ(work["next"], (Json{{"type", "setStep"}, {"step", work["step"].get<int>() + 1}}));
  EXPECT_EQ(work["scoreButton"]["action"], (Json{{"type", "setStep"}, {"step", 3}}));
  EXPECT_EQ(work["saveLabel"], "Kaydet");
  EXPECT_EQ(work["newProjectLabel"], "+ Yeni Proje");
  EXPECT_EQ(work["recentLink"], "← Son Projeler");
  EXPECT_EQ(work["hubLink"], "← Rodirez Iri");
  // Right after a save the status reads saving for a moment.
  EXPECT_EQ(work["save"]["status"], "saving");
  m_clock.advance(200);
  view = build_view_model(*m_core);
  EXPECT_EQ(view["work"]["save"]["status"], "saved");
  EXPECT_EQ(view["work"]["save"]["text"], "Kaydedildi");
  EXPECT_FALSE(view["work"]["menuOpen"].get<bool>());
  view = act({{"type", "toggleMenu"}});
  EXPECT_TRUE(view["work"]["menuOpen"].get<bool>());
  view = act({{"type", "backup"}});
  EXPECT_TRUE(view["work"]["menuOpen"].get<bool>());
}

}  // namespace
}  // namespace korvessa::app
