// The door as a named pipe whose name follows from the data folder and a secret the program
// holding it keeps there, so that no other user can know the name. Only the user who runs
// the program may open it (its access list names that user alone), it takes no clients from
// other computers, and a client talks only to a pipe served by a process of its own user, so
// that a pipe another user made first under the same name learns nothing.

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shell/instance.hpp"
#include "store/private_files.hpp"
#include "support/digest.hpp"
#include "support/paths.hpp"
#include "support/strings.hpp"

namespace korvessa::shell {

namespace {

constexpr DWORD k_buffer_bytes = 64 * 1024;
const DWORD k_timeout_ms = DWORD(k_door_timeout.count());

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : m_handle(handle) {}
  Handle(Handle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    std::swap(m_handle, other.m_handle);
    return *this;
  }
  ~Handle() {
    if (valid()) CloseHandle(m_handle);
  }
  [[nodiscard]] HANDLE get() const { return m_handle; }
  [[nodiscard]] bool valid() const {
    return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE m_handle = nullptr;
};

// The pipe of the data folder `dir`: the same name for every start that names the folder.
// The door's secret part, kept in the data folder (the user's alone) by the program that
// holds the folder: a name another user cannot know, so cannot take first.
constexpr const char* k_door_key_file_name = "korvessa-door.key";

std::optional<std::string> read_door_key(const std::filesystem::path& dir) {
  std::ifstream in(dir / k_door_key_file_name, std::ios::binary);
  std::string key;
  if (!std::getline(in, key) || key.size() != 32) return std::nullopt;
  return key;
}

// A fresh secret for this run, written before the door opens under it.
std::optional<std::string> new_door_key(const std::filesystem::path& dir) {
  const std::string key = support::random_hex(16);
  std::error_code ignored;
  std::filesystem::remove(dir / k_door_key_file_name, ignored);
  if (!store::write_private_file(dir / k_door_key_file_name, key + "\n").ok()) return std::nullopt;
  return key;
}

// The pipe of the folder `dir`: a hash of its path and the door's secret.
std::wstring pipe_name(const std::filesystem::path& dir, std::string_view door_key) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(dir, ec).lexically_normal();
  std::string key = support::path_text(full);
  // Windows paths ignore case.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  const std::string hash = support::sha256_hex(key + "\n" + std::string(door_key)).substr(0, 32);
  return L"\\\\.\\pipe\\korvessa-zidazir-" + std::wstring(hash.begin(), hash.end());
}

// The user this process runs as, as its token tells.
std::vector<unsigned char> token_user(HANDLE process) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return {};
  Handle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return {};
  }
  return buffer;
}

PSID sid_of(std::vector<unsigned char>& user) {
  return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

// A security descriptor that lets only this process's user open the pipe; freed with
// LocalFree.
PSECURITY_DESCRIPTOR owner_only_descriptor() { return store::user_only_descriptor(L"", L"GA"); }

// True when the process serving `pipe` runs as this process's user.
bool served_by_this_user(HANDLE pipe) {
  ULONG pid = 0;
  if (!GetNamedPipeServerProcessId(pipe, &pid)) return false;
  Handle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!server.valid()) return false;
  std::vector<unsigned char> theirs = token_user(server.get());
  std::vector<unsigned char> ours = token_user(GetCurrentProcess());
  return !theirs.empty() && !ours.empty() && EqualSid(sid_of(theirs), sid_of(ours));
}

// Ends an overlapped call on `pipe` that `started` began: waits for it up to the door's
// time, or until `stop` is set. The bytes it moved; nothing when it failed, timed out or
// was stopped (the call is then cancelled).
std::optional<DWORD> finish(HANDLE pipe, OVERLAPPED& call, BOOL started, HANDLE stop) {
  if (!started) {
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return 0;  // a client came before the wait began
    if (error != ERROR_IO_PENDING) return std::nullopt;
    const HANDLE events[2] = {call.hEvent, stop};
    const DWORD count = stop != nullptr ? 2 : 1;
    const DWORD waited =
        WaitForMultipleObjects(count, events, FALSE, stop != nullptr ? INFINITE : k_timeout_ms);
    if (waited != WAIT_OBJECT_0) {
      CancelIoEx(pipe, &call);
      DWORD ignored = 0;
      GetOverlappedResult(pipe, &call, &ignored, TRUE);
      return std::nullopt;
    }
  }
  DWORD moved = 0;
  if (!GetOverlappedResult(pipe, &call, &moved, FALSE)) return std::nullopt;
  return moved;
}

struct Call {
  Handle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED overlapped{};
  Call() { overlapped.hEvent = event.get(); }
};

