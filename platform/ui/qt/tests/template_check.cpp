// The rendered dialog against its template.
#include "platform/ui/qt/tests/template_check.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "platform/dos/ascii.h"
#include "platform/ui/qt/texts.h"

namespace ui::qt::test {

namespace {

// The Qt class a control of the template must be shown as.
std::string ExpectedClass(const win::ControlTemplate& control) {
  // Window class names do not depend on case, so they are compared in upper case.
  std::string name = dos::ToUpperAscii(control.className);
  // The low four bits hold the button type. They mean something else for other classes, so the
  // classes are told apart by name first.
  DWORD kind = control.style & 0x0F;
  // Static controls use five bits for their type. The rectangles and frames form one unbroken
  // range, drawn as a QFrame.
  if (name == "STATIC") return (control.style & 0x1F) >= SS_BLACKRECT && (control.style & 0x1F) <= SS_WHITEFRAME ? "QFrame" : "QLabel";
  if (name == "LISTBOX") return "QListWidget";
  if (name == "COMBOBOX") return "QComboBox";
  if (name == "EDIT") return (control.style & ES_MULTILINE) ? "QPlainTextEdit" : "QLineEdit";
  if (name == "SCROLLBAR") return "QScrollBar";
  if (name == "BORSHADE") return kind == BS_GROUPBOX ? "QGroupBox" : "QFrame";
  if (kind == BS_GROUPBOX) return "QGroupBox";
  if (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE) return "QCheckBox";
  if (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON) return "QRadioButton";
  // What is left is a push button: the plain and default ones, and library buttons whose type bits
  // match none of the above.
  return "QPushButton";
}

// The text a widget shows, in the core's form; false for widgets that show none.
bool ShownText(QWidget* widget, std::string& text) {
  // Check boxes, radio buttons and push buttons all derive from QAbstractButton, so one cast
  // covers them. Scroll bars, lists and bare frames fall through to false and leave text
  // untouched.
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = ToAnsi(button->text());
  else if (auto* label = qobject_cast<QLabel*>(widget)) text = ToAnsi(label->text());
  else if (auto* group = qobject_cast<QGroupBox*>(widget)) text = ToAnsi(group->title());
  else if (auto* line = qobject_cast<QLineEdit*>(widget)) text = ToAnsi(line->text());
  else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) text = ToAnsi(edit->toPlainText());
  else if (auto* combo = qobject_cast<QComboBox*>(widget)) text = ToAnsi(combo->currentText());
  else return false;
  return true;
}

// The core's text as a widget shows it: LF for CR LF, a label's marks gone when it has no buddy.
std::string CoreText(HWND window, QWidget* widget) {
  std::string text = WindowTextOf(window);
  std::string out;
  // Drops a CR only when an LF follows, so "a\r\nb" becomes "a\nb" and a lone CR stays.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  auto* label = qobject_cast<QLabel*>(widget);
  // QLabel treats "&" as a mnemonic only when it has a buddy and would otherwise draw it, so the
  // marks must already be gone from the label's text. With SS_NOPREFIX the "&" is ordinary text
  // and stays.
  if (label != nullptr && label->buddy() == nullptr && !(StyleOf(window) & SS_NOPREFIX)) out = ToAnsi(WithoutMnemonics(FromAnsi(out)));
  return out;
}

// LB_GETTEXT also writes a closing NUL, hence one byte more than the length, cut off again
// afterwards: "BETA" takes 5 bytes and ends as 4. A negative length, the list's error answer,
// counts as 0 and gives an empty string.
std::string ItemText(HWND list, int index) {
  auto length = static_cast<int>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
  std::string item(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.data()));
  item.resize(static_cast<std::size_t>(std::max(length, 0)));
  return item;
}

}  // namespace

// The horizontal unit is the average width of the 52 letters, rounded to nearest by halving late:
// a total of 390 gives 15, then (15 + 1) / 2 = 8 for an average of 7.5. The vertical unit is the
// font's height.
QPoint DialogUnitsOf(const QFont& font) {
  QFontMetrics metrics(font);
  int x = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  return QPoint(x, metrics.height());
}

