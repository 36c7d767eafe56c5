#pragma once
// Actions: the small JSON messages the web interface sends, each carried out on the
// application core. {"type": "setProductField", "field": "title", "text": "Planner"}.
//
// One table, `k_actions`, declares every action: its type, its fields with their kinds, and
// its handler. The dispatcher checks an action's fields against the table before its handler
// reads them, the view builders make actions through `action<...>` (checked against the table
// when compiled), and the page's `Action` union is written from the same table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/app_core.hpp"
#include "app/contract.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace korvessa::app {

// What a field of an action holds: a text, an integer, a non-negative integer (a byte
// offset), a boolean, or an effect the core handed out.
enum class ArgKind { text, number, offset, boolean, effect };

struct ArgField {
  std::string_view key;
  ArgKind kind = ArgKind::text;
};

constexpr ArgField text_arg(std::string_view key) { return {key, ArgKind::text}; }
constexpr ArgField number_arg(std::string_view key) { return {key, ArgKind::number}; }
constexpr ArgField offset_arg(std::string_view key) { return {key, ArgKind::offset}; }
constexpr ArgField boolean_arg(std::string_view key) { return {key, ArgKind::boolean}; }
constexpr ArgField effect_arg(std::string_view key) { return {key, ArgKind::effect}; }

// The fields of one action, in the order the core writes them.
struct ArgList {
  static constexpr std::size_t k_capacity = 4;
  std::array<ArgField, k_capacity> items{};
  std::size_t size = 0;
  [[nodiscard]] constexpr std::span<const ArgField> list() const { return {items.data(), size}; }
};

template <typename... Args>
constexpr ArgList args(Args... fields_given) {
  static_assert(sizeof...(Args) <= ArgList::k_capacity);
  return ArgList{{fields_given...}, sizeof...(Args)};
}

// The fields of an action that the dispatcher has checked, by their position in the table.
class ActionArgs {
 public:
  ActionArgs(std::array<const support::Json*, ArgList::k_capacity> values) : m_values(values) {}
  [[nodiscard]] std::string_view text(std::size_t i) const {
    return m_values[i]->get_ref<const std::string&>();
  }
  [[nodiscard]] std::int64_t number(std::size_t i) const {
    return m_values[i]->get<std::int64_t>();
  }
  [[nodiscard]] bool boolean(std::size_t i) const { return m_values[i]->get<bool>(); }
  // The field as sent; null when it is absent.
  [[nodiscard]] const support::Json* json(std::size_t i) const { return m_values[i]; }

 private:
  std::array<const support::Json*, ArgList::k_capacity> m_values;
};

// What the host lends the actions about its own side: the documents it keeps under the ids
// it handed out, for an effect the page could not carry out.
struct ActionHost {
  std::function<std::optional<OpenDocument>(std::string_view id)> find_document;
};

using ActionHandler = Result<Effects> (*)(AppCore&, const ActionArgs&, const ActionHost&);

struct ActionRow {
  std::string_view type;
  ArgList fields;
  ActionHandler handler = nullptr;
};

namespace actions {

template <typename P>
decltype(auto) arg_as(const ActionArgs& a, std::size_t i) {
  using B = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<B, bool>) {
    return a.boolean(i);
  } else if constexpr (std::is_integral_v<B>) {
    return static_cast<B>(a.number(i));
  } else {
    return a.text(i);
  }
}

template <typename R, typename... P>
constexpr std::size_t arity(R (AppCore::*)(P...)) {
  return sizeof...(P);
}

template <typename R, typename... P, std::size_t... I>
Result<Effects> invoke(AppCore& core, R (AppCore::*method)(P...), const ActionArgs& a,
                       std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    (core.*method)(arg_as<P>(a, I)...);
    return Effects{};
  } else {
    return (core.*method)(arg_as<P>(a, I)...);
  }
}

