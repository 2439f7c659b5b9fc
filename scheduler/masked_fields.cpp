/*
 * Keeps fixed-width date and time fields well formed while the user types or spins. Keys reach
 * DATE_TIME_DLGPROC first, which drops or adapts some and hands the rest to the entry field's own
 * procedure, stored by SubclassMaskedField. A changed text goes through ReparseEntryField, which
 * clamps it into the record of EntryDialog() and has the fields written out from there. Spinners
 * run the other way: SpinEntryField steps the record and then writes the text. In both directions
 * nextActivation changes only when the new time fits in 32 unsigned bits.
 */
#include "scheduler/masked_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos/clock.h"
#include "scheduler/event_dialog.h"

namespace planr {

namespace {

// The entry field's own procedure, the same for all six.
PFNWP g_entryProc = nullptr;
// Set while a re-parse writes the fields, whose change notices come back to it.
bool g_reparsing = false;

constexpr std::size_t kFieldRoom = 32;

// True for 2, 5 and 8, so the end of "dd", "hh:mm" and "mm/dd/yy" counts as a separator too.
bool IsSeparator(int position) { return position % 3 == 2; }

MRESULT PassOn(HWND field, USHORT msg, MPARAM mp1, MPARAM mp2) {
  return g_entryProc != nullptr ? g_entryProc(field, msg, mp1, mp2) : WinDefWindowProc(field, msg, mp1, mp2);
}

int SelectionStart(HWND field) { return SHORT1FROMMR(WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr)); }

void SelectCharacter(HWND field, int position) {
  WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(static_cast<USHORT>(position), static_cast<USHORT>(position + 1)), nullptr);
}

// Backspace (one back first) and Delete put a "0" where a digit was and select it.
void ZeroDigit(HWND field, bool backspace) {
  int position = SelectionStart(field);
  if (backspace) {
    if (position == 0) return;
    --position;
  }
  if (IsSeparator(position)) return;
  char text[kFieldRoom] = {};
  const int length = WinQueryWindowText(field, sizeof text, text);
  if (position >= length) return;
  // The selection is set last, so the next digit typed replaces the zero: Backspace at 2 in
  // "12:34" gives "10:34" with position 1 selected.
  text[position] = '0';
  WinSetWindowText(field, text);
  SelectCharacter(field, position);
}

// Caret, focus and help keys. A virtual key that is not listed is not refused yet: OnChar goes on
// to judge it by its character.
bool PassedToField(USHORT virtualKey) {
  switch (virtualKey) {
    case VK_TAB:
    case VK_BACKTAB:
    case VK_NEWLINE:
    case VK_ENTER:
    case VK_ESC:
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_F1: return true;
    default: return false;
  }
}

MRESULT OnChar(HWND field, MPARAM mp1, MPARAM mp2) {
  const USHORT flags = SHORT1FROMMP(mp1);
  if (flags & KC_KEYUP) return PassOn(field, WM_CHAR, mp1, mp2);
  const USHORT virtualKey = SHORT2FROMMP(mp2);
  if (flags & KC_VIRTUALKEY) {
    if (virtualKey == VK_BACKSPACE || virtualKey == VK_DELETE) {
      ZeroDigit(field, virtualKey == VK_BACKSPACE);
      return MRFROMSHORT(TRUE);
    }
    if (PassedToField(virtualKey)) return PassOn(field, WM_CHAR, mp1, mp2);
  }
  const int position = SelectionStart(field);
  const char ch = static_cast<char>(CHAR1FROMMP(mp2));
  const bool typed = (flags & KC_CHAR) != 0 && static_cast<unsigned char>(ch) >= ' ';
  if (IsSeparator(position)) {
    // Over the separator; the re-parse puts it back and moves past it.
    if (typed) SelectCharacter(field, position);
    return PassOn(field, WM_CHAR, mp1, mp2);
  }
  if (!typed || ch < '0' || ch > '9') return MRFROMSHORT(TRUE);
  SelectCharacter(field, position);
  return PassOn(field, WM_CHAR, mp1, mp2);
}

int Number(const char* text) { return std::atoi(text); }

// Jumps to the far end instead of carrying the excess: within 0 to 5999, 5995 + 10 gives 0 and 3 -
// 10 gives 5999.
long Wrapped(long value, long low, long high) {
  if (value > high) return low;
  if (value < low) return high;
  return value;
}

