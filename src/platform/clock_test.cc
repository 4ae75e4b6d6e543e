/*
 * Pins the clock through environment variables and checks the calendar fields local_now returns,
 * then that the millisecond clock does not run backwards.
 */
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "gtest/gtest.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::ScopedEnv;

std::string text_of(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year,
                t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

TEST(Clock, SourceDateEpochIsNowInLocalTime) {
  ScopedEnv tz("TZ", "UTC");
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "757468799");
  EXPECT_EQ(text_of(local_now()), "1994-01-01 23:59:59");
  // Five hours west of UTC, no daylight saving. Set past ScopedEnv, which
  // would call tzset: local_now must see a changed TZ itself.
  testing::set_environment("TZ", "EST5");
  EXPECT_EQ(text_of(local_now()), "1994-01-01 18:59:59");
  // The epoch itself, five hours west of UTC, still falls on the last evening of 1969.
  epoch.set("0");
  EXPECT_EQ(text_of(local_now()), "1969-12-31 19:00:00");
}

TEST(Clock, SourceDateEpochOtherThanDigitsIsIgnored) {
  ScopedEnv tz("TZ", "UTC");
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "");
  // Reading just the leading digits would give 1994 for the first value and 1970 for "1e9", so the
  // year check exposes a partial parse.
  for (const char* value :
       {"757468799x", "-5", " 757468799", "+1", "", "1e9"}) {
    epoch.set(value);
    std::time_t before = std::time(nullptr);
    LocalTime now = local_now();
    const std::tm tm = *std::gmtime(&before);
    // Only year and month are compared, since the seconds may move on between the two clock
    // readings.
    EXPECT_EQ(now.year, tm.tm_year + 1900) << "\"" << value << "\"";
    EXPECT_EQ(now.month, tm.tm_mon + 1) << "\"" << value << "\"";
  }
}

TEST(Clock, MonotonicMillisecondsDoNotGoBack) {
  uint64_t a = monotonic_ms();
  uint64_t b = monotonic_ms();
  // Equality is allowed: both calls may fall within the same millisecond.
  EXPECT_LE(a, b);
}

}  // namespace
}  // namespace rendo