// The handler that calls `Method` with the action's fields in their declared order.
template <auto Method>
Result<Effects> call(AppCore& core, const ActionArgs& a, const ActionHost&) {
  return invoke(core, Method, a, std::make_index_sequence<arity(Method)>{});
}

// A row whose handler is the core's `Method`, taking the fields in order.
template <auto Method>
consteval ActionRow method(std::string_view type, ArgList fields = {}) {
  if (fields.size != arity(Method)) throw "the fields of an action do not match its method";
  return {type, fields, &call<Method>};
}

// The handlers that do more than call one method of the core.
Result<Effects> toggle_list_order(AppCore& core, const ActionArgs&, const ActionHost&);
Result<Effects> toggle_list_expanded(AppCore& core, const ActionArgs&, const ActionHost&);
Result<Effects> toggle_archived(AppCore& core, const ActionArgs&, const ActionHost&);
Result<Effects> toggle_menu(AppCore& core, const ActionArgs&, const ActionHost&);
Result<Effects> close_menu(AppCore& core, const ActionArgs&, const ActionHost&);
Result<Effects> open_platform_link(AppCore& core, const ActionArgs&, const ActionHost&);
Result<Effects> collect_work(AppCore& core, const ActionArgs&, const ActionHost&);
Result<Effects> effect_failed(AppCore& core, const ActionArgs&, const ActionHost&);

}  // namespace actions

