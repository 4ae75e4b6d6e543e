/*
 * Turns a moment into local calendar fields, converts dates to day counts and back, and reads a
 * steady counter. local_now takes its moment from the environment or else the system clock and
 * hands it to local_time_at, which applies the time zone. The day-count pair is pure integer
 * arithmetic and involves no time zone.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace rendo {

namespace {

// On false, *when is left untouched and the caller falls back to the system clock.
bool epoch_from_environment(std::time_t* when) {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return false;
  unsigned long long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    // Checked after each digit, so value cannot overflow however long the text is.
    if (value > 253402300799ULL) return false;  // past the year 9999
  }
  *when = static_cast<std::time_t>(value);
  return true;
}

}  // namespace

LocalTime local_now() {
  std::time_t now;
  if (!epoch_from_environment(&now)) now = std::time(nullptr);
  return local_time_at(static_cast<int64_t>(now));
}

LocalTime local_time_at(int64_t seconds) {
  const std::time_t now = static_cast<std::time_t>(seconds);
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
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

// H. Hinnant's algorithms for the proleptic Gregorian calendar.
int32_t days_from_civil(int year, int month, int day) {
  // Years start in March here, so a leap day falls at the year's end. 1970-01-01 gives y 1969, era
  // 4, yoe 369, mp 10, doy 306, doe 135080, and so day 0.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned mp = static_cast<unsigned>(month + (month > 2 ? -3 : 9));
  const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int32_t>(doe) - 719468;
}

void civil_from_days(int32_t days, int* year, int* month, int* day) {
  // Undoes the shift of days_from_civil: day 0 becomes 719468, era 4, doe 135080.
  const int32_t z = days + 719468;
  const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe) + era * 400 + (*month <= 2 ? 1 : 0);
}

uint64_t monotonic_ms() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace rendo
