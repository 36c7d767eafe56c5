#pragma once
// The view model's records: every part of the screen the page draws, each declared once with
// its fields in the order the page receives them. The view builders fill them, the contract
// writes them as JSON (contract::to_json), and the build writes the page's TypeScript types
// from the same declarations (write_view_types), so a field renamed on one side fails the
// build of the other.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/actions.hpp"
#include "app/contract.hpp"

namespace korvessa::app::view {

// The home screen and the parts every screen shares.

// An entry of a menu: what it shows and the action the page sends, unchanged, when the user
// chooses it.
struct MenuEntry {
  std::string id;
  std::string label;
  ActionValue action;

  static constexpr std::string_view k_type_name = "MenuEntry";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &MenuEntry::id),
                      contract::field("label", &MenuEntry::label),
                      contract::field("action", &MenuEntry::action)};
  }
};

// A menu: its label, the value chosen and its entries.
struct Menu {
  std::string label;
  std::string value;
  std::vector<MenuEntry> entries;

  static constexpr std::string_view k_type_name = "Menu";
  static constexpr auto describe() {
    return std::tuple{contract::field("label", &Menu::label),
                      contract::field("value", &Menu::value),
                      contract::field("entries", &Menu::entries)};
  }
};

// One of a row of buttons of which one is on (a group, a scope).
struct Choice {
  std::string id;
  std::string label;
  bool active{};
  ActionValue action;

  static constexpr std::string_view k_type_name = "Choice";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &Choice::id), contract::field("label", &Choice::label),
                      contract::field("active", &Choice::active),
                      contract::field("action", &Choice::action)};
  }
};

// Long work of the core that runs beside the user's edits.
struct LongWorkItem {
  contract::OneOf<"export", "intake", "dryRun", "spelling"> kind;
  std::string project_id;
  // null: work without a measure (a dry run, a dictionary loading)
  std::optional<int> percent;
  std::string label;

  static constexpr std::string_view k_type_name = "LongWorkItem";
  static constexpr auto describe() {
    return std::tuple{contract::field("kind", &LongWorkItem::kind),
                      contract::field("projectId", &LongWorkItem::project_id),
                      contract::field("percent", &LongWorkItem::percent),
                      contract::field("label", &LongWorkItem::label)};
  }
};

// A backup opened with the program, waiting for the user's yes.
struct RestoreOfferView {
  std::size_t count{};
  std::string question;
  std::string confirm;
  std::string cancel;

  static constexpr std::string_view k_type_name = "RestoreOfferView";
  static constexpr auto describe() {
    return std::tuple{contract::field("count", &RestoreOfferView::count),
                      contract::field("question", &RestoreOfferView::question),
                      contract::field("confirm", &RestoreOfferView::confirm),
                      contract::field("cancel", &RestoreOfferView::cancel)};
  }
};

// What an action left to say, in view: a file saved (the desktop window can show its folder)
// or texts replaced (Undo brings them back).
struct NoticeView {
  std::string text;
  std::optional<std::string> undo_label;
  std::optional<std::string> show_folder_label;
  std::string dismiss_label;

  static constexpr std::string_view k_type_name = "NoticeView";
  static constexpr auto describe() {
    return std::tuple{contract::field("text", &NoticeView::text),
                      contract::field("undoLabel", &NoticeView::undo_label),
                      contract::field("showFolderLabel", &NoticeView::show_folder_label),
                      contract::field("dismissLabel", &NoticeView::dismiss_label)};
  }
};

// A finished pack no page has downloaded yet: "Your pack … is ready — Download".
struct WaitingPackView {
  std::string text;
  std::string download_label;
  std::string url;
  std::string file_name;

  static constexpr std::string_view k_type_name = "WaitingPackView";
  static constexpr auto describe() {
    return std::tuple{contract::field("text", &WaitingPackView::text),
                      contract::field("downloadLabel", &WaitingPackView::download_label),
                      contract::field("url", &WaitingPackView::url),
                      contract::field("fileName", &WaitingPackView::file_name)};
  }
};

// A row of the project list.
struct ProjectRow {
  std::string id;
  std::string name;
  std::string updated_at;
  ActionValue open;
  std::vector<MenuEntry> menu;

  static constexpr std::string_view k_type_name = "ProjectRow";
  static constexpr auto describe() {
    return std::tuple{
        contract::field("id", &ProjectRow::id), contract::field("name", &ProjectRow::name),
        contract::field("updatedAt", &ProjectRow::updated_at),
        contract::field("open", &ProjectRow::open), contract::field("menu", &ProjectRow::menu)};
  }
};

// Delete waits for the user's yes.
struct DeleteConfirmView {
  std::string id;
  std::string question;
  std::string confirm;
  std::string cancel;

  static constexpr std::string_view k_type_name = "DeleteConfirmView";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &DeleteConfirmView::id),
                      contract::field("question", &DeleteConfirmView::question),
                      contract::field("confirm", &DeleteConfirmView::confirm),
                      contract::field("cancel", &DeleteConfirmView::cancel)};
  }
};

struct DeletedRow {
  std::string id;
  std::string name;
  ActionValue restore;

  static constexpr std::string_view k_type_name = "DeletedRow";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &DeletedRow::id),
                      contract::field("name", &DeletedRow::name),
                      contract::field("restore", &DeletedRow::restore)};
  }
};

