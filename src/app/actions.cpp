#include "app/actions.hpp"

#include <functional>
#include <string_view>
#include <unordered_map>

#include "catalogue/catalogue.hpp"

namespace korvessa::app {

namespace {

using support::Json;

// Reads the text field `key` of an action; an error names the action and the field.
Result<std::string> text_field(const Json& action, std::string_view key) {
  const Json* value = support::find(action, key);
  if (!value || !value->is_string()) {
    return make_error(ErrorCategory::invalid_input,
                      "action " + support::get_string(action, "type") + " needs the text field " +
                          std::string(key));
  }
  return value->get<std::string>();
}

using Handler = std::function<Result<Effects>(AppCore&, const Json&)>;

// An action that takes one text field.
template <typename Method>
Handler with_text(std::string_view key, Method method) {
  return [key, method](AppCore& core, const Json& action) -> Result<Effects> {
    auto value = text_field(action, key);
    if (!value.ok()) return value.error();
    return std::invoke(method, core, std::string_view(*value));
  };
}

template <typename Method>
Handler plain(Method method) {
  return
      [method](AppCore& core, const Json&) -> Result<Effects> { return std::invoke(method, core); };
}

Handler state(std::function<void(AppCore&)> change) {
  return [change = std::move(change)](AppCore& core, const Json&) -> Result<Effects> {
    change(core);
    return Effects{};
  };
}

const std::unordered_map<std::string_view, Handler>& handlers() {
  static const std::unordered_map<std::string_view, Handler> table = {
      // Interface language, home screen and frame.
      {"setInterfaceLanguage", with_text("code", &AppCore::set_interface_language)},
      {"newProject", plain(&AppCore::new_project)},
      {"openProject", with_text("id", &AppCore::open_project)},
      {"closeProject", plain(&AppCore::close_project)},
      {"archiveProject", with_text("id", &AppCore::archive_project)},
      {"requestDelete", with_text("id", &AppCore::request_delete)},
      {"cancelDelete", plain(&AppCore::cancel_delete)},
      {"deleteProject", with_text("id", &AppCore::delete_project)},
      {"restoreDeleted", with_text("id", &AppCore::restore_deleted)},
      {"undo", plain(&AppCore::undo)},
      {"dismissNotice", plain(&AppCore::dismiss_notice)},
      {"toggleVersionPreview", with_text("id", &AppCore::toggle_version_preview)},
      {"restoreVersion", with_text("id", &AppCore::restore_version)},
      {"toggleListOrder", state([](AppCore& c) {
         c.set_list_order(c.list_order() == ListOrder::date ? ListOrder::name : ListOrder::date);
       })},
      {"toggleListExpanded", state([](AppCore& c) { c.set_list_expanded(!c.list_expanded()); })},
      {"toggleMenu", state([](AppCore& c) { c.set_menu_open(!c.menu_open()); })},
      {"closeMenu", state([](AppCore& c) { c.set_menu_open(false); })},
      {"setStep",
       [](AppCore& core, const Json& action) -> Result<Effects> {
         const Json* step = support::find(action, "step");
         if (!step || !step->is_number_integer()) {
           return make_error(ErrorCategory::invalid_input, "action setStep needs the number step");
         }
         return core.set_step(step->get<int>());
       }},
      {"save", plain(&AppCore::save)},
      {"importProject", with_text("text", &AppCore::import_project)},
      {"backup", plain(&AppCore::make_backup)},
      {"restoreBackup", plain(&AppCore::restore_backup)},
      {"dismissRestore", plain(&AppCore::dismiss_restore)},
      {"openHub", plain(&AppCore::open_hub_page)},
      {"openMenuHub", plain(&AppCore::open_menu_hub_page)},
      {"openSupport", plain(&AppCore::open_menu_support_page)},
      {"openExternal", with_text("address", &AppCore::open_external_link)},
      // Platform and product steps.
      {"chooseGroup", with_text("id", &AppCore::choose_group)},
      {"choosePlatform", with_text("id", &AppCore::choose_platform)},
      {"chooseScope", with_text("id", &AppCore::choose_scope)},
      {"tickPlatform", with_text("id", &AppCore::tick_platform)},
      {"starPlatform", with_text("id", &AppCore::star_platform)},
      {"chooseSalesLanguage", with_text("value", &AppCore::choose_sales_language)},
      {"chooseIndustry", with_text("id", &AppCore::choose_industry)},
      {"chooseSubcategory", with_text("value", &AppCore::choose_subcategory)},
      {"chooseProvider", with_text("id", &AppCore::choose_provider)},
      {"dryRun", plain(&AppCore::dry_run)},
      {"setProductField",
       [](AppCore& core, const Json& action) -> Result<Effects> {
         auto field = text_field(action, "field");
         if (!field.ok()) return field.error();
         auto value = text_field(action, "text");
         if (!value.ok()) return value.error();
         return core.set_product_field(*field, *value);
       }},
      {"suggest", with_text("field", &AppCore::suggest)},
      {"suggestKeywords", plain(&AppCore::suggest_keywords)},
      {"toggleLock", with_text("field", &AppCore::toggle_lock)},
      {"setProjectName", with_text("text", &AppCore::set_project_name)},
      {"suggestName", plain(&AppCore::suggest_name)},
      {"setCategoryField",
       [](AppCore& core, const Json& action) -> Result<Effects> {
         auto key = text_field(action, "key");
         if (!key.ok()) return key.error();
         auto value = text_field(action, "text");
         if (!value.ok()) return value.error();
         return core.set_category_field(*key, *value);
       }},
      // Spelling of the product step, and the export's spelling report switch.
      {"checkSpelling", plain(&AppCore::check_spelling)},
      {"useSpelling",
       [](AppCore& core, const Json& action) -> Result<Effects> {
         auto field = text_field(action, "field");
         if (!field.ok()) return field.error();
         auto word = text_field(action, "word");
         if (!word.ok()) return word.error();
         auto replacement = text_field(action, "replacement");
         if (!replacement.ok()) return replacement.error();
         const Json* offset = support::find(action, "offset");
         if (!offset || !offset->is_number_integer() || offset->get<std::int64_t>() < 0) {
           return make_error(ErrorCategory::invalid_input,
                             "action useSpelling needs the byte offset of the word");
         }
         return core.use_spelling(*field, offset->get<std::size_t>(), *word, *replacement);
       }},
      {"addToDictionary", with_text("word", &AppCore::add_to_dictionary)},
      {"setSpellingReport",
       [](AppCore& core, const Json& action) -> Result<Effects> {
         const Json* on = support::find(action, "on");
         if (!on || !on->is_boolean()) {
           return make_error(ErrorCategory::invalid_input,
                             "action setSpellingReport needs the boolean on");
         }
         return core.set_spelling_report(on->get<bool>());
       }},
      // Images, preview and export steps.
      {"toggleRole",
       [](AppCore& core, const Json& action) -> Result<Effects> {
         auto image = text_field(action, "imageId");
         if (!image.ok()) return image.error();
         auto role = text_field(action, "role");
         if (!role.ok()) return role.error();
         return core.toggle_role(*image, *role);
       }},
      {"removeImage", with_text("imageId", &AppCore::remove_image)},
      {"selectPreviewImage",
       [](AppCore& core, const Json& action) -> Result<Effects> {
         auto image = text_field(action, "imageId");
         if (!image.ok()) return image.error();
         core.select_preview_image(*image);
         return Effects{};
       }},
      {"showMoreImages",
       [](AppCore& core, const Json&) -> Result<Effects> {
         core.show_more_images();
         return Effects{};
       }},
      {"openPlatformLink",
       [](AppCore& core, const Json&) -> Result<Effects> {
         if (!core.open()) return Effects{};
         return core.open_external_link(
             catalogue::platform_or_first(core.open()->active_platform_id).url);
       }},
      {"export", plain(&AppCore::export_pack)},
      {"copyFileName", plain(&AppCore::copy_file_name)},
      {"htmlPreview", plain(&AppCore::html_preview)},
  };
  return table;
}

}  // namespace

Result<Effects> dispatch_action(AppCore& core, const support::Json& action) {
  if (!action.is_object()) {
    return make_error(ErrorCategory::invalid_input, "an action must be a JSON object");
  }
  const std::string type = support::get_string(action, "type");
  const auto& table = handlers();
  const auto found = table.find(type);
  if (found == table.end()) {
    return make_error(ErrorCategory::invalid_input, "unknown action: " + type);
  }
  return found->second(core, action);
}

}  // namespace korvessa::app
