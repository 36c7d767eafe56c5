#include "shell/stop_signal.hpp"

#include <atomic>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace korvessa::shell {

#ifdef _WIN32

namespace {
StopOnSignal::State* g_state = nullptr;
}  // namespace

struct StopOnSignal::State {
  std::function<void()> stop;
  std::atomic<bool> signalled{false};

  // The console calls this on a thread of its own.
  static BOOL WINAPI handle(DWORD) {
    if (g_state == nullptr) return FALSE;
    g_state->signalled = true;
    g_state->stop();
    return TRUE;
  }
};

Result<std::unique_ptr<StopOnSignal>> StopOnSignal::start(std::function<void()> stop) {
  auto state = std::make_unique<State>();
  state->stop = std::move(stop);
  g_state = state.get();
  if (!SetConsoleCtrlHandler(&State::handle, TRUE)) {
    g_state = nullptr;
    return make_error(ErrorCategory::internal, "cannot watch for Ctrl+C");
  }
  return std::unique_ptr<StopOnSignal>(new StopOnSignal(std::move(state)));
}

StopOnSignal::~StopOnSignal() {
  SetConsoleCtrlHandler(&State::handle, FALSE);
  g_state = nullptr;
}

#else

namespace {
// Written by the signal handler, read by the watcher thread.
int g_stop_pipe[2] = {-1, -1};
}  // namespace

// SIGINT and SIGTERM write a byte into a pipe; a watcher thread reads it and stops. A handler,
// unlike a blocked-signal mask, covers threads that libraries started before main.
struct StopOnSignal::State {
  std::function<void()> stop;
  std::atomic<bool> signalled{false};
  struct sigaction old_int {
  }, old_term{};
  std::thread watcher;
};

Result<std::unique_ptr<StopOnSignal>> StopOnSignal::start(std::function<void()> stop) {
  auto state = std::make_unique<State>();
  state->stop = std::move(stop);
  if (::pipe(g_stop_pipe) != 0) return make_error(ErrorCategory::internal, "cannot create a pipe");
  struct sigaction action = {};
  action.sa_handler = [](int) {
    char byte = 1;
    (void)!::write(g_stop_pipe[1], &byte, 1);
  };
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &state->old_int);
  sigaction(SIGTERM, &action, &state->old_term);
  State* raw = state.get();
  state->watcher = std::thread([raw] {
    char byte = 0;
    while (::read(g_stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    if (byte == 0) return;  // released by the destructor
    raw->signalled = true;
    raw->stop();
  });
  return std::unique_ptr<StopOnSignal>(new StopOnSignal(std::move(state)));
}

StopOnSignal::~StopOnSignal() {
  char byte = 0;
  (void)!::write(g_stop_pipe[1], &byte, 1);  // releases the watcher if no signal came
  m_state->watcher.join();
  sigaction(SIGINT, &m_state->old_int, nullptr);
  sigaction(SIGTERM, &m_state->old_term, nullptr);
  ::close(g_stop_pipe[0]);
  ::close(g_stop_pipe[1]);
  g_stop_pipe[0] = g_stop_pipe[1] = -1;
}

#endif

StopOnSignal::StopOnSignal(std::unique_ptr<State> state) : m_state(std::move(state)) {}

bool StopOnSignal::signalled() const { return m_state->signalled; }

}  // namespace korvessa::shell