// Projects deleted in this run, which can be brought back.
struct RecentlyDeletedView {
  std::string title;
  std::string restore_label;
  std::vector<DeletedRow> rows;

  static constexpr std::string_view k_type_name = "RecentlyDeletedView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &RecentlyDeletedView::title),
                      contract::field("restoreLabel", &RecentlyDeletedView::restore_label),
                      contract::field("rows", &RecentlyDeletedView::rows)};
  }
};

// The home list's search field and what it found.
struct ProjectSearchView {
  std::string label;
  std::string hint;
  std::string query;
  // "12 project(s)", or while searching "3 of 12 project(s) found".
  std::string count;
  // Shown in place of rows when there are none.
  std::string empty;
  // The switch for archived projects, when there are any.
  std::optional<std::string> archived_label;
  bool archived_shown = false;

  static constexpr std::string_view k_type_name = "ProjectSearchView";
  static constexpr auto describe() {
    return std::tuple{contract::field("label", &ProjectSearchView::label),
                      contract::field("hint", &ProjectSearchView::hint),
                      contract::field("query", &ProjectSearchView::query),
                      contract::field("count", &ProjectSearchView::count),
                      contract::field("empty", &ProjectSearchView::empty),
                      contract::field("archivedLabel", &ProjectSearchView::archived_label),
                      contract::field("archivedShown", &ProjectSearchView::archived_shown)};
  }
};

struct HomeView {
  std::string hub_link;
  std::string sort_label;
  ProjectSearchView search;
  std::vector<ProjectRow> rows;
  std::optional<std::string> expand_label;
  std::string message;
  std::optional<DeleteConfirmView> delete_confirm;
  std::optional<RecentlyDeletedView> recently_deleted;

  static constexpr std::string_view k_type_name = "HomeView";
  static constexpr auto describe() {
    return std::tuple{contract::field("hubLink", &HomeView::hub_link),
                      contract::field("sortLabel", &HomeView::sort_label),
                      contract::field("search", &HomeView::search),
                      contract::field("rows", &HomeView::rows),
                      contract::field("expandLabel", &HomeView::expand_label),
                      contract::field("message", &HomeView::message),
                      contract::field("deleteConfirm", &HomeView::delete_confirm),
                      contract::field("recentlyDeleted", &HomeView::recently_deleted)};
  }
};

// The four steps of the workspace.

struct PlatformTile {
  std::string id;
  std::string name;
  bool favorite{};
  std::string star_label;
  bool highlighted{};
  bool disabled{};
  ActionValue tick;
  ActionValue star;

  static constexpr std::string_view k_type_name = "PlatformTile";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &PlatformTile::id),
                      contract::field("name", &PlatformTile::name),
                      contract::field("favorite", &PlatformTile::favorite),
                      contract::field("starLabel", &PlatformTile::star_label),
                      contract::field("highlighted", &PlatformTile::highlighted),
                      contract::field("disabled", &PlatformTile::disabled),
                      contract::field("tick", &PlatformTile::tick),
                      contract::field("star", &PlatformTile::star)};
  }
};

// The tiles of one group in a scope across groups, under the group's name and the number of
// its platforms ticked ("Social • 2 ticked").
struct TileGroup {
  std::string id;
  std::string heading;
  std::vector<PlatformTile> tiles;

  static constexpr std::string_view k_type_name = "TileGroup";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &TileGroup::id),
                      contract::field("heading", &TileGroup::heading),
                      contract::field("tiles", &TileGroup::tiles)};
  }
};

struct PlatformStepView {
  std::string title;
  std::string score_label;
  std::vector<Choice> groups;
  Menu sales_menu;
  Menu platform_menu;
  std::string scope_label;
  std::vector<Choice> scopes;
  // null while one platform is in scope
  std::optional<std::vector<PlatformTile>> tiles;
  // Every group's tiles in a scope across groups (`tiles` is null then).
  contract::Omittable<std::vector<TileGroup>> tile_groups;
  std::string selected_line;
  std::string limit_line;
  std::string rules_title;
  std::vector<std::string> rules;

  static constexpr std::string_view k_type_name = "PlatformStepView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &PlatformStepView::title),
                      contract::field("scoreLabel", &PlatformStepView::score_label),
                      contract::field("groups", &PlatformStepView::groups),
                      contract::field("salesMenu", &PlatformStepView::sales_menu),
                      contract::field("platformMenu", &PlatformStepView::platform_menu),
                      contract::field("scopeLabel", &PlatformStepView::scope_label),
                      contract::field("scopes", &PlatformStepView::scopes),
                      contract::field("tiles", &PlatformStepView::tiles),
                      contract::field("tileGroups", &PlatformStepView::tile_groups),
                      contract::field("selectedLine", &PlatformStepView::selected_line),
                      contract::field("limitLine", &PlatformStepView::limit_line),
                      contract::field("rulesTitle", &PlatformStepView::rules_title),
                      contract::field("rules", &PlatformStepView::rules)};
  }
};

// A text field's editor. What typing sends is `edit` with the text added; the suggestion and
// the lock, when offered.
struct FieldView {
  std::string kind;
  std::string key;
  std::string label;
  std::string value;
  bool multiline{};
  std::string placeholder;
  bool locked{};
  int count{};
  std::optional<int> max_length;
  int limit{};
  ActionAwaitingText edit;
  std::optional<ActionValue> suggest;
  std::optional<std::string> lock_label;
  std::optional<ActionValue> lock;

