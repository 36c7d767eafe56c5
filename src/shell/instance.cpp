// The door's protocol and the data folder's claim, on either transport.

#include <fmt/core.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "model/build_settings.hpp"
#include "shell/instance.hpp"
#include "store/data_dir.hpp"
#include "support/paths.hpp"

namespace korvessa::shell {

std::string answer_line(const PeerHandler& handler, std::string_view line) {
  support::Json reply;
  auto request = support::parse_json(line);
  if (!request.ok() || !request->is_object()) {
    reply = support::Json{{"error", "the request is not a JSON object"}};
  } else {
    try {
      reply = handler(*request);
    } catch (const std::exception& e) {
      reply = support::Json{{"error", e.what()}};
    }
  }
  return support::stringify(reply, 0) + "\n";
}

LineRead add_to_line(std::string& line, std::string_view got) {
  if (const std::size_t end = got.find('\n'); end != std::string_view::npos) {
    line.append(got.substr(0, end));
    return LineRead::whole;
  }
  line.append(got);
  return line.size() > k_max_door_request_bytes ? LineRead::too_long : LineRead::more;
}

std::optional<support::Json> read_answer(std::string_view line) {
  if (line.empty()) return std::nullopt;
  auto answer = support::parse_json(line);
  if (!answer.ok() || !answer->is_object()) return std::nullopt;
  return std::move(*answer);
}

Result<Claim> claim_data_dir(const std::filesystem::path& dir, std::chrono::milliseconds patience) {
  KORVESSA_TRY(store::prepare_data_dir(dir));
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    auto taken = store::DataLock::try_take(dir);
    if (!taken.ok()) return taken.error();
    if (*taken) return Claim(std::move(**taken));
    if (auto hello = ask_running(dir, support::Json{{"op", "hello"}})) {
      if (!support::find(*hello, "error")) return Claim(std::move(*hello));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return make_error(ErrorCategory::io, "the data folder " + support::path_text(dir) +
                                               " is in use by another program");
    }
    // Another command's short work holds it: look again in a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

std::vector<support::Json> open_requests(const std::vector<std::filesystem::path>& files) {
  std::vector<support::Json> requests;
  for (const auto& file : files) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > model::k_max_project_file_bytes) {
      fmt::print(stderr, "korvessa: cannot open '{}': {}\n", support::path_text(file),
                 ec ? ec.message() : std::string("the file is too large"));
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(size, '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
      fmt::print(stderr, "korvessa: cannot read '{}'\n", support::path_text(file));
      continue;
    }
    requests.push_back(support::Json{
        {"op", "open"}, {"name", support::path_text(file.filename())}, {"text", std::move(text)}});
  }
  return requests;
}

bool hand_over(const std::filesystem::path& data_dir, const std::vector<support::Json>& opens) {
#ifdef _WIN32
  // The start the user just made may hand the foreground to the program that holds the folder.
  AllowSetForegroundWindow(ASFW_ANY);
#endif
  bool opened = true;
  for (const support::Json& request : opens) {
    std::optional<support::Json> answer = ask_running(data_dir, request);
    const support::Json* error = answer ? support::find(*answer, "error") : nullptr;
    if (!answer || error) {
      fmt::print(stderr, "korvessa: '{}' was not opened: {}\n",
                 support::get_string(request, "name"),
                 error && error->is_string() ? error->get<std::string>()
                                             : std::string("the running program did not answer"));
      opened = false;
    }
  }
  (void)ask_running(data_dir, support::Json{{"op", "raise"}});
  return opened;
}

}  // namespace korvessa::shell
