#pragma once
// The request and response records that both hosts hand to the router, and the interface
// through which the application core answers the interface's API calls.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json.hpp"
#include "support/result.hpp"
#include "support/strings.hpp"

namespace korvessa::shell {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string path = "/";  // percent-decoded, without the query
  std::string query;       // raw text after "?", empty when there is none
  Headers headers;
  std::string body;

  // The first header named `name` (compared without regard to case), or "".
  [[nodiscard]] std::string header(std::string_view name) const;
};

// A file on disk that is a response's body, read as it is sent rather than held in memory.
// An owned file is the program's own temporary file: it is removed from disk when the last
// holder lets it go (an open stream of it reads on regardless).
class BodyFile {
 public:
  BodyFile(std::filesystem::path path, bool owned) : m_path(std::move(path)), m_owned(owned) {}
  ~BodyFile();
  BodyFile(const BodyFile&) = delete;
  BodyFile& operator=(const BodyFile&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
  bool m_owned;
};

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  // A non-empty name makes the response a file for the user to keep: hosts send it with
  // "Content-Disposition: attachment", and a browser or the web view saves it under that name.
  std::string download_name;
  Headers headers;
  // When set, the body is this file's content and `body` is unused.
  std::shared_ptr<const BodyFile> body_file;

  [[nodiscard]] static HttpResponse json(int status, std::string body);
  [[nodiscard]] static HttpResponse text(int status, std::string body);
  [[nodiscard]] static HttpResponse file(std::string bytes, std::string name, std::string mime);
};

// The application core's side of "/api/...". The router serialises calls: an implementation
// sees one call at a time, whichever host thread the request arrived on.
class ApiHandler {
 public:
  virtual ~ApiHandler() = default;

  // Answers one request whose path begins with "/api/".
  [[nodiscard]] virtual HttpResponse handle(const HttpRequest& request) = 0;

  // The text to confirm with before the window closes while work is unsaved (the unsaved-changes
  // mark is set, or the save status is saving or error); nullopt when closing is safe.
  [[nodiscard]] virtual std::optional<std::string> leave_warning() { return std::nullopt; }

  // Answers a request of another start of the program (see shell/instance.hpp) that needs
  // the core: "import", "project", "exportRecord". {"error": ...} when it cannot.
  [[nodiscard]] virtual support::Json peer_request(const support::Json& request);
};

class FileShelf;

// Who saves the files the page downloads: the browser the page runs in, or the desktop
// window itself (into the Downloads folder, under the name it tells the core).
enum class SavedBy { browser, window };

// What a host gives the application core when it builds it.
struct ApiContext {
  std::filesystem::path data_dir;  // where the core keeps its store
  FileShelf& files;                // hands generated files to the user
  SavedBy saved_by = SavedBy::browser;
};

// Builds the core's handler for a host; an Error stops the host's start-up.
using ApiFactory = std::function<Result<std::unique_ptr<ApiHandler>>(ApiContext&)>;

// "attachment; filename=...; filename*=UTF-8''..." for `name`: an ASCII fallback with unsafe
// characters replaced by "_", and the exact name percent-encoded.
[[nodiscard]] std::string content_disposition(std::string_view name);

// Decodes %XX escapes; a malformed escape is kept as it stands. "+" stays "+".
[[nodiscard]] std::string percent_decode(std::string_view text);

// The value of `name` in a query string ("a=1&token=x"), percent-decoded; nullopt if absent.
[[nodiscard]] std::optional<std::string> query_value(std::string_view query, std::string_view name);

}  // namespace korvessa::shell
