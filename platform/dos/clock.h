// The layers' clock: the one "now" of this system (the DOS date and time services).
//
// Every layer and program reads the time only through NowSeconds. When KV_CLOCK holds an ISO
// date-time in UTC ("2026-12-21T10:00:00") or a number of seconds since the Unix epoch, the clock
// starts there and stands still unless advanced, so runs are repeatable; otherwise it is the real
// time. KV_CLOCK is read once, at the first use in the process (a value that is neither form is
// ignored). Local-time conversions of it use the process's TZ.
#pragma once

#include <cstdint>

namespace dos {

// Seconds since the Unix epoch.
std::int64_t NowSeconds();
// Pins the clock at that second; it stands still from then on.
void SetClock(std::int64_t secondsSinceEpoch);
// Moves the clock on (or back, for a negative count); a real clock keeps running from there.
void AdvanceClock(std::int64_t seconds);

// The same clock to the millisecond, for the services that count hundredths or sleep. A pinned
// clock keeps the milliseconds it was advanced by; NowSeconds is this divided by 1000.
std::int64_t NowMilliseconds();
void AdvanceClockMilliseconds(std::int64_t milliseconds);
// True when the clock stands still (KV_CLOCK or SetClock): a sleep then advances it instead.
bool IsClockPinned();

}  // namespace dos