// Scales dialog units to pixels, rounding halves up for values from 0 on: 6 units with a base of 7
// and 4 parts are (42 + 2) / 4 = 11, for 10.5.
int RoundUnits(int value, int units, int parts) { return (value * units + parts / 2) / parts; }

// Walks the template's controls and the dialog's child windows side by side, so the order counts
// as well as the content. A failed ASSERT ends this function but not the calling test.
void ExpectShownAsTemplate(TQtRenderer& renderer, HWND dialog, const char* resourceName) {
  const win::DialogTemplate* made = win::FindDialogTemplate(resourceName);
  ASSERT_NE(made, nullptr) << resourceName;
  QWidget* frame = renderer.WidgetOf(dialog);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(ToAnsi(frame->windowTitle()), WindowTextOf(dialog));
  QPoint units = DialogUnitsOf(frame->font());
  // With a unit of 0 each expected position and width would be 0, and the comparisons would say
  // nothing.
  ASSERT_GT(units.x(), 0);

  // The children are the template's controls, in its order.
  HWND window = GetWindow(dialog, GW_CHILD);
  for (const win::ControlTemplate& control : made->controls) {
    SCOPED_TRACE(std::string(resourceName) + " control " + std::to_string(control.id) + " " + control.className + " \"" +
                 control.text + "\"");
    ASSERT_NE(window, nullptr);
    // Both ids are cut to 16 bits, so a control with id -1 matches whether it is given back as -1
    // or as 65535.
    ASSERT_EQ(static_cast<WORD>(GetDlgCtrlID(window)), static_cast<WORD>(control.id));
    QWidget* widget = renderer.WidgetOf(window);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->metaObject()->className(), ExpectedClass(control));
    EXPECT_EQ(widget->pos(), QPoint(RoundUnits(control.x, units.x(), 4), RoundUnits(control.y, units.y(), 8)));
    // The width is the distance between two rounded edges, so neighbours meet without a gap. With
    // a unit of 7, x 2 and cx 1 give 5 - 4 = 1 pixel, where rounding the width alone would give 2.
    EXPECT_EQ(widget->width(), RoundUnits(control.x + control.cx, units.x(), 4) - RoundUnits(control.x, units.x(), 4));
    if (dos::ToUpperAscii(control.className) != "COMBOBOX") {  // a closed combo box is as high as its font needs
      EXPECT_EQ(widget->height(), RoundUnits(control.y + control.cy, units.y(), 8) - RoundUnits(control.y, units.y(), 8));
    }
    EXPECT_EQ(widget->isEnabled(), IsWindowEnabled(window) != FALSE);
    EXPECT_EQ(widget->isVisible(), IsWindowVisible(window) != FALSE);
    std::string text;
    if (ShownText(widget, text)) {
      EXPECT_EQ(text, CoreText(window, widget));
    }
    // Plain push buttons are not checkable and have no state to compare.
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && button->isCheckable()) {
      EXPECT_EQ(button->isChecked(), SendMessage(window, BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && control.text.find('&') != std::string::npos &&
                                                      !(control.style & SS_NOPREFIX)) {
      // The mnemonic leads to the next control in tab order.
      EXPECT_EQ(label->buddy(), renderer.WidgetOf(GetNextDlgTabItem(dialog, window, FALSE)));
    }
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
      // Stops on a different count, since the loop below uses the same index on both sides.
      ASSERT_EQ(list->count(), SendMessage(window, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < list->count(); ++i) {
        EXPECT_EQ(ToAnsi(list->item(i)->text()), ItemText(window, i));
        // LB_GETSEL answers above 0 for a selected row, 0 for an unselected one and a negative
        // value on error, so an error does not pass for a selection.
        EXPECT_EQ(list->item(i)->isSelected(), SendMessage(window, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0);
      }
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      EXPECT_EQ(combo->count(), SendMessage(window, CB_GETCOUNT, 0, 0));
    }
    window = GetWindow(window, GW_HWNDNEXT);
  }
  // After the last control the sibling chain must have run out too.
  EXPECT_EQ(window, nullptr) << "a child window the template does not have";
}

}  // namespace ui::qt::test
