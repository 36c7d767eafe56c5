/*
 * Pins the provider layer from both ends: which adapters are listed and found, and what comes back
 * when a request goes through them. A request is either built by hand in sample_request or derived
 * from a project by dry_run_request, then handed to translate_with_provider, whose future yields a
 * result that still carries the input fields and one warning. The remaining tests take the same
 * request down a second path, where ai_message_pair writes the prompt texts and
 * ai_runtime_contract wraps them in a JSON body marked as not sent. Many expectations compare
 * whole strings or key order, so rewording a message or moving a key breaks them.
 */
#include "drafting/providers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"

namespace korvessa::drafting {
namespace {

// Gives the tests a fully filled request in which the provider id is the one value that varies. It
// returns by value, so a test can overwrite single fields without affecting another test.
TranslationRequest sample_request(std::string provider_id) {
  TranslationRequest request;
  request.provider_id = std::move(provider_id);
  request.source_language = "auto";
  request.target_language = "es";
  request.product_name = "Budget Planner";
  request.brand_name = "Duva";
  request.platform_name = "Etsy";
  request.category_name = "digital";
  // The six texts are positional: title, summary, target, included, keywords, license. The prompt
  // expected in MessagePairUserMessage shows the same order, so reordering the members of the
  // struct would silently swap texts here.
  request.fields = {"Budget Planner | Printable",
                    "A planner.",
                    "Families",
                    "12 pages",
                    "budget, planner",
                    "Personal use"};
  request.instructions = {"Keep the brand."};
  return request;
}

// Order matters as much as content, because the rows are compared by index. The offline adapter
// has to stay first, and it is the one row that needs neither network nor key.
TEST(Providers, RegistryInSelectorOrder) {
  struct Row {
    std::string id, label, status;
    bool network, key;
  };
  const Row expected[] = {
      {"offline-manual-review", "Offline manual review", "available", false, false},
      {"openai", "OpenAI", "not-configured", true, true},
      {"deepl", "DeepL", "not-configured", true, true},
      {"google", "Google Translate", "not-configured", true, true},
  };
  const auto registry = provider_registry();
  // Stops the test on a size mismatch, since the loop below indexes both lists with the same
  // counter.
  ASSERT_EQ(registry.size(), std::size(expected));
  for (std::size_t i = 0; i < registry.size(); ++i) {
    EXPECT_EQ(registry[i].id, expected[i].id);
    EXPECT_EQ(registry[i].label, expected[i].label);
    EXPECT_EQ(registry[i].status, expected[i].status);
    EXPECT_EQ(registry[i].requires_network, expected[i].network);
    EXPECT_EQ(registry[i].requires_api_key, expected[i].key);
    // Checks that a callable is set even for the providers whose status is "not-configured", so
    // picking one of them still leads to an answer.
    EXPECT_TRUE(registry[i].translate);
  }
  // Lookup goes by exact id and falls back to the offline entry. "DeepL" is a label whose id is
  // "deepl", so the difference in case alone sends it to the fallback.
  for (const char* id : {"", "unknown", "DeepL", "offline-manual-review"}) {
    EXPECT_EQ(find_provider(id).id, "offline-manual-review") << id;
  }
  EXPECT_EQ(find_provider("google").label, "Google Translate");
}

// Runs each provider id, plus one unknown id, through the same call and expects the texts back
// untouched. The answered id may differ from the requested one: "no-such-provider" is answered by
// "offline-manual-review".
TEST(Providers, EveryAdapterAnswersAtOnceWithTheFieldsUnchanged) {
  struct Case {
    std::string requested, answered, code, message;
    std::vector<std::string> notes;
  };
  const std::vector<std::string> offline_notes = {
      "This adapter is intentionally vendor-neutral.",
      "Real providers such as OpenAI, DeepL or Google must be added behind this adapter layer "
      "later.",
      "UI screens must not call vendor APIs directly."};
  const Case cases[] = {
      {"offline-manual-review", "offline-manual-review", "OFFLINE_DRAFT_ONLY",
       "Offline mode does not perform real translation. Human review is required before "
       "publishing.",
       offline_notes},
      {"no-such-provider", "offline-manual-review", "OFFLINE_DRAFT_ONLY",
       "Offline mode does not perform real translation. Human review is required before "
       "publishing.",
       offline_notes},
      {"deepl",
       "deepl",
       "PROVIDER_NOT_CONFIGURED",
       "DeepL provider is not configured yet. Offline draft fields were preserved.",
       {}},
      {"google",
       "google",
       "PROVIDER_NOT_CONFIGURED",
       "Google Translate provider is not configured yet. Offline draft fields were preserved.",
       {}},
      {"openai",
       "openai",
       "OPENAI_RUNTIME_CONTRACT_ONLY",
       "OpenAI runtime contract is prepared, but no live OpenAI request is sent in S76J.",
       {"S76J defines the OpenAI runtime request contract.",
        "No network request was sent and no API key was used.",
        "UI screens must not call OpenAI directly.", "Contract version: S76J",
        "Model placeholder: gpt-4.1-mini"}},
  };
  for (const Case& c : cases) {
    const TranslationRequest request = sample_request(c.requested);
    std::future<TranslationResult> pending = translate_with_provider(request);
    // A zero wait must already find the value. A deferred future would report
    // std::future_status::deferred and fail here, and the assertion also keeps get() from blocking
    // on a pending one.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const TranslationResult result = pending.get();
    EXPECT_EQ(result.provider_id, c.answered);
    EXPECT_EQ(result.source_language, "auto");
    EXPECT_EQ(result.target_language, "es");
    // Compares with the request kept from before the call, which catches an adapter that trims or
    // otherwise rewrites a field.
    EXPECT_EQ(result.translated_fields, request.fields);
    EXPECT_TRUE(result.review_required);
    EXPECT_FALSE(result.provider_used);
    // Guards the index 0 reads that follow; an empty list would otherwise be read out of bounds.
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0].severity, "warning");
    EXPECT_EQ(result.issues[0].code, c.code);
    EXPECT_EQ(result.issues[0].message, c.message);
    // The DeepL and Google rows leave their notes empty in the table, so their notes are checked
    // here by count and first entry, not against the row.
    if (c.code == "PROVIDER_NOT_CONFIGURED") {
      ASSERT_EQ(result.notes.size(), 2u);
      EXPECT_EQ(result.notes[0], "No external request was sent.");
    } else {
      EXPECT_EQ(result.notes, c.notes);
    }
  }
}

