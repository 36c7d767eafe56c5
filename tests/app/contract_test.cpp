#include "app/contract.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/actions.hpp"
#include "app/view_types.hpp"
#include "store/local_store.hpp"

namespace korvessa::app {
namespace {

using support::Json;

struct Part {
  std::string name;
  int count = 0;

  static constexpr std::string_view k_type_name = "Part";
  static constexpr auto describe() {
    return std::tuple{contract::field("name", &Part::name), contract::field("count", &Part::count)};
  }
};

// Declared in an order other than the members', as the page receives it.
struct Sample {
  contract::Tag<"sample"> kind;
  bool on = false;
  double ratio = 0;
  std::optional<std::string> note;
  contract::Omittable<Part> extra;
  std::vector<Part> parts;
  std::vector<std::optional<int>> gaps;
  contract::OneOf<"a", "b"> letter;
  contract::Raw<"Record<string, string>"> texts;
  ActionValue go;

  static constexpr std::string_view k_type_name = "Sample";
  static constexpr auto describe() {
    return std::tuple{
        contract::field("kind", &Sample::kind),   contract::field("parts", &Sample::parts),
        contract::field("on", &Sample::on),       contract::field("ratio", &Sample::ratio),
        contract::field("note", &Sample::note),   contract::field("extra", &Sample::extra),
        contract::field("gaps", &Sample::gaps),   contract::field("letter", &Sample::letter),
        contract::field("texts", &Sample::texts), contract::field("go", &Sample::go)};
  }
};

TEST(ContractTest, ARecordWritesItsFieldsInTheDeclaredOrder) {
  Sample sample{.on = true,
                .ratio = 2.5,
                .parts = {{"a", 1}, {"b", 2}},
                .gaps = {3, std::nullopt},
                .letter = {"b"},
                .texts = {Json{{"k", "v"}}},
                .go = action<"openProject", "id">("p1")};
  EXPECT_EQ(support::stringify(contract::to_json(sample), 0),
            R"({"kind":"sample","parts":[{"name":"a","count":1},{"name":"b","count":2}],)"
            R"("on":true,"ratio":2.5,"note":null,"gaps":[3,null],"letter":"b",)"
            R"("texts":{"k":"v"},"go":{"type":"openProject","id":"p1"}})");
  // An omittable field appears once it holds something; an optional one is null until then.
  sample.extra.value = Part{"x", 0};
  sample.note = "n";
  const Json json = contract::to_json(sample);
  EXPECT_EQ(json["extra"], (Json{{"name", "x"}, {"count", 0}}));
  EXPECT_EQ(json["note"], "n");
}

TEST(ContractTest, ARecordDeclaresItsTypeAndThoseItNames) {
  contract::TypeCollector types;
  types.add<Sample>();
  EXPECT_EQ(types.text(),
            "export type Sample = {\n"
            "  kind: \"sample\";\n"
            "  parts: Part[];\n"
            "  on: boolean;\n"
            "  ratio: number;\n"
            "  note: string | null;\n"
            "  extra?: Part;\n"
            "  gaps: (number | null)[];\n"
            "  letter: \"a\" | \"b\";\n"
            "  texts: Record<string, string>;\n"
            "  go: Action;\n"
            "};\n"
            "export type Part = {\n"
            "  name: string;\n"
            "  count: number;\n"
            "};\n");
}

TEST(ContractTest, TheActionUnionHasAMemberPerRowWithItsFields) {
  std::set<std::string_view> types;
  for (const ActionRow& row : k_actions) {
    EXPECT_TRUE(types.insert(row.type).second) << "twice: " << row.type;
    EXPECT_NE(row.handler, nullptr) << row.type;
  }
  const std::string union_text = action_typescript();
  for (
      std::string_view member : {
          R"(| { type: "toggleRole"; imageId: string; role: string })",
          R"(| { type: "setStep"; step: number })",
          R"(| { type: "setSpellingReport"; on: boolean })",
          R"(| { type: "useSpelling"; field: string; offset: number; word: string; replacement: string })",
          R"(| { type: "collectWork" })",
          R"(| { type: "effectFailed"; effect: Effect })",
      }) {
    EXPECT_NE(union_text.find(member), std::string::npos) << member;
  }
  // The actions the page completes with a text, without it.
  EXPECT_NE(union_text.find(R"(| { type: "setProductField"; field: string })"), std::string::npos);
  EXPECT_NE(union_text.find(R"(| { type: "importProject" })"), std::string::npos);
  EXPECT_NE(view::view_typescript().find("export type View = {"), std::string::npos);
}

TEST(ContractTest, TheDispatcherChecksEachFieldByItsKind) {
  store::MemoryStore store;
  support::FixedClock clock{1765000000000};
  support::SequenceIdGenerator ids;
  AppCore core(AppCore::Dependencies{
      store, clock, ids, std::filesystem::temp_directory_path() / "korvessa-contract-test"});
  (void)core.start("en");
  struct Case {
    Json action;
    std::string error;  // empty: carried out
  };
  const Case cases[] = {
      {{{"type", "setStep"}, {"step", 1.5}}, "action setStep needs the number step"},
      {{{"type", "setSpellingReport"}, {"on", "yes"}},
       "action setSpellingReport needs the boolean on"},
      {{{"type", "useSpelling"},
        {"field", "title"},
        {"offset", -1},
        {"word", "a"},
        {"replacement", "b"}},
       "action useSpelling needs the non-negative number offset"},
      {{{"type", "toggleRole"}, {"imageId", "i"}}, "action toggleRole needs the text field role"},
      {{{"type", "effectFailed"}}, "effectFailed needs a known effect"},
      {{{"type", "effectFailed"}, {"effect", {{"kind", "openDocument"}, {"id", "d1"}}}},
       "effectFailed needs a known effect"},
      {{{"type", "collectWork"}}, ""},
      {{{"type", "effectFailed"}, {"effect", {{"kind", "copyText"}, {"text", "x"}}}}, ""},
  };
  for (const auto& c : cases) {
    auto done = dispatch_action(core, c.action);
    EXPECT_EQ(done.ok() ? std::string() : done.error().message, c.error) << c.action.dump();
  }
  // A document the host kept is found by the id it handed out.
  ActionHost host{.find_document = [](std::string_view id) -> std::optional<OpenDocument> {
    if (id == "d1") return OpenDocument{"<p>x</p>", "preview.html"};
    return std::nullopt;
  }};
  EXPECT_TRUE(dispatch_action(
                  core,
                  {{"type", "effectFailed"}, {"effect", {{"kind", "openDocument"}, {"id", "d1"}}}},
                  host)
                  .ok());
}

}  // namespace
}  // namespace korvessa::app
