// The event dialog in planr-pm run as a process beside the stand-in Event Processor: the exact
// records that add, copy, modify and test send, as the stand-in received them.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "scheduler/event_client.h"
#include "scheduler/tests/front_end_run.h"
#include "scheduler/tests/stand_in.h"

namespace {

using namespace planr;
using planrtest::RunFrontEnd;
using planrtest::TRun;

// Passed to the front end's process as an environment setting. It fixes "now" at 10:00 on 21
// December 2026, so the dates the dialog fills in can be compared exactly.
const char* const kPinnedClock = "KV_CLOCK=2026-12-21T10:00:00";

// Turns a UTC date and time into seconds since 1970. tm counts years from 1900 and months from 0,
// so December 2026 becomes 126 and 11. timegm ignores the local time zone, which keeps the result
// the same on each machine.
std::uint32_t Utc(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return static_cast<std::uint32_t>(timegm(&t));
}

std::string Hex(const EventRecord& record) {
  std::string out;
  char byte[3];
  for (std::uint8_t b : EncodeEvent(record)) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    out += byte;
  }
  return out;
}

// The requests with this operation, index and result ("2 -1 0"), each with its data.
std::vector<std::string> Requests(const std::vector<std::string>& lines, const std::string& head) {
  // The space added to the head does two jobs: "2 -1 2" doesn't match a result of 20, and a
  // request without data never matches. From "2 -1 0 ab" just "ab" is kept.
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.rfind(head + " ", 0) == 0) out.push_back(line.substr(head.size() + 1));
  return out;
}

// An event as the Event Processor might already hold it. The last activation, the activation count
// and processor206 are nonzero on purpose, so the tests can tell which of them the dialog clears
// and which it hands back.
EventRecord Stored(const char* name, std::uint16_t status) {
  EventRecord e;
  e.status = status;
  codec::CopyText(e.name, name);
  codec::CopyText(e.description, "Old text");
  codec::CopyText(e.command, "CMD.EXE");
  codec::CopyText(e.parameters, "/C DIR");
  e.nextActivation = Utc(2026, 12, 22, 8, 30);
  e.lastActivation = 1797000000;
  e.activations = 7;
  e.processor206 = 0x1234;
  e.options = EVENT_OPT_USE_COMMAND_PROCESSOR;
  return e;
}

// The options dialog's Cancel changes nothing; its OK takes the type, window and boxes. Test
// sends the entered event and leaves the dialog open; Add sends the same record.
TEST(EventDialogProcessTest, AddAndTestSendTheEnteredRecord) {
  planrtest::TStandIn standIn({});
  ASSERT_TRUE(standIn.Ready());
  // The first visit to the options dialog picks Maximized and clears a box, then leaves with
  // Cancel (2); the second sets other choices and leaves with OK (1). Values from the first visit
  // must not turn up in the record. Showing field 1003 after Test (1012) proves the dialog is
  // still open with its entries.
  const TRun run = RunFrontEnd(
      "clock +1000\n"
      "click 1034\n"
      "wait \"Add Event to Schedule\"\n"
      "type 1003 \"BACKUP\"\n"
      "type 1001 \"Nightly copy\"\n"
      "type 1033 \"XCOPY.EXE\"\n"
      "type 1054 \"/S /E\"\n"
      "type 1010 \"2315\"\n"
      "check 1043\n"
      "check 1046\n"
      "click 1015\n"
      "wait #107\n"
      "select 1013 \"Maximized\"\n"
      "uncheck 1033\n"
      "click 2\n"
      "wait #103\n"
      "click 1015\n"
      "wait #107\n"
      "select 1014 \"Window\"\n"
      "check 1016\n"
      "click 1\n"
      "wait #103\n"
      "click 1012\n"
      "show 1003\n"
      "click 1034\n"
      "key ESC\n"
      "end\n",
      kPinnedClock);
  EXPECT_EQ(run.status, 0) << run.errors;
  // The options dialog appears twice because it was opened twice; going back to the event dialog
  // adds no line.
  EXPECT_EQ(run.transcript,
            "dialog #103 \"Add Event to Schedule\"\n"
            "dialog #107 \"Command Execution Options\"\n"
            "dialog #107 \"Command Execution Options\"\n"
            "show 1003 \"BACKUP\"\n");
  EventRecord expected;
  expected.status = EVENT_STATUS_ACTIVE;
  // "2315" typed at a pinned 10:00 is still ahead on the same day, so the date stays the 21st.
  expected.nextActivation = Utc(2026, 12, 21, 23, 15);
  codec::CopyText(expected.name, "BACKUP");
  codec::CopyText(expected.description, "Nightly copy");
  codec::CopyText(expected.command, "XCOPY.EXE");
  codec::CopyText(expected.parameters, "/S /E");
  expected.type = 3;
  expected.weekdays = 0x02;
  // Minutes past midnight, 1395 for 23:15.
  expected.timeOfDay = 23 * 60 + 15;
  expected.appType = 2;
  // The command processor option survives because its box was cleared only in the cancelled visit;
  // redirect comes from the visit closed with OK.
  expected.options = EVENT_OPT_USE_COMMAND_PROCESSOR | EVENT_OPT_REDIRECT;
  const std::vector<std::string> lines = standIn.RequestsUntilTerminate();
  // Operation 9 is the test and 2 the add. Comparing whole vectors also proves that each was sent
  // exactly once.
  EXPECT_EQ(Requests(lines, "9 -1 0"), std::vector<std::string>{Hex(expected)});
  EXPECT_EQ(Requests(lines, "2 -1 0"), std::vector<std::string>{Hex(expected)});
}

