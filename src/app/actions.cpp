#include "app/actions.hpp"

#include <string_view>

#include "catalogue/catalogue.hpp"

namespace korvessa::app {

namespace {

using support::Json;

// Why a field of `kind` was refused: "action setStep needs the number step".
std::string missing_field(std::string_view type, const ArgField& arg) {
  std::string what;
  switch (arg.kind) {
    case ArgKind::text:
      what = "the text field ";
      break;
    case ArgKind::number:
      what = "the number ";
      break;
    case ArgKind::offset:
      what = "the non-negative number ";
      break;
    case ArgKind::boolean:
      what = "the boolean ";
      break;
    case ArgKind::effect:
      what = "the effect ";
      break;
  }
  return "action " + std::string(type) + " needs " + what + std::string(arg.key);
}

bool holds(const Json* value, ArgKind kind) {
  switch (kind) {
    case ArgKind::text:
      return value && value->is_string();
    case ArgKind::number:
      return value && value->is_number_integer();
    case ArgKind::offset:
      return value && value->is_number_integer() &&
             (value->is_number_unsigned() || value->get<std::int64_t>() >= 0);
    case ArgKind::boolean:
      return value && value->is_boolean();
    case ArgKind::effect:
      return true;  // its handler tells a known effect from the rest
  }
  return false;
}

// The effect the page could not carry out, as the core handed it; a document by the id
// the host gave it.
std::optional<Effect> effect_from_json(const Json& effect, const ActionHost& host) {
  const std::string kind = support::get_string(effect, "kind");
  if (kind == "openExternal") return OpenExternal{support::get_string(effect, "address")};
  if (kind == "copyText") {
    return CopyText{support::get_string(effect, "text"),
                    support::get_string(effect, "purpose") == "fileName" ? CopyPurpose::file_name
                                                                         : CopyPurpose::link};
  }
  if (kind == "openDocument" && host.find_document) {
    if (auto document = host.find_document(support::get_string(effect, "id"))) return *document;
  }
  return std::nullopt;
}

std::string_view typescript_kind(ArgKind kind) {
  switch (kind) {
    case ArgKind::text:
      return "string";
    case ArgKind::number:
    case ArgKind::offset:
      return "number";
    case ArgKind::boolean:
      return "boolean";
    case ArgKind::effect:
      return "Effect";
  }
  return "unknown";
}

}  // namespace

namespace actions {

Result<Effects> toggle_list_order(AppCore& core, const ActionArgs&, const ActionHost&) {
  core.set_list_order(core.list_order() == ListOrder::date ? ListOrder::name : ListOrder::date);
  return Effects{};
}

Result<Effects> toggle_list_expanded(AppCore& core, const ActionArgs&, const ActionHost&) {
  core.set_list_expanded(!core.list_expanded());
  return Effects{};
}

Result<Effects> toggle_archived(AppCore& core, const ActionArgs&, const ActionHost&) {
  core.set_show_archived(!core.show_archived());
  return Effects{};
}

Result<Effects> toggle_menu(AppCore& core, const ActionArgs&, const ActionHost&) {
  core.set_menu_open(!core.menu_open());
  return Effects{};
}

Result<Effects> close_menu(AppCore& core, const ActionArgs&, const ActionHost&) {
  core.set_menu_open(false);
  return Effects{};
}

Result<Effects> open_platform_link(AppCore& core, const ActionArgs&, const ActionHost&) {
  if (!core.open()) return Effects{};
  return core.open_external_link(catalogue::platform_or_first(core.open()->active_platform_id).url);
}

// The host collects finished long work before every request: the answer carries it.
Result<Effects> collect_work(AppCore&, const ActionArgs&, const ActionHost&) { return Effects{}; }

Result<Effects> effect_failed(AppCore& core, const ActionArgs& a, const ActionHost& host) {
  const Json* effect = a.json(0);
  auto failed = effect ? effect_from_json(*effect, host) : std::nullopt;
  if (!failed) return make_error(ErrorCategory::invalid_input, "effectFailed needs a known effect");
  return core.effect_failed(*failed);
}

}  // namespace actions

Result<Effects> dispatch_action(AppCore& core, const support::Json& action,
                                const ActionHost& host) {
  if (!action.is_object()) {
    return make_error(ErrorCategory::invalid_input, "an action must be a JSON object");
  }
  const std::string type = support::get_string(action, "type");
  const ActionRow* row = find_action(type);
  if (!row) return make_error(ErrorCategory::invalid_input, "unknown action: " + type);
  std::array<const Json*, ArgList::k_capacity> values{};
  const auto fields = row->fields.list();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    values[i] = support::find(action, fields[i].key);
    if (!holds(values[i], fields[i].kind)) {
      return make_error(ErrorCategory::invalid_input, missing_field(type, fields[i]));
    }
  }
  return row->handler(core, ActionArgs(values), host);
}

std::string action_typescript() {
  std::string out = "export type Action =\n";
  std::string awaiting;
  std::string awaiting_types;
  for (const ActionRow& row : k_actions) {
    std::string member = "{ type: \"" + std::string(row.type) + "\"";
    std::string without_text = member;
    bool takes_text = false;
    for (const ArgField& arg : row.fields.list()) {
      const std::string line =
          "; " + std::string(arg.key) + ": " + std::string(typescript_kind(arg.kind));
      member += line;
      if (arg.key == "text") {
        takes_text = true;
      } else {
        without_text += line;
      }
    }
    out += "  | " + member + " }\n";
    if (takes_text) {
      awaiting += "  | " + without_text + " }\n";
      awaiting_types += (awaiting_types.empty() ? "\"" : ", \"") + std::string(row.type) + "\"";
    }
  }
  out.back() = ';';
  out += "\n";
  awaiting.back() = ';';
  out += "\n// An action that waits for the text the user typed or picked; the page adds it.\n";
  out += "export type ActionAwaitingText =\n" + awaiting + "\n";
  out += "\nconst awaitingTextTypes: ReadonlySet<string> = new Set([" + awaiting_types + "]);\n";
  out +=
      "export function awaitsText(action: Action | ActionAwaitingText): action is "
      "ActionAwaitingText {\n  return awaitingTextTypes.has(action.type) && !(\"text\" in "
      "action);\n}\n";
  return out;
}

}  // namespace korvessa::app
