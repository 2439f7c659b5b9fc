// Statics (text, icon, rectangles and frames) and the panels that stand for the program's own
// window classes and the custom-control library's shaded boxes.
//
// Invariants: a static's text is shown as plain text (never read as markup); its '&' marks the
// mnemonic that gives the focus to the next control in tab order, as the dialog manager does,
// unless the style says SS_NOPREFIX; statics take no input.
#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "platform/ui/qt/control_views.h"
#include "platform/ui/qt/drawing_views.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/texts.h"

namespace ui::qt {

namespace {

DWORD ShapeOf(HWND window) { return StyleOf(window) & 0x1F; }

bool IsShape(DWORD kind) { return kind >= SS_BLACKRECT && kind <= SS_WHITEFRAME; }

class TStaticTextView : public TChildView {
 public:
  TStaticTextView(TQtRenderer& renderer, HWND window, TView& parent) : TChildView(renderer, window, parent) {
    label_ = new QLabel(Area());
    label_->setTextFormat(Qt::PlainText);
    DWORD kind = ShapeOf(window);
    Qt::Alignment align = kind == SS_CENTER ? Qt::AlignHCenter : kind == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    label_->setAlignment(align | Qt::AlignTop);
    label_->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    if (kind == SS_ICON)
      label_->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    SetWidget(label_);
  }

  void Mirror() override {
    if (label_ == nullptr) return;
    if (ShapeOf(window_) != SS_ICON) {
      QString text = FromAnsi(WindowTextOf(window_));
      bool prefix = (StyleOf(window_) & SS_NOPREFIX) == 0;
      QWidget* buddy = nullptr;
      if (prefix) {
        TView* next = renderer_.ViewOf(GetNextDlgTabItem(GetParent(window_), window_, FALSE));
        buddy = next != nullptr ? next->Widget() : nullptr;
      }
      // Without a control to go to, the marks are only shown as the letters they mark.
      if (prefix && buddy == nullptr) text = WithoutMnemonics(text);
      if (label_->buddy() != buddy) label_->setBuddy(buddy);
      if (label_->text() != text) label_->setText(text);
    }
    MirrorPlacement();
  }

 private:
  QPointer<QLabel> label_;
};

class TShapeView : public TChildView {
 public:
  TShapeView(TQtRenderer& renderer, HWND window, TView& parent) : TChildView(renderer, window, parent) {
    auto* frame = new QFrame(Area());
    DWORD kind = ShapeOf(window);
    static const Qt::GlobalColor colors[] = {Qt::black, Qt::gray, Qt::white};
    QColor color = colors[(kind - SS_BLACKRECT) % 3];
    QPalette palette = frame->palette();
    if (kind <= SS_WHITERECT) {
      palette.setColor(QPalette::Window, color);
      frame->setAutoFillBackground(true);
    } else {
      palette.setColor(QPalette::WindowText, color);
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    frame->setPalette(palette);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetWidget(frame);
  }

  void Mirror() override { MirrorPlacement(); }
};

// A window of a class the renderer does not draw: the place it takes, and room for its children.
class TPanelView : public TChildView {
 public:
  TPanelView(TQtRenderer& renderer, HWND window, TView& parent) : TChildView(renderer, window, parent) {
    auto* frame = new TDrawingWidget(window, units_, Area());
    if (StyleOf(window) & WS_BORDER) frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    else if (ClassNameOf(window) == "BorShade") frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SetWidget(frame);
  }

  void Mirror() override {
    MirrorPlacement();
    if (widget_ != nullptr) widget_->update();  // what the program painted
  }
};

}  // namespace

std::unique_ptr<TView> MakeStaticView(TQtRenderer& renderer, HWND window, TView& parent) {
  if (IsShape(ShapeOf(window))) return std::make_unique<TShapeView>(renderer, window, parent);
  return std::make_unique<TStaticTextView>(renderer, window, parent);
}

std::unique_ptr<TView> MakePanelView(TQtRenderer& renderer, HWND window, TView& parent) {
  return std::make_unique<TPanelView>(renderer, window, parent);
}

}  // namespace ui::qt
