// The statistics, remove and about dialogs, driven in the test's process over the main window,
// with the stand-in Event Processor serving the pipe as a process.
// The fixture (with the Windows face's names) before the PM face's headers.
#include "scheduler/tests/main_window_fixture.h"

#include "scheduler/info_dialogs.h"

namespace os2pm {
namespace {

using namespace planr;
using planrtest::kTitle;
using planrtest::Meanwhile;
using InfoDialogsTest = planrtest::TMainWindowTest;

// ---- centring ---------------------------------------------------------------------------------

TEST_F(InfoDialogsTest, CenterDialogCentresOverTheOwnerAndKeepsTheDialogOnTheScreen) {
  // Positions are in PM's coordinates, with the origin at the lower left: a negative ownerY lies
  // below the screen, and a large one towards its top.
  struct TCase {
    SHORT ownerX, ownerY, ownerCx, ownerCy;
    SHORT x, y;  // where the dialog goes
  };
  // The about box is 160 x 96 dialog units; its size in pels is read back.
  HWND dialog = WinLoadDlg(HWND_DESKTOP, frame_, WinDefDlgProc, 0, DLG_ABOUT, nullptr);
  ASSERT_NE(dialog, nullptr);
  SWP box;
  ASSERT_TRUE(WinQueryWindowPos(dialog, &box));
  // The expected positions are worked out from the size the dialog really has, so they don't
  // depend on how dialog units turn into pels.
  const SHORT cx = box.cx, cy = box.cy;
  // The first owner leaves room for plain centring; the others push one axis past an edge. An
  // owner at x -300, 200 wide, has its middle at -200, so x is held at 2. One at x 600, 400 wide,
  // has its middle at 800, so x becomes 640 - cx. The lower limit is 2 on both axes, while at the
  // right and top the dialog may touch the edge.
  const TCase cases[] = {
      {100, 100, 400, 300, static_cast<SHORT>(100 + (400 - cx) / 2), static_cast<SHORT>(100 + (300 - cy) / 2)},
      {-300, 100, 200, 300, 2, static_cast<SHORT>(100 + (300 - cy) / 2)},            // left of the screen
      {100, -300, 400, 200, static_cast<SHORT>(100 + (400 - cx) / 2), 2},            // below it
      {600, 100, 400, 300, static_cast<SHORT>(640 - cx), static_cast<SHORT>(100 + (300 - cy) / 2)},  // right
      {100, 420, 400, 200, static_cast<SHORT>(100 + (400 - cx) / 2), static_cast<SHORT>(480 - cy)},  // top
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("owner at " + std::to_string(c.ownerX) + "," + std::to_string(c.ownerY));
    ASSERT_TRUE(WinSetWindowPos(frame_, nullptr, c.ownerX, c.ownerY, c.ownerCx, c.ownerCy, SWP_MOVE | SWP_SIZE));
    CenterDialog(frame_, dialog);
    ASSERT_TRUE(WinQueryWindowPos(dialog, &box));
    EXPECT_EQ(box.x, c.x);
    EXPECT_EQ(box.y, c.y);
    // Centring moves the dialog and must leave its width as it was.
    EXPECT_EQ(box.cx, cx);
  }
  CenterDialog(nullptr, dialog);  // no owner: the screen
  ASSERT_TRUE(WinQueryWindowPos(dialog, &box));
  EXPECT_EQ(box.x, (640 - cx) / 2);
  EXPECT_EQ(box.y, (480 - cy) / 2);
  WinDestroyWindow(dialog);
}

// Over the client window (a child of the frame) the dialog's middle is the client's middle.
TEST_F(InfoDialogsTest, CenterDialogOverAChildWindowUsesItsPlaceOnTheScreen) {
  // The frame is moved away from the origin so that the client's position within the frame differs
  // from its place on the screen. Centring by the former would miss.
  ASSERT_TRUE(WinSetWindowPos(frame_, nullptr, 50, 60, 500, 360, SWP_MOVE | SWP_SIZE));
  HWND dialog = WinLoadDlg(HWND_DESKTOP, client_, WinDefDlgProc, 0, DLG_ABOUT, nullptr);
  ASSERT_NE(dialog, nullptr);
  CenterDialog(client_, dialog);
  // Both rectangles come from the Windows face in screen coordinates, so the middles can be
  // compared directly. The tolerance of 1 allows for halves lost in integer division.
  RECT owner{}, shown{};
  ::GetWindowRect(client_, &owner);
  ::GetWindowRect(dialog, &shown);
  EXPECT_NEAR((shown.left + shown.right) / 2, (owner.left + owner.right) / 2, 1);
  EXPECT_NEAR((shown.top + shown.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
  WinDestroyWindow(dialog);
}

// ---- statistics -------------------------------------------------------------------------------

TEST_F(InfoDialogsTest, StatisticsShowTheEventsTextsAndMoveWithPreviousAndNext) {
  EventRecord ran = planrtest::Named("BACKUP");
  codec::CopyText(ran.description, "Nightly copy");
  ran.lastActivation = 724859110;  // Sun Dec 20 13:45:10 1992 UTC
  // The result shows as two groups of four hex digits with the low word first, here 1A2B:0003.
  ran.resultLow = 0x1A2B;
  ran.resultHigh = 0x0003;
  // 65535 would come out as -1 if the count were taken as a signed 16-bit number.
  ran.activations = 65535;
  // No last activation, result or count is set here, and the dialog is expected to show an empty
  // date, 0000:0000 and 0.
  EventRecord never = planrtest::Named("IDLE");
  codec::CopyText(never.description, "Never ran");
  EventRecord early = planrtest::Named("EARLY");
  early.lastActivation = 86400 * 5 + 3600;  // a one-digit day keeps ctime's blank
  // The selection starts at the middle event, so button 1020 steps back to BACKUP and two clicks
  // on 1019 go forward past IDLE to EARLY.
  Serve({ran, never, early}, 1);
  using namespace ui;
  // Run returns an empty string when the steps went through, and otherwise the reason it stopped.
  const std::string aborted =
      Run(CMD_STATISTICS, {Wait("#104"), Show(1003), Show(1001), Show(1057), Show(1058), Show(1002), Click(1020),
                           Show(1003), Show(1057), Show(1058), Show(1002), Click(1019), Click(1019), Show(1003),
                           Show(1057), Click(2)});
  EXPECT_EQ(aborted, "");
  EXPECT_EQ(Transcript(), (std::vector<std::string>{
                              "dialog #104 \"Statistics for Event\"",
                              "show 1003 \"IDLE\"", "show 1001 \"Never ran\"", "show 1057 \"\"",
                              "show 1058 \"0000:0000\"", "show 1002 \"0\"",
                              "show 1003 \"BACKUP\"", "show 1057 \"Sun Dec 20 13:45:10 1992\"",
                              "show 1058 \"1A2B:0003\"", "show 1002 \"65535\"",
                              "show 1003 \"EARLY\"", "show 1057 \"Tue Jan  6 01:00:00 1970\"",
                          }));
}

TEST_F(InfoDialogsTest, StatisticsButtonsStopAtTheEndsOfTheSchedule) {
  struct TCase {
    int selected;
    USHORT button;
    bool enabled;
  };
  // With three events, Next stops at index 2 and Previous at index 0. With nothing selected (-1),
  // Previous is disabled as well.
  const TCase cases[] = {{2, ID_NEXT, false}, {2, ID_PREVIOUS, true}, {0, ID_PREVIOUS, false},
                         {-1, ID_PREVIOUS, false}, {0, ID_NEXT, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("selected " + std::to_string(c.selected) + " button " + std::to_string(c.button));
    Serve({planrtest::Named("A"), planrtest::Named("B"), planrtest::Named("C")}, c.selected);
    using namespace ui;
    // A click on a disabled button aborts the run with a message that says so, and the closing
    // Click(2) is then not reached.
    const std::string aborted = Run(CMD_STATISTICS, {Wait("#104"), Click(c.button), Click(2)});
    if (c.enabled) {
      EXPECT_EQ(aborted, "");
    } else {
      EXPECT_NE(aborted.find("disabled"), std::string::npos) << aborted;
    }
    // An aborted run can leave its dialog behind, so the fixture is rebuilt for the next case. The
    // SetUp after the last case also leaves the framework's own TearDown a fixture to take down.
    TearDown();
    SetUp();
  }
}

TEST_F(InfoDialogsTest, StatisticsWithNoEventsDoNotOpenAndAFailedReadIsReported) {
  Serve({}, -1);
  EXPECT_EQ(Run(CMD_STATISTICS, {}), "");  // the dialog ends at once, unawaited
  // One event listed, but the Event Processor gone: the read fails.
  Serve({planrtest::Named("A")}, 0);
  standIn_.reset();
  using namespace ui;
  EXPECT_EQ(Run(CMD_STATISTICS,
                {ExpectMessageBox("Cannot access event data.  Make sure Event Processor is running.",
                                                kTitle, IDOK)}),
            "");
}

// ---- remove -----------------------------------------------------------------------------------

TEST_F(InfoDialogsTest, RemoveShowsTheSelectedEventAndSendsItsIndex) {
  EventRecord shown = planrtest::Named("BACKUP", "XCOPY.EXE");
  codec::CopyText(shown.description, "Nightly copy");
  codec::CopyText(shown.parameters, "C:\\ D:\\");
  // This is the time expected below as 12/20/92 and 13:45 in two separate fields.
  shown.nextActivation = 724859110;
  Serve({planrtest::Named("FIRST"), shown}, 1);
  using namespace ui;
  EXPECT_EQ(Run(ID_REMOVE, {Wait("#105"), Show(1003), Show(1001), Show(1033), Show(1054), Show(1009), Show(1010),
                            Click(1)}),
            "");
  // The transcript escapes backslashes, so one backslash in the parameters appears as two there,
  // and as four in this source.
  EXPECT_EQ(Transcript(), (std::vector<std::string>{
                              "dialog #105 \"Remove Event from Schedule\"", "show 1003 \"BACKUP\"",
                              "show 1001 \"Nightly copy\"", "show 1033 \"XCOPY.EXE\"", "show 1054 \"C:\\\\ D:\\\\\"",
                              "show 1009 \"12/20/92\"", "show 1010 \"13:45\""}));
  // The request carries index 1, the place of the selected event, and one of the two events is
  // left afterwards.
  EXPECT_EQ(Removals(), (std::vector<std::string>{"5 1 0"}));
  EXPECT_EQ(EpQueryCount(), 1);
}

TEST_F(InfoDialogsTest, CancelAndNoSelectionRemoveNothing) {
  Serve({planrtest::Named("A"), planrtest::Named("B")}, -1);
  // Focus starts on the button so that the check below proves the refusal moved it to the list,
  // where the user has to select something.
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(client_, ID_REMOVE));  // the button was clicked
  using namespace ui;
  EXPECT_EQ(Run(ID_REMOVE, {ExpectMessageBox("You must have an event selected.", kTitle, IDOK)}), "");
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP, FALSE), Scheduler().list);
  // With an event selected the dialog does open, and this time it is Cancel that must keep the
  // event.
  WinSendMsg(Scheduler().list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  EXPECT_EQ(Run(ID_REMOVE, {Wait("#105"), Click(2)}), "");
  EXPECT_EQ(Removals(), std::vector<std::string>{});
  EXPECT_EQ(EpQueryCount(), 2);
}

// Another program removed the first event while the dialog showed the second: the index now
// holds a third event, which must not go.
TEST_F(InfoDialogsTest, RemoveRefusesAnIndexThatNoLongerHoldsTheShownEvent) {
  Serve({planrtest::Named("A"), planrtest::Named("B"), planrtest::Named("C")}, 1);
  // Removing A while the dialog shows B moves B to index 0 and C to index 1. The dialog still
  // holds index 1, so sending it unchecked would delete C.
  Meanwhile() = [] { EXPECT_EQ(EpRemoveEvent(0), 0); };
  Arm();
  using namespace ui;
  EXPECT_EQ(Run(ID_REMOVE, {Wait("#105"), AdvanceClock(1000), Click(1),
                            ExpectMessageBox("This event has been changed by another program.  It was not removed.",
                                             kTitle, IDOK),
                            Wait("#105"), Click(2)}),
            "");
  EXPECT_EQ(Removals(), (std::vector<std::string>{"5 0 0"}));  // the other program's alone
  // C still standing at index 1 confirms from the schedule itself what the request list shows.
  EventRecord left;
  ASSERT_EQ(EpGetEvent(1, left), 1);
  EXPECT_STREQ(left.name, "C");
}

// A removal the Event Processor refuses, or a lost link, is reported and the dialog stays open.
TEST_F(InfoDialogsTest, AFailedRemovalIsShownAndKeepsTheDialogOpen) {
  Serve({planrtest::Named("A")}, 0);
  Meanwhile() = [this] { standIn_.reset(); };
  Arm();
  using namespace ui;
  EXPECT_EQ(Run(ID_REMOVE, {Wait("#105"), AdvanceClock(1000), Click(1),
                            ExpectMessageBox("Cannot access event data.  Make sure Event Processor is running.", kTitle,
                                             IDOK),
                            Wait("#105"), Show(1003), Click(2)}),
            "");
  // The dialog answers after the message box and still shows the event, so the user can try again
  // or cancel.
  EXPECT_EQ(Transcript().back(), "show 1003 \"A\"");
}

// ---- about ------------------------------------------------------------------------------------

TEST_F(InfoDialogsTest, AboutEndsWithOkAndWithClose) {
  using namespace ui;
  // The dialog is opened afresh for each way of ending it, by the OK button and by closing the
  // window.
  EXPECT_EQ(Run(CMD_ABOUT, {Wait("#101"), Click(1)}), "");
  EXPECT_EQ(Run(CMD_ABOUT, {Wait("#101"), Close()}), "");
}

}  // namespace
}  // namespace os2pm
