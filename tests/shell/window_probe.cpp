// The desktop window with a stand-in core, for the window's test: it echoes API calls, hands
// a file to the user, and reports unsaved work so that closing asks first.

#include <fmt/core.h>

#include "shell/file_shelf.hpp"
#include "shell/hosts.hpp"

namespace {

using namespace korvessa;
using namespace korvessa::shell;

class StandInCore : public ApiHandler {
 public:
  explicit StandInCore(FileShelf& files) : m_files(files) {}

  HttpResponse handle(const HttpRequest& request) override {
    if (request.path == "/api/echo") {
      return HttpResponse::text(200, fmt::format("{} {} {} {}", request.method, request.path,
                                                 request.query, request.body));
    }
    if (request.path == "/api/offer") {
      std::string url = m_files.offer(
          {.name = "offered ürün.zip", .mime = "application/zip", .bytes = "PK-offered"});
      return HttpResponse::json(200, fmt::format(R"({{"url":"{}"}})", url));
    }
    return HttpResponse::json(404, R"({"error":"unknown"})");
  }

  std::optional<std::string> leave_warning() override { return "Kaydedilmemiş değişiklikler var."; }

 private:
  FileShelf& m_files;
};

}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  options.api = [](ApiContext& context) -> Result<std::unique_ptr<ApiHandler>> {
    return std::unique_ptr<ApiHandler>(std::make_unique<StandInCore>(context.files));
  };
  return run_desktop(std::move(options), argc, argv);
}
