// The layers' clock: the one "now" of this system (the DOS date and time services).
//
// Every layer and program reads the time only through NowSeconds. When KV_CLOCK holds an ISO
// date-time in UTC ("2026-12-21T10:00:00") or a number of seconds since the Unix epoch, the clock
// starts there and stands still unless advanced, so runs are repeatable; otherwise it is the real
// time. KV_CLOCK is read once, at the first use in the process (a value that is neither form is
// ignored). Local-time conversions of it use the process's TZ, and are made here only: every
// layer and program turns a second into local time, or back, through these.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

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

// The broken-down local time of a second (tm_year from 1900, tm_mon from 0, tm_wday 0 Sunday).
std::tm LocalTime(std::int64_t secondsSinceEpoch);
// The second of a broken-down local time, the TZ deciding summer time; false for a time the
// host cannot hold. `local` is taken as given: a day past the month's end rolls into the next.
bool SecondsFromLocalTime(const std::tm& local, std::int64_t& secondsSinceEpoch);
// The C library's date text of a second: "Mon Dec 21 10:00:00 2026\n".
std::string DateText(std::int64_t secondsSinceEpoch);
// A second in local time in strftime's form ("%Y-%m-%d %H:%M:%S"); "" when it does not fit 64.
std::string FormatLocalTime(std::int64_t secondsSinceEpoch, const char* format);

}  // namespace dos
