// What a person's input does to the window core. Each action makes exactly the calls and
// messages that the headless driver's step of the same name makes (click, select, type, key,
// focus, menu, close), so a program cannot tell a person from a script; what a person can do and
// a script cannot (place the caret with the mouse, drag a scroll box, move between windows) is
// done as the system's own controls do it.
//
// Invariants: an action on a window that is gone, hidden, disabled or inside a disabled top-level
// window does nothing and returns false; no action waits or pumps messages itself.
#pragma once

#include <string_view>

#include "platform/win/win.h"

namespace ui::qt {

// Can a person reach this control now (alive, visible, enabled, its window enabled)?
bool CanTakeInput(HWND control);

// A button, check box or radio button clicked.
bool ClickButton(HWND button);
// A list box or combo box item clicked (flags: KV_CLICK_CONTROL / SHIFT / DOUBLE).
bool ClickItem(HWND list, int index, LPARAM flags);
// Characters typed into a control; '\n' is the Enter key.
bool TypeText(HWND control, std::string_view text);
// A key pressed or released at a window.
bool PressKey(HWND at, UINT virtualKey);
bool ReleaseKey(HWND at, UINT virtualKey);
// The focus given to a control: as Tab gives it (selectAll: an edit's text is selected) or as a
// mouse click gives it.
bool FocusControl(HWND control, bool selectAll);
// The caret or selection a person made with the mouse in an edit (core character positions).
bool SelectEditText(HWND edit, int from, int to);
// A menu command picked; holdF1: F1 was held while the menu was open.
win::MenuPick PickMenu(HWND window, UINT command, bool holdF1);
// The window's Close, Minimize or Restore from its frame (the system menu's commands).
bool SystemCommand(HWND window, UINT command);
// A click on a window that is not the active one.
bool ActivateWindow(HWND window);
// A scroll bar's arrows and page areas (SB_LINEUP ...), and its box dragged (SB_THUMBTRACK,
// SB_THUMBPOSITION at a position).
bool ScrollBy(HWND scrollBar, WPARAM code);
bool DragScrollBox(HWND scrollBar, WPARAM code, int position);

}  // namespace ui::qt
