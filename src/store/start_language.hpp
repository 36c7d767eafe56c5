#pragma once
// The interface language of a start that failed before the window opened: the messages that
// say why are shown in it.

#include <filesystem>
#include <string>

namespace korvessa::store {

// The interface language stored in the data folder `dir`, as read_interface_language gives
// it (`tr` when there is no store, no stored language, or the store cannot be read). The
// store is opened read-only: nothing is made or changed.
[[nodiscard]] std::string stored_interface_language(const std::filesystem::path& dir);

}  // namespace korvessa::store
