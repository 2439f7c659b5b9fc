// DOS date and time words from host times and back, in the process's local time.
//
// date = (year - 1980) << 9 | month << 5 | day;  time = hour << 11 | minute << 5 | second / 2.
// DOS cannot hold a time before 1980 or after 2107: such times are clamped to the nearest end.
//
// A date word becomes a time without mktime: mktime reads the time-zone file again on every call
// (it runs tzset), which a copy that stamps every file would pay once per file. The zone is set up
// again only when TZ itself changed since the last conversion, as a test that moves TZ expects.
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

// Runs tzset when TZ differs from what it was at the last call (or on the first). Gives the count
// of zones set up so far: equal counts, the same zone.
std::uint64_t FollowZoneSetting() {
  static std::mutex mutex;
  static std::uint64_t zones = 0;
  static std::optional<std::string> setting;
  std::lock_guard lock(mutex);
  const char* now = std::getenv("TZ");
  if (zones != 0 && (now == nullptr ? !setting.has_value() : setting.has_value() && *setting == now)) return zones;
  ++zones;
  setting = now == nullptr ? std::nullopt : std::optional<std::string>(now);
  ::tzset();
  return zones;
}

// The last conversion each way, per thread: a copy stamps file after file with the same few
// times, and a conversion in one zone always gives the same answer.
struct TPacked {
  std::uint64_t zone = 0;
  std::time_t when = 0;
  std::uint16_t date = 0, time = 0;
};
struct TUnpacked {
  std::uint64_t zone = 0;
  std::uint16_t date = 0, time = 0;
  std::time_t when = 0;
  bool valid = false;
};
thread_local TPacked t_packed;
thread_local TUnpacked t_unpacked;

bool SameLocalTime(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The second of a valid local date and time: the fields read as UTC, less the zone's offset at
// that moment, found in two steps so a change of summer time between the two is followed. A time
// the zone skips or repeats goes to mktime, whose choice the rest of the layer makes.
bool SecondsOfLocal(const std::tm& local, std::int64_t& seconds) {
  FollowZoneSetting();
  std::tm utc = local;
  const std::time_t asUtc = ::timegm(&utc);
  std::time_t guess = asUtc;
  for (int step = 0; step < 2; ++step) {
    std::tm at{};
    if (::localtime_r(&guess, &at) == nullptr) return SecondsFromLocalTime(local, seconds);
    guess = asUtc - at.tm_gmtoff;
  }
  std::tm back{};
  if (::localtime_r(&guess, &back) == nullptr || !SameLocalTime(back, local)) return SecondsFromLocalTime(local, seconds);
  std::tm before{};
  const std::time_t hourEarlier = guess - 3600, hourLater = guess + 3600;
  std::tm after{};
  if (::localtime_r(&hourEarlier, &before) == nullptr || ::localtime_r(&hourLater, &after) == nullptr ||
      before.tm_gmtoff != back.tm_gmtoff || after.tm_gmtoff != back.tm_gmtoff)
    return SecondsFromLocalTime(local, seconds);
  seconds = static_cast<std::int64_t>(guess);
  return true;
}

void PackInZone(std::time_t when, std::uint16_t& date, std::uint16_t& time);
bool UnpackInZone(std::uint16_t date, std::uint16_t time, std::time_t& when);

}  // namespace

void PackDosDateTime(std::time_t when, std::uint16_t& date, std::uint16_t& time) {
  const std::uint64_t zone = FollowZoneSetting();
  if (t_packed.zone == zone && t_packed.when == when) {
    date = t_packed.date;
    time = t_packed.time;
    return;
  }
  PackInZone(when, date, time);
  t_packed = TPacked{zone, when, date, time};
}

bool UnpackDosDateTime(std::uint16_t date, std::uint16_t time, std::time_t& when) {
  const std::uint64_t zone = FollowZoneSetting();
  if (t_unpacked.zone == zone && t_unpacked.date == date && t_unpacked.time == time) {
    when = t_unpacked.when;
    return t_unpacked.valid;
  }
  const bool valid = UnpackInZone(date, time, when);
  t_unpacked = TUnpacked{zone, date, time, when, valid};
  return valid;
}

namespace {

void PackInZone(std::time_t when, std::uint16_t& date, std::uint16_t& time) {
  const std::tm local = LocalTime(static_cast<std::int64_t>(when));
  if (local.tm_year < 80) {
    date = (1 << 5) | 1;  // 1980-01-01 00:00:00
    time = 0;
    return;
  }
  if (local.tm_year > 207) {
    date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);  // 2107-12-31 23:59:58
    time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

bool UnpackInZone(std::uint16_t date, std::uint16_t time, std::time_t& when) {
  int day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
  int second = (time & 0x1F) * 2, minute = (time >> 5) & 0x3F, hour = time >> 11;
  if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return false;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  std::int64_t seconds = 0;
  if (!SecondsOfLocal(local, seconds)) return false;
  when = static_cast<std::time_t>(seconds);
  // A 31st of a short month rolls into the next one; DOS would not store such a date.
  const std::tm back = LocalTime(seconds);
  return back.tm_mday == local.tm_mday && back.tm_mon == local.tm_mon;
}

}  // namespace
}  // namespace dos::detail
