#pragma once
// How many threads a pool of workers should have.

namespace korvessa::support {

// The processors this process may run on (its affinity mask, which `taskset`, cgroups'
// cpusets and job objects narrow), at least 1. KORVESSA_WORKERS, a whole number from 1 to
// 256, sets it instead: for measuring a pool of a given size on any machine.
[[nodiscard]] unsigned usable_processors();

}  // namespace korvessa::support
