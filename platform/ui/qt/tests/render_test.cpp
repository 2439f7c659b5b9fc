// The rendered windows against the core: each dialog's widget tree against its template (every
// control present, in the template's place in its font's dialog units, with the core's texts,
// items, enabled and checked states), the mirror of the program's changes, and a screenshot of the
// main window for a person to look at.
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "platform/ui/qt/tests/qt_fixture.h"
#include "platform/ui/qt/tests/template_check.h"
#include "platform/ui/qt/texts.h"

namespace ui::qt::test {
namespace {

// Creates dialogs in the window core, lets the renderer bring its widgets up to date, and compares
// the two sides. The parameterized test does this once per dialog resource, right after creation,
// against the registered template. The TMirror tests go on changing a live dialog or menu through
// the ordinary window calls and look at the widgets after each round of changes. In both, Flush()
// has to stand between the core call and the widget check, because the checks read Qt objects and
// not the core.
struct TDialogCase {
  // Serves twice: as the template to create and compare with, and as the suffix of the test's
  // name.
  const char* resource;
  DLGPROC proc;
};

class TRenderedDialog : public TQtTest, public ::testing::WithParamInterface<TDialogCase> {};

TEST_P(TRenderedDialog, EveryControlOfTheTemplateIsShownInItsPlaceWithTheCoresState) {
  const TDialogCase& dialogCase = GetParam();
  HWND dialog = CreateDialog(win::ProgramInstance(), dialogCase.resource, nullptr, dialogCase.proc);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  // Brings the widgets up to the state left by CreateDialog and ShowWindow; the comparison below
  // reads both sides at this one moment.
  Renderer().Flush();
  EXPECT_EQ(Renderer().WidgetOf(dialog)->font().family(), QStringLiteral("DejaVu Sans"));  // "Helv" is a sans-serif
  ExpectShownAsTemplate(Renderer(), dialog, dialogCase.resource);
}

// The last argument names each instance after its resource. GoogleTest accepts only letters,
// digits and underscores there and wants the names distinct, so a resource with other characters
// could not be added without changing this lambda.
INSTANTIATE_TEST_SUITE_P(Dialogs, TRenderedDialog,
                         ::testing::Values(TDialogCase{"DLG_ALLCONTROLS", AllControlsProc}, TDialogCase{"KVMAIN", MainProc}),
                         [](const ::testing::TestParamInfo<TDialogCase>& tested) { return std::string(tested.param.resource); });

// ---- the mirror -------------------------------------------------------------------------------

struct TChangeCase {
  const char* what;
  // Acts on the core only, through window calls and messages. It is a std::function because some
  // of the cases capture locals of the test.
  std::function<void(HWND dialog)> change;
  // Looks at the widgets after the flush; frame is the dialog's own top-level widget, for checks
  // that concern no single control.
  std::function<void(TQtTest& test, HWND dialog, QWidget* frame)> check;
};

using TMirror = TQtTest;

// All changes are made to one dialog, one after the other, and nothing is reset between them. A
// case therefore starts from what the earlier ones left, and moving, removing or inserting one can
// alter the rows, texts and marks that later ones expect.
TEST_F(TMirror, EveryChangeTheProgramMakesIsShown) {
  HWND dialog = CreateDialog(win::ProgramInstance(), "DLG_ALLCONTROLS", nullptr, AllControlsProc);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  Renderer().Flush();
  // Taken while the control still exists. A QPointer turns null by itself when its widget is
  // deleted, which is how the "destroyed control" case can tell without touching a dead pointer.
  QPointer<QWidget> shade = WidgetOf(dialog, ID_SHADE);
  auto item = [](HWND d, int id) { return GetDlgItem(d, id); };
  // Several cases lean on their predecessors. The edit selection 2 to 4 gives "DI" only because
  // the text was just set to "KVDIST", and the multi-line selection needs the three lines set
  // before it. Hiding the dialog stands last, since a widget in a hidden window reports itself as
  // not visible whatever its own state.
  const TChangeCase cases[] = {
      {"edit text", [](HWND d) { SetDlgItemText(d, ID_NAME, "KVDIST"); },
       [](TQtTest& t, HWND d, QWidget*) { EXPECT_EQ(t.Widget<QLineEdit>(d, ID_NAME)->text(), "KVDIST"); }},
      {"edit selection", [](HWND d) { SendDlgItemMessage(d, ID_NAME, EM_SETSEL, 0, MAKELPARAM(2, 4)); },
       [](TQtTest& t, HWND d, QWidget*) { EXPECT_EQ(t.Widget<QLineEdit>(d, ID_NAME)->selectedText(), "DI"); }},
      {"multi-line text", [](HWND d) { SetDlgItemText(d, ID_NOTES, "a\r\nb\r\nc"); },
       [](TQtTest& t, HWND d, QWidget*) { EXPECT_EQ(t.Widget<QPlainTextEdit>(d, ID_NOTES)->toPlainText(), "a\nb\nc"); }},
      {"multi-line selection across a line break", [](HWND d) { SendDlgItemMessage(d, ID_NOTES, EM_SETSEL, 0, MAKELPARAM(3, 6)); },
       [](TQtTest& t, HWND d, QWidget*) {
         QTextCursor cursor = t.Widget<QPlainTextEdit>(d, ID_NOTES)->textCursor();
         EXPECT_EQ(cursor.selectionStart(), 2);  // "a\r\n|b\r\n|c" in the core is "a\n|b\n|c"
         EXPECT_EQ(cursor.selectionEnd(), 4);
       }},
      {"sorted item added", [](HWND d) { SendDlgItemMessage(d, ID_PACKAGES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("BETA")); },
       [](TQtTest& t, HWND d, QWidget*) {
         auto* list = t.Widget<QListWidget>(d, ID_PACKAGES);
         // A failed ASSERT inside these lambdas leaves just the lambda, so the row below is not
         // read from a list that is too short, while the loop still goes on to the next case.
         ASSERT_EQ(list->count(), 5);
         EXPECT_EQ(list->item(1)->text(), "BETA");
       }},
      {"list selection", [](HWND d) { SendDlgItemMessage(d, ID_PACKAGES, LB_SETCURSEL, 2, 0); },
       [](TQtTest& t, HWND d, QWidget*) {
         // Row 2 is "BRAVO" because "BETA" was sorted in at row 1 by the case before; without that
         // insertion it would be at row 1.
         auto* list = t.Widget<QListWidget>(d, ID_PACKAGES);
         ASSERT_EQ(list->selectedItems().size(), 1);
         EXPECT_EQ(list->selectedItems().front()->text(), "BRAVO");
       }},
      {"extended selection", [](HWND d) {
         SendDlgItemMessage(d, ID_TARGETS, LB_SETSEL, TRUE, 0);
         SendDlgItemMessage(d, ID_TARGETS, LB_SETSEL, TRUE, 3);
       },
       [](TQtTest& t, HWND d, QWidget*) {
         // LB_SETSEL carries the on or off flag in wParam and the row in lParam, so the two
         // messages mark rows 0 and 3. Comparing the whole vector also shows that no other row
         // became marked.
         auto* list = t.Widget<QListWidget>(d, ID_TARGETS);
         std::vector<bool> selected;
         for (int i = 0; i < list->count(); ++i) selected.push_back(list->item(i)->isSelected());
         EXPECT_EQ(selected, (std::vector<bool>{true, false, false, true, false}));
       }},
      {"item deleted", [](HWND d) { SendDlgItemMessage(d, ID_TARGETS, LB_DELETESTRING, 0, 0); },
       [](TQtTest& t, HWND d, QWidget*) {
         // With row 0 deleted the rest move up by one: "SRV2" goes from row 1 to 0, and the marked
         // row 3 becomes row 2. The mark has to travel with its item and not stay at the row
         // number.
         auto* list = t.Widget<QListWidget>(d, ID_TARGETS);
         ASSERT_EQ(list->count(), 4);
         EXPECT_EQ(list->item(0)->text(), "SRV2");
         EXPECT_TRUE(list->item(2)->isSelected());  // SRV4 kept its mark
       }},
      {"combo selection", [](HWND d) { SendDlgItemMessage(d, ID_KIND, CB_SETCURSEL, 2, 0); },
       [](TQtTest& t, HWND d, QWidget*) { EXPECT_EQ(t.Widget<QComboBox>(d, ID_KIND)->currentText(), "Windows"); }},
      {"combo edit text", [](HWND d) { SetDlgItemText(d, ID_SERVER, "KVREMOTE"); },
       [](TQtTest& t, HWND d, QWidget*) { EXPECT_EQ(t.Widget<QComboBox>(d, ID_SERVER)->currentText(), "KVREMOTE"); }},
      {"check box cleared", [](HWND d) { CheckDlgButton(d, ID_VERBOSE, BST_UNCHECKED); },
       [](TQtTest& t, HWND d, QWidget*) { EXPECT_FALSE(t.Widget<QCheckBox>(d, ID_VERBOSE)->isChecked()); }},
      {"radio group", [](HWND d) { CheckRadioButton(d, ID_DOS, ID_OS2, ID_OS2); },
       [](TQtTest& t, HWND d, QWidget*) {
         EXPECT_FALSE(t.Widget<QRadioButton>(d, ID_DOS)->isChecked());
         EXPECT_TRUE(t.Widget<QRadioButton>(d, ID_OS2)->isChecked());
       }},
      {"enabled", [&](HWND d) { EnableWindow(item(d, ID_DELETE), TRUE); },
       [](TQtTest& t, HWND d, QWidget*) { EXPECT_TRUE(t.WidgetOf(d, ID_DELETE)->isEnabled()); }},
      {"hidden", [&](HWND d) { ShowWindow(item(d, ID_ADD), SW_HIDE); },
       [](TQtTest& t, HWND d, QWidget*) { EXPECT_FALSE(t.WidgetOf(d, ID_ADD)->isVisible()); }},
      {"moved", [&](HWND d) { MoveWindow(item(d, ID_HELP), 16, 32, 80, 24, TRUE); },
       [](TQtTest& t, HWND d, QWidget* frame) {
         // Core pixels are 2 per dialog unit: 8 by 16 units of 4 and 8 parts.
         QPoint units = DialogUnitsOf(frame->font());
         // The move to 16, 32 with size 80 by 24 is x 8, y 16, width 40 and height 12 in dialog
         // units, so the right edge is at 48 and the bottom at 28. Size is the difference of the
         // rounded edges: with a horizontal unit of 7 the edges fall at 14 and 84, which makes the
         // width 70.
         EXPECT_EQ(t.WidgetOf(d, ID_HELP)->geometry(),
                   QRect(RoundUnits(8, units.x(), 4), RoundUnits(16, units.y(), 8), RoundUnits(48, units.x(), 4) - RoundUnits(8, units.x(), 4),
                         RoundUnits(28, units.y(), 8) - RoundUnits(16, units.y(), 8)));
       }},
      {"scroll position", [&](HWND d) { SetScrollPos(item(d, ID_SPEED), SB_CTL, 7, TRUE); },
       [](TQtTest& t, HWND d, QWidget*) { EXPECT_EQ(t.Widget<QScrollBar>(d, ID_SPEED)->value(), 7); }},
      {"password shown plain", [](HWND d) { SendDlgItemMessage(d, ID_PASSWORD, EM_SETPASSWORDCHAR, 0, 0); },
       [](TQtTest& t, HWND d, QWidget*) { EXPECT_EQ(t.Widget<QLineEdit>(d, ID_PASSWORD)->echoMode(), QLineEdit::Normal); }},
      {"focus", [&](HWND d) { SetFocus(item(d, ID_NAME)); },
       [](TQtTest& t, HWND d, QWidget* frame) { EXPECT_EQ(frame->focusWidget(), t.WidgetOf(d, ID_NAME)); }},
      {"caption", [](HWND d) { SetWindowText(d, "Server: KVDIST"); },
       [](TQtTest&, HWND, QWidget* frame) { EXPECT_EQ(frame->windowTitle(), "Server: KVDIST"); }},
      {"destroyed control", [&](HWND d) { DestroyWindow(item(d, ID_SHADE)); },
       [&](TQtTest&, HWND, QWidget*) { EXPECT_TRUE(shade.isNull()); }},
      {"dialog hidden", [](HWND d) { ShowWindow(d, SW_HIDE); },
       [](TQtTest&, HWND, QWidget* frame) { EXPECT_FALSE(frame->isVisible()); }},
  };
  // Fetched once for all cases, which works because none of them destroys the dialog itself; the
  // last one only hides it.
  QWidget* frame = Renderer().WidgetOf(dialog);
  for (const TChangeCase& change : cases) {
    SCOPED_TRACE(change.what);
    change.change(dialog);
    // Without this the check would still see the widgets as they were before the change.
    Renderer().Flush();
    change.check(*this, dialog, frame);
  }
}

// The Qt widget of a menu item by its path of texts ("&Options>&Verbose").
QAction* MenuAction(QWidget* frame, const QString& popup, const QString& item) {
  // Searches all menus below the frame, however deep, so it also reaches those that hang on the
  // corner bar. Both texts must match exactly, with the "&" marks and a tab and shortcut where the
  // item has them, as in "&New\tCtrl+N". The first match wins, and nullptr means there is no such
  // item.
  for (QMenu* menu : frame->findChildren<QMenu*>())
    if (menu->title() == popup)
      for (QAction* action : menu->actions())
        if (action->text() == item) return action;
  return nullptr;
}

TEST_F(TMirror, MenusFollowTheCoreWithTheHelpMenuOnTheRight) {
  HWND main = CreateDialog(win::ProgramInstance(), "KVMAIN", nullptr, MainProc);
  ASSERT_NE(main, nullptr);
  ShowWindow(main, SW_SHOW);
  Renderer().Flush();
  QWidget* frame = Renderer().WidgetOf(main);
  ASSERT_NE(MenuAction(frame, "&File", "&New\tCtrl+N"), nullptr);
  EXPECT_FALSE(MenuAction(frame, "&Edit", "Cu&t")->isEnabled());
  EXPECT_TRUE(MenuAction(frame, "&Options", "&Verbose")->isChecked());
  auto* bar = frame->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  // The right-hand menu lives in a second QMenuBar, set as the corner widget of the first. That is
  // why "&Help" is looked for here and is absent from the left bar's own actions below.
  auto* corner = qobject_cast<QMenuBar*>(bar->cornerWidget(Qt::TopRightCorner));
  ASSERT_NE(corner, nullptr);
  ASSERT_EQ(corner->actions().size(), 1);
  EXPECT_EQ(corner->actions().front()->text(), "&Help");
  QStringList left;
  for (QAction* action : bar->actions()) left << action->text();
  EXPECT_EQ(left, (QStringList{"&File", "&Edit", "&Options"}));

  HMENU menu = GetMenu(main);
  EnableMenuItem(menu, CM_CUT, MF_BYCOMMAND | MF_ENABLED);
  CheckMenuItem(menu, CM_VERBOSE, MF_BYCOMMAND | MF_UNCHECKED);
  // Position 0 is the File menu. The id 299 is none of the command ids the fixture declares, so
  // the new item cannot be mistaken for an existing command.
  AppendMenu(GetSubMenu(menu, 0), MF_STRING, 299, "&Recent");
  Renderer().Flush();
  // Each action is looked up afresh after the flush, so the checks hold whether the renderer
  // updates its actions or replaces them.
  EXPECT_TRUE(MenuAction(frame, "&Edit", "Cu&t")->isEnabled());
  EXPECT_FALSE(MenuAction(frame, "&Options", "&Verbose")->isChecked());
  EXPECT_NE(MenuAction(frame, "&File", "&Recent"), nullptr);
}

}  // namespace
}  // namespace ui::qt::test
