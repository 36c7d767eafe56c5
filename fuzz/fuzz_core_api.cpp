// The browser host over the real application core: any bytes a client sends, as
// fuzz_http_router reads them, answered by a core whose store is a fresh one in memory for
// each input (no file, socket or thread per input). The answers' heads carry what projects
// hold (names of documents and downloads); they must stay well formed whatever that is.
//
// The core's long work (exports, intakes, dry runs, first spelling checks) is dropped rather
// than run: its code has targets of its own, and an export takes seconds per input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "http_session.hpp"
#include "shell/hosts.hpp"
#include "store/key_value_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvessa::fuzz::serve_session(std::string_view(reinterpret_cast<const char*>(data), size),
                                [](korvessa::shell::ApiContext& context) {
                                  return korvessa::shell::core_api_over(
                                      std::make_unique<korvessa::store::MemoryStore>(), context,
                                      [](std::function<void()>) {});
                                });
  return 0;
}