bool write_all(HANDLE pipe, std::string_view bytes) {
  while (!bytes.empty()) {
    Call call;
    const DWORD size = DWORD(std::min<std::size_t>(bytes.size(), k_buffer_bytes));
    const auto moved =
        finish(pipe, call.overlapped,
               WriteFile(pipe, bytes.data(), size, nullptr, &call.overlapped), nullptr);
    if (!moved || *moved == 0) return false;
    bytes.remove_prefix(*moved);
  }
  return true;
}

// Reads up to the first line feed (or the end); nothing on a timeout or an oversized line.
std::optional<std::string> read_line(HANDLE pipe) {
  std::string out;
  std::vector<char> buffer(k_buffer_bytes);
  for (;;) {
    Call call;
    const BOOL started =
        ReadFile(pipe, buffer.data(), DWORD(buffer.size()), nullptr, &call.overlapped);
    if (!started && GetLastError() == ERROR_BROKEN_PIPE) return out;
    const auto moved = finish(pipe, call.overlapped, started, nullptr);
    if (!moved) {
      if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return out;
      return std::nullopt;
    }
    if (*moved == 0) return out;
    const std::string_view got(buffer.data(), *moved);
    const LineRead read = add_to_line(out, got);
    if (read == LineRead::whole) return out;
    if (read == LineRead::too_long) return std::nullopt;
  }
}

}  // namespace

struct InstanceServer::State {
  Handle pipe;
  Handle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  PeerHandler handler;
  std::thread thread;

  // One client at a time, on the one instance of the pipe; others wait for it.
  void serve() {
    for (;;) {
      Call call;
      const auto connected = finish(pipe.get(), call.overlapped,
                                    ConnectNamedPipe(pipe.get(), &call.overlapped), stop.get());
      if (WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0) return;
      if (connected) {
        if (std::optional<std::string> line = read_line(pipe.get())) {
          if (write_all(pipe.get(), answer_line(handler, *line))) FlushFileBuffers(pipe.get());
        }
      }
      DisconnectNamedPipe(pipe.get());
    }
  }
};

Result<std::unique_ptr<InstanceServer>> InstanceServer::start(const std::filesystem::path& dir,
                                                              PeerHandler handler) {
  auto state = std::make_unique<State>();
  state->handler = std::move(handler);
  PSECURITY_DESCRIPTOR descriptor = owner_only_descriptor();
  if (descriptor == nullptr || !state->stop.valid()) {
    if (descriptor != nullptr) LocalFree(descriptor);
    return make_error(ErrorCategory::io, "cannot describe who may open the program's door");
  }
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  const std::optional<std::string> door_key = new_door_key(dir);
  if (!door_key) {
    LocalFree(descriptor);
    return make_error(ErrorCategory::io,
                      "cannot keep the program's door key in " + support::path_text(dir));
  }
  // The first instance of its name: a pipe someone else made under it is refused.
  state->pipe = Handle(
      CreateNamedPipeW(pipe_name(dir, *door_key).c_str(),
                       PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                       1, k_buffer_bytes, k_buffer_bytes, 0, &security));
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  if (!state->pipe.valid()) {
    return make_error(ErrorCategory::io, "cannot open the program's door for " +
                                             support::path_text(dir) + " (error " +
                                             std::to_string(error) + ")");
  }
  State* raw = state.get();
  state->thread = std::thread([raw] { raw->serve(); });
  return std::unique_ptr<InstanceServer>(new InstanceServer(std::move(state)));
}

InstanceServer::InstanceServer(std::unique_ptr<State> state) : m_state(std::move(state)) {}

InstanceServer::~InstanceServer() {
  SetEvent(m_state->stop.get());
  if (m_state->thread.joinable()) m_state->thread.join();
}

std::optional<support::Json> ask_running(const std::filesystem::path& dir,
                                         const support::Json& request) {
  // No key: no program has opened the folder's door.
  const std::optional<std::string> door_key = read_door_key(dir);
  if (!door_key) return std::nullopt;
  const std::wstring name = pipe_name(dir, *door_key);
  Handle pipe;
  for (int attempt = 0; attempt < 2 && !pipe.valid(); ++attempt) {
    pipe = Handle(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr));
    if (pipe.valid() || GetLastError() != ERROR_PIPE_BUSY) break;
    // Another start is being answered: wait for the door to be free.
    if (!WaitNamedPipeW(name.c_str(), k_timeout_ms)) return std::nullopt;
  }
  if (!pipe.valid() || !served_by_this_user(pipe.get())) return std::nullopt;
  if (!write_all(pipe.get(), support::stringify(request, 0) + "\n")) return std::nullopt;
  std::optional<std::string> line = read_line(pipe.get());
  return line ? read_answer(*line) : std::nullopt;
}

}  // namespace korvessa::shell
