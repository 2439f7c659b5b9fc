// The layers' clock: pinned by KV_CLOCK at process start, or moved by SetClock and AdvanceClock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/tests/dos_fixture.h"

namespace dos::testing {
namespace {

TEST(ClockTest, KvClockPinsTheStartOfAProcess) {
  struct Case {
    const char* setting;
    std::string now;  // empty: the real time
  };
  const Case cases[] = {
      {"2026-12-21T10:00:00", "1797847200"}, {"2026-12-21 10:00:00Z", "1797847200"},
      {"2026-12-21", "1797811200"},          {"12345", "12345"},
      {"2026-13-01T00:00:00", ""},           {"yesterday", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    ::setenv("KV_CLOCK", c.setting, 1);
    std::string now = RunHelper({"now"});
    if (!c.now.empty()) {
      EXPECT_EQ(now, c.now);
    } else {
      EXPECT_NEAR(std::stoll(now), static_cast<long long>(std::time(nullptr)), 60);
    }
  }
  ::unsetenv("KV_CLOCK");
}

TEST(ClockTest, SetAndAdvance) {
  SetClock(1000);
  EXPECT_EQ(NowSeconds(), 1000);
  AdvanceClock(90);
  EXPECT_EQ(NowSeconds(), 1090);
  EXPECT_EQ(NowSeconds(), 1090);  // stands still
}

// The local-time conversions under a zone with summer time, put back to UTC after.
TEST(ClockTest, LocalTimeConversionsFollowTheZone) {
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  struct Case {
    std::int64_t seconds;
    int year, month, day, hour, weekday;
    const char* text;
  };
  const Case cases[] = {
      {1797847200, 2026, 12, 21, 11, 1, "Mon Dec 21 11:00:00 2026\n"},  // winter: UTC+1
      {1785232800, 2026, 7, 28, 12, 2, "Tue Jul 28 12:00:00 2026\n"},   // summer: UTC+2
      {1796090400, 2026, 12, 1, 3, 2, "Tue Dec  1 03:00:00 2026\n"},    // a one-digit day
  };
  for (const auto& c : cases) {
    const std::tm local = LocalTime(c.seconds);
    EXPECT_EQ(local.tm_year + 1900, c.year);
    EXPECT_EQ(local.tm_mon + 1, c.month);
    EXPECT_EQ(local.tm_mday, c.day);
    EXPECT_EQ(local.tm_hour, c.hour) << c.text;
    EXPECT_EQ(local.tm_wday, c.weekday);
    EXPECT_EQ(DateText(c.seconds), c.text);
    std::int64_t back = 0;
    ASSERT_TRUE(SecondsFromLocalTime(local, back));
    EXPECT_EQ(back, c.seconds) << c.text;
  }
  EXPECT_EQ(FormatLocalTime(1797847200, "%Y-%m-%d %H:%M"), "2026-12-21 11:00");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(DateText(1797847200), "Mon Dec 21 10:00:00 2026\n");
}

}  // namespace
}  // namespace dos::testing