  static constexpr std::string_view k_type_name = "FieldView";
  static constexpr auto describe() {
    return std::tuple{contract::field("kind", &FieldView::kind),
                      contract::field("key", &FieldView::key),
                      contract::field("label", &FieldView::label),
                      contract::field("value", &FieldView::value),
                      contract::field("multiline", &FieldView::multiline),
                      contract::field("placeholder", &FieldView::placeholder),
                      contract::field("locked", &FieldView::locked),
                      contract::field("count", &FieldView::count),
                      contract::field("maxLength", &FieldView::max_length),
                      contract::field("limit", &FieldView::limit),
                      contract::field("edit", &FieldView::edit),
                      contract::field("suggest", &FieldView::suggest),
                      contract::field("lockLabel", &FieldView::lock_label),
                      contract::field("lock", &FieldView::lock)};
  }
};

struct ProviderCardView {
  std::string title;
  std::string summary;
  std::string kind;
  std::vector<std::string> badges;
  bool available{};
  std::string alert;
  std::string mode_row;
  std::string sales_note;
  std::optional<std::string> folders_row;
  std::string provider_row;
  Menu provider_menu;
  std::vector<std::string> notes;
  std::string dry_run_label;
  bool dry_running{};
  std::optional<std::string> dry_run_result;
  // The result's provider id and issue code, for the line's tooltip.
  std::optional<std::string> dry_run_codes;

  static constexpr std::string_view k_type_name = "ProviderCardView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &ProviderCardView::title),
                      contract::field("summary", &ProviderCardView::summary),
                      contract::field("kind", &ProviderCardView::kind),
                      contract::field("badges", &ProviderCardView::badges),
                      contract::field("available", &ProviderCardView::available),
                      contract::field("alert", &ProviderCardView::alert),
                      contract::field("modeRow", &ProviderCardView::mode_row),
                      contract::field("salesNote", &ProviderCardView::sales_note),
                      contract::field("foldersRow", &ProviderCardView::folders_row),
                      contract::field("providerRow", &ProviderCardView::provider_row),
                      contract::field("providerMenu", &ProviderCardView::provider_menu),
                      contract::field("notes", &ProviderCardView::notes),
                      contract::field("dryRunLabel", &ProviderCardView::dry_run_label),
                      contract::field("dryRunning", &ProviderCardView::dry_running),
                      contract::field("dryRunResult", &ProviderCardView::dry_run_result),
                      contract::field("dryRunCodes", &ProviderCardView::dry_run_codes)};
  }
};

struct SpellingSuggestion {
  std::string label;
  ActionValue action;

  static constexpr std::string_view k_type_name = "SpellingSuggestion";
  static constexpr auto describe() {
    return std::tuple{contract::field("label", &SpellingSuggestion::label),
                      contract::field("action", &SpellingSuggestion::action)};
  }
};

struct SpellingWord {
  std::string field;
  std::string field_label;
  std::size_t offset{};
  std::string word;
  std::vector<SpellingSuggestion> suggestions;
  bool can_use{};
  ActionValue add;

  static constexpr std::string_view k_type_name = "SpellingWord";
  static constexpr auto describe() {
    return std::tuple{contract::field("field", &SpellingWord::field),
                      contract::field("fieldLabel", &SpellingWord::field_label),
                      contract::field("offset", &SpellingWord::offset),
                      contract::field("word", &SpellingWord::word),
                      contract::field("suggestions", &SpellingWord::suggestions),
                      contract::field("canUse", &SpellingWord::can_use),
                      contract::field("add", &SpellingWord::add)};
  }
};

// The Spelling line of the quality card. While `pending` the words are those of the last
// check (possibly of older text); the page asks for a new check once typing has settled.
struct SpellingLineView {
  std::string title;
  std::string summary;
  bool pending{};
  std::string stamp;
  std::vector<SpellingWord> words;
  // how many words are left out of the list
  std::optional<std::string> more_words;
  std::string use_label;
  std::string add_label;
  std::string no_suggestion;

  static constexpr std::string_view k_type_name = "SpellingLineView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &SpellingLineView::title),
                      contract::field("summary", &SpellingLineView::summary),
                      contract::field("pending", &SpellingLineView::pending),
                      contract::field("stamp", &SpellingLineView::stamp),
                      contract::field("words", &SpellingLineView::words),
                      contract::field("moreWords", &SpellingLineView::more_words),
                      contract::field("useLabel", &SpellingLineView::use_label),
                      contract::field("addLabel", &SpellingLineView::add_label),
                      contract::field("noSuggestion", &SpellingLineView::no_suggestion)};
  }
};

struct QualityCardView {
  std::string title;
  std::string score;
  std::string review_note;
  std::vector<std::string> badges;
  std::string status;
  std::string description;
  std::string checks_row;
  std::vector<std::string> issues;
  std::string disclaimer;
  SpellingLineView spelling;

  static constexpr std::string_view k_type_name = "QualityCardView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &QualityCardView::title),
                      contract::field("score", &QualityCardView::score),
                      contract::field("reviewNote", &QualityCardView::review_note),
                      contract::field("badges", &QualityCardView::badges),
                      contract::field("status", &QualityCardView::status),
                      contract::field("description", &QualityCardView::description),
                      contract::field("checksRow", &QualityCardView::checks_row),
                      contract::field("issues", &QualityCardView::issues),
                      contract::field("disclaimer", &QualityCardView::disclaimer),
                      contract::field("spelling", &QualityCardView::spelling)};
  }
};

