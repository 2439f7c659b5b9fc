// The headless driver in the test program's own process: every control driven as a user would,
// a nested modal dialog, a message box answered, a modeless progress window cancelled while the
// program pumps messages in its copy loop, a broadcast answered inside the send, timers on the
// advanced clock; and the mismatches that stop a run.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/driver.h"
#include "platform/ui/tests/demo_program.h"
#include "platform/win/win.h"

namespace {

using namespace ui;
using namespace demo;

// Runs the demo, or plain dialogs, inside the test process under a headless driver that plays a
// list of steps. Run attaches a driver, calls DemoMain and turns a TRunAborted exception into its
// message, so a test can compare that message, the program's summary and the driver's transcript.
// The window system is global state and is reset before and after each test. The last test drives
// its own dialogs and attaches its driver by hand.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { win::ResetWindowSystem(); }
  void TearDown() override { win::ResetWindowSystem(); }

  // Runs the demo under the steps; the abort message, or "" when the run went through.
  std::string Run(std::vector<TStep> steps, THeadlessDriver** out = nullptr) {
    // Kept in a member so that the pointer given through out stays valid after Run returns, until
    // the next Run replaces the driver.
    driver_ = std::make_unique<THeadlessDriver>(std::move(steps));
    if (out != nullptr) *out = driver_.get();
    driver_->Attach();
    // The entry takes a writable LPSTR, so a string literal would not do.
    char commandLine[] = "";
    try {
      status_ = DemoMain(win::ProgramInstance(), nullptr, commandLine, SW_SHOWNORMAL);
    } catch (const win::TRunAborted& aborted) {
      // The driver has to be detached on this path as well, or it would stay attached after the
      // run it belongs to. status_ then keeps its earlier value, since DemoMain did not return.
      driver_->Detach();
      return aborted.what();
    }
    driver_->Detach();
    return "";
  }
  std::unique_ptr<THeadlessDriver> driver_;
  // Starts at a value that tells a DemoMain that did not return from one that returned 0.
  int status_ = -99;
};

TEST_F(DriverTest, DrivesEveryControlThroughTheProgramsOwnPaths) {
  THeadlessDriver* driver = nullptr;
  // The steps cover both ways to name a window, by resource as DLG_NESTED and by caption as "Copy
  // File Status". The true after "four" adds to the selection instead of replacing it, and the
  // item matches in spite of its case. Return presses the nested dialog's default button, which
  // gives the 1 in "1:inner".
  std::string error = Run(
      {
          Wait("DLG_DEMO"),
          Type(ID_NAME, "smith"), Click(ID_ADD),
          Type(ID_NAME, "adams"), Click(ID_ADD),
          Type(ID_NAME, "Brown"), Click(ID_ADD),
          Type(ID_DIGITS, "1a2b3"),
          Select(ID_MULTI, "TWO"), Select(ID_MULTI, "four", true),
          Select(ID_COMBO, "Sunday"), Show(ID_SORTED), Show(ID_COMBO), Show(ID_DIGITS),
          Check(ID_CHECK), Check(ID_RADIO_B),
          Click(ID_NESTED), Wait("DLG_NESTED"), Type(ID_NESTED_EDIT, "inner"), Key({VK_RETURN}),
          Click(ID_ASK), ExpectMessageBox("Save the changes?", "Question", IDNO),
          Click(ID_COPY), Wait("Copy File Status"), Idle(10), Click(IDCANCEL),
          Wait("DLG_DEMO"), Click(ID_BROADCAST),
          Click(ID_TIMER), AdvanceClock(5000),
          Menu(998),
          Click(IDOK),
          End(),
      },
      &driver);
  // Checked first and fatally, since an aborted run would make the later comparisons fail without
  // saying why.
  ASSERT_EQ(error, "");
  EXPECT_EQ(status_, 0);
  EXPECT_TRUE(driver->Finished()) << driver->NextStepText();
  // The name edit upper-cases what is typed; the digit edit refuses two letters with two beeps;
  // the sorted list put BROWN at index 1 between ADAMS and SMITH.
  EXPECT_EQ(Summary(),
            "name=BROWN digits=123 sorted=ADAMS|BROWN|SMITH multi=TWO|FOUR combo=Sunday check=1 radio=Push nested=1:inner "
            "answer=No copied=11 cancelled broadcast=answered inside the send ticks=3 beeps=2");
  // The transcript holds what the program showed, not what the user did: clicks and typing leave
  // no line. Waiting for DLG_DEMO a second time adds none either, as the dialog was up all along.
  // Showing the combo box lists all three items, not just the chosen Sunday.
  std::vector<std::string> expected = {
      "dialog DLG_DEMO \"Demo of Every Control\"",
      "show 103 \"ADAMS\" \"BROWN\" \"SMITH\"",
      "show 107 \"Friday\" \"Monday\" \"Sunday\"",
      "show 102 \"123\"",
      "dialog DLG_NESTED \"Nested\"",
      "msgbox \"Save the changes?\" \"Question\" [Yes/No/Cancel] -> No",
      "dialog DLG_PROGRESS \"Copy File Status\"",
      "help DEMO.HLP 1 5",
  };
  EXPECT_EQ(driver->Transcript(), expected);
}

