// The layers' clock: real time plus an offset, or a pinned second from KV_CLOCK or SetClock.
//
// The state is process-wide and guarded by a mutex; KV_CLOCK is parsed once, on first use.
#include "platform/dos/clock.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string_view>

namespace dos {
namespace {

// Answers every "now" from one shared state in milliseconds, and turns seconds into local time and
// back. The functions that touch the state take g_clockMutex and run InitialiseLocked before they
// look at `pinned`, except SetClock, which settles the state itself. The mutex is not recursive,
// so code that holds it may call the Locked helpers but not the public clock functions. The
// local-time functions at the end use neither the state nor the lock.
struct TClockState {
  bool initialised = false;
  bool pinned = false;
  std::int64_t pinnedAtMs = 0;  // when pinned
  std::int64_t offsetMs = 0;    // added to the real time otherwise
};

std::mutex g_clockMutex;
TClockState g_clock;

// Days from 1970-01-01 to a civil date (proleptic Gregorian), without the process's TZ.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day falls at the end of its year and January and
  // February belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2026-12-21 era is 5, yoe 26, doy 295 and doe 9791, so 730485 + 9791 - 719468 gives day
  // 20808.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool ReadNumber(std::string_view& text, std::size_t digits, unsigned& value) {
  if (text.size() < digits) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + digits, value);
  // Exactly `digits` digits must be there: "1-" asked for two stops at the dash and is refused.
  // `text` moves on only after success.
  if (ec != std::errc() || end != text.data() + digits) return false;
  text.remove_prefix(digits);
  return true;
}

bool Expect(std::string_view& text, std::string_view choices) {
  if (text.empty() || choices.find(text.front()) == std::string_view::npos) return false;
  text.remove_prefix(1);
  return true;
}

// "YYYY-MM-DD[(T| )HH:MM[:SS]][Z]" in UTC, or a plain (signed) number of seconds.
std::optional<std::int64_t> ParseClockSetting(std::string_view text) {
  std::int64_t seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // A plain number must use up the whole text. "2026-12-21" stops at the first dash and goes on to
  // the date form, while "2026" alone means 2026 seconds.
  if (ec == std::errc() && end == text.data() + text.size()) return seconds;

  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadNumber(text, 4, year) || !Expect(text, "-") || !ReadNumber(text, 2, month) || !Expect(text, "-") ||
      !ReadNumber(text, 2, day))
    return std::nullopt;
  if (!text.empty() && text != "Z") {
    if (!Expect(text, "T ") || !ReadNumber(text, 2, hour) || !Expect(text, ":") || !ReadNumber(text, 2, minute))
      return std::nullopt;
    if (!text.empty() && text.front() == ':' && (!Expect(text, ":") || !ReadNumber(text, 2, second)))
      return std::nullopt;
  }
  if (!text.empty() && text != "Z") return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // "2026-12-21T10:00:00" gives 20808 * 86400 + 36000 = 1797847200.
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

void InitialiseLocked() {
  if (g_clock.initialised) return;
  // Set before the parse, so a value that is neither form is not tried again on later calls.
  g_clock.initialised = true;
  if (const char* setting = std::getenv("KV_CLOCK"); setting != nullptr && *setting != 0) {
    if (auto start = ParseClockSetting(setting)) {
      g_clock.pinned = true;
      g_clock.pinnedAtMs = *start * 1000;
    }
  }
}

std::int64_t RealMillisecondsLocked() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::int64_t NowMilliseconds() {
  std::lock_guard lock(g_clockMutex);
  InitialiseLocked();
  if (g_clock.pinned) return g_clock.pinnedAtMs;
  return RealMillisecondsLocked() + g_clock.offsetMs;
}

std::int64_t NowSeconds() {
  const std::int64_t ms = NowMilliseconds();
  // Rounds down below zero as well: -1500 ms gives -2, where plain division would give -1.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void SetClock(std::int64_t secondsSinceEpoch) {
  std::lock_guard lock(g_clockMutex);
  // Stops a later first use from reading KV_CLOCK and replacing this pin.
  g_clock.initialised = true;
  g_clock.pinned = true;
  g_clock.pinnedAtMs = secondsSinceEpoch * 1000;
}

void AdvanceClockMilliseconds(std::int64_t milliseconds) {
  std::lock_guard lock(g_clockMutex);
  // KV_CLOCK has to be taken in first; otherwise the step would go into offsetMs and be lost once
  // the clock turned out to be pinned.
  InitialiseLocked();
  if (g_clock.pinned)
    g_clock.pinnedAtMs += milliseconds;
  else
    g_clock.offsetMs += milliseconds;
}

void AdvanceClock(std::int64_t seconds) { AdvanceClockMilliseconds(seconds * 1000); }

bool IsClockPinned() {
  std::lock_guard lock(g_clockMutex);
  InitialiseLocked();
  return g_clock.pinned;
}

std::tm LocalTime(std::int64_t secondsSinceEpoch) {
  const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) local = std::tm{};
  return local;
}

bool SecondsFromLocalTime(const std::tm& local, std::int64_t& secondsSinceEpoch) {
  // mktime rewrites the fields it is given, so it works on a copy and the caller's value stays as
  // it was.
  std::tm copy = local;
  copy.tm_isdst = -1;
  const std::time_t t = std::mktime(&copy);
  if (t == static_cast<std::time_t>(-1)) return false;
  secondsSinceEpoch = static_cast<std::int64_t>(t);
  return true;
}

std::string DateText(std::int64_t secondsSinceEpoch) {
  // %e pads the day with a blank, so the first of a month reads "Dec  1" and the text keeps its
  // width.
  return FormatLocalTime(secondsSinceEpoch, "%a %b %e %H:%M:%S %Y\n");
}

std::string FormatLocalTime(std::int64_t secondsSinceEpoch, const char* format) {
  const std::tm local = LocalTime(secondsSinceEpoch);
  char text[64];
  // strftime returns 0 when the text and its NUL do not fit, and the buffer is then unspecified;
  // building the string from `n` gives "" without reading it.
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

}  // namespace dos