// One input of the Offer card or of a variant row: the text shown (a decimal in the interface
// language's form), how the keyboard should offer it, a hint (the GTIN's check as typed) and
// whether what stands there is wrong.
struct OfferInputView {
  std::string key;
  std::string label;
  std::string value;
  std::string input_mode;  // text, decimal, numeric or url
  std::optional<std::string> hint;
  bool invalid{};
  ActionAwaitingText edit;

  static constexpr std::string_view k_type_name = "OfferInputView";
  static constexpr auto describe() {
    return std::tuple{contract::field("key", &OfferInputView::key),
                      contract::field("label", &OfferInputView::label),
                      contract::field("value", &OfferInputView::value),
                      contract::field("inputMode", &OfferInputView::input_mode),
                      contract::field("hint", &OfferInputView::hint),
                      contract::field("invalid", &OfferInputView::invalid),
                      contract::field("edit", &OfferInputView::edit)};
  }
};

// A currency the searchable choice offers: its code and "EUR · Euro".
struct CurrencyOptionView {
  std::string code;
  std::string label;

  static constexpr std::string_view k_type_name = "CurrencyOptionView";
  static constexpr auto describe() {
    return std::tuple{contract::field("code", &CurrencyOptionView::code),
                      contract::field("label", &CurrencyOptionView::label)};
  }
};

struct VariantRowView {
  std::string label;  // "Variant 2"
  std::vector<OfferInputView> cells;
  std::optional<ActionValue> move_up;
  std::optional<ActionValue> move_down;
  ActionValue remove;

  static constexpr std::string_view k_type_name = "VariantRowView";
  static constexpr auto describe() {
    return std::tuple{contract::field("label", &VariantRowView::label),
                      contract::field("cells", &VariantRowView::cells),
                      contract::field("moveUp", &VariantRowView::move_up),
                      contract::field("moveDown", &VariantRowView::move_down),
                      contract::field("remove", &VariantRowView::remove)};
  }
};

// The variant table: option names above it, one column per option and per variant field.
struct VariantTableView {
  std::string title;
  std::vector<OfferInputView> options;
  std::optional<ActionValue> add_option;
  std::string add_option_label;
  std::vector<std::string> columns;
  std::vector<VariantRowView> rows;
  ActionValue add_row;
  std::string add_row_label;
  std::string remove_label;
  std::string up_label;
  std::string down_label;
  std::string actions_label;

  static constexpr std::string_view k_type_name = "VariantTableView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &VariantTableView::title),
                      contract::field("options", &VariantTableView::options),
                      contract::field("addOption", &VariantTableView::add_option),
                      contract::field("addOptionLabel", &VariantTableView::add_option_label),
                      contract::field("columns", &VariantTableView::columns),
                      contract::field("rows", &VariantTableView::rows),
                      contract::field("addRow", &VariantTableView::add_row),
                      contract::field("addRowLabel", &VariantTableView::add_row_label),
                      contract::field("removeLabel", &VariantTableView::remove_label),
                      contract::field("upLabel", &VariantTableView::up_label),
                      contract::field("downLabel", &VariantTableView::down_label),
                      contract::field("actionsLabel", &VariantTableView::actions_label)};
  }
};

struct OfferCardView {
  std::string title;
  std::vector<OfferInputView> fields;  // the currency among them, chosen from `currencies`
  std::vector<CurrencyOptionView> currencies;
  Menu condition_menu;
  Menu weight_unit_menu;
  VariantTableView variants;

  static constexpr std::string_view k_type_name = "OfferCardView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &OfferCardView::title),
                      contract::field("fields", &OfferCardView::fields),
                      contract::field("currencies", &OfferCardView::currencies),
                      contract::field("conditionMenu", &OfferCardView::condition_menu),
                      contract::field("weightUnitMenu", &OfferCardView::weight_unit_menu),
                      contract::field("variants", &OfferCardView::variants)};
  }
};

struct ProductStepView {
  std::string title;
  std::string score_label;
  Menu sales_menu;
  Menu industry_menu;
  Menu subcategory_menu;
  ProviderCardView provider_card;
  QualityCardView quality_card;
  std::vector<FieldView> fields;
  std::string brand_title;
  std::vector<FieldView> brand_fields;
  OfferCardView offer_card;
  std::string suggest_label;
  std::string suggest_tooltip;
  std::string translate_label;
  std::string translate_tooltip;

  static constexpr std::string_view k_type_name = "ProductStepView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &ProductStepView::title),
                      contract::field("scoreLabel", &ProductStepView::score_label),
                      contract::field("salesMenu", &ProductStepView::sales_menu),
                      contract::field("industryMenu", &ProductStepView::industry_menu),
                      contract::field("subcategoryMenu", &ProductStepView::subcategory_menu),
                      contract::field("providerCard", &ProductStepView::provider_card),
                      contract::field("qualityCard", &ProductStepView::quality_card),
                      contract::field("fields", &ProductStepView::fields),
                      contract::field("brandTitle", &ProductStepView::brand_title),
                      contract::field("brandFields", &ProductStepView::brand_fields),
                      contract::field("offerCard", &ProductStepView::offer_card),
                      contract::field("suggestLabel", &ProductStepView::suggest_label),
                      contract::field("suggestTooltip", &ProductStepView::suggest_tooltip),
                      contract::field("translateLabel", &ProductStepView::translate_label),
                      contract::field("translateTooltip", &ProductStepView::translate_tooltip)};
  }
};