// Follows a project into a request and on to a result, then repeats the step with an absent
// provider, an unknown platform and an unknown provider.
TEST(Providers, DryRunRequestOfAProject) {
  model::Project project;
  project.translation_provider_id = "deepl";
  project.output_language = "es";
  project.active_platform_id = "googlePlay";
  project.category_id = "digital-product";  // unknown: the first category
  project.product.name = "Budget Planner";
  project.product.brand_name = "Duva";
  project.product.title = "Title";
  project.product.license = "Personal use";
  TranslationRequest request = dry_run_request(project);
  EXPECT_EQ(request.provider_id, "deepl");
  EXPECT_EQ(request.source_language, "auto");
  EXPECT_EQ(request.target_language, "es");
  EXPECT_EQ(request.platform_name, "Google Play");
  EXPECT_EQ(request.category_name, "digital");
  EXPECT_EQ(request.product_name, "Budget Planner");
  EXPECT_EQ(request.brand_name, "Duva");
  // Unset product texts stay empty strings in the request. The "-" placeholder belongs to the
  // prompt text built by ai_message_pair and must not appear at this stage.
  EXPECT_EQ(request.fields, (TranslationFields{"Title", "", "", "", "", "Personal use"}));
  EXPECT_EQ(request.instructions,
            (std::vector<std::string>{"S76K dry run: build adapter/provider result only.",
                                      "Do not send a live provider request from the UI.",
                                      "Keep KPS adapter boundary intact."}));
  TranslationResult result = translate_with_provider(request).get();
  EXPECT_EQ(result.provider_id, "deepl");
  EXPECT_EQ(result.issues[0].message,
            "DeepL provider is not configured yet. Offline draft fields were preserved.");

  // An absent provider id becomes the offline one in the request itself, and an unknown platform
  // id takes the English name of the first catalogue platform.
  project.translation_provider_id.reset();
  project.active_platform_id = "nowhere";
  request = dry_run_request(project);
  EXPECT_EQ(request.provider_id, "offline-manual-review");
  EXPECT_EQ(request.platform_name, catalogue::platform_list()[0].name.en);
  project.translation_provider_id = "unknown";
  // The unknown id is judged by the final result, so the test holds whether the fallback happens
  // while building the request or while looking up the adapter.
  EXPECT_EQ(translate_with_provider(dry_run_request(project)).get().issues[0].code,
            "OFFLINE_DRAFT_ONLY");
}

