/*
 * Supplies calendar time, from SOURCE_DATE_EPOCH if that is usable and otherwise from the system
 * clock, and a separate steady clock for durations.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace rendo {

namespace {

// Writes *when only on success; on false the caller must fill it.
bool epoch_from_environment(std::time_t* when) {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return false;
  unsigned long long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    // Tested after each digit, so value stays far below the 64-bit limit however long the text is.
    if (value > 253402300799ULL) return false;  // past the year 9999
  }
  *when = static_cast<std::time_t>(value);
  return true;
}

}  // namespace

LocalTime local_now() {
  std::time_t now;
  if (!epoch_from_environment(&now)) now = std::time(nullptr);
  std::tm tm{};
  // The conversion need not look at TZ again; tzset makes a changed TZ
  // count.
#ifdef _WIN32
  _tzset();
  localtime_s(&tm, &now);
#else
  tzset();
  localtime_r(&now, &tm);
#endif
  LocalTime t;
  // tm_year counts from 1900 and tm_mon from 0: January 1994 arrives as 94 and 0.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

uint64_t monotonic_ms() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace rendo
