#pragma once
// Ctrl+C and a request to end (SIGINT and SIGTERM; on Windows the console's Ctrl+C, Ctrl+Break
// and close) call a stop function on a thread of their own, for as long as the object lives.

#include <functional>
#include <memory>

#include "support/result.hpp"

namespace korvessa::shell {

class StopOnSignal {
 public:
  // At most one lives at a time. An Error when the signals cannot be caught.
  [[nodiscard]] static Result<std::unique_ptr<StopOnSignal>> start(std::function<void()> stop);
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

  // True once a signal has called the stop function.
  [[nodiscard]] bool signalled() const;

  struct State;

 private:
  explicit StopOnSignal(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

}  // namespace korvessa::shell
