#include "shell/router.hpp"

#include <exception>

#include "support/json.hpp"

namespace korvessa::shell {

namespace {

bool is_read(const HttpRequest& request) {
  return request.method == "GET" || request.method == "HEAD";
}

HttpResponse method_not_allowed() {
  HttpResponse response = HttpResponse::text(405, "Method not allowed\n");
  response.headers.emplace_back("Allow", "GET, HEAD");
  return response;
}

std::string json_error(std::string_view message) {
  return support::stringify(support::Json{{"error", std::string(message)}}, 0);
}

}  // namespace

Router::Router(const ResourceTable& resources, FileShelf& files, ApiHandler* api)
    : m_resources(resources), m_files(files), m_api(api) {}

HttpResponse Router::handle(const HttpRequest& request) {
  const std::string& path = request.path;
  if (path == "/api" || path.starts_with("/api/")) return api(request);
  if (!is_read(request)) return method_not_allowed();
  if (path.starts_with("/files/")) return offered_file(request);
  return resource(request);
}

support::Json Router::peer(const support::Json& request) {
  if (!m_api) return support::Json{{"error", "the application core is not attached"}};
  std::lock_guard lock(m_api_mutex);
  try {
    return m_api->peer_request(request);
  } catch (const std::exception& e) {
    return support::Json{{"error", e.what()}};
  }
}

std::optional<std::string> Router::leave_warning() {
  if (!m_api) return std::nullopt;
  std::lock_guard lock(m_api_mutex);
  return m_api->leave_warning();
}

HttpResponse Router::resource(const HttpRequest& request) const {
  std::string_view path = request.path;
  if (!m_resources.find(path)) path = "/index.html";
  Result<std::string> bytes = m_resources.read(path);
  if (!bytes) return HttpResponse::text(500, bytes.error().message + "\n");
  HttpResponse response{.status = 200,
                        .content_type = std::string(content_type_for(path)),
                        .body = std::move(bytes).value()};
  response.headers.emplace_back("Cache-Control", "no-cache");
  return response;
}

HttpResponse Router::offered_file(const HttpRequest& request) {
  std::string_view rest = std::string_view(request.path).substr(7);  // after "/files/"
  std::string_view id = rest.substr(0, rest.find('/'));
  // Its address serves one download: a GET takes the file off the shelf.
  std::shared_ptr<const FileOffer> file =
      request.method == "GET" ? m_files.take(id) : m_files.find(id);
  if (!file) return HttpResponse::text(404, "This file is no longer available.\n");
  HttpResponse response = HttpResponse::file(file->bytes, file->name, file->mime);
  response.body_file = file->file;
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

HttpResponse Router::api(const HttpRequest& request) {
  if (!m_api) return HttpResponse::json(503, json_error("the application core is not attached"));
  std::lock_guard lock(m_api_mutex);
  try {
    return m_api->handle(request);
  } catch (const std::exception& e) {
    return HttpResponse::json(500, json_error(e.what()));
  }
}

}  // namespace korvessa::shell
