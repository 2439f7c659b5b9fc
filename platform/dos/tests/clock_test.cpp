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

}  // namespace
}  // namespace dos::testing