// clang-format off
inline constexpr ActionRow k_actions[] = {
    // Interface language, home screen and frame.
    actions::method<&AppCore::set_interface_language>("setInterfaceLanguage", args(text_arg("code"))),
    actions::method<&AppCore::new_project>           ("newProject"),
    actions::method<&AppCore::open_project>          ("openProject",          args(text_arg("id"))),
    actions::method<&AppCore::close_project>         ("closeProject"),
    actions::method<&AppCore::archive_project>       ("archiveProject",       args(text_arg("id"))),
    actions::method<&AppCore::request_delete>        ("requestDelete",        args(text_arg("id"))),
    actions::method<&AppCore::cancel_delete>         ("cancelDelete"),
    actions::method<&AppCore::delete_project>        ("deleteProject",        args(text_arg("id"))),
    actions::method<&AppCore::restore_deleted>       ("restoreDeleted",       args(text_arg("id"))),
    actions::method<&AppCore::undo>                  ("undo"),
    actions::method<&AppCore::dismiss_notice>        ("dismissNotice"),
    actions::method<&AppCore::toggle_version_preview>("toggleVersionPreview", args(text_arg("id"))),
    actions::method<&AppCore::restore_version>       ("restoreVersion",       args(text_arg("id"))),
    {"toggleListOrder",    {}, &actions::toggle_list_order},
    {"toggleListExpanded", {}, &actions::toggle_list_expanded},
    {"toggleArchived",     {}, &actions::toggle_archived},
    actions::method<&AppCore::search_projects>       ("searchProjects",       args(text_arg("query"))),
    {"toggleMenu",         {}, &actions::toggle_menu},
    {"closeMenu",          {}, &actions::close_menu},
    actions::method<&AppCore::set_step>              ("setStep",              args(number_arg("step"))),
    actions::method<&AppCore::save>                  ("save"),
    actions::method<&AppCore::import_project>        ("importProject",        args(text_arg("text"))),
    actions::method<&AppCore::make_backup>           ("backup"),
    actions::method<&AppCore::restore_backup>        ("restoreBackup"),
    actions::method<&AppCore::dismiss_restore>       ("dismissRestore"),
    actions::method<&AppCore::open_hub_page>         ("openHub"),
    actions::method<&AppCore::open_menu_hub_page>    ("openMenuHub"),
    actions::method<&AppCore::open_menu_support_page>("openSupport"),
    actions::method<&AppCore::open_external_link>    ("openExternal",         args(text_arg("address"))),
    // Platform and product steps.
    actions::method<&AppCore::choose_group>          ("chooseGroup",          args(text_arg("id"))),
    actions::method<&AppCore::choose_platform>       ("choosePlatform",       args(text_arg("id"))),
    actions::method<&AppCore::choose_scope>          ("chooseScope",          args(text_arg("id"))),
    actions::method<&AppCore::tick_platform>         ("tickPlatform",         args(text_arg("id"))),
    actions::method<&AppCore::star_platform>         ("starPlatform",         args(text_arg("id"))),
    actions::method<&AppCore::choose_sales_language> ("chooseSalesLanguage",  args(text_arg("value"))),
    actions::method<&AppCore::choose_industry>       ("chooseIndustry",       args(text_arg("id"))),
    actions::method<&AppCore::choose_subcategory>    ("chooseSubcategory",    args(text_arg("value"))),
    actions::method<&AppCore::choose_provider>       ("chooseProvider",       args(text_arg("id"))),
    actions::method<&AppCore::dry_run>               ("dryRun"),
    actions::method<&AppCore::set_product_field>     ("setProductField",      args(text_arg("field"), text_arg("text"))),
    actions::method<&AppCore::suggest>               ("suggest",              args(text_arg("field"))),
    actions::method<&AppCore::suggest_keywords>      ("suggestKeywords"),
    actions::method<&AppCore::toggle_lock>           ("toggleLock",           args(text_arg("field"))),
    actions::method<&AppCore::set_project_name>      ("setProjectName",       args(text_arg("text"))),
    actions::method<&AppCore::suggest_name>          ("suggestName"),
    actions::method<&AppCore::set_category_field>    ("setCategoryField",     args(text_arg("key"), text_arg("text"))),
    // The offer and its variants.
    actions::method<&AppCore::set_offer_field>       ("setOfferField",        args(text_arg("field"), text_arg("text"))),
    actions::method<&AppCore::set_variant_option>    ("setVariantOption",     args(number_arg("index"), text_arg("text"))),
    actions::method<&AppCore::add_variant_row>       ("addVariantRow"),
    actions::method<&AppCore::remove_variant_row>    ("removeVariantRow",     args(number_arg("row"))),
    actions::method<&AppCore::move_variant_row>      ("moveVariantRow",       args(number_arg("row"), number_arg("by"))),
    actions::method<&AppCore::set_variant_cell>      ("setVariantCell",       args(number_arg("row"), text_arg("column"), text_arg("text"))),
    // Spelling of the product step, and the export's spelling report switch.
    actions::method<&AppCore::check_spelling>        ("checkSpelling"),
    actions::method<&AppCore::use_spelling>          ("useSpelling",          args(text_arg("field"), offset_arg("offset"), text_arg("word"), text_arg("replacement"))),
    actions::method<&AppCore::add_to_dictionary>     ("addToDictionary",      args(text_arg("word"))),
    actions::method<&AppCore::set_spelling_report>   ("setSpellingReport",    args(boolean_arg("on"))),
    actions::method<&AppCore::set_export_originals>  ("setExportOriginals",   args(boolean_arg("on"))),
    // Images, preview and export steps.
    actions::method<&AppCore::toggle_role>           ("toggleRole",           args(text_arg("imageId"), text_arg("role"))),
    actions::method<&AppCore::remove_image>          ("removeImage",          args(text_arg("imageId"))),
    actions::method<&AppCore::select_preview_image>  ("selectPreviewImage",   args(text_arg("imageId"))),
    actions::method<&AppCore::show_more_images>      ("showMoreImages"),
    {"openPlatformLink", {}, &actions::open_platform_link},
    actions::method<&AppCore::export_pack>           ("export"),
    actions::method<&AppCore::copy_file_name>        ("copyFileName"),
    actions::method<&AppCore::html_preview>          ("htmlPreview"),
    // The page's own messages: finished long work to fetch (the host has applied it
    // already), and an effect it could not carry out.
    {"collectWork",  {},                          &actions::collect_work},
    {"effectFailed", args(effect_arg("effect")),  &actions::effect_failed},
};
// clang-format on

