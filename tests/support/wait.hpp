#pragma once
// Waiting in tests: for a condition or a signal, always with a deadline, never for a fixed
// time. Tests never sleep; the helpers here are the only ones that wait.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace korvessa::support::testing {

// Looks at `condition` until it holds or `deadline` has passed, resting a little longer after
// each look (from a millisecond up to 50 ms), and once more at the deadline; whether it held.
//   ASSERT_TRUE(wait_until([&] { return fs::exists(marker); }, std::chrono::seconds(10)));
[[nodiscard]] bool wait_until(const std::function<bool()>& condition,
                              std::chrono::milliseconds deadline);

// A flag that one thread raises and others wait for.
class Signal {
 public:
  void raise();
  [[nodiscard]] bool raised() const;
  // Waits until the flag is raised or `deadline` has passed; whether it was raised.
  [[nodiscard]] bool wait(std::chrono::milliseconds deadline) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_raised = false;
};

// Lets `interval` pass on purpose: the gap between the bytes of a client that is slow by
// design, or a call held open so that calls overlapping it would show. Not a wait for
// something to happen (that is wait_until).
void pace(std::chrono::microseconds interval);

}  // namespace korvessa::support::testing
