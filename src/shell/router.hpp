#pragma once
// The one request router that both hosts share: the built-in resources, the files offered to
// the user, and the application core's API.
//
//   GET  /                 the start page
//   GET  /<resource path>  that resource, decompressed, typed by its extension
//   GET  /<anything else>  the start page, so that any in-app address shows the interface
//   ANY  /api/...          the application core's handler
//   GET  /files/<id>/...   a file offered to the user, as an attachment, once

#include <mutex>
#include <optional>
#include <string>

#include "shell/file_shelf.hpp"
#include "shell/http.hpp"
#include "shell/resources.hpp"

namespace korvessa::shell {

class Router {
 public:
  // `api` may be null (no core attached): API calls then answer 503.
  Router(const ResourceTable& resources, FileShelf& files, ApiHandler* api);

  // Answers one request. Safe to call from several threads; API calls run one at a time.
  [[nodiscard]] HttpResponse handle(const HttpRequest& request);

  // The core's answer to another start of the program; one at a time with API calls.
  [[nodiscard]] support::Json peer(const support::Json& request);

  // The core's leave warning (see ApiHandler::leave_warning); nullopt without a core.
  [[nodiscard]] std::optional<std::string> leave_warning();

 private:
  HttpResponse resource(const HttpRequest& request) const;
  HttpResponse offered_file(const HttpRequest& request);
  HttpResponse api(const HttpRequest& request);

  const ResourceTable& m_resources;
  FileShelf& m_files;
  ApiHandler* m_api;
  std::mutex m_api_mutex;
};

}  // namespace korvessa::shell
