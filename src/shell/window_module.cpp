// Loads the window's toolkit module: beside the executable (a build folder), or in the
// program's library folder (an installed program).

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "shell/native_host.hpp"
#include "support/file_io.hpp"
#include "support/paths.hpp"

namespace korvessa::shell {

namespace {

constexpr const char* k_module_file = "korvessa-window.so";
constexpr const char* k_library_folder = "../lib/korvessa-zidazir";

}  // namespace

Result<std::unique_ptr<NativeHost>> make_native_host() {
  const std::filesystem::path folder = support::executable_folder();
  const std::filesystem::path places[] = {folder / k_module_file,
                                          folder / k_library_folder / k_module_file};
  std::string why = "it is not installed";
  for (const std::filesystem::path& place : places) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(place, error)) continue;
    // Kept loaded for the rest of the run: the window's toolkit cannot be unloaded.
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* message = ::dlerror();
      why = message ? message : "it cannot be loaded";
      continue;
    }
    using Entry = NativeHost* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, k_window_module_entry));
    if (!entry) {
      why = support::path_text(place) + " has no window";
      continue;
    }
    return std::unique_ptr<NativeHost>(entry());
  }
  return make_error(ErrorCategory::io, std::string("the window module ") + k_module_file +
                                           " is missing (" + why + ")");
}

}  // namespace korvessa::shell
