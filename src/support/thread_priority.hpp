#pragma once
// Background threads that must not slow the ones answering the user.

namespace korvessa::support {

// Raises the calling thread's niceness by `steps` (where the system allows it per thread).
void lower_this_threads_priority(int steps);

}  // namespace korvessa::support