// Edit opens the top event when nothing is selected and sends it back to its index, with the
// Event Processor's own fields as they were and the last activation cleared.
TEST(EventDialogProcessTest, EditModifiesTheTopEventWithTheStatusTheBoxesGive) {
  struct TCase {
    // The status the event is stored with.
    std::uint16_t status;
    const char* check;  // "" leaves the status boxes
    // The status expected in the modify request.
    std::uint16_t sent;
  };
  // Completed and retry come back unchanged when no box is touched, so merely editing an event
  // doesn't alter its state. Checking 1004 makes it active and 1005 inactive, whatever it was
  // before.
  const TCase cases[] = {
      {EVENT_STATUS_COMPLETED, "", EVENT_STATUS_COMPLETED},
      {EVENT_STATUS_COMPLETED, "check 1004\n", EVENT_STATUS_ACTIVE},
      {EVENT_STATUS_INACTIVE, "check 1004\n", EVENT_STATUS_ACTIVE},
      {EVENT_STATUS_RETRY, "", EVENT_STATUS_RETRY},
      {EVENT_STATUS_RETRY, "check 1005\n", EVENT_STATUS_INACTIVE},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("status " + std::to_string(c.status) + " " + c.check);
    planrtest::TStandIn standIn({});
    ASSERT_TRUE(standIn.Ready());
    const EventRecord stored = Stored("FIRST", c.status);
    ASSERT_EQ(EpAddEvent(stored), 0);
    // With a second event in the list, the test can tell that Edit picked the top one.
    ASSERT_EQ(EpAddEvent(Stored("SECOND", EVENT_STATUS_ACTIVE)), 1);
    const TRun run = RunFrontEnd("clock +1000\nclick 1037\nwait \"Edit Scheduled Event\"\nshow 1003\n" +
                                     std::string(c.check) + "type 1001 \"Changed\"\nclick 1061\nkey ESC\nend\n",
                                 kPinnedClock);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.transcript, "dialog #103 \"Edit Scheduled Event\"\nshow 1003 \"FIRST\"\n");
    // Starting from the stored record means a change to any field not listed below fails the
    // comparison, including activations and processor206.
    EventRecord expected = stored;
    codec::CopyText(expected.description, "Changed");
    expected.status = c.sent;
    expected.lastActivation = 0;
    const std::vector<std::string> lines = standIn.RequestsUntilTerminate();
    // The head picks out the modify of index 0 with result 0, so the two adds this test sent
    // itself don't get in the way.
    EXPECT_EQ(Requests(lines, "4 0 0"), std::vector<std::string>{Hex(expected)});
  }
}

