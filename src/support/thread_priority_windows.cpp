#include <windows.h>

#include "support/thread_priority.hpp"

namespace korvessa::support {

// Windows has a few priority levels per thread rather than niceness: any lowering is one
// level below normal, a large one (ten steps of niceness or more) the lowest.
void lower_this_threads_priority(int steps) {
  if (steps <= 0) return;
  const int level = steps >= 10 ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_BELOW_NORMAL;
  (void)SetThreadPriority(GetCurrentThread(), level);
}

}  // namespace korvessa::support
