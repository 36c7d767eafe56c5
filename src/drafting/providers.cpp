/*
 * Answers translation requests from a fixed table of providers, without sending anything. A
 * request, for example one that dry_run_request fills from a project, reaches find_provider, which
 * turns a table row into a TranslationProvider; its translate function hands the request's fields
 * back unchanged and adds issues and notes. The OpenAI adapter also builds the runtime contract,
 * which is itself built on the message pair, and quotes two values from it. The adapters share
 * answer and ready, so the future they return already holds its result. Nothing is remembered
 * between calls, as the tables are constants.
 */
#include "drafting/providers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "catalogue/catalogue.hpp"
#include "drafting/sales_languages.hpp"
#include "support/text.hpp"

namespace korvessa::drafting {
namespace {

// clang-format off
struct ProviderEntry {
  // Rows are filled by position, so a new member needs a value at the same place in each row. The
  // views point at literals; make_provider copies them into owned strings.
  std::string_view id, label, status;
  bool requires_network, requires_api_key;
};

// Row order is the order provider_registry returns, and the first row is the fallback of
// find_provider, so the offline entry must stay on top. A new row whose id make_provider does not
// test for gets the not-configured adapter.
constexpr ProviderEntry k_providers[] = {
    {"offline-manual-review", "Offline manual review", "available",      false, false},
    {"openai",                "OpenAI",                "not-configured", true,  true},
    {"deepl",                 "DeepL",                 "not-configured", true,  true},
    {"google",                "Google Translate",      "not-configured", true,  true},
};

// ai_message_pair joins these with single spaces into one system message, so an entry should be a
// finished sentence without a space at either end.
constexpr std::string_view k_system_sentences[] = {
    "You are a professional marketplace listing translator and localization reviewer.",
    "You must preserve product meaning and never invent new features.",
    "Return platform-ready fields only after reviewing language, culture, clarity and keywords.",
};

// These go into the message pair, and the runtime contract starts from the pair's list, so a rule
// added here shows up in both.
constexpr std::string_view k_base_safety_rules[] = {
    "KPS rule: UI screens must not call OpenAI directly.",
    "Do not hardcode API keys in the desktop or web bundle.",
    "This draft prepares request/response shape only; it does not send a network request.",
    "Keep brand names, license limits, file formats and product meaning intact.",
    "Do not invent features, bonuses, guarantees or supported platforms.",
    "Return uncertain phrases as warnings instead of guessing.",
};

// Appended after the base rules, in the contract alone, which then carries 6 + 4 = 10 rules.
constexpr std::string_view k_runtime_safety_rules[] = {
    "S76J prepares the runtime contract only; it does not send a live provider request.",
    "Network calls must remain behind an explicit provider configuration step.",
    "Production use should prefer a server proxy or an explicit user-owned key flow.",
    "Never store hidden OpenAI, DeepL or Google keys inside the UI bundle.",
};

constexpr std::string_view k_expected_fields[] = {
    "title", "summary", "target", "included", "keywords", "license", "localizationNotes", "warnings",
};

constexpr std::string_view k_dry_run_instructions[] = {
    "S76K dry run: build adapter/provider result only.",
    "Do not send a live provider request from the UI.",
    "Keep KPS adapter boundary intact.",
};

constexpr std::string_view k_offline_notes[] = {
    "This adapter is intentionally vendor-neutral.",
    "Real providers such as OpenAI, DeepL or Google must be added behind this adapter layer later.",
    "UI screens must not call vendor APIs directly.",
};
// clang-format on

constexpr std::string_view k_message_pair_version = "S76I";
// openai_translate quotes this in its notes by reading it back from the finished contract, so the
// note follows a change made here.
constexpr std::string_view k_contract_version = "S76J";
// Used when the contract options hold no mode or an empty one. The header repeats the same text as
// the default argument of ai_message_pair; change both together.
constexpr std::string_view k_default_mode = "marketplace-localization";
// Replaces a missing or non-finite temperature. It passes through the same clamp as a requested
// value, so it has to lie within 0..1 to arrive unchanged.
constexpr double k_default_temperature = 0.2;

// A field as the request quotes it: CR LF turned into LF, trimmed, "-" when empty.
std::string field_text(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR is
    // copied. The bound is tested first so that a CR at the very end does not read past the view.
    if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
    text += value[i];
  }
  text = support::trim(text);
  // Trimming comes before this test, so a field of blanks also ends as "-". ai_message_pair relies
  // on that mark to notice a missing platform name.
  return text.empty() ? std::string("-") : text;
}

// Builds the part that the adapters have in common: the fields go back untranslated and the
// languages as requested, so a source of "auto" stays "auto". The id is the adapter's own, not
// request.provider_id; a request for an unknown provider therefore reports
// "offline-manual-review".
TranslationResult answer(const TranslationRequest& request, std::string_view provider_id) {
  TranslationResult result;
  result.provider_id = std::string(provider_id);
  result.source_language = request.source_language;
  result.target_language = request.target_language;
  result.translated_fields = request.fields;
  result.review_required = true;
  result.provider_used = false;
  return result;
}

// Wraps a finished result in a future. The value is set before the future is handed out, so get()
// does not wait, and the shared state outlives the local promise. As with any std::future, get()
// may be called once.
std::future<TranslationResult> ready(TranslationResult result) {
  std::promise<TranslationResult> promise;
  promise.set_value(std::move(result));
  return promise.get_future();
}

// Completes the common answer with one warning and the fixed notes. The warning code is the
// machine-readable part, the message the one for people.
std::future<TranslationResult> offline_translate(const TranslationRequest& request) {
  TranslationResult result = answer(request, "offline-manual-review");
  result.issues.push_back({"warning", "OFFLINE_DRAFT_ONLY",
                           "Offline mode does not perform real translation. Human review is "
                           "required before publishing."});
  for (std::string_view note : k_offline_notes) result.notes.emplace_back(note);
  return ready(std::move(result));
}

// Serves the rows without an adapter of their own. The id and label come from the table row, so
// "deepl" gives a message that starts with "DeepL provider is not configured yet".
std::future<TranslationResult> unconfigured_translate(const TranslationRequest& request,
                                                      std::string_view id, std::string_view label) {
  TranslationResult result = answer(request, id);
  result.issues.push_back({"warning", "PROVIDER_NOT_CONFIGURED",
                           std::string(label) +
                               " provider is not configured yet. Offline draft fields were "
                               "preserved."});
  result.notes.emplace_back("No external request was sent.");
  result.notes.emplace_back(
      "Provider integration must be implemented in a service or adapter layer, not directly in "
      "the interface screens.");
  return ready(std::move(result));
}

std::future<TranslationResult> openai_translate(const TranslationRequest& request) {
  // Built with default options, so the quoted model is k_default_ai_model: sanitized_model keeps
  // each of its characters. Apart from version and model, the contract is dropped when the
  // function returns.
  const support::Json contract = ai_runtime_contract(request);
  TranslationResult result = answer(request, "openai");
  result.issues.push_back({"warning", "OPENAI_RUNTIME_CONTRACT_ONLY",
                           "OpenAI runtime contract is prepared, but no live OpenAI request is "
                           "sent in S76J."});
  result.notes.emplace_back("S76J defines the OpenAI runtime request contract.");
  result.notes.emplace_back("No network request was sent and no API key was used.");
  result.notes.emplace_back("UI screens must not call OpenAI directly.");
  // Both keys are read from a const object, which cannot add a missing one, and both are read as
  // strings. ai_runtime_contract must keep writing them that way.
  result.notes.push_back("Contract version: " + contract["version"].get<std::string>());
  result.notes.push_back("Model placeholder: " + contract["model"].get<std::string>());
  return ready(std::move(result));
}

TranslationProvider make_provider(const ProviderEntry& entry) {
  TranslationProvider provider{std::string(entry.id),     std::string(entry.label),
                               std::string(entry.status), entry.requires_network,
                               entry.requires_api_key,    nullptr};
  // The adapter is chosen by id, not by status. Renaming an id in the table without changing it
  // here would silently move that provider to the not-configured adapter.
  if (entry.id == "offline-manual-review") {
    provider.translate = offline_translate;
  } else if (entry.id == "openai") {
    provider.translate = openai_translate;
  } else {
    // The lambda owns copies of the id and label. References would point into the local provider,
    // while the function object travels on with the returned value and its copies.
    provider.translate = [id = provider.id, label = provider.label](const TranslationRequest& r) {
      return unconfigured_translate(r, id, label);
    };
  }
  return provider;
}

// JavaScript's Number() of a JSON value: numbers as they are, texts parsed as numeric literals
// (blank text is 0), true 1, false and null 0; anything else NaN.
double js_number(const support::Json& value) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A JSON number skips the text rules below. It can still lie outside 0..1, as
  // ai_runtime_contract does the limiting.
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_null()) return 0.0;
  if (!value.is_string()) return nan;
  const std::string text = support::trim(value.get<std::string>());
  // A blank text gives 0, which is finite, so a temperature of "" ends as 0 and not as the default
  // 0.2.
  if (text.empty()) return 0.0;
  // The infinite spellings are matched whole before the character filter, which would refuse their
  // letters. The contract later replaces an infinite value with the default.
  if (text == "Infinity" || text == "+Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  // More than two characters are required, so a bare "0x" is not taken as hex; its "x" then fails
  // the filter and the result is NaN.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // Keeps out spellings that strtod accepts but JavaScript does not, such as "inf" and "nan". The
  // cast to unsigned char is needed because the <cctype> functions are undefined for negative
  // values.
  const bool valid = std::all_of(text.begin(), text.end(), [&](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' ||
           c == '+' || c == '-' || (hex && std::isxdigit(static_cast<unsigned char>(c))) ||
           (hex && (c == 'x' || c == 'X'));
  });
  if (!valid) return nan;
  char* end = nullptr;
  const double parsed = hex ? static_cast<double>(std::strtoull(text.c_str() + 2, &end, 16))
                            : std::strtod(text.c_str(), &end);
  // The whole text must be consumed. "1e" passes the filter, but strtod stops after the "1", so
  // the answer is NaN and not 1; "0x10" is read to its end and gives 16.
  return end == text.c_str() + text.size() ? parsed : nan;
}