struct RoleCounterView {
  std::string role;
  std::string text;
  bool missing{};
  bool full{};

  static constexpr std::string_view k_type_name = "RoleCounterView";
  static constexpr auto describe() {
    return std::tuple{contract::field("role", &RoleCounterView::role),
                      contract::field("text", &RoleCounterView::text),
                      contract::field("missing", &RoleCounterView::missing),
                      contract::field("full", &RoleCounterView::full)};
  }
};

struct RoleToggle {
  std::string role;
  std::string label;
  bool active{};
  ActionValue toggle;

  static constexpr std::string_view k_type_name = "RoleToggle";
  static constexpr auto describe() {
    return std::tuple{contract::field("role", &RoleToggle::role),
                      contract::field("label", &RoleToggle::label),
                      contract::field("active", &RoleToggle::active),
                      contract::field("toggle", &RoleToggle::toggle)};
  }
};

struct MediaItemView {
  std::string id;
  std::string name;
  bool video{};
  std::string url;
  std::vector<RoleToggle> roles;
  ActionValue remove;
  // Set when the item's data could not be read: the text says so in place of the picture.
  contract::Omittable<bool> missing;
  contract::Omittable<std::string> missing_text;

  static constexpr std::string_view k_type_name = "MediaItemView";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &MediaItemView::id),
                      contract::field("name", &MediaItemView::name),
                      contract::field("video", &MediaItemView::video),
                      contract::field("url", &MediaItemView::url),
                      contract::field("roles", &MediaItemView::roles),
                      contract::field("remove", &MediaItemView::remove),
                      contract::field("missing", &MediaItemView::missing),
                      contract::field("missingText", &MediaItemView::missing_text)};
  }
};

struct ShowMoreView {
  std::string label;
  ActionValue action;

  static constexpr std::string_view k_type_name = "ShowMoreView";
  static constexpr auto describe() {
    return std::tuple{contract::field("label", &ShowMoreView::label),
                      contract::field("action", &ShowMoreView::action)};
  }
};

struct ImagesStepView {
  std::string title;
  std::string score_label;
  std::string note;
  std::string rules_title;
  std::vector<std::string> requirements;
  std::string upload_label;
  std::string choose_label;
  std::string drop_label;
  std::string count_line;
  std::vector<RoleCounterView> counters;
  // the first page or pages of the project's items
  std::vector<MediaItemView> items;
  std::optional<ShowMoreView> more;
  std::string remove_label;

  static constexpr std::string_view k_type_name = "ImagesStepView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &ImagesStepView::title),
                      contract::field("scoreLabel", &ImagesStepView::score_label),
                      contract::field("note", &ImagesStepView::note),
                      contract::field("rulesTitle", &ImagesStepView::rules_title),
                      contract::field("requirements", &ImagesStepView::requirements),
                      contract::field("uploadLabel", &ImagesStepView::upload_label),
                      contract::field("chooseLabel", &ImagesStepView::choose_label),
                      contract::field("dropLabel", &ImagesStepView::drop_label),
                      contract::field("countLine", &ImagesStepView::count_line),
                      contract::field("counters", &ImagesStepView::counters),
                      contract::field("items", &ImagesStepView::items),
                      contract::field("more", &ImagesStepView::more),
                      contract::field("removeLabel", &ImagesStepView::remove_label)};
  }
};

struct ScorePart {
  std::string label;
  std::string value;

  static constexpr std::string_view k_type_name = "ScorePart";
  static constexpr auto describe() {
    return std::tuple{contract::field("label", &ScorePart::label),
                      contract::field("value", &ScorePart::value)};
  }
};

// What an issue is about, which its Fix lands on: a product field (`kind` "field", `key` its
// key), an input of the Offer card ("offer", its key, or "variants" for the variant table),
// the sales-language menu ("menu", "sales-language"), a picture role on the Images step
// ("role", the role), the picture upload ("upload") or a platform tile ("tile", the platform
// id, or empty for the grid).
struct IssueTarget {
  std::string kind;
  std::string key;

  static constexpr std::string_view k_type_name = "IssueTarget";
  static constexpr auto describe() {
    return std::tuple{contract::field("kind", &IssueTarget::kind),
                      contract::field("key", &IssueTarget::key)};
  }
};

// One line of the issues to fix: one issue, or the issues of one kind over several platforms.
struct IssueView {
  std::string message;
  int step{};
  ActionValue fix;
  contract::Omittable<IssueTarget> target;
  std::string severity;
  // The severity in words, shown beside its colour.
  std::string severity_label;
  std::string colour;

  static constexpr std::string_view k_type_name = "IssueView";
  static constexpr auto describe() {
    return std::tuple{contract::field("message", &IssueView::message),
                      contract::field("step", &IssueView::step),
                      contract::field("fix", &IssueView::fix),
                      contract::field("target", &IssueView::target),
                      contract::field("severity", &IssueView::severity),
                      contract::field("severityLabel", &IssueView::severity_label),
                      contract::field("colour", &IssueView::colour)};
  }
};

