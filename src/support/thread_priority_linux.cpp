/*
 * Adds to the calling thread's niceness through its kernel thread id.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "support/thread_priority.hpp"

namespace korvessa::support {

void lower_this_threads_priority(int steps) {
  const auto tid = static_cast<id_t>(gettid());
  // -1 is also a valid niceness, so only errno reveals failure.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) (void)setpriority(PRIO_PROCESS, tid, current + steps);
}

}  // namespace korvessa::support
