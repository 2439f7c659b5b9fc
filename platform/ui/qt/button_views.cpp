// Push buttons, check boxes, radio buttons and group boxes. The button kind is the low four bits
// of the style, as the core reads it; the custom-control library's classes behave the same.
//
// Invariants: a person's click is the core's click (the driver's); the check state Qt shows is the
// core's after every mirror (Qt's own toggling on a click is undone if the core did not take it);
// radio buttons are never exclusive on Qt's side, their group is the core's.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/qt/control_views.h"
#include "platform/ui/qt/person_input.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/texts.h"

namespace ui::qt {

namespace {

DWORD KindOf(HWND window) { return StyleOf(window) & 0x0F; }

bool IsCheckKind(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}
bool IsRadioKind(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

class TButtonView : public TChildView {
 public:
  TButtonView(TQtRenderer& renderer, HWND window, TView& parent) : TChildView(renderer, window, parent) {
    DWORD kind = KindOf(window);
    if (IsCheckKind(kind)) {
      auto* box = new QCheckBox(Area());
      box->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
      button_ = box;
    } else if (IsRadioKind(kind)) {
      auto* radio = new QRadioButton(Area());
      radio->setAutoExclusive(false);
      button_ = radio;
    } else {
      auto* push = new QPushButton(Area());
      push->setAutoDefault(false);
      button_ = push;
    }
    if (StyleOf(window) & BS_LEFTTEXT) button_->setLayoutDirection(Qt::RightToLeft);
    SetWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, [this] {
      HWND button = window_;
      renderer_.Queue(button, [button] { ClickButton(button); });
    });
  }

  void Mirror() override {
    if (button_ == nullptr) return;
    QString text = FromAnsi(WindowTextOf(window_));
    if (button_->text() != text) button_->setText(text);
    DWORD kind = KindOf(window_);
    if (auto* push = qobject_cast<QPushButton*>(button_.data())) {
      bool isDefault = kind == BS_DEFPUSHBUTTON;
      if (push->isDefault() != isDefault) push->setDefault(isDefault);
    } else if (auto* box = qobject_cast<QCheckBox*>(button_.data())) {
      UINT check = static_cast<UINT>(SendMessage(window_, BM_GETCHECK, 0, 0));
      Qt::CheckState state = check == BST_CHECKED ? Qt::Checked : check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked;
      if (box->checkState() != state) box->setCheckState(state);
    } else {
      bool checked = SendMessage(window_, BM_GETCHECK, 0, 0) == BST_CHECKED;
      if (button_->isChecked() != checked) button_->setChecked(checked);
    }
    MirrorPlacement();
  }

 private:
  QPointer<QAbstractButton> button_;
};

class TGroupBoxView : public TChildView {
 public:
  TGroupBoxView(TQtRenderer& renderer, HWND window, TView& parent) : TChildView(renderer, window, parent) {
    group_ = new QGroupBox(Area());
    // The controls inside a group box are its siblings: clicks go through the box to them.
    group_->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetWidget(group_);
  }

  void Mirror() override {
    if (group_ == nullptr) return;
    QString text = FromAnsi(WindowTextOf(window_));
    if (group_->title() != text) group_->setTitle(text);
    MirrorPlacement();
  }

 private:
  QPointer<QGroupBox> group_;
};

}  // namespace

std::unique_ptr<TView> MakeButtonView(TQtRenderer& renderer, HWND window, TView& parent) {
  if (KindOf(window) == BS_GROUPBOX) return std::make_unique<TGroupBoxView>(renderer, window, parent);
  return std::make_unique<TButtonView>(renderer, window, parent);
}

}  // namespace ui::qt
