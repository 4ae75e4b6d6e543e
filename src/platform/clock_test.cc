#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "gtest/gtest.h"

namespace rendo {
namespace {

// Sets an environment variable for one test and puts the old value back.
// Changing it does not call tzset: local_now must see a changed TZ itself.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() {
    set(old_ ? old_->c_str() : nullptr);
    tzset();
  }
  void set(const char* value) {
    if (value != nullptr) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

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
  tz.set("EST5");  // five hours west of UTC, no daylight saving
  EXPECT_EQ(text_of(local_now()), "1994-01-01 18:59:59");
  epoch.set("0");
  EXPECT_EQ(text_of(local_now()), "1969-12-31 19:00:00");
}

TEST(Clock, SourceDateEpochOtherThanDigitsIsIgnored) {
  ScopedEnv tz("TZ", "UTC");
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "");
  for (const char* value :
       {"757468799x", "-5", " 757468799", "+1", "", "1e9"}) {
    epoch.set(value);
    std::time_t before = std::time(nullptr);
    LocalTime now = local_now();
    std::tm tm{};
    gmtime_r(&before, &tm);
    EXPECT_EQ(now.year, tm.tm_year + 1900) << "\"" << value << "\"";
    EXPECT_EQ(now.month, tm.tm_mon + 1) << "\"" << value << "\"";
  }
}

TEST(Clock, MonotonicMillisecondsDoNotGoBack) {
  uint64_t a = monotonic_ms();
  uint64_t b = monotonic_ms();
  EXPECT_LE(a, b);
}

}  // namespace
}  // namespace rendo
