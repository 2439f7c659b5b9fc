// Dialogs: the modal loop and its end code, the dialog manager's keys, nested modal dialogs with
// their owner disabled and told of idleness, modeless dialogs, and the failures.
#include <gtest/gtest.h>

#include "platform/win/tests/all_controls.h"
#include "platform/win/tests/message_log.h"

namespace {

using namespace wintest;

// Ends on OK and Cancel, counts the rest.
BOOL CALLBACK EndingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // TRUE lets the dialog manager give the focus to the control it proposed.
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // The 100 tells the end code from the bare control ID: IDOK is 1 and gives 101, IDCANCEL is 2
    // and gives 102.
    EndDialog(dialog, static_cast<int>(LOWORD(wParam)) + 100);
    return TRUE;
  }
  // FALSE leaves the message to the dialog manager, which is how WM_CLOSE turns into a cancel
  // without a case for it here.
  return FALSE;
}

class DialogTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    // The tests open their templates by name, so these have to be registered before the first
    // DialogBox.
    RegisterAllControls();
  }
};

TEST_F(DialogTest, EnterPressesTheDefaultButtonEscCancelsAndTheEndCodeIsReturned) {
  struct {
    UINT key;
    int focus;  // control given the focus before the key
    int result;
  } const cases[] = {
      {VK_RETURN, ID_UPPER_EDIT, IDOK + 100},
      {VK_ESCAPE, ID_UPPER_EDIT, IDCANCEL + 100},
      {VK_RETURN, IDCANCEL, IDCANCEL + 100},  // Enter on a focused push button presses that button
  };
  for (const auto& c : cases) {
    TActionPresenter presenter;
    // Queued before DialogBox is called, because that call returns only when the dialog has ended.
    // The presenter runs the action when the modal loop waits for input.
    presenter.actions.push_back([&] {
      // The focus decides what Enter does: from the edit it presses the default button and gives
      // 101, from the Cancel button it gives 102.
      SetFocus(GetDlgItem(GetActiveWindow(), c.focus));
      PressKey(c.key);
    });
    // The lower-case name finds the same template as DLG_ALL in the other tests.
    EXPECT_EQ(DialogBox(win::ProgramInstance(), "dlg_all", nullptr, EndingProc), c.result) << "key " << c.key;
  }
}

TEST_F(DialogTest, PressingOkSendsTheseMessagesToTheDialog) {
  TMessageLog log({WM_INITDIALOG, WM_COMMAND, WM_DESTROY});
  TActionPresenter presenter;
  // Both handles are noted while the dialog is open, since GetDlgItem cannot find the controls
  // once DialogBox has returned.
  HWND ok = nullptr;
  HWND edit = nullptr;
  presenter.actions.push_back([&] {
    HWND dialog = GetActiveWindow();
    ok = GetDlgItem(dialog, IDOK);
    edit = GetDlgItem(dialog, ID_UPPER_EDIT);
    log.Watch(dialog);
    // Starts the log empty just before the click, so that opening the dialog adds nothing to the
    // expected list.
    log.Clear();
    SendMessage(ok, BM_CLICK, 0, 0);
  });
  ASSERT_EQ(DialogBoxParam(win::ProgramInstance(), "DLG_ALL", nullptr, EndingProc, 77), IDOK + 100);
  // The focused edit loses the focus as the dialog goes, and says so before WM_DESTROY.
  log.Expect({Sent(WM_COMMAND, IDOK, MAKELPARAM(HandleToWord(ok), BN_CLICKED)),
              Sent(WM_COMMAND, ID_UPPER_EDIT, MAKELPARAM(HandleToWord(edit), EN_KILLFOCUS)), Sent(WM_DESTROY, 0, 0)},
             "click OK");
}

TEST_F(DialogTest, InitDialogGetsTheParameterAndTheFirstTabStopWhichTakesTheFocus) {
  // Static because the dialog procedure is a lambda without captures.
  static LPARAM given = 0;
  static HWND proposed = nullptr;
  TActionPresenter presenter;
  HWND focused = nullptr;
  int focusedId = 0;
  presenter.actions.push_back([&] {
    // The first wait comes after WM_INITDIALOG was answered with TRUE, so this is the focus the
    // dialog manager set.
    focused = GetFocus();
    focusedId = GetDlgCtrlID(focused);
    EndDialog(GetActiveWindow(), 1);
  });
  DialogBoxParam(win::ProgramInstance(), "DLG_ALL", nullptr,
                 [](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
                   if (message != WM_INITDIALOG) return FALSE;
                   given = lParam;
                   proposed = reinterpret_cast<HWND>(wParam);
                   return TRUE;
                 },
                 1234);
  EXPECT_EQ(given, 1234);
  EXPECT_EQ(proposed, focused);
  EXPECT_EQ(focusedId, ID_UPPER_EDIT);
}

