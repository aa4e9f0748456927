// The processors this process may run on.
#pragma once

namespace ward {

// CPUs in this process's affinity mask where there is one, else the
// machine's count; at least 1.
unsigned usable_cpus();

}  // namespace ward
