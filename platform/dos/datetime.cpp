// DOS date and time words from host times and back, in the process's local time.
//
// date = (year - 1980) << 9 | month << 5 | day;  time = hour << 11 | minute << 5 | second / 2.
// DOS cannot hold a time before 1980 or after 2107: such times are clamped to the nearest end.
#include "platform/dos/clock.h"
#include "platform/dos/internal.h"

namespace dos::detail {

void PackDosDateTime(std::time_t when, std::uint16_t& date, std::uint16_t& time) {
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

bool UnpackDosDateTime(std::uint16_t date, std::uint16_t time, std::time_t& when) {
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
  if (!SecondsFromLocalTime(local, seconds)) return false;
  when = static_cast<std::time_t>(seconds);
  // A 31st of a short month rolls into the next one; DOS would not store such a date.
  const std::tm back = LocalTime(seconds);
  return back.tm_mday == local.tm_mday && back.tm_mon == local.tm_mon;
}

}  // namespace dos::detail
