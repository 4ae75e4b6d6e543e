// How many processors this process may run on, and what they can do.
#pragma once

namespace rendo {

// The processors of the process's CPU affinity (taskset, cgroups, job
// objects), not all that the machine has; at least 1.
unsigned usable_processors();

// Whether the processor runs AVX2 instructions (and BMI1 and BMI2 beside
// them) and the system keeps their registers; false where the program is
// not built for x86-64.
bool processor_has_avx2();

}  // namespace rendo