// A copy keeps the selected event's values: added unchanged its name is in use and the dialog
// stays; renamed it is added as a new event.
TEST(EventDialogProcessTest, CopyAddsTheSelectedEventUnderANewName) {
  planrtest::TStandIn standIn({});
  ASSERT_TRUE(standIn.Ready());
  const EventRecord first = Stored("FIRST", EVENT_STATUS_ACTIVE), second = Stored("SECOND", EVENT_STATUS_INACTIVE);
  ASSERT_EQ(EpAddEvent(first), 0);
  ASSERT_EQ(EpAddEvent(second), 1);
  // Row #1 counts from 0, so SECOND is copied. The first Add is refused because that name exists;
  // after renaming to THIRD the same dialog adds it.
  const TRun run = RunFrontEnd(
      "clock +1000\n"
      "select 100 #1\n"
      "menu 1008\n"
      "wait \"Add Event to Schedule\"\n"
      "click 1034\n"
      "msgbox \"Event name must be unique.  This name is already in use.\" \"Event Scheduler Error\" -> OK\n"
      "show 1003\n"
      "type 1003 \"THIRD\"\n"
      "click 1034\n"
      "key ESC\n"
      "end\n",
      kPinnedClock);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.transcript,
            "dialog #103 \"Add Event to Schedule\"\n"
            "msgbox \"Event name must be unique.  This name is already in use.\" \"Event Scheduler Error\" [OK] -> OK\n"
            "show 1003 \"SECOND\"\n");
  // The copy keeps the inactive status and the activation count of 7; just the last activation is
  // cleared.
  EventRecord copy = second;
  copy.lastActivation = 0;
  const std::vector<std::string> lines = standIn.RequestsUntilTerminate();
  // The refused request holds the full record too, answered with -2.
  EXPECT_EQ(Requests(lines, "2 -1 -2"), std::vector<std::string>{Hex(copy)});
  codec::CopyText(copy.name, "THIRD");
  // Result 2 is the new event's index, after FIRST at 0 and SECOND at 1.
  EXPECT_EQ(Requests(lines, "2 -1 2"), std::vector<std::string>{Hex(copy)});
}

// A refused change is shown and the dialog stays open for another try or Cancel.
TEST(EventDialogProcessTest, AModifyTheEventProcessorRefusesIsShownAndTheDialogStays) {
  planrtest::TStandIn standIn({});
  ASSERT_TRUE(standIn.Ready());
  ASSERT_EQ(EpAddEvent(Stored("FIRST", EVENT_STATUS_ACTIVE)), 0);
  ASSERT_EQ(EpAddEvent(Stored("SECOND", EVENT_STATUS_ACTIVE)), 1);
  // Renaming SECOND to FIRST clashes with the event at index 0. The typed name is still in the
  // field after the message, and Cancel then closes the dialog.
  const TRun run = RunFrontEnd(
      "clock +1000\n"
      "select 100 #1\n"
      "click 1037\n"
      "wait #103\n"
      "type 1003 \"FIRST\"\n"
      "click 1061\n"
      "msgbox \"Event name must be unique.  This name is already in use.\" \"Event Scheduler Error\" -> OK\n"
      "show 1003\n"
      "click 2\n"
      "key ESC\n"
      "end\n",
      kPinnedClock);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.transcript,
            "dialog #103 \"Edit Scheduled Event\"\n"
            "msgbox \"Event name must be unique.  This name is already in use.\" \"Event Scheduler Error\" [OK] -> OK\n"
            "show 1003 \"FIRST\"\n");
  const std::vector<std::string> lines = standIn.RequestsUntilTerminate();
  // One refused modify and no accepted one: the dialog doesn't send the change again on its own.
  EXPECT_EQ(Requests(lines, "4 1 -2").size(), 1u);
  EXPECT_TRUE(Requests(lines, "4 1 0").empty());
}

// Edit without a selection falls back to the top event; with an empty list there is none to fall
// back on, so a message appears instead of the dialog.
TEST(EventDialogProcessTest, EditWithAnEmptyListSaysAnEventMustBeSelected) {
  planrtest::TStandIn standIn({});
  ASSERT_TRUE(standIn.Ready());
  const TRun run = RunFrontEnd(
      "clock +1000\n"
      "menu 1037\n"
      "msgbox \"You must have an event selected.\" \"Event Scheduler Error\" -> OK\n"
      "key ESC\n"
      "end\n",
      kPinnedClock);
  EXPECT_EQ(run.status, 0) << run.errors;
}

TEST(EventDialogProcessTest, AnEmptyNameOrCommandKeepsTheDialogOpen) {
  planrtest::TStandIn standIn({});
  ASSERT_TRUE(standIn.Ready());
  // At the first click both fields are empty and the name is reported, so it is checked before the
  // command. With a name entered, Test (1012) stops at the missing command, which shows that both
  // buttons check the entries.
  const TRun run = RunFrontEnd(
      "clock +1000\n"
      "click 1034\n"
      "wait #103\n"
      "click 1034\n"
      "msgbox \"You must specify a name.\" \"Event Scheduler Error\" -> OK\n"
      "type 1003 \"X\"\n"
      "click 1012\n"
      "msgbox \"You must specify a command.\" \"Event Scheduler Error\" -> OK\n"
      "click 2\n"
      "key ESC\n"
      "end\n",
      kPinnedClock);
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::vector<std::string> lines = standIn.RequestsUntilTerminate();
  // Neither an accepted add nor an accepted test may have reached the Event Processor.
  EXPECT_TRUE(Requests(lines, "2 -1 0").empty());
  EXPECT_TRUE(Requests(lines, "9 -1 0").empty());
}

}  // namespace
