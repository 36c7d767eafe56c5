#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

#include "support/processors.hpp"
#include "support/processors_shared.hpp"

namespace korvessa::support {

unsigned usable_processors() {
  if (auto count = detail::workers_override()) return *count;
  // The mask may be wider than the fixed-size cpu_set_t on machines with many processors.
  for (int processors = 1024; processors <= (1 << 16); processors *= 4) {
    const std::size_t bytes = CPU_ALLOC_SIZE(processors);
    std::vector<unsigned char> storage(bytes);
    auto* set = reinterpret_cast<cpu_set_t*>(storage.data());
    if (::sched_getaffinity(0, bytes, set) == 0) return std::max(1, CPU_COUNT_S(bytes, set));
    if (errno != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace korvessa::support
