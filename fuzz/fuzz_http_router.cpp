// The browser host's request handling at speed: heads, access, bodies, the router's own
// routes and the answers' heads, over a core that answers every call it is handed with a
// fixed body. The real core behind the same host is fuzz_core_api's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "http_session.hpp"

namespace {

using namespace korvessa::shell;

class AnsweringCore final : public ApiHandler {
 public:
  HttpResponse handle(const HttpRequest& request) override {
    return HttpResponse::json(200, R"({"seen":true})");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvessa::fuzz::serve_session(std::string_view(reinterpret_cast<const char*>(data), size),
                                [](ApiContext&) { return std::make_unique<AnsweringCore>(); });
  return 0;
}
