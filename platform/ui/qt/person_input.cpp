// The person's actions on the window core, step for step as the headless driver takes them.
#include "platform/ui/qt/person_input.h"

#include "platform/ui/qt/texts.h"

namespace ui::qt {

namespace {

bool IsCombo(HWND window) { return ClassNameOf(window) == "COMBOBOX"; }
bool IsList(HWND window) { return ClassNameOf(window) == "LISTBOX"; }

// The dialog manager's focus: an edit's text is selected whole.
void FocusAndSelect(HWND control) {
  SetFocus(control);
  // The control itself tells whether it has text to select. Start 0 and end 0xFFFF share one
  // LPARAM, and a combo box takes its own message for its edit part.
  if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    SendMessage(control, IsCombo(control) ? CB_SETEDITSEL : EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

}  // namespace

// The top-level window is checked apart from the control: when a modal dialog disables its owner,
// the owner's controls still count as enabled themselves.
bool CanTakeInput(HWND control) {
  if (!IsWindow(control) || !IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
  HWND top = TopLevelWindowOf(control);
  return top != nullptr && IsWindowEnabled(top);
}

bool ClickButton(HWND button) {
  if (!CanTakeInput(button)) return false;
  // The dialog code decides, not the class name, so a control of another class that answers
  // DLGC_BUTTON can be clicked too.
  if (!(SendMessage(button, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) return false;
  SetFocus(button);
  // Sent, not posted: the program's handlers run before this returns and may destroy the button,
  // so the handle is not used afterwards.
  SendMessage(button, WM_KV_CLICK, 0, 0);
  return true;
}

bool ClickItem(HWND list, int index, LPARAM flags) {
  if (!CanTakeInput(list)) return false;
  bool listBox = IsList(list);
  if (!listBox && !IsCombo(list)) return false;
  // The count is read when the click is carried out, since the list may have shrunk after the
  // person clicked. With 3 items, indexes 0 to 2 pass.
  int count = static_cast<int>(SendMessage(list, listBox ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
  if (index < 0 || index >= count) return false;
  SetFocus(list);
  SendMessage(list, WM_KV_CLICK, static_cast<WPARAM>(index), flags);
  return true;
}

// Taking the focus selects the old text, so the first character replaces it; a control that
// already has the focus keeps its caret and selection. The keys are only posted, so the program
// has not handled them yet on return.
bool TypeText(HWND control, std::string_view text) {
  if (!CanTakeInput(control)) return false;
  if (GetFocus() != control) FocusAndSelect(control);
  // Unsigned, so that a byte from 0x80 up does not become a negative character code.
  for (unsigned char ch : text) {
    if (ch == '\n') {
      // Enter goes out as a key, not a character, because a dialog's default button is reached
      // through the key message.
      PostMessage(control, WM_KEYDOWN, VK_RETURN, 1);
      PostMessage(control, WM_KEYUP, VK_RETURN, 1);
    } else {
      PostMessage(control, WM_CHAR, ch, 1);
    }
  }
  return true;
}

bool PressKey(HWND at, UINT virtualKey) {
  if (!CanTakeInput(at)) return false;
  return PostMessage(at, WM_KEYDOWN, virtualKey, 1) != FALSE;
}

bool ReleaseKey(HWND at, UINT virtualKey) {
  // A release always goes out, so a key pressed before a window went away is not left down.
  if (!IsWindow(at)) return false;
  return PostMessage(at, WM_KEYUP, virtualKey, 1) != FALSE;
}

bool FocusControl(HWND control, bool selectAll) {
  if (!CanTakeInput(control)) return false;
  // Selecting runs even when the control already has the focus; the other way leaves a focused
  // control alone.
  if (selectAll) FocusAndSelect(control);
  else if (GetFocus() != control) SetFocus(control);
  return true;
}

bool SelectEditText(HWND edit, int from, int to) {
  if (!CanTakeInput(edit)) return false;
  if (GetFocus() != edit) SetFocus(edit);
  if (from < 0 || to < 0) return false;
  UINT message = IsCombo(edit) ? CB_SETEDITSEL : EM_SETSEL;
  // Both ends travel as 16-bit halves: from 3 to 7 is packed as 0x00070003, and equal ends place
  // the caret.
  SendMessage(edit, message, 0, MAKELPARAM(from & 0xFFFF, to & 0xFFFF));
  return true;
}

win::MenuPick PickMenu(HWND window, UINT command, bool holdF1) {
  if (!IsWindow(window)) return win::MenuPick::Missing;
  if (!IsWindowEnabled(window)) return win::MenuPick::Disabled;
  // The key state must surround the pick, so code that runs during it sees F1 down, and it is
  // released whatever the result, so later input does not find it held.
  if (holdF1) win::SetKeyDown(VK_F1, true);
  win::MenuPick pick = win::PickMenuCommand(window, command);
  if (holdF1) win::SetKeyDown(VK_F1, false);
  return pick;
}

bool SystemCommand(HWND window, UINT command) {
  if (!IsWindow(window) || !IsWindowEnabled(window)) return false;
  // True means only that the command was queued; the window closes or changes later, in the
  // program's own message loop.
  return PostMessage(window, WM_SYSCOMMAND, command, 0) != FALSE;
}

bool ActivateWindow(HWND window) {
  if (!IsWindow(window) || !IsWindowVisible(window) || !IsWindowEnabled(window)) return false;
  if (GetActiveWindow() != window) SetActiveWindow(window);
  return true;
}

bool ScrollBy(HWND scrollBar, WPARAM code) {
  if (!CanTakeInput(scrollBar)) return false;
  SendMessage(scrollBar, WM_KV_CLICK, code, 0);
  return true;
}

bool DragScrollBox(HWND scrollBar, WPARAM code, int position) {
  if (!CanTakeInput(scrollBar)) return false;
  // The bar reports where the box is dragged to; it moves only when the owner sets the position.
  UINT note = (StyleOf(scrollBar) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  // The note goes to the parent, with the position in the low word and the bar's handle in the
  // high word.
  SendMessage(GetParent(scrollBar), note, code, MAKELPARAM(position & 0xFFFF, HandleToWord(scrollBar)));
  return true;
}

}  // namespace ui::qt