// Fixes the prompt text to the byte, blank lines included, and shows the code "es" being written
// out as "Spanish".
TEST(AiContract, MessagePairUserMessage) {
  TranslationRequest request = sample_request("openai");
  // Outer blanks go and "\r\n" becomes "\n", but the line break inside the text survives. The
  // license on the next line holds nothing but whitespace, so it is printed as "-".
  request.fields.summary = "  Line one\r\nline two  ";
  request.fields.license = " \r\n ";
  const support::Json pair = ai_message_pair(request);
  EXPECT_EQ(pair["userMessage"].get<std::string>(),
            "Target language: Spanish\n"
            "Target platform: Etsy\n"
            "Product name: Budget Planner\n"
            "Brand name: Duva\n"
            "\n"
            "Fields to review:\n"
            "Title: Budget Planner | Printable\n"
            "Short description: Line one\nline two\n"
            "Target audience: Families\n"
            "Package content: 12 pages\n"
            "Keywords: budget, planner\n"
            "License note: -\n"
            "\n"
            "Return JSON-compatible sections:\n"
            "finalTitle, finalSummary, finalTarget, finalIncluded, finalKeywords, "
            "finalLicenseNote, localizationNotes, warnings");
  EXPECT_EQ(pair["systemMessage"].get<std::string>(),
            "You are a professional marketplace listing translator and localization reviewer. "
            "You must preserve product meaning and never invent new features. Return "
            "platform-ready fields only after reviewing language, culture, clarity and "
            "keywords.");
  EXPECT_EQ(pair["mode"], "marketplace-localization");
  EXPECT_EQ(pair["version"], "S76I");
  EXPECT_EQ(pair["liveProviderCall"], false);
  ASSERT_EQ(pair["safetyRules"].size(), 6u);
  EXPECT_EQ(pair["safetyRules"][0], "KPS rule: UI screens must not call OpenAI directly.");

  TranslationRequest empty;
  empty.target_language = "xx";
  const std::string message = ai_message_pair(empty, "custom")["userMessage"];
  // Cuts the header off at the blank line before the field list. If that marker were absent, find
  // would return npos and substr the whole message, so the comparison fails instead of throwing.
  EXPECT_EQ(message.substr(0, message.find("\n\nFields")),
            "Target language: xx\nTarget platform: target marketplace\nProduct name: -\n"
            "Brand name: -");
  EXPECT_NE(message.find("Title: -\nShort description: -\n"), std::string::npos);
}

// Covers how loosely typed options are brought into range before they reach the contract.
TEST(AiContract, RuntimeContractOptions) {
  struct Case {
    AiContractOptions options;
    std::string model;
    double temperature;
  };
  // Characters such as spaces, "/" and "!" are dropped from a model name, and the default returns
  // if nothing is left. Temperatures are clamped to 0 to 1, so 3 gives 1.0 and -1 gives 0.0.
  // Numeric strings are parsed, but "warm", "Infinity" and an object give the default 0.2;
  // infinity is not clamped to 1.0.
  const Case cases[] = {
      {{}, "gpt-4.1-mini", 0.2},
      {{.model = "gpt 4.1/mini!"}, "gpt4.1mini", 0.2},
      {{.model = " !/ "}, "gpt-4.1-mini", 0.2},
      {{.model = ""}, "gpt-4.1-mini", 0.2},
      {{.model = "org:model_v2.1-x"}, "org:model_v2.1-x", 0.2},
      {{.temperature = support::Json(3)}, "gpt-4.1-mini", 1.0},
      {{.temperature = support::Json(-1)}, "gpt-4.1-mini", 0.0},
      {{.temperature = support::Json("warm")}, "gpt-4.1-mini", 0.2},
      {{.temperature = support::Json(" 0.7 ")}, "gpt-4.1-mini", 0.7},
      {{.temperature = support::Json("1e-1")}, "gpt-4.1-mini", 0.1},
      {{.temperature = support::Json("Infinity")}, "gpt-4.1-mini", 0.2},
      {{.temperature = support::Json::object()}, "gpt-4.1-mini", 0.2},
  };
  for (const Case& c : cases) {
    const support::Json contract = ai_runtime_contract(sample_request("openai"), c.options);
    EXPECT_EQ(contract["model"], c.model);
    // The model name appears both at the top level and in the request body, and the cleaned value
    // has to reach both.
    EXPECT_EQ(contract["requestBody"]["model"], c.model);
    EXPECT_DOUBLE_EQ(contract["requestBody"]["temperature"].get<double>(), c.temperature)
        << c.options.temperature.value_or(nullptr).dump();
  }
}