// A minute count stepped and wrapped within 0 to last, shown as "hh:mm".
void SpinMinutes(HWND dialog, USHORT field, std::uint16_t& minutes, int step, long last) {
  // The sum is an int, so 0 - 1 is -1 and wraps to last before the cast to 16 bits.
  minutes = static_cast<std::uint16_t>(Wrapped(minutes + step, 0, last));
  char text[kFieldRoom];
  std::snprintf(text, sizeof text, "%02ld:%02ld", static_cast<long>(minutes) / 60, static_cast<long>(minutes) % 60);
  WinSetDlgItemText(dialog, field, text);
}

}  // namespace

int MonthLength(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 0 || month > 11) return 31;
  // A leap year every fourth year holds from 1901 to 2099; year 100 is 2000, which has a February
  // 29.
  return month == 1 && year % 4 == 0 ? 29 : kDays[month];
}

void SubclassMaskedField(HWND field) {
  const PFNWP previous = WinSubclassWindow(field, DATE_TIME_DLGPROC);
  // On a second call for the same field the previous procedure is already the masked one; storing
  // it would make PassOn call back into it without end.
  if (previous != nullptr && previous != DATE_TIME_DLGPROC) g_entryProc = previous;
}

MRESULT EXPENTRY DATE_TIME_DLGPROC(HWND field, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_SETFOCUS:
      // The entry field has no overwrite mode to switch to: typing selects what it replaces.
      if (SHORT1FROMMP(mp2) != 0) WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 0), nullptr);
      return PassOn(field, msg, mp1, mp2);
    case WM_BUTTON1UP: {
      // The field handles the release first; the selection it leaves is then cut to its start, so
      // a drag ends as a caret.
      const MRESULT result = PassOn(field, msg, mp1, mp2);
      const USHORT start = static_cast<USHORT>(SelectionStart(field));
      WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(start, start), nullptr);
      return result;
    }
    // Not passed on, because selecting a character and typing over it needs the field to stay in
    // insert mode.
    case EM_SETINSERTMODE: return MRFROMSHORT(FALSE);
    case WM_CHAR: return OnChar(field, mp1, mp2);
    default: return PassOn(field, msg, mp1, mp2);
  }
}

// Starts from the record's current activation time and replaces only the parts this field shows,
// so a new date keeps the time of day.
void ReparseEntryField(HWND dialog, USHORT field) {
  if (g_reparsing) return;
  TEntryDialogState& state = EntryDialog();
  EventRecord& record = state.record;
  std::tm local = dos::LocalTime(record.nextActivation);
  char text[kFieldRoom] = {};
  const HWND control = WinWindowFromID(dialog, field);
  WinQueryWindowText(control, sizeof text, text);
  const int start = SelectionStart(control);
  // Cuts "12/31/99" into strings at 0, 3 and 6. The zeroed buffer makes a missing group read as 0.
  text[2] = text[5] = text[8] = 0;
  const auto hoursMinutes = [&](int maxHours) {
    const int hours = Number(text) > maxHours ? maxHours : Number(text);
    const int minutes = Number(text + 3) >= 60 ? 59 : Number(text + 3);
    return std::pair{hours, minutes};
  };
  switch (field) {
    case ID_NEXT_DATE: {
      int month = Number(text);
      month = month > 12 ? 12 : month == 0 ? 1 : month;
      int year = Number(text + 6);
      // 80 to 99 mean 1980 to 1999, 00 to 79 mean 2000 to 2079. The year is settled before the
      // day, whose limit depends on it: "02/31/01" becomes day 28.
      if (year < 80) year += 100;
      int day = Number(text + 3);
      const int length = MonthLength(month - 1, year);
      day = day <= 0 ? 1 : day > length ? length : day;
      local.tm_mon = month - 1;
      local.tm_mday = day;
      local.tm_year = year;
      break;
    }
    case ID_NEXT_TIME: {
      const auto [hours, minutes] = hoursMinutes(23);
      local.tm_hour = hours;
      local.tm_min = minutes;
      break;
    }
    case ID_TIME_OF_DAY: {
      // Leaves by break, not return, so the fields are still rewritten from the record.
      if (record.type < 2 || record.type > 4) break;
      const auto [hours, minutes] = hoursMinutes(23);
      local.tm_hour = hours;
      local.tm_min = minutes;
      record.timeOfDay = static_cast<std::uint16_t>(hours * 60 + minutes);
      break;
    }
    case ID_INTERVAL: {
      if (record.type > 1) break;
      const auto [hours, minutes] = hoursMinutes(99);
      record.interval = static_cast<std::uint16_t>(hours * 60 + minutes);
      break;
    }
    case ID_RETRY_LIMIT: {
      const auto [hours, minutes] = hoursMinutes(99);
      record.retryLimit = static_cast<std::uint16_t>(hours * 60 + minutes);
      break;
    }
    case ID_DAY_OF_MONTH: {
      if (record.type != 4) break;
      int day = Number(text);
      if (day >= 32 || day == 0) day = 1;
      record.dayOfMonth = static_cast<std::uint16_t>(day);
      // The record keeps the day asked for while the date is cut to its month: 31 in April stores
      // 31 and sets April 30.
      local.tm_mday = day > MonthLength(local.tm_mon, local.tm_year) ? MonthLength(local.tm_mon, local.tm_year) : day;
      break;
    }
    default: return;
  }
  g_reparsing = true;
  // A time that cannot be converted or stored leaves nextActivation as it was, and the rewrite
  // below starts from that.
  if (std::int64_t seconds = 0; dos::SecondsFromLocalTime(local, seconds) && seconds >= 0 && seconds <= 0xFFFFFFFFLL)
    record.nextActivation = static_cast<std::uint32_t>(seconds);
  ShowEntryTimes(dialog);
  EnableFieldsByType(dialog, record.type);
  // After a digit typed at 1 in "12:34" the caret is on the colon at 2, so 3 is selected.
  SelectCharacter(control, IsSeparator(start) ? start + 1 : start);
  g_reparsing = false;
}