// Drops characters outside letters, digits, "_", ".", "-" and ":" without putting anything in
// their place, so "my model/1" becomes "mymodel1". The default is applied twice: for an absent or
// empty name, and for one with nothing left after filtering.
std::string sanitized_model(const std::optional<std::string>& requested) {
  const std::string source =
      requested && !requested->empty() ? *requested : std::string(k_default_ai_model);
  std::string kept;
  for (char c : source) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ||
        c == ':') {
      kept += c;
    }
  }
  return kept.empty() ? std::string(k_default_ai_model) : kept;
}

}  // namespace

// Builds new providers on each call, so the caller owns the list and changing it does not affect
// later lookups.
std::vector<TranslationProvider> provider_registry() {
  std::vector<TranslationProvider> providers;
  for (const ProviderEntry& entry : k_providers) providers.push_back(make_provider(entry));
  return providers;
}

TranslationProvider find_provider(std::string_view id) {
  for (const ProviderEntry& entry : k_providers) {
    // The comparison is exact, including letter case. An empty id matches no row and so reaches
    // the fallback below without a test of its own.
    if (entry.id == id) return make_provider(entry);
  }
  return make_provider(k_providers[0]);
}

std::future<TranslationResult> translate_with_provider(const TranslationRequest& request) {
  // The provider is a temporary that dies at the end of this statement. That works because the
  // adapters finish before they return; one that keeps running would need its own copies of the
  // request and of its captured data.
  return find_provider(request.provider_id).translate(request);
}

