// What every view shares: the handle on its widgets and the placement of a child window.
#include "platform/ui/qt/views.h"

#include <QVariant>

#include "platform/ui/qt/texts.h"

namespace ui::qt {

TView::TView(TQtRenderer& renderer, HWND window) : renderer_(renderer), window_(window) {}

TView::~TView() {
  // The widget goes with its view; a child's widget may already have gone with its parent's.
  delete widget_.data();
}

bool TView::OnMouse(QWidget*, QMouseEvent*) { return false; }

void TView::SetWidget(QWidget* widget) {
  widget_ = widget;
  widget->setProperty(WINDOW_PROPERTY, QVariant::fromValue<qulonglong>(HandleToWord(window_)));
  // Qt never moves the focus by itself: the core's focus is mirrored onto the widgets.
  widget->setFocusPolicy(Qt::NoFocus);
}

void TView::MirrorPlacement() {
  if (widget_ == nullptr) return;
  DWORD style = StyleOf(window_);
  // The window's own enabled flag (the style word can still carry WS_DISABLED from its creation).
  bool enabled = IsWindowEnabled(window_) != FALSE;
  if (widget_->isEnabled() != enabled) widget_->setEnabled(enabled);
  RECT self{}, parent{};
  GetWindowRect(window_, &self);
  GetWindowRect(GetParent(window_), &parent);
  RECT relative{self.left - parent.left, self.top - parent.top, self.right - parent.left, self.bottom - parent.top};
  QRect geometry = AdjustedGeometry(FromCorePixels(relative, units_));
  if (widget_->geometry() != geometry) widget_->setGeometry(geometry);
  bool visible = (style & WS_VISIBLE) != 0;
  if (widget_->isVisibleTo(widget_->parentWidget()) != visible) widget_->setVisible(visible);
}

}  // namespace ui::qt
