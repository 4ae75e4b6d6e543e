#include "platform/processors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <bitset>
#include <thread>

namespace rendo {

unsigned usable_processors() {
#ifdef _WIN32
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask,
                             &system_mask)) {
    const size_t count =
        std::bitset<sizeof(DWORD_PTR) * 8>(process_mask).count();
    if (count > 0) return static_cast<unsigned>(count);
  }
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned all = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 when the number cannot be told.
  return all > 0 ? all : 1;
}

bool processor_has_avx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  // The compiler's check asks cpuid and, through xgetbv, whether the system
  // saves the 256-bit registers.
  // Every such processor has BMI1 and BMI2 too, which the AVX2 code uses
  // for its bit scans and shifts; asked all the same.
  static const bool has = __builtin_cpu_supports("avx2") &&
                          __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("bmi2");
  return has;
#else
  return false;
#endif
}

}  // namespace rendo