// The row of `type`; null for a type no action has.
[[nodiscard]] constexpr const ActionRow* find_action(std::string_view type) {
  for (const ActionRow& row : k_actions) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// Carries out `action` on `core` and returns the effects for the host. An action whose
// "type" is unknown, or that lacks a field it needs, is an error naming it; the core is then
// unchanged. `host` finds the documents that an "effectFailed" names.
[[nodiscard]] Result<Effects> dispatch_action(AppCore& core, const support::Json& action,
                                              const ActionHost& host = {});

// An action the view hands the page, which sends it unchanged.
struct ActionValue {
  support::Json value;
  static constexpr std::string_view k_typescript = "Action";
  [[nodiscard]] const support::Json& json() const { return value; }
};

// An action that waits for its "text" (what the user typed, the file picked): the page
// sends it with the text added.
struct ActionAwaitingText {
  support::Json value;
  static constexpr std::string_view k_typescript = "ActionAwaitingText";
  [[nodiscard]] const support::Json& json() const { return value; }
};

// A menu entry's action: complete, or waiting for a text.
struct MenuAction {
  support::Json value;
  static constexpr std::string_view k_typescript = "Action | ActionAwaitingText";
  [[nodiscard]] const support::Json& json() const { return value; }
  MenuAction(ActionValue action) : value(std::move(action.value)) {}         // NOLINT
  MenuAction(ActionAwaitingText action) : value(std::move(action.value)) {}  // NOLINT
};

namespace actions {

// True when `Keys` are the fields of the action `type` in their order, without its "text"
// field when `without_text`.
consteval bool names_fields(std::string_view type, std::span<const std::string_view> keys,
                            bool without_text) {
  const ActionRow* row = find_action(type);
  if (!row) throw "no action has this type";
  std::size_t given = 0;
  for (const ArgField& arg : row->fields.list()) {
    if (without_text && arg.key == "text") continue;
    if (given == keys.size() || keys[given] != arg.key) return false;
    ++given;
  }
  return given == keys.size();
}

template <contract::Literal Type, contract::Literal... Keys, typename... Values>
support::Json make(Values&&... values) {
  support::Json out{{"type", Type.view()}};
  ((out[std::string(Keys.view())] = support::Json(std::forward<Values>(values))), ...);
  return out;
}

}  // namespace actions

// The action `Type` with its fields `Keys` set to `values`, in the table's order:
// action<"toggleRole", "imageId", "role">(id, role). A type or field the table does not
// declare does not compile.
template <contract::Literal Type, contract::Literal... Keys, typename... Values>
[[nodiscard]] ActionValue action(Values&&... values) {
  static_assert(sizeof...(Keys) == sizeof...(Values));
  static constexpr std::string_view k_keys[] = {Keys.view()..., ""};
  static_assert(actions::names_fields(Type.view(), std::span(k_keys, sizeof...(Keys)), false),
                "the fields given are not the action's");
  return {actions::make<Type, Keys...>(std::forward<Values>(values)...)};
}

// The action `Type` with every field set but its "text".
template <contract::Literal Type, contract::Literal... Keys, typename... Values>
[[nodiscard]] ActionAwaitingText action_awaiting_text(Values&&... values) {
  static_assert(sizeof...(Keys) == sizeof...(Values));
  static constexpr std::string_view k_keys[] = {Keys.view()..., ""};
  static_assert(actions::names_fields(Type.view(), std::span(k_keys, sizeof...(Keys)), true),
                "the fields given are not the action's");
  return {actions::make<Type, Keys...>(std::forward<Values>(values)...)};
}

// The page's `Action` union, one member per row of the table, `ActionAwaitingText`, and the
// guard `awaitsText` that tells such an action from a complete one.
[[nodiscard]] std::string action_typescript();

}  // namespace korvessa::app
