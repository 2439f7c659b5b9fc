// The views of child windows, one family per file, and the choice among them by class and style.
#pragma once

#include <memory>

#include "platform/ui/qt/views.h"

class QLineEdit;

namespace ui::qt {

// Each makes its widget inside the parent's client area; the view is placed in the parent's units.
std::unique_ptr<TView> MakeButtonView(TQtRenderer& renderer, HWND window, TView& parent);
std::unique_ptr<TView> MakeStaticView(TQtRenderer& renderer, HWND window, TView& parent);
std::unique_ptr<TView> MakePanelView(TQtRenderer& renderer, HWND window, TView& parent);
std::unique_ptr<TView> MakeEditView(TQtRenderer& renderer, HWND window, TView& parent);
std::unique_ptr<TView> MakeListBoxView(TQtRenderer& renderer, HWND window, TView& parent);
std::unique_ptr<TView> MakeComboBoxView(TQtRenderer& renderer, HWND window, TView& parent);
std::unique_ptr<TView> MakeScrollBarView(TQtRenderer& renderer, HWND window, TView& parent);

// A child view's base: its widget lives in the parent's client area, in the parent's units.
class TChildView : public TView {
 public:
  TChildView(TQtRenderer& renderer, HWND window, TView& parent);

 protected:
  QWidget* Area() const { return area_; }

 private:
  QWidget* area_;
};

// Mouse buttons and keys held, as the core's click flags.
LPARAM ClickFlags(Qt::KeyboardModifiers modifiers);

// Shows the core's selection (low and high end) in a line edit, leaving an equal one alone.
void ShowSelection(QLineEdit* line, int low, int high);

}  // namespace ui::qt
