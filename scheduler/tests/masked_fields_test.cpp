// The event dialog's masked fields and spinners, in the dialog itself: keys as the field gets
// them, texts set as a program sets them, spinner commands as the scroll bars send them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/dos/clock.h"
#include "platform/win/win.h"
#include "scheduler/event_dialog.h"
#include "scheduler/scheduler.h"
#include "scheduler/tests/entry_dialog_fixture.h"

namespace os2pm {
namespace {

using namespace planr;
using entrytest::TEntryDialogTest;

// Keys: '\b' Backspace, '\x7f' Delete, anything else typed as a character.
void Press(HWND field, const std::string& keys) {
  for (char key : keys) {
    // Backspace and Delete travel as virtual keys: the character half of the second parameter
    // stays 0 and the key code goes in its other half. A typed character does the reverse.
    if (key == '\b' || key == '\x7f') {
      WinSendMsg(field, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0),
                 MPFROM2SHORT(0, key == '\b' ? VK_BACKSPACE : VK_DELETE));
    } else {
      // The cast to unsigned char keeps a character above 0x7f from being sign-extended when it is
      // widened to the message's 16 bits.
      WinSendMsg(field, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT(static_cast<unsigned char>(key), 0));
    }
  }
}

// One result carries both ends of the selection, the start in its low half and the end in its high
// half. Equal ends mean a bare cursor with nothing selected.
std::pair<int, int> Selection(HWND field) {
  const MRESULT sel = WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr);
  return {SHORT1FROMMR(sel), SHORT2FROMMR(sel)};
}

using MaskedFieldTest = TEntryDialogTest;

// Clamping follows each key, not the whole entry. From "00:00" the 2 gives 20:00, then the 5 makes
// 25, which is cut to 23, and the selection skips the separator to cover position 3. In the month
// row, 1 over "02" gives 12, then 3 makes 13, which is cut back to 12.
TEST_F(MaskedFieldTest, KeysOverwriteDigitsKeepSeparatorsAndClampAfterEachChange) {
  struct TCase {
    const char* what;
    USHORT field;
    const char* before;
    int cursor;
    const char* keys;
    const char* after;
    // A range one wide marks the digit the next key will overwrite. Equal ends are expected where
    // the key changed nothing.
    int selStart, selEnd;
  };
  const TCase cases[] = {
      {"2 5 from 0 clamps the hours", ID_NEXT_TIME, "00:00", 0, "25", "23:00", 3, 4},
      {"backspace zeroes the digit before", ID_NEXT_TIME, "12:34", 4, "\b", "12:04", 3, 4},
      {"backspace after the separator", ID_NEXT_TIME, "12:34", 3, "\b", "12:34", 3, 3},
      {"backspace at the start", ID_NEXT_TIME, "12:34", 0, "\b", "12:34", 0, 0},
      {"delete zeroes the digit at the cursor", ID_NEXT_TIME, "12:34", 1, "\x7f", "10:34", 1, 2},
      {"a letter is ignored", ID_NEXT_TIME, "12:34", 1, "x", "12:34", 1, 1},
      {"a digit over the separator", ID_NEXT_TIME, "12:34", 2, "5", "12:34", 3, 4},
      {"minutes clamp at 59", ID_NEXT_TIME, "12:34", 3, "7", "12:59", 4, 5},
      {"a day past February's end", ID_NEXT_DATE, "02/10/96", 3, "3", "02/29/96", 4, 5},
      {"month 13", ID_NEXT_DATE, "02/10/96", 0, "13", "12/10/96", 3, 4},
      {"retry limit hours to 99", ID_RETRY_LIMIT, "00:00", 0, "99", "99:00", 3, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a dialog of its own, so the record left by one row cannot influence the next.
    Open(ENTRY_MODE_ADD);
    HWND field = Field(c.field);
    WinSetWindowText(field, c.before);
    // Setting a text runs the field's own clamping too, so this makes sure the starting text
    // survived it before any key is blamed for a difference.
    ASSERT_EQ(Text(c.field), c.before);
    WinSetFocus(HWND_DESKTOP, field);
    // Both ends are the same, so the keys start from a cursor and not from a selected digit. This
    // comes after the focus change so that the row's position is the last one set.
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(static_cast<USHORT>(c.cursor), static_cast<USHORT>(c.cursor)), nullptr);
    Press(field, c.keys);
    EXPECT_EQ(Text(c.field), c.after);
    EXPECT_EQ(Selection(field), std::make_pair(c.selStart, c.selEnd));
    Close();
  }
}