TranslationRequest dry_run_request(const model::Project& project) {
  const model::ProductInfo& product = project.product;
  const catalogue::PlatformProfile& platform =
      catalogue::platform_or_first(project.active_platform_id);
  TranslationRequest request;
  // An empty stored id counts as none. An unknown one is passed on as it stands, and find_provider
  // resolves it later.
  request.provider_id = project.translation_provider_id && !project.translation_provider_id->empty()
                            ? *project.translation_provider_id
                            : std::string(k_offline_provider_id);
  request.source_language = "auto";
  request.target_language = project.output_language;
  request.product_name = product.name;
  request.brand_name = product.brand_name;
  request.platform_name = platform.name.en.empty() ? platform.id : platform.name.en;
  request.category_name = catalogue::find_category(project.category_id).id;
  // Filled by position, in the order TranslationFields declares its members. As they are all
  // strings, a swapped pair would compile and put texts under the wrong headings.
  request.fields = {product.title,    product.summary,  product.target,
                    product.included, product.keywords, product.license};
  for (std::string_view instruction : k_dry_run_instructions) {
    request.instructions.emplace_back(instruction);
  }
  return request;
}

support::Json ai_message_pair(const TranslationRequest& request, std::string_view mode) {
  std::string platform = field_text(request.platform_name);
  // Only the prompt text gets this substitute; platformName in the returned JSON keeps the
  // request's own value, even when it is empty.
  if (platform == "-") platform = "target marketplace";

  std::string system;
  for (std::string_view sentence : k_system_sentences) {
    if (!system.empty()) system += ' ';
    system += sentence;
  }

  const TranslationFields& f = request.fields;
  const std::string lines[] = {
      "Target language: " + english_language_name(request.target_language),
      "Target platform: " + platform,
      "Product name: " + field_text(request.product_name),
      "Brand name: " + field_text(request.brand_name),
      "",
      "Fields to review:",
      "Title: " + field_text(f.title),
      "Short description: " + field_text(f.summary),
      "Target audience: " + field_text(f.target),
      "Package content: " + field_text(f.included),
      "Keywords: " + field_text(f.keywords),
      "License note: " + field_text(f.license),
      "",
      "Return JSON-compatible sections:",
      "finalTitle, finalSummary, finalTarget, finalIncluded, finalKeywords, finalLicenseNote, "
      "localizationNotes, warnings",
  };
  std::string user;
  for (const std::string& line : lines) {
    // The address is compared, not the content, because the list holds empty strings on purpose:
    // they become the blank lines between sections. The message thus neither starts nor ends with
    // an added line break.
    if (&line != &lines[0]) user += '\n';
    user += line;
  }

  support::Json rules = support::Json::array();
  for (std::string_view rule : k_base_safety_rules) rules.push_back(rule);

  support::Json pair = support::Json::object();
  pair["providerId"] = "openai";
  pair["version"] = k_message_pair_version;
  pair["mode"] = mode;
  pair["targetLanguage"] = request.target_language;
  pair["platformName"] = request.platform_name;
  pair["systemMessage"] = std::move(system);
  pair["userMessage"] = std::move(user);
  pair["safetyRules"] = std::move(rules);
  pair["liveProviderCall"] = false;
  return pair;
}