TEST_F(DialogTest, TabWalksTheTabStopsSkippingDisabledOnesAndShiftTabWalksBack) {
  TActionPresenter presenter;
  std::vector<int> visited;
  auto note = [&] { visited.push_back(GetDlgCtrlID(GetFocus())); };
  presenter.actions.push_back([&] {
    // The password edit would be the stop after the upper edit. With it disabled, Tab has to land
    // on the multi-line edit.
    EnableWindow(GetDlgItem(GetActiveWindow(), ID_PASSWORD_EDIT), FALSE);
    note();
    PressKey(VK_TAB);
  });
  presenter.actions.push_back([&] {
    note();
    // Shift stays down until the next action, because the posted Tab is handled after this one
    // returns. Releasing it here would make it a plain Tab.
    win::SetKeyDown(VK_SHIFT, true);
    PostMessage(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
  });
  presenter.actions.push_back([&] {
    win::SetKeyDown(VK_SHIFT, false);
    note();
    EndDialog(GetActiveWindow(), 1);
  });
  DialogBox(win::ProgramInstance(), "DLG_ALL", nullptr, EndingProc);
  EXPECT_EQ(visited, (std::vector<int>{ID_UPPER_EDIT, ID_MULTI_EDIT, ID_UPPER_EDIT}));
}

TEST_F(DialogTest, NestedModalDialogDisablesItsOwnerTellsItOfIdlenessAndGivesItBackItsFocus) {
  static HWND outer = nullptr;
  static std::vector<std::pair<WPARAM, HWND>> idles;
  static int nestedResult = 0;
  idles.clear();
  TActionPresenter presenter;
  HWND inner = nullptr;
  // Starts as true, so the check fails if the second action does not run.
  bool outerEnabledDuringNested = true;
  presenter.actions.push_back([&] {
    outer = GetActiveWindow();
    // A control other than the one that gets the focus at the start, so a restored focus can be
    // told from a fresh one.
    SetFocus(GetDlgItem(outer, ID_SORTED_LIST));
    // The click reaches the outer procedure, which calls DialogBox, so the second action runs
    // while this one is still in progress. The third runs after the nested dialog has ended.
    SendMessage(GetDlgItem(outer, ID_NESTED), BM_CLICK, 0, 0);  // runs the nested loop in here
  });
  presenter.actions.push_back([&] {
    inner = GetActiveWindow();
    // Has to be read now, since the owner is enabled again once the nested dialog ends.
    outerEnabledDuringNested = IsWindowEnabled(outer) != FALSE;
    EndDialog(inner, 7);
  });
  presenter.actions.push_back([&] {
    EXPECT_EQ(GetActiveWindow(), outer);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), ID_SORTED_LIST) << "the owner's focus comes back";
    EndDialog(outer, 1);
  });
  int result = DialogBox(win::ProgramInstance(), "DLG_ALL", nullptr, [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_ENTERIDLE) {
      idles.push_back({wParam, WordToHandle<HWND>(LOWORD(lParam))});
      return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == ID_NESTED) {
      // Passing this dialog as the owner is what disables it and sends it WM_ENTERIDLE.
      nestedResult = DialogBox(win::ProgramInstance(), "DLG_ALL", dialog, EndingProc);
      return TRUE;
    }
    return FALSE;
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(nestedResult, 7);
  EXPECT_FALSE(outerEnabledDuringNested);
  ASSERT_FALSE(idles.empty());
  // Just the first notice is compared; how many arrive is not part of the rule.
  EXPECT_EQ(idles.front(), (std::pair<WPARAM, HWND>{MSGF_DIALOGBOX, inner}));
  EXPECT_EQ(presenter.waits, (std::vector<win::WaitKind>(3, win::WaitKind::ModalDialog)));
}

TEST_F(DialogTest, DialogsThatCannotBeMadeReturnMinusOne) {
  EXPECT_EQ(DialogBox(win::ProgramInstance(), "DLG_MISSING", nullptr, EndingProc), -1);
  win::FailWindowCreationAt(3);  // the dialog, its first control, then this one
  EXPECT_EQ(DialogBox(win::ProgramInstance(), "DLG_ALL", nullptr, EndingProc), -1);
  // Looks by caption, because the failed call gives no handle to test.
  EXPECT_EQ(FindWindow(nullptr, "Every Control"), nullptr) << "a half-made dialog is taken down again";
}

TEST_F(DialogTest, ModelessDialogShowsWhenItsTemplateIsVisibleAndTakesKeysThroughIsDialogMessage) {
  RegisterAllControls("DLG_MODELESS", WS_VISIBLE);
  static int commands = 0;
  commands = 0;
  HWND dialog = CreateDialog(win::ProgramInstance(), "DLG_MODELESS", nullptr, [](HWND, UINT message, WPARAM wParam, LPARAM) -> BOOL {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) ++commands;
    // TRUE for WM_INITDIALOG alone; other messages, the counted command included, go on to the
    // dialog manager.
    return message == WM_INITDIALOG;
  });
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetActiveWindow(), dialog);
  PressKey(VK_RETURN);
  MSG msg;
  // PeekMessage ends the loop when the queue is empty, where GetMessage would wait. A message that
  // IsDialogMessage took is already handled, and dispatching it too would handle it twice.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
  EXPECT_EQ(commands, 1);
  EndDialog(dialog, 0);
  EXPECT_FALSE(IsWindowVisible(dialog)) << "a modeless dialog that ends is hidden";
  // EndDialog has just hidden the window, so it still has to be destroyed.
  DestroyWindow(dialog);
}

TEST_F(DialogTest, WmCloseOfADialogIsItsCancel) {
  TActionPresenter presenter;
  // EndingProc has no case for closing. The dialog manager turns it into a WM_COMMAND with
  // IDCANCEL, which gives 2 + 100 = 102.
  presenter.actions.push_back([] { PostMessage(GetActiveWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); });
  EXPECT_EQ(DialogBox(win::ProgramInstance(), "DLG_ALL", nullptr, EndingProc), IDCANCEL + 100);
}

}  // namespace
