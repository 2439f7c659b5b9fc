// Message boxes.
#include "platform/ui/qt/message_box_view.h"

#include <QPushButton>

#include "platform/ui/qt/texts.h"

namespace ui::qt {

namespace {

// MakeMessageBox stores each button's answer under this key and AnswerOf reads it back, so the two
// must agree.
constexpr const char* ANSWER_PROPERTY = "kvAnswer";

QString LabelOf(int answer) {
  switch (answer) {
    case IDOK: return QStringLiteral("OK");
    case IDCANCEL: return QStringLiteral("Cancel");
    case IDABORT: return QStringLiteral("&Abort");
    case IDRETRY: return QStringLiteral("&Retry");
    case IDIGNORE: return QStringLiteral("&Ignore");
    case IDYES: return QStringLiteral("&Yes");
    case IDNO: return QStringLiteral("&No");
    // An answer outside the table still gets a usable button, labelled with its number.
    default: return QString::number(answer);
  }
}

QMessageBox::Icon IconOf(UINT style) {
  // The icon is a number in a bit field, not a set of flags: MB_ICONEXCLAMATION (0x30) contains
  // the bits of MB_ICONHAND (0x10) and MB_ICONQUESTION (0x20), so the masked value is compared
  // whole.
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const win::MessageBoxEntry& entry) {
  auto box = std::make_unique<QMessageBox>();
  box->setWindowTitle(FromAnsi(entry.caption));
  // Qt would otherwise guess the format and could read a '<' in the program's text as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(FromAnsi(entry.text));
  box->setIcon(IconOf(entry.style));
  box->setWindowModality(Qt::ApplicationModal);
  std::vector<int> answers = win::ButtonsOf(entry.style);
  std::vector<QPushButton*> buttons;
  for (int answer : answers) {
    // One role for all keeps the system's order, whatever the desktop's button order is.
    QPushButton* button = box->addButton(LabelOf(answer), QMessageBox::ActionRole);
    button->setProperty(ANSWER_PROPERTY, answer);
    buttons.push_back(button);
    // With several buttons of one role Qt finds no escape button by itself, so a Yes/No box
    // ignores Esc.
    if (answer == IDCANCEL || (answers.size() == 1 && answer == IDOK)) box->setEscapeButton(button);
  }
  // MB_DEFBUTTON2 is 0x100, which gives index 1. MB_DEFBUTTON3 on an OK/Cancel box gives 2 and is
  // held to 1, the last button; the list must not be empty.
  std::size_t defaultIndex = (entry.style & MB_DEFMASK) >> 8;
  box->setDefaultButton(buttons[std::min(defaultIndex, buttons.size() - 1)]);
  return box;
}

std::optional<int> AnswerOf(const QMessageBox& box) {
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == nullptr) return std::nullopt;
  QVariant answer = clicked->property(ANSWER_PROPERTY);
  if (!answer.isValid()) return std::nullopt;
  return answer.toInt();
}

}  // namespace ui::qt