support::Json ai_runtime_contract(const TranslationRequest& request,
                                  const AiContractOptions& options) {
  const std::string mode =
      options.mode && !options.mode->empty() ? *options.mode : std::string(k_default_mode);
  const support::Json messages = ai_message_pair(request, mode);
  const std::string model = sanitized_model(options.model);
  // A missing temperature becomes NaN so that the single test below covers absent, non-numeric and
  // infinite values alike. A JSON null that is present counts as 0 instead.
  double temperature = options.temperature ? js_number(*options.temperature)
                                           : std::numeric_limits<double>::quiet_NaN();
  // Must come before the clamp, which would let NaN through and turn infinity into 1. Traced:
  // "abc" gives 0.2, 1.7 gives 1.0 and -3 gives 0.0.
  if (!std::isfinite(temperature)) temperature = k_default_temperature;
  temperature = std::clamp(temperature, 0.0, 1.0);

  support::Json expected = support::Json::array();
  for (std::string_view field : k_expected_fields) expected.push_back(field);
  support::Json body = support::Json::object();
  body["model"] = model;
  body["temperature"] = temperature;
  body["messages"] = support::Json::array(
      {support::Json{{"role", "system"}, {"content", messages["systemMessage"]}},
       support::Json{{"role", "user"}, {"content", messages["userMessage"]}}});
  body["responseFormat"] = support::Json{{"type", "json_object"}, {"expectedFields", expected}};

  // A copy, since messages is const. The runtime rules are added to it here and the pair's own
  // list stays as it was.
  support::Json rules = messages["safetyRules"];
  for (std::string_view rule : k_runtime_safety_rules) rules.push_back(rule);

  support::Json contract = support::Json::object();
  contract["providerId"] = "openai";
  contract["version"] = k_contract_version;
  // Copied into the contract as a label; no branch here depends on it, and the two flags below
  // stay false whatever it says.
  contract["credentialMode"] = options.credential_mode && !options.credential_mode->empty()
                                   ? *options.credential_mode
                                   : std::string("not-configured");
  contract["callMode"] = "contract-only";
  contract["model"] = model;
  contract["targetLanguage"] = request.target_language;
  contract["platformName"] = request.platform_name;
  contract["requestBody"] = std::move(body);
  contract["safetyRules"] = std::move(rules);
  contract["liveProviderCall"] = false;
  contract["networkCallAllowed"] = false;
  return contract;
}

