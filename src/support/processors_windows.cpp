#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "support/processors.hpp"
#include "support/processors_shared.hpp"

namespace korvessa::support {

// The process's affinity mask covers its processor group (64 processors at most), which is
// where its threads run unless they are placed elsewhere.
unsigned usable_processors() {
  if (auto count = detail::workers_override()) return *count;
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace korvessa::support