struct ScoreCardView {
  std::string headline;
  std::string verdict;
  std::vector<ScorePart> parts;
  std::string issues_title;
  std::vector<IssueView> issues;
  std::string fix_label;
  std::string ready_line;

  static constexpr std::string_view k_type_name = "ScoreCardView";
  static constexpr auto describe() {
    return std::tuple{contract::field("headline", &ScoreCardView::headline),
                      contract::field("verdict", &ScoreCardView::verdict),
                      contract::field("parts", &ScoreCardView::parts),
                      contract::field("issuesTitle", &ScoreCardView::issues_title),
                      contract::field("issues", &ScoreCardView::issues),
                      contract::field("fixLabel", &ScoreCardView::fix_label),
                      contract::field("readyLine", &ScoreCardView::ready_line)};
  }
};

struct MainMediaView {
  std::string id;
  bool video{};
  std::string url;

  static constexpr std::string_view k_type_name = "MainMediaView";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &MainMediaView::id),
                      contract::field("video", &MainMediaView::video),
                      contract::field("url", &MainMediaView::url)};
  }
};

struct ThumbnailView {
  std::string id;
  std::string label;
  bool video{};
  std::string url;
  bool active{};
  ActionValue select;

  static constexpr std::string_view k_type_name = "ThumbnailView";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &ThumbnailView::id),
                      contract::field("label", &ThumbnailView::label),
                      contract::field("video", &ThumbnailView::video),
                      contract::field("url", &ThumbnailView::url),
                      contract::field("active", &ThumbnailView::active),
                      contract::field("select", &ThumbnailView::select)};
  }
};

struct MediaView {
  std::string no_images;
  std::string hint;
  std::optional<MainMediaView> main;
  std::vector<ThumbnailView> thumbs;
  // how many items have no thumbnail here
  std::optional<std::string> more_thumbs;

  static constexpr std::string_view k_type_name = "MediaView";
  static constexpr auto describe() {
    return std::tuple{contract::field("noImages", &MediaView::no_images),
                      contract::field("hint", &MediaView::hint),
                      contract::field("main", &MediaView::main),
                      contract::field("thumbs", &MediaView::thumbs),
                      contract::field("moreThumbs", &MediaView::more_thumbs)};
  }
};

struct ListingView {
  MediaView media;
  std::string title;
  std::string summary;
  std::vector<std::string> tags;

  static constexpr std::string_view k_type_name = "ListingView";
  static constexpr auto describe() {
    return std::tuple{contract::field("media", &ListingView::media),
                      contract::field("title", &ListingView::title),
                      contract::field("summary", &ListingView::summary),
                      contract::field("tags", &ListingView::tags)};
  }
};

struct ExportResultView {
  std::string title;
  std::string hint;
  std::string copy_label;
  std::string location_label;
  std::string location;
  std::string file_name_label;
  std::string file_name;
  std::string created_at_label;
  std::string created_at;
  std::string score_label;
  std::string score;
  std::string platforms_label;
  std::string platforms;
  std::string re_export_label;

  static constexpr std::string_view k_type_name = "ExportResultView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &ExportResultView::title),
                      contract::field("hint", &ExportResultView::hint),
                      contract::field("copyLabel", &ExportResultView::copy_label),
                      contract::field("locationLabel", &ExportResultView::location_label),
                      contract::field("location", &ExportResultView::location),
                      contract::field("fileNameLabel", &ExportResultView::file_name_label),
                      contract::field("fileName", &ExportResultView::file_name),
                      contract::field("createdAtLabel", &ExportResultView::created_at_label),
                      contract::field("createdAt", &ExportResultView::created_at),
                      contract::field("scoreLabel", &ExportResultView::score_label),
                      contract::field("score", &ExportResultView::score),
                      contract::field("platformsLabel", &ExportResultView::platforms_label),
                      contract::field("platforms", &ExportResultView::platforms),
                      contract::field("reExportLabel", &ExportResultView::re_export_label)};
  }
};

struct VersionView {
  std::string id;
  std::string at;
  std::string label;
  bool open{};
  ActionValue toggle;
  ActionValue restore;

  static constexpr std::string_view k_type_name = "VersionView";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &VersionView::id),
                      contract::field("at", &VersionView::at),
                      contract::field("label", &VersionView::label),
                      contract::field("open", &VersionView::open),
                      contract::field("toggle", &VersionView::toggle),
                      contract::field("restore", &VersionView::restore)};
  }
};

struct LabelledText {
  std::string label;
  std::string value;

  static constexpr std::string_view k_type_name = "LabelledText";
  static constexpr auto describe() {
    return std::tuple{contract::field("label", &LabelledText::label),
                      contract::field("value", &LabelledText::value)};
  }
};

struct ExportRow {
  std::string file_name;
  std::string at;
  std::string platforms;
  std::string score;

  static constexpr std::string_view k_type_name = "ExportRow";
  static constexpr auto describe() {
    return std::tuple{contract::field("fileName", &ExportRow::file_name),
                      contract::field("at", &ExportRow::at),
                      contract::field("platforms", &ExportRow::platforms),
                      contract::field("score", &ExportRow::score)};
  }
};

