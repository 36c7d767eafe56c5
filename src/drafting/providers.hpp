#pragma once
// Translation providers: the seam where a real translation service would plug in. Every
// provider answers a TranslationRequest asynchronously with the same TranslationResult. Only
// the offline manual-review adapter works; the others are "not-configured" entries. The
// OpenAI adapter also knows the full request a chat-completion call would send (the AI
// request contract), but nothing here opens a network connection or reads a service key.

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.hpp"
#include "support/json.hpp"

namespace korvessa::drafting {

// The listing texts handed to a provider.
struct TranslationFields {
  std::string title, summary, target, included, keywords, license;

  friend bool operator==(const TranslationFields&, const TranslationFields&) = default;
};

struct TranslationRequest {
  std::string provider_id;
  std::string source_language;  // a code or "auto"
  std::string target_language;  // a sales language code
  std::string product_name, brand_name;
  std::string platform_name;
  std::string category_name;
  TranslationFields fields;
  std::vector<std::string> instructions;
};

struct ProviderIssue {
  std::string severity;
  std::string code;
  std::string message;
};

struct TranslationResult {
  std::string provider_id;
  std::string source_language, target_language;
  TranslationFields translated_fields;
  bool review_required = true;
  bool provider_used = false;
  std::vector<ProviderIssue> issues;
  std::vector<std::string> notes;
};

struct TranslationProvider {
  std::string id;
  std::string label;
  std::string status;  // "available" or "not-configured"
  bool requires_network = false;
  bool requires_api_key = false;
  // Answers `request`; the built-in adapters finish at once.
  std::function<std::future<TranslationResult>(const TranslationRequest&)> translate;
};

// The provider the offline fallback answers for.
inline constexpr std::string_view k_offline_provider_id = "offline-manual-review";

// The four providers in selector order: offline-manual-review, openai, deepl, google.
[[nodiscard]] std::vector<TranslationProvider> provider_registry();

// The provider with `id`; an empty or unknown id gives offline-manual-review.
[[nodiscard]] TranslationProvider find_provider(std::string_view id);

// find_provider(request.provider_id).translate(request). The only way screens reach a provider.
[[nodiscard]] std::future<TranslationResult> translate_with_provider(
    const TranslationRequest& request);

// The request of the provider card's dry run for `project`: its provider (offline when none),
// source "auto", target = outputLanguage, the product's name, brand and six texts, the English
// name (else the id) of the platform in focus, the id of its category (the first category for
// an unknown id) and the three dry-run instructions.
[[nodiscard]] TranslationRequest dry_run_request(const model::Project& project);

// The message pair an OpenAI review request would carry (version "S76I"); never sent.
[[nodiscard]] support::Json ai_message_pair(const TranslationRequest& request,
                                            std::string_view mode = "marketplace-localization");

// Options of the runtime contract; absent or empty values take the defaults. `temperature`
// is read as JavaScript's Number() reads a value (a number, a numeric text, ...); anything that
// is not a finite number gives 0.2, and the result is kept within 0..1.
struct AiContractOptions {
  std::optional<std::string> mode{};
  std::optional<std::string> model{};
  std::optional<support::Json> temperature{};
  std::optional<std::string> credential_mode{};
};

inline constexpr std::string_view k_default_ai_model = "gpt-4.1-mini";

// The complete chat-completion request contract (version "S76J"): model, temperature,
// messages, expected response fields and safety rules, with live calls and network off.
[[nodiscard]] support::Json ai_runtime_contract(const TranslationRequest& request,
                                                const AiContractOptions& options = {});

// The fixed note that providers sit behind service adapters (English in every interface).
[[nodiscard]] std::string provider_boundary_note();

// The provider card's note for a sales selection in the interface language (`en` English,
// anything else Turkish).
[[nodiscard]] std::string sales_language_note(std::string_view selection,
                                              std::string_view interface_language);

[[nodiscard]] support::Json to_json(const TranslationFields& fields);
[[nodiscard]] support::Json to_json(const TranslationResult& result);

}  // namespace korvessa::drafting
