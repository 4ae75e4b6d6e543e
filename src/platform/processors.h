// How many processors this process may run on.
#pragma once

namespace rendo {

// The processors of the process's CPU affinity (taskset, cgroups, job
// objects), not all that the machine has; at least 1.
unsigned usable_processors();

}  // namespace rendo