struct SpellingReportSwitch {
  std::string label;
  bool on{};

  static constexpr std::string_view k_type_name = "SpellingReportSwitch";
  static constexpr auto describe() {
    return std::tuple{contract::field("label", &SpellingReportSwitch::label),
                      contract::field("on", &SpellingReportSwitch::on)};
  }
};

// The export step's switch for the originals in the archive's project file.
struct OriginalsSwitch {
  std::string label;
  bool on{};

  static constexpr std::string_view k_type_name = "OriginalsSwitch";
  static constexpr auto describe() {
    return std::tuple{contract::field("label", &OriginalsSwitch::label),
                      contract::field("on", &OriginalsSwitch::on)};
  }
};

struct PreviewStepView {
  std::string title;
  std::string score_label;
  std::string preview_label;
  std::string export_label;
  std::string link_label;
  ScoreCardView score_card;
  ListingView listing;
  std::string output_line;
  std::string message;
  std::optional<ExportResultView> result;
  std::string tree_title;
  std::vector<std::string> tree;
  std::string version_title;
  std::vector<VersionView> versions;
  // the texts of the version whose preview is open
  std::optional<std::vector<LabelledText>> version_texts;
  std::string no_versions;
  std::string restore_label;
  std::string show_version_label;
  std::string hide_version_label;
  std::string export_title;
  std::vector<ExportRow> exports;
  std::string re_export_label;
  SpellingReportSwitch spelling_report;
  OriginalsSwitch originals;

  static constexpr std::string_view k_type_name = "PreviewStepView";
  static constexpr auto describe() {
    return std::tuple{contract::field("title", &PreviewStepView::title),
                      contract::field("scoreLabel", &PreviewStepView::score_label),
                      contract::field("previewLabel", &PreviewStepView::preview_label),
                      contract::field("exportLabel", &PreviewStepView::export_label),
                      contract::field("linkLabel", &PreviewStepView::link_label),
                      contract::field("scoreCard", &PreviewStepView::score_card),
                      contract::field("listing", &PreviewStepView::listing),
                      contract::field("outputLine", &PreviewStepView::output_line),
                      contract::field("message", &PreviewStepView::message),
                      contract::field("result", &PreviewStepView::result),
                      contract::field("treeTitle", &PreviewStepView::tree_title),
                      contract::field("tree", &PreviewStepView::tree),
                      contract::field("versionTitle", &PreviewStepView::version_title),
                      contract::field("versions", &PreviewStepView::versions),
                      contract::field("versionTexts", &PreviewStepView::version_texts),
                      contract::field("noVersions", &PreviewStepView::no_versions),
                      contract::field("restoreLabel", &PreviewStepView::restore_label),
                      contract::field("showVersionLabel", &PreviewStepView::show_version_label),
                      contract::field("hideVersionLabel", &PreviewStepView::hide_version_label),
                      contract::field("exportTitle", &PreviewStepView::export_title),
                      contract::field("exports", &PreviewStepView::exports),
                      contract::field("reExportLabel", &PreviewStepView::re_export_label),
                      contract::field("spellingReport", &PreviewStepView::spelling_report),
                      contract::field("originals", &PreviewStepView::originals)};
  }
};

// The workspace frame around the open step, and the whole screen.

struct SaveView {
  std::string status;
  std::string text;
  std::string colour;
  std::string last_saved_label;
  std::optional<std::string> last_saved;

  static constexpr std::string_view k_type_name = "SaveView";
  static constexpr auto describe() {
    return std::tuple{contract::field("status", &SaveView::status),
                      contract::field("text", &SaveView::text),
                      contract::field("colour", &SaveView::colour),
                      contract::field("lastSavedLabel", &SaveView::last_saved_label),
                      contract::field("lastSaved", &SaveView::last_saved)};
  }
};

struct ScoreButtonView {
  std::string label;
  std::string value;
  ActionValue action;

  static constexpr std::string_view k_type_name = "ScoreButtonView";
  static constexpr auto describe() {
    return std::tuple{contract::field("label", &ScoreButtonView::label),
                      contract::field("value", &ScoreButtonView::value),
                      contract::field("action", &ScoreButtonView::action)};
  }
};

// An entry of the workspace menu; Import's action goes with the text of the file the user
// picks.
struct WorkMenuEntry {
  std::string id;
  std::string label;
  MenuAction action;

  static constexpr std::string_view k_type_name = "WorkMenuEntry";
  static constexpr auto describe() {
    return std::tuple{contract::field("id", &WorkMenuEntry::id),
                      contract::field("label", &WorkMenuEntry::label),
                      contract::field("action", &WorkMenuEntry::action)};
  }
};

struct WorkView {
  std::string project_id;
  std::string project_name;
  std::string steps_label;
  std::string hub_link;
  std::string recent_link;
  SaveView save;
  ScoreButtonView score_button;
  std::string new_project_label;
  std::string save_label;
  std::string menu_label;
  bool menu_open{};
  std::vector<WorkMenuEntry> menu;
  std::vector<std::string> steps;
  std::vector<ActionValue> step_actions;
  int step{};
  std::string back_label;
  std::string next_label;
  // off at the first step
  std::optional<ActionValue> back;
  // off at the last step
  std::optional<ActionValue> next;
  std::string message;
  // the open step's part; the others are absent
  contract::Omittable<PlatformStepView> platform;
  contract::Omittable<ProductStepView> product;
  contract::Omittable<ImagesStepView> images;
  contract::Omittable<PreviewStepView> preview;

