// What the renderer shows besides the program's windows: message boxes (buttons in the system's
// order, icon, default and Esc as the system had them, the answer back to the program, timers
// running under the box), the help viewer, the wait cursor; and the choice of presenter.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <map>

#include "platform/ui/qt/choice.h"
#include "platform/ui/qt/help_viewer.h"
#include "platform/ui/qt/tests/qt_fixture.h"

namespace ui::qt::test {
namespace {

using TServices = TQtTest;

// The box's buttons from left to right.
QStringList ButtonTexts(QMessageBox* box) {
  QList<QAbstractButton*> buttons = box->buttons();
  // Sorted by position, since the test is about the order on the screen and not the order in which
  // the box lists its buttons.
  std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
  QStringList texts;
  for (QAbstractButton* button : buttons) texts << button->text();
  return texts;
}

// The text must match with its "&" mark, so "&No" finds the button and "No" does not. Gives
// nullptr when no button has the text.
QAbstractButton* ButtonOf(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons())
    if (button->text() == text) return button;
  return nullptr;
}

// One row per box style. A row answers either by click or by key: when key is not 0 the click text
// is left empty and not used.
struct TBoxCase {
  UINT style;
  QStringList buttons;
  QMessageBox::Icon icon;
  QString defaultButton;
  // What the person does: click a button by its text, or press a key (Qt key, 0 for none).
  QString click;
  int key;
  // What MessageBox must return to the program.
  int answer;
};

TEST_F(TServices, MessageBoxesShowTheStylesButtonsAndGiveThePersonsAnswer) {
  const TBoxCase cases[] = {
      {MB_OK | MB_ICONEXCLAMATION, {"OK"}, QMessageBox::Warning, "OK", "OK", 0, IDOK},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {"&Yes", "&No"}, QMessageBox::Question, "&No", "&Yes", 0, IDYES},
      {MB_OKCANCEL | MB_ICONHAND, {"OK", "Cancel"}, QMessageBox::Critical, "OK", "", Qt::Key_Escape, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_ICONASTERISK | MB_DEFBUTTON3, {"&Abort", "&Retry", "&Ignore"}, QMessageBox::Information,
       "&Ignore", "", Qt::Key_Return, IDIGNORE},
      {MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}, QMessageBox::NoIcon, "&Yes", "&No", 0, IDNO},
      {MB_RETRYCANCEL, {"&Retry", "Cancel"}, QMessageBox::NoIcon, "&Retry", "Cancel", 0, IDCANCEL},
  };
  for (const TBoxCase& box : cases) {
    SCOPED_TRACE("style " + std::to_string(box.style));
    // The step is set up before the call because MessageBox does not return until the box is
    // answered. Capturing the loop's case by reference is sound for the same reason: the call ends
    // within the same pass.
    Person({[&] {
      auto* shown = Shown<QMessageBox>();
      // Not shown yet; false has the step tried again at a later wait.
      if (shown == nullptr) return false;
      EXPECT_EQ(shown->windowTitle(), "ERROR");
      EXPECT_EQ(shown->text(), "Delete job \"KR0001\"?");
      EXPECT_EQ(ButtonTexts(shown), box.buttons);
      EXPECT_EQ(shown->icon(), box.icon);
      EXPECT_EQ(shown->defaultButton(), ButtonOf(shown, box.defaultButton));
      // Return is sent to the box and not to a button, so the answer shows which button is the
      // default: with MB_DEFBUTTON3 it must come out as IDIGNORE. The key event carries "\r" as
      // its text, while Esc carries none.
      if (box.key != 0) Key(shown, box.key, {}, box.key == Qt::Key_Return ? QStringLiteral("\r") : QString());
      else ButtonOf(shown, box.click)->click();
      return true;
    }});
    EXPECT_EQ(MessageBox(nullptr, "Delete job \"KR0001\"?", "ERROR", box.style), box.answer);
    // Makes sure the answer came from the step above, and not from a box that ended without it.
    EXPECT_TRUE(PersonDone());
  }
}

// Takes two steps, because the effect of Esc and close() can only be judged once those events have
// been taken. The second step then has to find the box still open, and its click on "&No" supplies
// the IDNO.
TEST_F(TServices, AYesNoBoxCannotBeEscapedOrClosed) {
  Person({[&] {
            auto* shown = Shown<QMessageBox>();
            if (shown == nullptr) return false;
            Key(shown, Qt::Key_Escape);
            shown->close();
            return true;
          },
          [&] {
            auto* shown = Shown<QMessageBox>();
            // A missing box is reported here and the step still returns true; returning false
            // would just repeat the search at each later wait.
            EXPECT_NE(shown, nullptr) << "the box went away without an answer";
            if (shown != nullptr) ButtonOf(shown, "&No")->click();
            return true;
          }});
  EXPECT_EQ(MessageBox(nullptr, "Replace the list?", "ERROR", MB_YESNO), IDNO);
}

