// Local calendar time and a millisecond clock.
#pragma once

#include <cstdint>

namespace rendo {

struct LocalTime {
  int year = 0;    // e.g. 1991
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-60
};

// Now in local time (TZ applies). When SOURCE_DATE_EPOCH holds plain decimal
// digits, that moment is "now", so that written dates can be reproduced.
LocalTime local_now();

// The local time of `seconds` after 1970-01-01 00:00 UTC (TZ applies).
LocalTime local_time_at(int64_t seconds);

// A calendar day counted from 1970-01-01 (negative before it), and back.
int32_t days_from_civil(int year, int month, int day);
void civil_from_days(int32_t days, int* year, int* month, int* day);

// Milliseconds of a monotonic clock, for measuring elapsed time.
uint64_t monotonic_ms();

}  // namespace rendo