  static constexpr std::string_view k_type_name = "WorkView";
  static constexpr auto describe() {
    return std::tuple{contract::field("projectId", &WorkView::project_id),
                      contract::field("projectName", &WorkView::project_name),
                      contract::field("stepsLabel", &WorkView::steps_label),
                      contract::field("hubLink", &WorkView::hub_link),
                      contract::field("recentLink", &WorkView::recent_link),
                      contract::field("save", &WorkView::save),
                      contract::field("scoreButton", &WorkView::score_button),
                      contract::field("newProjectLabel", &WorkView::new_project_label),
                      contract::field("saveLabel", &WorkView::save_label),
                      contract::field("menuLabel", &WorkView::menu_label),
                      contract::field("menuOpen", &WorkView::menu_open),
                      contract::field("menu", &WorkView::menu),
                      contract::field("steps", &WorkView::steps),
                      contract::field("stepActions", &WorkView::step_actions),
                      contract::field("step", &WorkView::step),
                      contract::field("backLabel", &WorkView::back_label),
                      contract::field("nextLabel", &WorkView::next_label),
                      contract::field("back", &WorkView::back),
                      contract::field("next", &WorkView::next),
                      contract::field("message", &WorkView::message),
                      contract::field("platform", &WorkView::platform),
                      contract::field("product", &WorkView::product),
                      contract::field("images", &WorkView::images),
                      contract::field("preview", &WorkView::preview)};
  }
};

// The screen as the page draws it.
struct View {
  std::string lang;
  std::string document_lang;
  std::string document_title;
  contract::OneOf<"home", "work"> screen;
  contract::Raw<"Record<string, string>"> texts;
  std::vector<MenuEntry> languages;
  std::optional<std::string> leave_warning;
  std::vector<LongWorkItem> long_work;
  std::optional<RestoreOfferView> restore_offer;
  std::optional<NoticeView> notice;
  std::optional<WaitingPackView> waiting_pack;
  contract::Omittable<HomeView> home;
  contract::Omittable<WorkView> work;

  static constexpr std::string_view k_type_name = "View";
  static constexpr auto describe() {
    return std::tuple{contract::field("lang", &View::lang),
                      contract::field("documentLang", &View::document_lang),
                      contract::field("documentTitle", &View::document_title),
                      contract::field("screen", &View::screen),
                      contract::field("texts", &View::texts),
                      contract::field("languages", &View::languages),
                      contract::field("leaveWarning", &View::leave_warning),
                      contract::field("longWork", &View::long_work),
                      contract::field("restoreOffer", &View::restore_offer),
                      contract::field("notice", &View::notice),
                      contract::field("waitingPack", &View::waiting_pack),
                      contract::field("home", &View::home),
                      contract::field("work", &View::work)};
  }
};

// The effects as the page receives them: what the core asks it to do.

// A file to save: its address on the host's shelf.
struct DownloadEffect {
  contract::Tag<"download"> kind;
  std::string url;
  std::string file_name;

  static constexpr std::string_view k_type_name = "DownloadEffect";
  static constexpr auto describe() {
    return std::tuple{contract::field("kind", &DownloadEffect::kind),
                      contract::field("url", &DownloadEffect::url),
                      contract::field("fileName", &DownloadEffect::file_name)};
  }
};

struct AlertEffect {
  contract::Tag<"alert"> kind;
  std::string message;

  static constexpr std::string_view k_type_name = "AlertEffect";
  static constexpr auto describe() {
    return std::tuple{contract::field("kind", &AlertEffect::kind),
                      contract::field("message", &AlertEffect::message)};
  }
};

struct CopyTextEffect {
  contract::Tag<"copyText"> kind;
  std::string text;
  contract::OneOf<"fileName", "link"> purpose;

  static constexpr std::string_view k_type_name = "CopyTextEffect";
  static constexpr auto describe() {
    return std::tuple{contract::field("kind", &CopyTextEffect::kind),
                      contract::field("text", &CopyTextEffect::text),
                      contract::field("purpose", &CopyTextEffect::purpose)};
  }
};

struct OpenExternalEffect {
  contract::Tag<"openExternal"> kind;
  std::string address;

  static constexpr std::string_view k_type_name = "OpenExternalEffect";
  static constexpr auto describe() {
    return std::tuple{contract::field("kind", &OpenExternalEffect::kind),
                      contract::field("address", &OpenExternalEffect::address)};
  }
};

// A document to open in a new window, served once under `url`.
struct OpenDocumentEffect {
  contract::Tag<"openDocument"> kind;
  std::string id;
  std::string url;
  std::string file_name;

  static constexpr std::string_view k_type_name = "OpenDocumentEffect";
  static constexpr auto describe() {
    return std::tuple{contract::field("kind", &OpenDocumentEffect::kind),
                      contract::field("id", &OpenDocumentEffect::id),
                      contract::field("url", &OpenDocumentEffect::url),
                      contract::field("fileName", &OpenDocumentEffect::file_name)};
  }
};

// The page's TypeScript types of every record above, the `Effect` union and the `Action`
// union of the action table: the text of the generated view.ts.
[[nodiscard]] std::string view_typescript();

}  // namespace korvessa::app::view