std::string provider_boundary_note() {
  return "Translation providers are isolated behind service adapters. UI screens and export "
         "flows must not call vendor APIs directly.";
}

std::string sales_language_note(std::string_view selection, std::string_view interface_language) {
  // An exact test: "EN" would select Turkish here, whereas translation_quality_check lower-cases
  // the interface language first.
  const bool english = interface_language == "en";
  // Tested on the resolved selection and before the label is built, because the text for all
  // languages names them itself and needs no label.
  if (resolve_sales_selection(selection) == k_all) {
    return english ? "All sales draft languages are selected. Offline mode creates draft/review "
                     "files for TR / EN / ES / AR / CN / IN. Full online translation requires a "
                     "configured provider."
                   : "Tüm satış taslağı dilleri seçili. Offline mod TR / EN / ES / AR / CN / IN "
                     "için taslak ve kontrol dosyaları üretir. Tam online çeviri için "
                     "yapılandırılmış sağlayıcı gerekir.";
  }
  const std::string label = sales_language_label(selection, interface_language);
  return english ? "Sales draft language: " + label +
                       ". This prepares editable marketplace draft fields. It is not certified "
                       "full translation unless an online provider is configured and the result "
                       "is reviewed."
                 : "Satış taslağı dili: " + label +
                       ". Bu seçim düzenlenebilir pazar yeri taslak alanları hazırlar. Online "
                       "sağlayıcı yapılandırılıp sonuç kontrol edilmeden sertifikalı tam çeviri "
                       "sayılmaz.";
}

support::Json to_json(const TranslationFields& fields) {
  support::Json json = support::Json::object();
  json["title"] = fields.title;
  json["summary"] = fields.summary;
  json["target"] = fields.target;
  json["included"] = fields.included;
  json["keywords"] = fields.keywords;
  json["license"] = fields.license;
  return json;
}

support::Json to_json(const TranslationResult& result) {
  // Created as an array up front, so a result without issues is written as an empty list and not
  // as null.
  support::Json issues = support::Json::array();
  for (const ProviderIssue& issue : result.issues) {
    issues.push_back(
        {{"severity", issue.severity}, {"code", issue.code}, {"message", issue.message}});
  }
  support::Json json = support::Json::object();
  json["providerId"] = result.provider_id;
  json["sourceLanguage"] = result.source_language;
  json["targetLanguage"] = result.target_language;
  // Picks the overload for TranslationFields above, so the nested object has the same six keys as
  // fields written on their own.
  json["translatedFields"] = to_json(result.translated_fields);
  json["reviewRequired"] = result.review_required;
  json["providerUsed"] = result.provider_used;
  json["issues"] = std::move(issues);
  json["notes"] = result.notes;
  return json;
}

}  // namespace korvessa::drafting
