#pragma once
// One running program per data folder, and a door to it for every other start.
//
// The program that holds a data folder's lock (the window or the browser host) listens on a
// Unix socket in that folder, owner-only (on Windows, a named pipe only its user may open),
// and answers one JSON request per connection, one line each way. A second window or host hands
// over to it instead of opening the store again; a command that writes either sends its work there
// or, when no program runs, takes the lock itself for the length of its work.
//
//   {"op":"hello"}                          {"host":"serve"|"window","address"?: "..."}
//   {"op":"raise"}                          brings the window forward
//   {"op":"import","text":"..."}            adds a project file's project to the store
//   {"op":"project","id":"..."}             {"project": {...}} as the store holds it
//   {"op":"exportRecord","record":{...}}    adds a record to the export log
// A request that fails is answered {"error": "..."}.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/data_lock.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace korvessa::shell {

inline constexpr std::string_view k_socket_file_name = "korvessa.sock";

using PeerHandler = std::function<support::Json(const support::Json& request)>;

class InstanceServer {
 public:
  // Listens on the socket of the data folder `dir`, whose lock the caller holds, and answers
  // each request with `handler` on a thread of its own, one at a time.
  [[nodiscard]] static Result<std::unique_ptr<InstanceServer>> start(
      const std::filesystem::path& dir, PeerHandler handler);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  struct State;

 private:
  explicit InstanceServer(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

// Sends `request` to the program that holds the data folder `dir` and returns its answer;
// nullopt when no program answers there.
[[nodiscard]] std::optional<support::Json> ask_running(const std::filesystem::path& dir,
                                                       const support::Json& request);

// What claiming a data folder gave: its lock, or the hello of the program that holds it.
using Claim = std::variant<store::DataLock, support::Json>;

// Takes the lock of the data folder `dir` (creating the folder owner-only), or finds the
// program that holds it. While the lock is held by a command that runs no door (another
// command's short work), waits for it up to `patience`; an Error after that.
[[nodiscard]] Result<Claim> claim_data_dir(
    const std::filesystem::path& dir,
    std::chrono::milliseconds patience = std::chrono::seconds(60));

// The door requests that open `files`: {"op": "open", "name", "text"} each. A file that
// cannot be read is told on stderr and left out.
[[nodiscard]] std::vector<support::Json> open_requests(
    const std::vector<std::filesystem::path>& files);

// Hands `opens` to the program that holds the data folder `data_dir` and brings it forward.
// False when a file was not opened there (each is told on stderr).
[[nodiscard]] bool hand_over(const std::filesystem::path& data_dir,
                             const std::vector<support::Json>& opens);

// What the door's transports share (a Unix socket here, a named pipe on Windows): the time a
// request or answer may take, the largest request line (requests carry project files), and
// both ends of a line.
inline constexpr std::chrono::milliseconds k_door_timeout{30000};
inline constexpr std::size_t k_max_door_request_bytes = std::size_t{1} << 30;

// What a piece read from the door makes of the line read so far.
enum class LineRead { more, whole, too_long };

// Adds `got` to `line` up to the first line feed (left out): whole once it came, too_long when
// the line grows past the largest request.
[[nodiscard]] LineRead add_to_line(std::string& line, std::string_view got);

// The answer line (with its line feed) to the request line `line`: `handler`'s answer, or an
// {"error"} for a request that is not a JSON object or a handler that throws.
[[nodiscard]] std::string answer_line(const PeerHandler& handler, std::string_view line);

// The answer in an answer line; nothing when it is empty or not a JSON object.
[[nodiscard]] std::optional<support::Json> read_answer(std::string_view line);

}  // namespace korvessa::shell