void SpinEntryField(HWND dialog, SHORT spinner, USHORT command) {
  EventRecord& record = EntryDialog().record;
  int step = 0;
  switch (command) {
    case SB_LINEUP: step = 1; break;
    case SB_LINEDOWN: step = -1; break;
    case SB_PAGEUP: step = 10; break;
    case SB_PAGEDOWN: step = -10; break;
    default: break;
  }
  char text[kFieldRoom];
  switch (spinner) {
    case ID_SPIN_DATE: {
      // By calendar days, so the time of day stays across a change of summer time.
      std::tm local = dos::LocalTime(record.nextActivation);
      local.tm_mday += step;
      if (std::int64_t seconds = 0; dos::SecondsFromLocalTime(local, seconds) && seconds >= 0 && seconds <= 0xFFFFFFFFLL)
        record.nextActivation = static_cast<std::uint32_t>(seconds);
      local = dos::LocalTime(record.nextActivation);
      std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
      WinSetDlgItemText(dialog, ID_NEXT_DATE, text);
      break;
    }
    case ID_SPIN_TIME: {
      // In 64 bits a step back from near zero goes negative and is refused instead of wrapping.
      const std::int64_t moved = static_cast<std::int64_t>(record.nextActivation) + step * 60;
      if (moved >= 0 && moved <= 0xFFFFFFFFLL) record.nextActivation = static_cast<std::uint32_t>(moved);
      const std::tm local = dos::LocalTime(record.nextActivation);
      std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
      WinSetDlgItemText(dialog, ID_NEXT_TIME, text);
      break;
    }
    // 5999 minutes is "99:59", the most that two hour digits can show, and 1439 is "23:59".
    case ID_SPIN_RETRY: SpinMinutes(dialog, ID_RETRY_LIMIT, record.retryLimit, step, 5999); break;
    case ID_SPIN_INTERVAL: SpinMinutes(dialog, ID_INTERVAL, record.interval, step, 5999); break;
    case ID_SPIN_TIME_OF_DAY: SpinMinutes(dialog, ID_TIME_OF_DAY, record.timeOfDay, step, 1439); break;
    case ID_SPIN_DAY_OF_MONTH:
      record.dayOfMonth = static_cast<std::uint16_t>(Wrapped(record.dayOfMonth + step, 1, 31));
      std::snprintf(text, sizeof text, "%02d", record.dayOfMonth);
      WinSetDlgItemText(dialog, ID_DAY_OF_MONTH, text);
      break;
    default: break;
  }
}

}  // namespace planr
