// A person's input through the rendered widgets: it must reach the program as exactly the
// messages the headless driver sends for the same actions, modal dialogs must hold their owner,
// a busy program's pump must let a Cancel click through, and the mouse must place the caret.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/driver.h"
#include "platform/ui/qt/tests/qt_fixture.h"
#include "platform/ui/qt/texts.h"

namespace ui::qt::test {
namespace {

// Runs the same dialogs twice where it can, once under the headless driver and once through Qt
// events on the rendered widgets, and compares the messages, commands and final text. The person's
// steps are handed over first and play out while the test's own message loop or DialogBox runs.
// Further tests cover modal dialogs, a program that pumps messages while it works, and the caret.
// The name kept here is static because a dialog procedure has nowhere else to leave it; the
// fixture does not clear it, so a first run's value must be copied before the second.
std::string& NameAtEnd() {
  static std::string name;
  return name;
}

// The all-controls dialog, keeping the name it held when it ended.
BOOL CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The text is read before the message goes on, because AllControlsProc ends the dialog on these
  // two commands.
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) NameAtEnd() = WindowTextOf(GetDlgItem(dialog, ID_NAME));
  return AllControlsProc(dialog, message, wParam, lParam);
}

// The main window's own loop, as a program's WinMain runs it.
void RunMainWindow(HWND main) {
  MSG msg;
  // DestroyWindow inside a dispatched message makes IsWindow false, which ends the loop before
  // GetMessage could wait again. WM_QUIT ends it as well.
  while (IsWindow(main) && GetMessage(&msg, nullptr, 0, 0)) {
    // A message that IsDialogMessage has handled, such as Tab or Return, must not be dispatched a
    // second time.
    if (!IsDialogMessage(main, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

BOOL CALLBACK LoopingMainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == ID_MAIN_SCHEDULE) {
    // Recorded before the dialog opens: DialogBox does not return until the dialog ends, and the
    // dialog's own commands would otherwise come first in the list.
    Commands().push_back({ID_MAIN_SCHEDULE, HIWORD(lParam)});
    DialogBox(win::ProgramInstance(), "DLG_ALLCONTROLS", dialog, AllControlsProc);
    return TRUE;
  }
  // The Exit button and the File menu's Exit end the window in the same way, each recorded under
  // its own number.
  if (message == WM_COMMAND && (LOWORD(wParam) == ID_MAIN_EXIT || LOWORD(wParam) == CM_EXIT)) {
    Commands().push_back({LOWORD(wParam), HIWORD(lParam)});
    DestroyWindow(dialog);
    return TRUE;
  }
  return MainProc(dialog, message, wParam, lParam);
}

using TPersonInput = TQtTest;

HWND Shown(const char* caption) {
  HWND window = FindWindow(nullptr, caption);
  // A window that exists but is hidden counts as not shown, so a step can wait for a dialog to
  // appear or to go.
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

TEST_F(TPersonInput, ReachesTheProgramAsTheDriversStepsDo) {
  std::vector<TMessageEntry> driven;
  {
    THeadlessDriver driver({ui::Wait("DLG_ALLCONTROLS"), ui::Click(ID_VERBOSE), ui::Click(ID_OS2),
                            ui::Select(ID_PACKAGES, "CHARLIE"), ui::SelectIndex(ID_TARGETS, 2, true),
                            ui::SelectIndex(ID_TARGETS, 0, true), ui::Select(ID_PACKAGES, "ALPHA"),
                            ui::DoubleClick(ID_PACKAGES, "ALPHA"), ui::Select(ID_KIND, "OS/2"), ui::Key({VK_TAB}),
                            ui::Type(ID_NAME, "abc"), ui::Key({VK_RETURN})});
    // The headless driver takes the renderer's place for this run, so the renderer is detached
    // before the driver is attached.
    Renderer().Detach();
    driver.Attach();
    RecordMessages(driven);
    // DialogBox runs the whole script in its own loop and returns when the closing Return key has
    // pressed OK.
    EXPECT_EQ(DialogBox(win::ProgramInstance(), "DLG_ALLCONTROLS", nullptr, RecordingProc), IDOK);
    driver.Detach();
    EXPECT_TRUE(driver.Finished());
  }
  // A copy, since Restart empties the list that Commands refers to.
  std::vector<TCommandEntry> drivenCommands = Commands();
  std::string drivenName = NameAtEnd();
  // Two empty recordings would compare equal, so the first must be shown to hold something.
  ASSERT_GT(driven.size(), 40u);  // clicks, focus changes, characters, notifications
  Restart();

  std::vector<TMessageEntry> typed;
  RecordMessages(typed);
  HWND dialog = nullptr;
  auto list = [&](int id) { return Widget<QListWidget>(dialog, id); };
  // The rows match the names the driver used. The package list sorts, giving ALPHA, BRAVO,
  // CHARLIE, DELTA, so CHARLIE is row 2 and ALPHA row 0; OS/2 is entry 1 of the unsorted
  // drop-down. Control is held on the targets so that the second click adds to the selection
  // instead of replacing it. The gestures return nothing, hence the comma and true that report a
  // step as done.
  Person({
      [&] { return (dialog = Shown("All Controls")) != nullptr && Renderer().WidgetOf(dialog)->isVisible(); },
      [&] { return Click(Widget<QCheckBox>(dialog, ID_VERBOSE)), true; },
      [&] { return Click(Widget<QRadioButton>(dialog, ID_OS2)), true; },
      [&] { return Click(list(ID_PACKAGES)->viewport(), {}, ItemCenter(list(ID_PACKAGES), 2)), true; },
      [&] { return Click(list(ID_TARGETS)->viewport(), Qt::ControlModifier, ItemCenter(list(ID_TARGETS), 2)), true; },
      [&] { return Click(list(ID_TARGETS)->viewport(), Qt::ControlModifier, ItemCenter(list(ID_TARGETS), 0)), true; },
      [&] { return DoubleClick(list(ID_PACKAGES)->viewport(), ItemCenter(list(ID_PACKAGES), 0)), true; },
      [&] {
        // The pick in the open list of the drop-down.
        emit Widget<QComboBox>(dialog, ID_KIND)->activated(1);
        return true;
      },
      [&] { return Key(Widget<QComboBox>(dialog, ID_KIND), Qt::Key_Tab), true; },
      [&] { return Type(Widget<QLineEdit>(dialog, ID_NAME), QStringLiteral("abc")), true; },
      [&] { return Key(Widget<QLineEdit>(dialog, ID_NAME), Qt::Key_Return, {}, QStringLiteral("\r")), true; },
  });
  EXPECT_EQ(DialogBox(win::ProgramInstance(), "DLG_ALLCONTROLS", nullptr, RecordingProc), IDOK);
  EXPECT_TRUE(PersonDone());
  // The recordings hold control numbers in place of window handles, which is what lets two
  // separate runs compare equal.
  EXPECT_EQ(typed, driven);
  EXPECT_EQ(Commands(), drivenCommands);
  EXPECT_EQ(NameAtEnd(), "ABC");  // typed through the control, so its upper-casing applied
  EXPECT_EQ(drivenName, "ABC");
}

TEST_F(TPersonInput, MenuPicksAndTheFramesCloseAreTheDriversMenuAndClose) {
  std::vector<TMessageEntry> driven;
  {
    THeadlessDriver driver({ui::Wait("KVMAIN"), ui::Menu(CM_VERBOSE), ui::Menu(CM_OPEN, true), ui::Close()});
    Renderer().Detach();
    driver.Attach();
    RecordMessages(driven);
    HWND main = CreateDialog(win::ProgramInstance(), "KVMAIN", nullptr, LoopingMainProc);
    ShowWindow(main, SW_SHOW);
    RunMainWindow(main);
    driver.Detach();
    EXPECT_TRUE(driver.Finished());
  }
  std::vector<TCommandEntry> drivenCommands = Commands();
  // Copied for the same reason as the commands: Restart sets the flag back to false.
  bool drivenF1 = F1SeenInMenu();
  ASSERT_GT(driven.size(), 8u);  // initialisation, selection, the posted commands, the close
  Restart();

  std::vector<TMessageEntry> picked;
  RecordMessages(picked);
  HWND main = CreateDialog(win::ProgramInstance(), "KVMAIN", nullptr, LoopingMainProc);
  ShowWindow(main, SW_SHOW);
  QWidget* frame = nullptr;
  // Titles are compared with their ampersands. The lookup reads frame when it is called, so it
  // works only after the first step has set it.
  auto menu = [&](const QString& title) -> QMenu* {
    for (QMenu* found : frame->findChildren<QMenu*>())
      if (found->title() == title) return found;
    return nullptr;
  };
  auto action = [&](const QString& title, const QString& text) -> QAction* {
    for (QAction* found : menu(title)->actions())
      if (found->text() == text) return found;
    return nullptr;
  };
  // The first step finds the frame that the later ones use, and is tried again until the frame is
  // visible.
  Person({
      [&] { return (frame = Renderer().WidgetOf(main)) != nullptr && frame->isVisible(); },
      [&] { return action("&Options", "&Verbose")->trigger(), true; },
      [&] {
        QMenu* file = menu("&File");
        file->popup(frame->mapToGlobal(QPoint(0, 0)));
        Key(file, Qt::Key_F1);  // F1 pressed while the menu is open
        // Triggering the action does not close a menu opened with popup, so the menu is hidden by
        // hand afterwards.
        action("&File", "&Open...")->trigger();
        file->hide();
        return true;
      },
      [&] { return frame->close(), true; },
  });
  RunMainWindow(main);
  EXPECT_TRUE(PersonDone());
  EXPECT_EQ(picked, driven);
  EXPECT_EQ(Commands(), drivenCommands);
  EXPECT_TRUE(drivenF1);
  EXPECT_TRUE(F1SeenInMenu());
  // Closing the frame reaches MainProc as WM_CLOSE, which destroys the window; that is also what
  // let the loop above end.
  EXPECT_FALSE(IsWindow(main));
}

TEST_F(TPersonInput, AModalDialogHoldsItsOwnerUntilItEnds) {
  HWND main = CreateDialog(win::ProgramInstance(), "KVMAIN", nullptr, LoopingMainProc);
  ShowWindow(main, SW_SHOW);
  // A QPointer turns null if Qt deletes the button, so the pointer kept from the first step cannot
  // dangle in the later ones.
  QPointer<QPushButton> exit;
  Person({
      [&] { return (exit = Widget<QPushButton>(main, ID_MAIN_EXIT)) != nullptr && exit->isVisible(); },
      [&] { return Click(Widget<QPushButton>(main, ID_MAIN_SCHEDULE)), true; },
      [&] { return Shown("All Controls") != nullptr; },
      [&] {
        // The owner looks as it did, but takes no clicks while the dialog is up.
        EXPECT_TRUE(exit->isEnabled());
        // Had the owner taken this click, the main window would have been destroyed and its Exit
        // would stand before the Cancel in the list checked below.
        Click(exit);
        return true;
      },
      [&] { return Click(Widget<QPushButton>(Shown("All Controls"), IDCANCEL)), true; },
      [&] { return Shown("All Controls") == nullptr; },
      [&] { return Click(exit), true; },
  });
  RunMainWindow(main);
  EXPECT_TRUE(PersonDone());
  // The order is the proof: Schedule opens the dialog, Cancel ends it, and only the click made
  // after that reaches Exit.
  EXPECT_EQ(Clicks(), (std::vector<int>{ID_MAIN_SCHEDULE, IDCANCEL, ID_MAIN_EXIT}));
}

TEST_F(TPersonInput, ClosingTheFrameOfAModalDialogIsItsCancel) {
  Person({
      [&] { return Shown("All Controls") != nullptr; },
      [&] { return Renderer().WidgetOf(Shown("All Controls"))->close(), true; },
  });
  // AllControlsProc has no case for WM_CLOSE, so the cancelling comes from the default dialog
  // handling, which turns a close into the Cancel command.
  EXPECT_EQ(DialogBox(win::ProgramInstance(), "DLG_ALLCONTROLS", nullptr, AllControlsProc), IDCANCEL);
  EXPECT_EQ(Clicks(), (std::vector<int>{IDCANCEL}));
}

// ---- a busy program -----------------------------------------------------------------------------

bool& Cancelled() {
  static bool cancelled = false;
  return cancelled;
}

BOOL CALLBACK ProgressProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  // Only the flag is set and the window stays up; the working loop looks at the flag between
  // blocks and stops by itself.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) Cancelled() = true;
  return message == WM_INITDIALOG || message == WM_COMMAND;
}

TEST_F(TPersonInput, ACancelClickReachesAProgramThatPumpsDuringItsWork) {
  win::DialogTemplate progress;
  progress.resourceName = "DLG_PROGRESS";
  progress.caption = "Copying";
  progress.cx = 160;
  progress.cy = 50;
  progress.fontName = "Helv";
  progress.fontSize = 8;
  // The label starts empty, so the person's first step can pass only once text set by the copy
  // loop has reached the widget.
  progress.controls = {win::ControlTemplate{100, "STATIC", "", SS_LEFT, 6, 6, 148, 10},
                       win::ControlTemplate{IDCANCEL, "BUTTON", "Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 28, 40, 14}};
  win::RegisterDialogTemplate(progress);
  // The flag is static, so a value left by an earlier run in the same process would end the loop
  // at once.
  Cancelled() = false;
  HWND window = CreateDialog(win::ProgramInstance(), "DLG_PROGRESS", nullptr, ProgressProc);
  ShowWindow(window, SW_SHOW);
  Person({
      // The person sees the copy going on, then clicks Cancel.
      [&] { auto* label = Widget<QLabel>(window, 100); return label != nullptr && label->isVisible() && label->text().startsWith("Copied"); },
      [&] { return Click(Widget<QPushButton>(window, IDCANCEL)), true; },
  });
  // The copy loop: one block after another, the queue pumped after each.
  DWORD start = GetTickCount();
  int blocks = 0;
  // The unsigned subtraction stays right when the tick count wraps: from 4294967290 to 10 it gives
  // 16. The limit of 20 seconds is shorter than the fixture's 30, so a lost click ends in the
  // failed check below.
  while (!Cancelled() && GetTickCount() - start < 20000) {
    ++blocks;
    SetDlgItemText(window, 100, ("Copied " + std::to_string(blocks) + " blocks").c_str());
    MSG msg;
    // PeekMessage returns at once when the queue is empty, so the work goes on; GetMessage would
    // wait.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(window, &msg)) DispatchMessage(&msg);
  }
  EXPECT_TRUE(Cancelled());
  EXPECT_TRUE(PersonDone());
}

TEST_F(TPersonInput, TheMousePlacesTheCaretWhereTypingGoesOn) {
  HWND dialog = CreateDialog(win::ProgramInstance(), "DLG_ALLCONTROLS", nullptr, RecordingProc);
  SetDlgItemText(dialog, ID_NAME, "KVDIST");
  ShowWindow(dialog, SW_SHOW);
  QLineEdit* name = nullptr;
  Person({
      [&] { return (name = Widget<QLineEdit>(dialog, ID_NAME)) != nullptr && name->isVisible(); },
      [&] {
        // A click right of the text puts the caret at its end (a tab would have selected it all).
        Click(name, {}, QPoint(name->width() - 4, name->height() / 2));
        return true;
      },
      [&] { return GetFocus() == GetDlgItem(dialog, ID_NAME); },
      [&] { return Type(name, QStringLiteral("x")), true; },
      [&] { return Key(name, Qt::Key_Escape, {}, QStringLiteral("\x1b")), true; },
  });
  MSG msg;
  // EndDialog hides a dialog that was not started by DialogBox but does not destroy it, so the
  // loop must watch for visibility too.
  while (IsWindow(dialog) && IsWindowVisible(dialog) && GetMessage(&msg, nullptr, 0, 0)) {
    if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
  }
  // The x is upper-cased and added at the end. Had the text been selected, typing would have
  // replaced it and left only X.
  EXPECT_EQ(NameAtEnd(), "KVDISTX");
}

}  // namespace
}  // namespace ui::qt::test