// A text set at once is parsed back into the record and written out clamped, with the values
// derived from it.
TEST_F(MaskedFieldTest, ATextSetAtOnceIsClampedAndMovesTheNextActivation) {
  struct TCase {
    // An offset from ID_TYPE_ONCE: 1 is timed, 2 daily, 3 weekly and 4 monthly.
    USHORT type;
    USHORT field;
    const char* text;
    const char* shown;
    const char* nextDate;
    const char* nextTime;
  };
  // The clock: Mon 21 Dec 2026 10:00:00.
  const TCase cases[] = {
      {0, ID_NEXT_DATE, "02/30/96", "02/29/96", "02/29/96", "10:00"},
      {0, ID_NEXT_DATE, "02/30/95", "02/28/95", "02/28/95", "10:00"},
      {0, ID_NEXT_DATE, "02/29/00", "02/29/00", "02/29/00", "10:00"},
      {0, ID_NEXT_DATE, "04/31/99", "04/30/99", "04/30/99", "10:00"},
      {0, ID_NEXT_DATE, "00/00/27", "01/01/27", "01/01/27", "10:00"},
      {0, ID_NEXT_TIME, "25:61", "23:59", "12/21/26", "23:59"},
      {1, ID_INTERVAL, "99:75", "99:59", "12/21/26", "10:00"},
      {2, ID_INTERVAL, "05:00", "00:00", "12/21/26", "10:00"},  // not a daily event's
      {2, ID_TIME_OF_DAY, "07:15", "07:15", "12/21/26", "07:15"},
      {4, ID_DAY_OF_MONTH, "32", "01", "12/01/26", "10:00"},
      {4, ID_DAY_OF_MONTH, "00", "01", "12/01/26", "10:00"},
      {4, ID_DAY_OF_MONTH, "15", "15", "12/15/26", "10:00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.field));
    Open(ENTRY_MODE_ADD);
    // The type is chosen before the text is set because it decides whether the field counts: an
    // interval of 05:00 under type 2 is written back as 00:00.
    WinSendMsg(Field(ID_TYPE_ONCE + c.type), BM_CLICK, nullptr, nullptr);
    WinSetWindowText(Field(c.field), c.text);
    EXPECT_EQ(Text(c.field), c.shown);
    // The next activation is checked even when another field was set. A day of month of 32 becomes
    // 01, not 31, and moves the date from 12/21/26 to 12/01/26.
    EXPECT_EQ(Text(ID_NEXT_DATE), c.nextDate);
    EXPECT_EQ(Text(ID_NEXT_TIME), c.nextTime);
    Close();
  }
}

// February 2027 has 28 days, so day 31 lands on the 28th. The record still holds 31; only the
// activation date is shortened.
TEST_F(MaskedFieldTest, TheDayOfMonthIsCutToTheMonthOfTheNextActivation) {
  Open(ENTRY_MODE_ADD);
  WinSetWindowText(Field(ID_NEXT_DATE), "02/10/27");
  WinSendMsg(Field(ID_TYPE_ONCE + 4), BM_CLICK, nullptr, nullptr);
  WinSetWindowText(Field(ID_DAY_OF_MONTH), "31");
  EXPECT_EQ(EntryDialog().record.dayOfMonth, 31);
  EXPECT_EQ(Text(ID_NEXT_DATE), "02/28/27");
}

TEST_F(MaskedFieldTest, SpinnersStepAndWrap) {
  struct TCase {
    const char* what;
    SHORT spinner;
    USHORT command;
    USHORT field;
    const char* before;  // set into the field first ("" to leave it)
    const char* after;
  };
  // A line command moves by one minute or day, a page command by ten. Passing an end of the day of
  // month goes to the other end without carrying the remainder: 5 less 10 gives 31, not 26. Dates
  // follow the calendar, so ten days before 03/05/28 is 02/24/28, across a 29-day February.
  const TCase cases[] = {
      {"interval down from 0", ID_SPIN_INTERVAL, SB_LINEDOWN, ID_INTERVAL, "00:00", "99:59"},
      {"interval up from 99:59", ID_SPIN_INTERVAL, SB_LINEUP, ID_INTERVAL, "99:59", "00:00"},
      {"retry page up past the end", ID_SPIN_RETRY, SB_PAGEUP, ID_RETRY_LIMIT, "99:50", "00:00"},
      {"retry page down", ID_SPIN_RETRY, SB_PAGEDOWN, ID_RETRY_LIMIT, "01:00", "00:50"},
      {"time of day down from 00:00", ID_SPIN_TIME_OF_DAY, SB_LINEDOWN, ID_TIME_OF_DAY, "00:00", "23:59"},
      {"time of day up from 23:59", ID_SPIN_TIME_OF_DAY, SB_LINEUP, ID_TIME_OF_DAY, "23:59", "00:00"},
      {"day of month down from 1", ID_SPIN_DAY_OF_MONTH, SB_LINEDOWN, ID_DAY_OF_MONTH, "01", "31"},
      {"day of month page down from 5", ID_SPIN_DAY_OF_MONTH, SB_PAGEDOWN, ID_DAY_OF_MONTH, "05", "31"},
      {"day of month up from 31", ID_SPIN_DAY_OF_MONTH, SB_LINEUP, ID_DAY_OF_MONTH, "31", "01"},
      {"date a day on", ID_SPIN_DATE, SB_LINEUP, ID_NEXT_DATE, "12/31/26", "01/01/27"},
      {"date ten days back", ID_SPIN_DATE, SB_PAGEDOWN, ID_NEXT_DATE, "03/05/28", "02/24/28"},
      {"time a minute back", ID_SPIN_TIME, SB_LINEDOWN, ID_NEXT_TIME, "00:00", "23:59"},
      {"an end of scrolling moves nothing", ID_SPIN_TIME, SB_ENDSCROLL, ID_NEXT_TIME, "08:15", "08:15"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Open(ENTRY_MODE_ADD);
    // Timed for the interval, monthly for the others (the day of month and the time of day).
    WinSendMsg(Field(c.spinner == ID_SPIN_INTERVAL ? ID_TYPE_ONCE + 1 : ID_TYPE_ONCE + 4), BM_CLICK, nullptr, nullptr);
    WinSetWindowText(Field(c.field), c.before);
    // The spinner works from the value just placed in the field, so the type and the text have to
    // be set first.
    Spin(c.spinner, c.command);
    EXPECT_EQ(Text(c.field), c.after);
    Close();
  }
}

// The date and time fields show one activation moment, so a minute added to 12/31/26 23:59 changes
// both. The second spin continues from that result: ten days on from 01/01/27 is 01/11/27.
TEST_F(MaskedFieldTest, TheTimeSpinnerCarriesOverMidnightAndTheDateSpinnerKeepsTheTime) {
  Open(ENTRY_MODE_ADD);
  WinSetWindowText(Field(ID_NEXT_DATE), "12/31/26");
  WinSetWindowText(Field(ID_NEXT_TIME), "23:59");
  Spin(ID_SPIN_TIME, SB_LINEUP);
  EXPECT_EQ(Text(ID_NEXT_DATE), "01/01/27");
  EXPECT_EQ(Text(ID_NEXT_TIME), "00:00");
  Spin(ID_SPIN_DATE, SB_PAGEUP);
  EXPECT_EQ(Text(ID_NEXT_DATE), "01/11/27");
  EXPECT_EQ(Text(ID_NEXT_TIME), "00:00");
}

// Across the start of summer time a day on is 23 hours: the time shown stays what it was.
TEST_F(MaskedFieldTest, TheDateSpinnerMovesByCalendarDaysAcrossSummerTime) {
  setenv("TZ", "America/New_York", 1);
  // The C library picks up a changed TZ here, and this must precede opening the dialog and
  // converting any dates.
  tzset();
  struct TRestore {
    // The zone belongs to the whole process, so the destructor puts UTC back however the test body
    // is left.
    ~TRestore() {
      setenv("TZ", "UTC", 1);
      tzset();
    }
  } restore;
  Open(ENTRY_MODE_ADD);
  WinSetWindowText(Field(ID_NEXT_DATE), "03/07/26");
  WinSetWindowText(Field(ID_NEXT_TIME), "12:00");
  const std::uint32_t before = EntryDialog().record.nextActivation;
  Spin(ID_SPIN_DATE, SB_LINEUP);
  EXPECT_EQ(Text(ID_NEXT_DATE), "03/08/26");
  EXPECT_EQ(Text(ID_NEXT_TIME), "12:00");
  // Noon on 7 March is 17:00 UTC and noon on 8 March is 16:00 UTC, hence 23 hours.
  EXPECT_EQ(EntryDialog().record.nextActivation - before, 23u * 3600);
  Spin(ID_SPIN_DATE, SB_LINEDOWN);
  // Stepping back must also take 23 hours. Subtracting a flat 24 would show 11:00 on 7 March.
  EXPECT_EQ(EntryDialog().record.nextActivation, before);
}

// The date and time are entered before the switch, so the click on the monthly button has values
// to copy: 12/17/26 06:45 yields day 17 and time 06:45.
TEST_F(MaskedFieldTest, SwitchingToMonthlyTakesDayAndTimeFromTheNextActivation) {
  Open(ENTRY_MODE_ADD);
  WinSetWindowText(Field(ID_NEXT_DATE), "12/17/26");
  WinSetWindowText(Field(ID_NEXT_TIME), "06:45");
  WinSendMsg(Field(ID_TYPE_ONCE + 4), BM_CLICK, nullptr, nullptr);
  EXPECT_EQ(EntryDialog().record.type, 4);
  EXPECT_EQ(Text(ID_DAY_OF_MONTH), "17");
  EXPECT_EQ(Text(ID_TIME_OF_DAY), "06:45");
  EXPECT_TRUE(WinIsWindowEnabled(Field(ID_DAY_OF_MONTH)));
  EXPECT_TRUE(WinIsWindowEnabled(Field(ID_TIME_OF_DAY)));
  EXPECT_FALSE(WinIsWindowEnabled(Field(ID_INTERVAL)));
  // One weekday box stands for the row of them; it is disabled for monthly and enabled for weekly
  // below.
  EXPECT_FALSE(WinIsWindowEnabled(Field(ID_SUNDAY + 3)));
  // Weekly: the weekdays and the time of day, not the day of month.
  WinSendMsg(Field(ID_TYPE_ONCE + 3), BM_CLICK, nullptr, nullptr);
  EXPECT_TRUE(WinIsWindowEnabled(Field(ID_SUNDAY + 3)));
  EXPECT_FALSE(WinIsWindowEnabled(Field(ID_DAY_OF_MONTH)));
  EXPECT_TRUE(WinIsWindowEnabled(Field(ID_TIME_OF_DAY)));
}

}  // namespace
}  // namespace os2pm