TEST(AiContract, RuntimeContractShape) {
  const TranslationRequest request = sample_request("openai");
  const support::Json contract =
      ai_runtime_contract(request, {.mode = "review", .credential_mode = "user-key"});
  // Collects the keys in iteration order. The expected list is not alphabetical, so the test also
  // requires a JSON type that keeps insertion order.
  std::vector<std::string> keys;
  for (const auto& item : contract.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"providerId", "version", "credentialMode", "callMode",
                                      "model", "targetLanguage", "platformName", "requestBody",
                                      "safetyRules", "liveProviderCall", "networkCallAllowed"}));
  EXPECT_EQ(contract["version"], "S76J");
  EXPECT_EQ(contract["credentialMode"], "user-key");
  EXPECT_EQ(contract["callMode"], "contract-only");
  EXPECT_EQ(contract["liveProviderCall"], false);
  EXPECT_EQ(contract["networkCallAllowed"], false);
  EXPECT_EQ(ai_runtime_contract(request)["credentialMode"], "not-configured");

  const support::Json& body = contract["requestBody"];
  std::vector<std::string> body_keys;
  for (const auto& item : body.items()) body_keys.push_back(item.key());
  EXPECT_EQ(body_keys,
            (std::vector<std::string>{"model", "temperature", "messages", "responseFormat"}));
  // Built with the same "review" mode as the contract, so the two message texts can be compared
  // with what the body contains.
  const support::Json pair = ai_message_pair(request, "review");
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_EQ(body["messages"][0]["content"], pair["systemMessage"]);
  EXPECT_EQ(body["messages"][1]["role"], "user");
  EXPECT_EQ(body["messages"][1]["content"], pair["userMessage"]);
  EXPECT_EQ(
      body["responseFormat"].dump(),
      R"({"type":"json_object","expectedFields":["title","summary","target","included","keywords","license","localizationNotes","warnings"]})");
  // The contract carries ten rules where the message pair has six; the assertion protects the
  // reads at 5 and 9.
  ASSERT_EQ(contract["safetyRules"].size(), 10u);
  EXPECT_EQ(contract["safetyRules"][5],
            "Return uncertain phrases as warnings instead of guessing.");
  EXPECT_EQ(contract["safetyRules"][9],
            "Never store hidden OpenAI, DeepL or Google keys inside the UI bundle.");
}

// The interface language selects the sentence, while the language label inside it stays in its own
// form: "es" under a Turkish interface still reads "ES Español".
TEST(ProviderNotes, BoundaryAndSalesLanguageNotes) {
  EXPECT_EQ(provider_boundary_note(),
            "Translation providers are isolated behind service adapters. UI screens and export "
            "flows must not call vendor APIs directly.");
  EXPECT_EQ(sales_language_note("all", "en"),
            "All sales draft languages are selected. Offline mode creates draft/review files for "
            "TR / EN / ES / AR / CN / IN. Full online translation requires a configured "
            "provider.");
  EXPECT_EQ(sales_language_note("all", "tr"),
            "Tüm satış taslağı dilleri seçili. Offline mod TR / EN / ES / AR / CN / IN için taslak "
            "ve kontrol dosyaları üretir. Tam online çeviri için yapılandırılmış sağlayıcı "
            "gerekir.");
  EXPECT_EQ(sales_language_note("zh", "en"),
            "Sales draft language: CN/ZH 中文. This prepares editable marketplace draft fields. "
            "It is not certified full translation unless an online provider is configured and "
            "the result is reviewed.");
  EXPECT_EQ(sales_language_note("es", "tr"),
            "Satış taslağı dili: ES Español. Bu seçim düzenlenebilir pazar yeri taslak alanları "
            "hazırlar. Online sağlayıcı yapılandırılıp sonuç kontrol edilmeden sertifikalı tam "
            "çeviri sayılmaz.");
}

TEST(ProviderJson, ResultKeysInRecordOrder) {
  const TranslationResult result = translate_with_provider(sample_request("deepl")).get();
  const support::Json json = to_json(result);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"providerId", "sourceLanguage", "targetLanguage",
                                            "translatedFields", "reviewRequired", "providerUsed",
                                            "issues", "notes"}));
  // Comparing the dumped text fixes key order and values in one step, which a key by key
  // comparison would not do.
  EXPECT_EQ(
      json["issues"][0].dump(),
      R"({"severity":"warning","code":"PROVIDER_NOT_CONFIGURED","message":"DeepL provider is not configured yet. Offline draft fields were preserved."})");
}

}  // namespace
}  // namespace korvessa::drafting