// Seven typed characters come back as seven stars, so the transcript gives away the length and
// nothing more.
TEST_F(DriverTest, AShownPasswordEditGivesItsMaskNeverItsText) {
  THeadlessDriver* driver = nullptr;
  std::string error = Run({Wait("DLG_DEMO"), Type(ID_SECRET, "hunter2"), Show(ID_SECRET), Close(), End()}, &driver);
  ASSERT_EQ(error, "");
  std::vector<std::string> expected = {"dialog DLG_DEMO \"Demo of Every Control\"", "show 113 \"*******\""};
  EXPECT_EQ(driver->Transcript(), expected);
}

// Four names are added out of order, landing at 0, 0, 2 and 1, and the run must not abort. Close
// then leaves without passing through Ok, the one place that fills the summary.
TEST_F(DriverTest, TheInsertIndexOfTheSortedListIsShownAsTheProgramGotIt) {
  std::string error = Run({Wait("DLG_DEMO"), Type(ID_NAME, "m"), Click(ID_ADD), Type(ID_NAME, "a"), Click(ID_ADD),
                           Type(ID_NAME, "z"), Click(ID_ADD), Type(ID_NAME, "b"), Click(ID_ADD), Close(), End()});
  ASSERT_EQ(error, "");
  EXPECT_EQ(Summary(), "") << "closed without OK";
}

