#include "cli/store_access.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <variant>

#include "shell/instance.hpp"
#include "store/data_dir.hpp"
#include "support/paths.hpp"

namespace korvessa::cli {

std::filesystem::path command_data_dir(const std::string& flag) {
  if (flag.empty()) return store::data_dir();
  return store::data_dir(support::path_from_utf8(flag));
}

Result<StoreWriter> open_for_writing(const std::filesystem::path& dir) {
  auto claim = shell::claim_data_dir(dir);
  if (!claim) return claim.error();
  StoreWriter writer;
  if (auto* hello = std::get_if<support::Json>(&*claim)) {
    writer.running = std::move(*hello);
    return writer;
  }
  writer.lock.emplace(std::move(std::get<store::DataLock>(*claim)));
  auto opened = store::open_store_in(dir, {.on_damage = store::OnDamage::recover});
  if (!opened) return opened.error();
  writer.store = std::move(*opened);
  return writer;
}

Result<support::Json> ask(const std::filesystem::path& dir, const support::Json& request) {
  auto answer = shell::ask_running(dir, request);
  if (!answer) {
    return make_error(ErrorCategory::io, "the running Korvessa Zidazir did not answer");
  }
  if (const support::Json* error = support::find(*answer, "error"); error && error->is_string()) {
    return make_error(ErrorCategory::invalid_input, error->get<std::string>());
  }
  return std::move(*answer);
}

void tell_if_read_only(const std::filesystem::path& dir, const store::SqliteStore& store) {
  if (store.read_only()) {
    fmt::print(stderr,
               "korvessa: the data folder {} is read-only: its projects are read as they are "
               "and nothing in it is changed\n",
               support::path_text(dir));
  }
}

Result<store::ProjectsRead> read_stored_projects(const std::filesystem::path& dir) {
  auto opened = store::open_store_in(dir);
  if (!opened) return opened.error();
  tell_if_read_only(dir, **opened);
  return store::read_projects(**opened);
}

std::string unreadable_message(const store::ProjectsRead& read) {
  return std::to_string(read.damaged.size()) +
         " stored project(s) could not be read; start Korvessa Zidazir to set them aside in "
         "the folder \"damaged\" of the data folder";
}

}  // namespace korvessa::cli
