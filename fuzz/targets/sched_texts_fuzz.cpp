// The SCHED command's value texts from any bytes: DATE=, TIME= (absolute and relative), DAYS= and
// the keyword split. A date or time that parses is within its ranges: hours to 23 where a relative
// time is allowed (TIME=), to 99 where it is not (LIMIT=, INTERVAL=); relative fields plus 100.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "receiver/sched.h"

namespace {

bool Within(int value, int low, int high) { return value == -1 || (value >= low && value <= high); }
bool WithinTime(int value, int high) { return Within(value, 0, high) || Within(value, 100, 100 + high); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::TFuzzInput input(data, size);
  const bool relative = input.Bool();
  const std::string date = input.Until('\n');
  const std::string time = input.Until('\n');
  const std::string days = input.Until('\n');
  const std::string token = input.Rest();

  receiver::ParsedEventTime parsed;
  if (receiver::ParseDate(date, parsed) == 0)
    KV_FUZZ_CHECK(Within(parsed.day, 1, 31) && Within(parsed.month, 0, 11), "a date out of its ranges");
  receiver::ParsedEventTime clock;
  if (receiver::ParseTime(time, clock, relative) == 0)
    KV_FUZZ_CHECK(WithinTime(clock.hour, relative ? 23 : 99) && WithinTime(clock.minute, 59) && WithinTime(clock.second, 59),
                  "a time out of its ranges");
  std::uint16_t mask = 0;
  receiver::ParseDays(days, mask);
  const std::string value = receiver::SplitKeywordValue(token);
  KV_FUZZ_CHECK(value.size() <= token.size(), "a value longer than its token");
  return 0;
}