TEST_F(TServices, TheProgramsTimersKeepTickingUnderAMessageBox) {
  HWND main = CreateDialog(win::ProgramInstance(), "KVMAIN", nullptr, MainProc);
  ShowWindow(main, SW_SHOW);
  SetTimer(main, 1, 5, nullptr);
  Person({[&] {
    auto* shown = Shown<QMessageBox>();
    // Holds the box open until three ticks have been counted. If timers stood still while the box
    // is up, the step would go on returning false and the OK button would not be clicked.
    if (shown == nullptr || TimerTicks() < 3) return false;
    ButtonOf(shown, "OK")->click();
    return true;
  }});
  EXPECT_EQ(MessageBox(main, "Job submitted.", "Information", MB_OK), IDOK);
  EXPECT_GE(TimerTicks(), 3);
}

TEST_F(TServices, AHelpRequestOpensAViewerNamingTheFileAndWhatWasAsked) {
  HWND main = CreateDialog(win::ProgramInstance(), "KVMAIN", nullptr, MainProc);
  ShowWindow(main, SW_SHOW);
  Renderer().Flush();
  struct THelpCase {
    UINT command;
    // Its meaning depends on the command: a number for HELP_CONTEXT, the address of a string for
    // HELP_KEY, and 0 for HELP_CONTENTS.
    UINT_PTR data;
    const char* topic;
  };
  static const char key[] = "Schedule";
  const THelpCase cases[] = {
      {HELP_CONTEXT, 120, "Context: 120"},
      {HELP_KEY, reinterpret_cast<UINT_PTR>(key), "Key: Schedule"},
      {HELP_CONTENTS, 0, "Contents"},
  };
  for (const THelpCase& help : cases) {
    SCOPED_TRACE(help.topic);
    WinHelp(main, "KVCHELP.HLP", help.command, help.data);
    QWidget* viewer = Renderer().HelpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    QStringList lines;
    for (QLabel* label : viewer->findChildren<QLabel*>()) lines << label->text();
    // Comparing the full list means the viewer must hold exactly these two labels, so a topic left
    // over from the previous request would fail.
    EXPECT_EQ(lines, (QStringList{"Help file: KVCHELP.HLP", help.topic}));
  }
  // Quitting hides the viewer but the renderer still hands out the widget, which the next line
  // relies on.
  WinHelp(main, "KVCHELP.HLP", HELP_QUIT, 0);
  EXPECT_FALSE(Renderer().HelpViewer()->isVisible());
}

TEST_F(TServices, TheWaitCursorIsShownWhileTheProgramSetsIt) {
  // SetCursor returns the cursor that was set before; it is kept to test the usual save and
  // restore at the end.
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  // Qt keeps override cursors on a stack, so nullptr shows that the wait cursor was taken off and
  // not merely covered by an arrow.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetCursor(previous);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- the choice of presenter --------------------------------------------------------------------

TEST(TPresenterChoiceTest, KvUiChoosesAndADisplayDecidesWithoutAChoice) {
  struct TCase {
    std::map<std::string, std::string> environment;
    TPresenterKind kind;
    // Whether the choice comes with an explanation for the user, as when a request could not be
    // met.
    bool noted;
  };
  // The rows fix the precedence. KV_UI=qt wins over a script, but a script wins over a mere
  // display. The offscreen platform stands in for a display only when KV_UI asks for qt. An
  // unknown value such as "gtk" gives headless with a note, and an empty KV_UI counts as not set.
  const TCase cases[] = {
      {{}, TPresenterKind::Headless, false},
      {{{"DISPLAY", ":0"}}, TPresenterKind::Qt, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, TPresenterKind::Qt, false},
      {{{"DISPLAY", ":0"}, {"KV_UI_SCRIPT", "steps.txt"}}, TPresenterKind::Headless, false},
      {{{"DISPLAY", ":0"}, {"KV_UI", "headless"}}, TPresenterKind::Headless, false},
      {{{"KV_UI", "qt"}, {"DISPLAY", ":0"}, {"KV_UI_SCRIPT", "steps.txt"}}, TPresenterKind::Qt, false},
      {{{"KV_UI", "qt"}, {"QT_QPA_PLATFORM", "offscreen"}}, TPresenterKind::Qt, false},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, TPresenterKind::Headless, false},
      {{{"KV_UI", "qt"}}, TPresenterKind::Headless, true},
      {{{"KV_UI", "gtk"}, {"DISPLAY", ":0"}}, TPresenterKind::Headless, true},
      {{{"KV_UI", ""}, {"DISPLAY", ":0"}}, TPresenterKind::Qt, false},
  };
  for (const TCase& choice : cases) {
    std::string described;
    for (const auto& [name, value] : choice.environment) described += name + "=" + value + " ";
    SCOPED_TRACE(described);
    // The lookup is passed in, so the test neither reads nor changes the real environment. Like
    // getenv it returns nullptr for an absent name, and "" for a variable that is set but empty.
    TPresenterChoice chosen = ChoosePresenter([&](const char* name) -> const char* {
      auto it = choice.environment.find(name);
      return it != choice.environment.end() ? it->second.c_str() : nullptr;
    });
    EXPECT_EQ(chosen.kind, choice.kind);
    EXPECT_EQ(!chosen.note.empty(), choice.noted) << chosen.note;
  }
}

}  // namespace
}  // namespace ui::qt::test
