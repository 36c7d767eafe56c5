/*
 * Polls a condition with growing rests, or blocks on a flag guarded by a mutex and condition
 * variable, in both cases up to a deadline. Deadlines are measured on the steady clock in the
 * polling loop, so setting the system's time does not stretch them.
 */
#include "support/wait.hpp"

#include <algorithm>
#include <thread>

namespace korvessa::support::testing {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  using std::chrono::steady_clock;
  constexpr std::chrono::milliseconds k_longest_rest{50};
  const steady_clock::time_point end = steady_clock::now() + deadline;
  std::chrono::microseconds rest{1000};
  for (;;) {
    // Looked at before the clock, so even a zero deadline gets one look.
    if (condition()) return true;
    const steady_clock::time_point now = steady_clock::now();
    if (now >= end) return false;
    // Cut to the time left, so the last look falls at the deadline.
    std::this_thread::sleep_for(std::min<steady_clock::duration>(rest, end - now));
    // Rests run 1, 2, 4, 8, 16, 32, then 50 ms.
    rest = std::min<std::chrono::microseconds>(rest * 2, k_longest_rest);
  }
}

void Signal::raise() {
  {
    std::lock_guard lock(m_mutex);
    m_raised = true;
  }
  m_changed.notify_all();
}

bool Signal::raised() const {
  std::lock_guard lock(m_mutex);
  return m_raised;
}

bool Signal::wait(std::chrono::milliseconds deadline) const {
  std::unique_lock lock(m_mutex);
  // The predicate is checked before sleeping and after each wake-up, so an earlier raise is not
  // missed and a spurious wake-up does not count.
  return m_changed.wait_for(lock, deadline, [this] { return m_raised; });
}

void pace(std::chrono::microseconds interval) { std::this_thread::sleep_for(interval); }

}  // namespace korvessa::support::testing
