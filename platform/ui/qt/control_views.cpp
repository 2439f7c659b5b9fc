// The choice of a child window's view and what child views share.
#include "platform/ui/qt/control_views.h"

#include <algorithm>

#include <QLineEdit>

#include "platform/dos/ascii.h"
#include "platform/ui/qt/texts.h"

namespace ui::qt {

TChildView::TChildView(TQtRenderer& renderer, HWND window, TView& parent) : TView(renderer, window), area_(parent.ClientArea()) {
  units_ = parent.ChildUnits();
  childUnits_ = units_;
  // A child dialog from a template lays out its own controls in its own font.
  std::string resource = win::DialogResourceName(window);
  if (const win::DialogTemplate* made = resource.empty() ? nullptr : win::FindDialogTemplate(resource);
      made != nullptr && made->fontSize > 0)
    childUnits_ = BaseUnitsOf(TemplateFont(made->fontName, made->fontSize));
}

LPARAM ClickFlags(Qt::KeyboardModifiers modifiers) {
  LPARAM flags = 0;
  if (modifiers & Qt::ControlModifier) flags |= KV_CLICK_CONTROL;
  if (modifiers & Qt::ShiftModifier) flags |= KV_CLICK_SHIFT;
  return flags;
}

void ShowSelection(QLineEdit* line, int low, int high) {
  int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
  int end = line->hasSelectedText() ? start + static_cast<int>(line->selectedText().size()) : start;
  if (start == low && end == high) return;
  if (high > low) line->setSelection(low, high - low);
  else line->setCursorPosition(low);
}

std::unique_ptr<TView> MakeChildView(TQtRenderer& renderer, HWND window, TView& parent) {
  std::string name = dos::ToUpperAscii(ClassNameOf(window));
  if (name == "BUTTON" || name == "BORBTN" || name == "BORCHECK" || name == "BORRADIO")
    return MakeButtonView(renderer, window, parent);
  if (name == "STATIC" || name == "BORSTATIC") return MakeStaticView(renderer, window, parent);
  if (name == "EDIT") return MakeEditView(renderer, window, parent);
  if (name == "LISTBOX") return MakeListBoxView(renderer, window, parent);
  if (name == "COMBOBOX") return MakeComboBoxView(renderer, window, parent);
  if (name == "SCROLLBAR") return MakeScrollBarView(renderer, window, parent);
  // The custom-control library's shade drawn as a group box (with its text) is one.
  if (name == "BORSHADE" && (StyleOf(window) & 0x0F) == BS_GROUPBOX) return MakeButtonView(renderer, window, parent);
  // The program's own classes and the other shades.
  return MakePanelView(renderer, window, parent);
}

}  // namespace ui::qt
