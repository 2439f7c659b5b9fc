// Buttons, statics, scroll bars and the table of built-in classes with the custom-control names
// the programs' dialogs use.
//
// Invariants: a click changes the state of automatic check boxes and radio buttons before the
// parent hears BN_CLICKED; an automatic radio button's click unchecks the rest of its group; a
// disabled button ignores clicks; group boxes and statics take no input.
#include <algorithm>

#include "platform/win/core.h"

namespace win::detail {

namespace {

// Implements the button, static and scroll bar window procedures and registers the built-in window
// classes. A single ButtonProc serves push buttons, check boxes, radio buttons and group boxes,
// telling them apart by the low bits of the window's style, while this per-window state holds the
// check mark and the pushed flag. Clicks from messages or the space key meet in ButtonClick, which
// updates the state and then tells the parent. EnsureBuiltinClasses ties class names, the custom
// ones included, to these procedures.
struct TButtonState : TControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
};

// The low four bits of the style hold the button kind. An unknown window gives 0, which reads as
// BS_PUSHBUTTON.
DWORD KindOf(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr ? (entry->style & 0x0F) : 0;
}

bool IsCheckKind(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_3STATE ||
         kind == BS_AUTO3STATE || kind == BS_AUTORADIOBUTTON;
}

void ButtonClick(HWND window) {
  if (!IsWindowEnabled(window)) return;
  DWORD kind = KindOf(window);
  if (kind == BS_GROUPBOX) return;
  TButtonState& s = ControlState<TButtonState>(window);
  switch (kind) {
    case BS_AUTOCHECKBOX: s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    // Steps through unchecked, checked and indeterminate as 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: s.check = (s.check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
      s.check = BST_CHECKED;
      UncheckGroupOf(window);
      break;
    // Push buttons and the non-automatic check and radio kinds keep their state here; changing it
    // is left to the parent.
    default: break;
  }
  Changed(window, WindowChange::Content);
  // Comes last because the parent's handler may read the new state or even close the dialog;
  // nothing here uses the window afterwards.
  NotifyParent(window, BN_CLICKED);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TButtonState& s = ControlState<TButtonState>(window);
  DWORD kind = KindOf(window);
  switch (message) {
    case BM_GETCHECK: return IsCheckKind(kind) ? s.check : 0;
    // Sets the mark without notifying the parent and without unchecking the rest of a radio group;
    // those belong to a click.
    case BM_SETCHECK:
      if (!IsCheckKind(kind)) return 0;
      // Values above 2 count as checked, and the two-state kinds then turn 2 into checked as well.
      // Sending 2 gives 1 on BS_AUTOCHECKBOX but stays 2 on BS_3STATE.
      s.check = static_cast<UINT>(wParam) > 2 ? BST_CHECKED : static_cast<UINT>(wParam);
      if ((kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) &&
          s.check == BST_INDETERMINATE)
        s.check = BST_CHECKED;
      Changed(window, WindowChange::Content);
      return 0;
    // Packs three facts into separate bits: a checked box that has the focus and is not pushed
    // gives 1 | 8 = 9.
    case BM_GETSTATE: return (IsCheckKind(kind) ? s.check : 0) | (s.pushed ? BST_PUSHED : 0) | (GetFocus() == window ? BST_FOCUS : 0);
    case BM_SETSTATE: s.pushed = wParam != 0; return 0;
    case BM_SETSTYLE: {
      TWindowEntry* entry = Find(window);
      // Replaces the low word alone, so WS_ bits such as WS_TABSTOP and WS_GROUP in the high word
      // survive a change of kind.
      if (entry != nullptr) entry->style = (entry->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
      Changed(window, WindowChange::State);
      return 0;
    }
    case BM_CLICK:
    case WM_KV_CLICK: ButtonClick(window); return 0;
    case WM_CHAR:
      if (wParam == ' ') ButtonClick(window);
      return 0;
    // Tells the dialog code how to treat the window, for instance which push button is the
    // default. A group box answers as a static since it takes no input.
    case WM_GETDLGCODE:
      switch (kind) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case SBM_SETPOS: return SetScrollPos(window, SB_CTL, static_cast<int>(wParam), lParam != 0);
    case SBM_GETPOS: return GetScrollPos(window, SB_CTL);
    case SBM_SETRANGE: SetScrollRange(window, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), FALSE); return 0;
    case SBM_GETRANGE: {
      int lo = 0, hi = 0;
      GetScrollRange(window, SB_CTL, &lo, &hi);
      // Either pointer may be null when the caller wants just one end of the range.
      if (auto* p = reinterpret_cast<int*>(wParam)) *p = lo;
      if (auto* p = reinterpret_cast<int*>(lParam)) *p = hi;
      return 0;
    }
    // A user's scroll on the bar: the owner is told, as a scroll bar tells it.
    case WM_KV_CLICK: {
      TWindowEntry* entry = Find(window);
      if (entry == nullptr || entry->parent == nullptr) return 0;
      UINT note = (entry->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      // wParam goes through unchanged as the scroll code, with the current position in the low
      // word and the bar's handle in the high word. The bar does not move itself; that is up to
      // the parent.
      SendMessage(entry->parent, note, wParam, MAKELPARAM(GetScrollPos(window, SB_CTL), HandleToWord(window)));
      return 0;
    }
    case WM_GETDLGCODE: return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

// Must stay in step with the names given ButtonProc in the table below. BorShade and BorStatic are
// left out because StaticProc serves them.
bool IsButtonClass(std::string_view className) {
  return dos::EqualsIgnoreCase(className, "BUTTON") || dos::EqualsIgnoreCase(className, "BorBtn") || dos::EqualsIgnoreCase(className, "BorCheck") ||
         dos::EqualsIgnoreCase(className, "BorRadio");
}

void RegisterBuiltinClass(const char* name, WNDPROC proc) {
  TCore& core = Core();
  TClassEntry entry;
  entry.name = name;
  entry.wc.lpfnWndProc = proc;
  entry.wc.lpszClassName = nullptr;
  entry.builtin = true;
  // Dialog windows need these extra bytes for the dialog manager's own per-window data.
  if (proc == DialogClassProc) entry.wc.cbWndExtra = DLGWINDOWEXTRA;
  // The key is upper-cased, so lookups must do the same; entry.name keeps the spelling given. An
  // existing entry under the key is replaced.
  core.classes[dos::ToUpperAscii(name)] = entry;
}

void EnsureBuiltinClasses() {
  TCore& core = Core();
  // EDIT stands for the whole table, as all the classes are registered together. Repeated calls
  // cost one lookup, and an emptied table is filled again.
  if (core.classes.count("EDIT") != 0) return;
  static const struct {
    const char* name;
    WNDPROC proc;
  } builtins[] = {
      {"EDIT", EditProc},
      {"LISTBOX", ListBoxProc},
      {"COMBOBOX", ComboBoxProc},
      {"BUTTON", ButtonProc},
      {"STATIC", StaticProc},
      {"SCROLLBAR", ScrollBarProc},
      {"#32770", DialogClassProc},
      // The custom-control library's classes behave as the standard ones; the style picks the kind.
      {"BorBtn", ButtonProc},
      {"BorCheck", ButtonProc},
      {"BorRadio", ButtonProc},
      {"BorShade", StaticProc},
      {"BorStatic", StaticProc},
      {"Bordlg", DialogClassProc},
  };
  for (const auto& builtin : builtins) RegisterBuiltinClass(builtin.name, builtin.proc);
}

}  // namespace win::detail
