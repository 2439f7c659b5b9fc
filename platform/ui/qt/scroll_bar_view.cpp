// Scroll bar controls. The range and the position are the core's; a person's clicks on the arrows
// and the page areas are the core's scroll clicks, and dragging the box reports its position to
// the owner as the control does (the owner moves it, or it springs back at the next mirror).
#include <QScrollBar>

#include "platform/ui/qt/control_views.h"
#include "platform/ui/qt/person_input.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/texts.h"

namespace ui::qt {

namespace {

class TScrollBarView : public TChildView {
 public:
  TScrollBarView(TQtRenderer& renderer, HWND window, TView& parent) : TChildView(renderer, window, parent) {
    bar_ = new QScrollBar((StyleOf(window) & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, Area());
    SetWidget(bar_);
    connect(bar_, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
    connect(bar_, &QAbstractSlider::sliderReleased, this, [this] {
      HWND bar = window_;
      int position = bar_->sliderPosition();
      renderer_.Queue(bar, [bar, position] { DragScrollBox(bar, SB_THUMBPOSITION, position); });
    });
  }

  void Mirror() override {
    if (bar_ == nullptr) return;
    int low = 0, high = 0;
    GetScrollRange(window_, SB_CTL, &low, &high);
    if (bar_->minimum() != std::min(low, high) || bar_->maximum() != std::max(low, high))
      bar_->setRange(std::min(low, high), std::max(low, high));
    int position = GetScrollPos(window_, SB_CTL);
    if (!bar_->isSliderDown() && bar_->value() != position) bar_->setValue(position);
    MirrorPlacement();
  }

 private:
  void OnAction(int action) {
    static const struct {
      int action;
      WPARAM code;
    } table[] = {
        {QAbstractSlider::SliderSingleStepSub, SB_LINEUP}, {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
        {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},   {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
        {QAbstractSlider::SliderToMinimum, SB_TOP},        {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
    };
    HWND bar = window_;
    if (action == QAbstractSlider::SliderMove) {
      int position = bar_->sliderPosition();
      renderer_.Queue(bar, [bar, position] { DragScrollBox(bar, SB_THUMBTRACK, position); });
      return;
    }
    for (const auto& entry : table)
      if (entry.action == action) {
        WPARAM code = entry.code;
        renderer_.Queue(bar, [bar, code] { ScrollBy(bar, code); });
        return;
      }
  }

  QPointer<QScrollBar> bar_;
};

}  // namespace

std::unique_ptr<TView> MakeScrollBarView(TQtRenderer& renderer, HWND window, TView& parent) {
  return std::make_unique<TScrollBarView>(renderer, window, parent);
}

}  // namespace ui::qt