// Each case plays a script that goes wrong in one way and checks that the abort message says what
// was expected and what was there. Two of them also pin that a step's text is reported by its
// length, as in "(6 characters)", so that secrets stay out of logs.
TEST_F(DriverTest, MismatchesStopTheRunNamingWhatWasShown) {
  struct {
    const char* what;
    std::vector<TStep> steps;
    const char* message;  // a part of the abort message
  } const cases[] = {
      {"a dialog the script does not await",
       {Wait("DLG_DEMO"), Click(ID_NESTED), Wait("DLG_OTHER")},
       "unexpected dialog DLG_NESTED \"Nested\"; the script's next step: wait \"DLG_OTHER\""},
      {"a message box where a click was expected",
       {Wait("DLG_DEMO"), Click(ID_ASK), Click(IDOK)},
       "unexpected message box \"Save the changes?\" \"Question\" [Yes/No/Cancel]"},
      {"a message box with another text",
       {Wait("DLG_DEMO"), Click(ID_ASK), ExpectMessageBox("Discard?", "*", IDYES)},
       "does not match msgbox \"Discard?\""},
      {"an answer the box does not offer",
       {Wait("DLG_DEMO"), Click(ID_ASK), ExpectMessageBox("Save*", "Question", IDOK)},
       "has no button OK"},
      {"a control that is not there",
       {Wait("DLG_DEMO"), Click(999)},
       "DLG_DEMO \"Demo of Every Control\" has no control 999"},
      {"an item that is not in the list",
       {Wait("DLG_DEMO"), Select(ID_COMBO, "Tuesday")},
       "has no such item (3 items)"},
      {"no steps left while the program waits",
       {Wait("DLG_DEMO")},
       "the program waits for input and the script has no more steps; shown: DLG_DEMO"},
      {"a typed text is never shown in an error",
       {Wait("DLG_DEMO"), Type(999, "secret")},
       "type 999 (6 characters): DLG_DEMO \"Demo of Every Control\" has no control 999"},
      {"nor the text of the next step",
       {Wait("DLG_DEMO"), Click(ID_NESTED), SetText(ID_COMBO, "secret")},
       "the script's next step: settext 107 (6 characters)"},
      {"a message box that never comes",
       {Wait("DLG_DEMO"), ExpectMessageBox("x", "y", IDOK)},
       "no message box came; the program shows DLG_DEMO"},
  };
  for (const auto& c : cases) {
    // An aborted run may leave windows and templates behind; each case needs a fresh system of its
    // own, as SetUp runs once for the whole table.
    win::ResetWindowSystem();
    std::string error = Run(c.steps);
    // Looks for a part of the message, so wording around it can change without breaking the case.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

// The copy loop keeps pumping for up to 1000 blocks, so waiting for a dialog that does not come
// needs a limit. With 5 as the limit the wait gives up while the progress window is still shown,
// and the message says that the program is busy.
TEST_F(DriverTest, AWaitAtABusyPumpIsBounded) {
  std::string error = Run({Wait("DLG_DEMO"), Click(ID_COPY), Wait("DLG_PROGRESS"), Wait("DLG_NEVER", 5)});
  EXPECT_NE(error.find("wait \"DLG_NEVER\": the program shows DLG_PROGRESS \"Copy File Status\" and is still busy"),
            std::string::npos)
      << error;
}

// Dialogs that come and go before an idle point: DLG_BOXED puts up a box from its first posted
// message and closes after it, DLG_GONE closes at once; DLG_STAYS waits for the user.
BOOL CALLBACK ClosingDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Posted, not handled here, so that the dialog is fully set up and its message loop running
    // before it closes.
    PostMessage(dialog, WM_USER, 0, 0);
    return TRUE;
  }
  if (message != WM_USER) return FALSE;
  char caption[32] = {};
  GetWindowText(dialog, caption, sizeof caption);
  // One procedure serves two dialogs and tells them apart by caption. MessageBox returns after the
  // box is answered, so the dialog outlives its box.
  if (std::string(caption) == "Boxed") MessageBox(dialog, "Done.", "Brief", MB_OK);
  EndDialog(dialog, IDOK);
  return TRUE;
}

// Closes on Cancel alone, which leaves the program waiting for input and gives the driver an idle
// point.
BOOL CALLBACK StayingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// DLG_GONE has closed before the program next waits for the user, so looking at the open windows
// at that moment would miss it. Its wait must be met by the fact that it was shown.
TEST_F(DriverTest, ADialogGoneBeforeAnIdlePointWasAwaitedByItsShowing) {
  for (const char* name : {"DLG_BOXED", "DLG_GONE", "DLG_STAYS"}) {
    win::DialogTemplate dialog;
    dialog.resourceName = name;
    // DLG_GONE and DLG_STAYS share the caption "Plain", so their waits can be told apart by
    // resource name only.
    dialog.caption = std::string(name) == "DLG_BOXED" ? "Boxed" : "Plain";
    dialog.cx = 100;
    dialog.cy = 40;
    dialog.controls = {{IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON, 10, 10, 40, 14}};
    win::RegisterDialogTemplate(dialog);
  }
  THeadlessDriver driver({Wait("DLG_BOXED"), ExpectMessageBox("Done.", "Brief", IDOK), Wait("DLG_GONE"),
                          Wait("DLG_STAYS"), Click(IDCANCEL), End()});
  driver.Attach();
  // Stays -1 if an abort keeps the third dialog from returning.
  int result = -1;
  std::string error;
  try {
    DialogBox(win::ProgramInstance(), "DLG_BOXED", nullptr, ClosingDialogProc);
    DialogBox(win::ProgramInstance(), "DLG_GONE", nullptr, ClosingDialogProc);
    result = DialogBox(win::ProgramInstance(), "DLG_STAYS", nullptr, StayingDialogProc);
  } catch (const win::TRunAborted& aborted) {
    error = aborted.what();
  }
  driver.Detach();
  EXPECT_EQ(error, "");
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
