// The frame's procedure, dialogs from templates, message boxes, strings and menus.
//
// A frame hands commands, closes and DDE to its client, as PM frames do, and keeps its client
// filling its area. A PM dialog is the core's dialog made from the converted template; its PM
// procedure sees WM_INITDLG first, when its controls have become PM controls. WinDefDlgProc
// ends the dialog on a command, as PM's does.
#include <cstring>
#include <map>

#include "platform/os2/pm/pm_internal.h"
#include "platform/win/win.h"

namespace os2pm::detail {
namespace {

// One entry for each control the core dialog is made with, in the order of the core template's
// list. RegisterDialogTemplate adds to both lists in one step, so DialogThunk can pair the nth
// child window with the nth entry.
struct TControlKind {
  USHORT id = 0;
  Kind kind = Kind::Window;
  ULONG style = 0;
};
// Keyed by dialog id. The static is built on first use, so templates may be registered at any
// time.
std::map<USHORT, std::vector<TControlKind>>& DialogControls() {
  static std::map<USHORT, std::vector<TControlKind>> controls;
  return controls;
}

// Lives on the stack of WinDlgBox or WinLoadDlg and reaches DialogThunk as the lParam of
// WM_INITDIALOG. What must outlast that message is copied into the window's record.
struct TDialogStart {
  PFNWP proc = nullptr;
  PVOID createParams = nullptr;
  USHORT id = 0;
  HWND owner = nullptr;
};

// Core dialog procedure of every PM dialog made here. FALSE leaves a message to the core's own
// dialog handling and TRUE says it was dealt with.
BOOL CALLBACK DialogThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == ::WM_INITDIALOG) {
    const auto* start = reinterpret_cast<const TDialogStart*>(lParam);
    TPmWindow record;
    record.kind = Kind::Dialog;
    record.proc = start->proc;
    record.owner = start->owner;
    record.id = start->id;
    // The record goes in before the PM procedure is called: while Find does not know the dialog,
    // messages arriving here are answered FALSE and not passed on.
    Windows()[dialog] = record;
    // The controls in the template's order: labels may share an id (DID_STATIC).
    HWND made = ::GetWindow(dialog, GW_CHILD);
    // Pairs by position, not by id. An id without a registered template yields an empty list, and
    // the loop also ends when the children run out.
    for (const TControlKind& control : DialogControls()[start->id]) {
      if (made == nullptr) break;
      AdoptControl(made, control.kind, dialog, dialog, control.id, control.style);
      made = ::GetWindow(made, GW_HWNDNEXT);
    }
    // The two answers are opposite: PM's procedure returns nonzero when it has set the focus
    // itself, while the core wants TRUE when it should set the default focus. Hence null becomes
    // TRUE.
    const MRESULT changedFocus = CallPm(dialog, WM_INITDLG, reinterpret_cast<MPARAM>(wParam), start->createParams);
    return changedFocus == nullptr ? TRUE : FALSE;
  }
  if (Find(dialog) == nullptr) return FALSE;
  // The last message a window gets, so the record can go. Anything later would fail the Find
  // above.
  if (message == ::WM_NCDESTROY) {
    Windows().erase(dialog);
    return FALSE;
  }
  bool defaulted = false;
  const MRESULT result = DialogMessage(dialog, message, wParam, lParam, defaulted);
  if (defaulted) return FALSE;
  ::SetWindowLong(dialog, DWL_MSGRESULT, static_cast<LONG>(reinterpret_cast<std::intptr_t>(result)));
  // A dialog procedure's return value tells only whether the message was handled; the PM result
  // itself travels to the sender through DWL_MSGRESULT, set just before.
  return TRUE;
}

// One table for the whole program: WinLoadString ignores its module handle, and registering an id
// again replaces the text.
std::map<USHORT, std::string>& Strings() {
  static std::map<USHORT, std::string> strings;
  return strings;
}

// Translates bit by bit because PM and the core place these styles differently. The unqualified
// names are PM's and the :: ones the core's; other PM bits are dropped.
DWORD CoreWindowStyle(ULONG style) {
  DWORD core = 0;
  if (style & WS_VISIBLE) core |= ::WS_VISIBLE;
  if (style & WS_DISABLED) core |= ::WS_DISABLED;
  if (style & WS_GROUP) core |= ::WS_GROUP;
  if (style & WS_TABSTOP) core |= ::WS_TABSTOP;
  return core;
}

// Builds submenus by calling itself for each child. A separator is settled first, so its text and
// id are not used, and an empty submenu gives a plain item.
win::MenuItemTemplate CoreMenuItem(const MenuItemTemplate& item) {
  if (item.style & MIS_SEPARATOR) return win::MenuSeparator();
  const UINT flags = (item.style & MIA_DISABLED) != 0 ? MF_GRAYED : 0;
  if (!item.submenu.empty()) {
    std::vector<win::MenuItemTemplate> items;
    for (const MenuItemTemplate& sub : item.submenu) items.push_back(CoreMenuItem(sub));
    win::MenuItemTemplate popup = win::MenuPopup(MnemonicText(item.text), std::move(items), flags);
    // MenuPopup takes no id, so the PM id of the submenu's item is put on afterwards.
    popup.id = item.id;
    return popup;
  }
  return win::MenuItem(MnemonicText(item.text), item.id, flags);
}

}  // namespace

// PM marks the mnemonic with '~', the core with '&', so a literal '&' must be doubled: "~Save &
// exit" becomes "&Save && exit".
std::string MnemonicText(std::string_view pmText) {
  std::string out;
  for (char c : pmText) {
    if (c == '&') out += "&&";
    else out.push_back(c == '~' ? '&' : c);
  }
  return out;
}

// For other kinds '~' and '&' are plain characters, and their text must go through unconverted.
bool UsesMnemonic(Kind kind, ULONG pmStyle) {
  return kind == Kind::Button || (kind == Kind::Static && (pmStyle & DT_MNEMONIC) != 0);
}

// The way back from MnemonicText: "&Save && exit" becomes "~Save & exit". Pairs are taken first,
// from the left, so "&&&X" gives "&~X".
std::string PmText(std::string_view coreText) {
  std::string out;
  for (std::size_t i = 0; i < coreText.size(); ++i) {
    // The length test keeps an '&' at the very end from looking past the text; it counts as a lone
    // mark and becomes '~'.
    if (coreText[i] == '&' && i + 1 < coreText.size() && coreText[i + 1] == '&') {
      out.push_back('&');
      ++i;
    } else {
      out.push_back(coreText[i] == '&' ? '~' : coreText[i]);
    }
  }
  return out;
}

// Without a record or a client, every message takes the default path. Otherwise the client's
// result is returned for the messages handed on.
MRESULT FrameProc(HWND frame, USHORT message, MPARAM mp1, MPARAM mp2) {
  const TPmWindow* record = Find(frame);
  const HWND client = record != nullptr ? record->client : nullptr;
  switch (message) {
    case WM_COMMAND:
    case WM_CONTROL:
    case WM_HELP:
    case WM_CLOSE:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      if (client != nullptr) return WinSendMsg(client, message, mp1, mp2);
      return WinDefWindowProc(frame, message, mp1, mp2);
    case WM_SETFOCUS:
      // A frame that gains the focus passes it to its client, as PM's frames do.
      if (SHORT1FROMMP(mp2) != 0 && client != nullptr && ::IsWindowVisible(client)) {
        ::SetFocus(client);
        return nullptr;
      }
      return WinDefWindowProc(frame, message, mp1, mp2);
    case WM_SIZE: {
      // The default runs first and its result is kept. The client then gets the new width and
      // height from mp2; as it fills the whole area, no bottom-up conversion is needed.
      MRESULT result = WinDefWindowProc(frame, message, mp1, mp2);
      if (client != nullptr) ::MoveWindow(client, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), TRUE);
      return result;
    }
    default:
      // The DDE messages form a range, so they are tested here instead of by case labels.
      if (message >= WM_DDE_FIRST && message <= WM_DDE_INITIATEACK && client != nullptr)
        return WinSendMsg(client, message, mp1, mp2);
      return WinDefWindowProc(frame, message, mp1, mp2);
  }
}

}  // namespace os2pm::detail

namespace os2pm {

using namespace detail;

void RegisterDialogTemplate(const DlgTemplate& dialog) {
  win::DialogTemplate core;
  // The "#12" form is the name by which MAKEINTRESOURCE(12) finds a resource, as WinDlgBox and
  // WinLoadDlg ask for it.
  core.resourceName = "#" + std::to_string(dialog.id);
  core.caption = dialog.title;
  core.x = dialog.x;
  core.y = dialog.y;
  core.cx = dialog.cx;
  core.cy = dialog.cy;
  core.style = ::WS_POPUP | ::DS_MODALFRAME;
  if (dialog.frameFlags & FCF_TITLEBAR) core.style |= ::WS_CAPTION;
  if (dialog.frameFlags & FCF_SYSMENU) core.style |= ::WS_SYSMENU;
  std::vector<TControlKind>& kinds = DialogControls()[dialog.id];
  // Registering an id again must start from an empty list, or the old entries would be paired with
  // the new controls.
  kinds.clear();
  for (const DlgControlTemplate& control : dialog.controls) {
    TCoreControl coreControl;
    // A control without a core counterpart is left out of both lists, which keeps their positions
    // equal.
    if (!CoreControlFor(control.windowClass, control.style, coreControl)) continue;
    win::ControlTemplate made;
    made.id = control.id;
    made.className = coreControl.className;
    made.text = UsesMnemonic(coreControl.kind, control.style) ? MnemonicText(control.text) : control.text;
    made.style = coreControl.style | CoreWindowStyle(control.style);
    made.x = control.x;
    // In a dialog 100 high, a control at y 10 with height 14 gets 100 - 10 - 14 = 76 from the top.
    made.y = dialog.cy - control.y - control.cy;  // PM counts from the bottom
    made.cx = control.cx;
    made.cy = control.cy;
    core.controls.push_back(made);
    kinds.push_back({control.id, coreControl.kind, control.style});
  }
  win::RegisterDialogTemplate(std::move(core));
}

void RegisterMenuTemplate(USHORT id, std::vector<MenuItemTemplate> items) {
  win::MenuTemplate menu;
  menu.resourceName = "#" + std::to_string(id);
  for (const MenuItemTemplate& item : items) menu.items.push_back(CoreMenuItem(item));
  win::RegisterMenuTemplate(std::move(menu));
}

void RegisterString(USHORT id, std::string text) { Strings()[id] = std::move(text); }

// Returns only when the dialog has ended, so the start data on this stack outlives its use. The
// desktop as owner becomes null, the core's way to say no owner.
USHORT WinDlgBox(HWND, HWND owner, PFNWP proc, HMODULE, USHORT id, PVOID createParams) {
  if (owner == HWND_DESKTOP) owner = nullptr;
  TDialogStart start{proc, createParams, id, owner};
  const int result = ::DialogBoxParam(win::ProgramInstance(), MAKEINTRESOURCE(id), owner, DialogThunk,
                                      reinterpret_cast<LPARAM>(&start));
  // WinDismissDlg ends a dialog with a USHORT, which is never negative; a negative value is the
  // core's report of failure.
  return result < 0 ? DID_ERROR : static_cast<USHORT>(result);
}

HWND WinLoadDlg(HWND, HWND owner, PFNWP proc, HMODULE, USHORT id, PVOID createParams) {
  if (owner == HWND_DESKTOP) owner = nullptr;
  TDialogStart start{proc, createParams, id, owner};  // read during the creation's WM_INITDIALOG
  HWND dialog = ::CreateDialogParam(win::ProgramInstance(), MAKEINTRESOURCE(id), owner, DialogThunk,
                                    reinterpret_cast<LPARAM>(&start));
  // Shown only after creation, when WM_INITDLG has already run, so the controls appear filled in.
  if (dialog != nullptr) ::ShowWindow(dialog, SW_SHOW);
  return dialog;
}

BOOL WinDismissDlg(HWND dialog, USHORT result) { return ::EndDialog(dialog, result); }

MRESULT WinDefDlgProc(HWND dialog, USHORT message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_COMMAND: WinDismissDlg(dialog, SHORT1FROMMP(mp1)); return nullptr;
    case WM_CLOSE:
      // Posted as a cancel command and not ended here, so the dialog's own procedure gets to see
      // DID_CANCEL before it comes back to the WM_COMMAND case.
      WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    // Null means the focus was not changed, so DialogThunk lets the core set it.
    case WM_INITDLG: return nullptr;
    default: {
      LRESULT ignored = 0;
      RunCoreDefault(dialog, message, mp1, mp2, ignored, true);
      return nullptr;
    }
  }
}

// A missing control gives null, which a caller cannot tell from a message result of zero.
MRESULT WinSendDlgItemMsg(HWND dialog, USHORT id, USHORT message, MPARAM mp1, MPARAM mp2) {
  HWND control = WinWindowFromID(dialog, id);
  return control != nullptr ? WinSendMsg(control, message, mp1, mp2) : nullptr;
}
BOOL WinSetDlgItemText(HWND dialog, USHORT id, PCSZ text) { return WinSetWindowText(WinWindowFromID(dialog, id), text); }
SHORT WinQueryDlgItemText(HWND dialog, USHORT id, SHORT room, PSZ buffer) {
  return WinQueryWindowText(WinWindowFromID(dialog, id), room, buffer);
}
BOOL WinEnableControl(HWND dialog, USHORT id, BOOL enable) { return WinEnableWindow(WinWindowFromID(dialog, id), enable); }

// The lowest four bits of the style choose the buttons and the next four the icon. Style 0x0014
// gives entry 4, yes and no, with icon 1, the question mark.
USHORT WinMessageBox(HWND, HWND owner, PCSZ text, PCSZ caption, USHORT, USHORT style) {
  static constexpr UINT BUTTONS[] = {::MB_OK,    ::MB_OKCANCEL, ::MB_RETRYCANCEL, ::MB_ABORTRETRYIGNORE, ::MB_YESNO,
                                     ::MB_YESNOCANCEL, ::MB_OK, ::MB_OK, ::MB_OKCANCEL};
  static constexpr UINT ICONS[] = {0, ::MB_ICONQUESTION, ::MB_ICONEXCLAMATION, ::MB_ICONASTERISK, ::MB_ICONHAND};
  const USHORT buttons = style & 0x000F;
  const USHORT icon = (style & 0x00F0) >> 4;
  // Numbers beyond the table fall back to a plain OK box; an unknown icon number shows none.
  UINT core = buttons < 9 ? BUTTONS[buttons] : ::MB_OK;
  if (icon < 5) core |= ICONS[icon];
  core |= style & 0x0300;  // default button
  if (style & MB_SYSTEMMODAL) core |= ::MB_SYSTEMMODAL;
  if (owner == HWND_DESKTOP) owner = nullptr;
  const int answer = ::MessageBox(owner, text != nullptr ? text : "", caption, core);
  // Enter boxes are shown with the core's OK button, so its answer is turned back into the one the
  // PM caller expects.
  if (answer == IDOK && (buttons == MB_ENTER || buttons == MB_ENTERCANCEL)) return MBID_ENTER;
  return answer <= 0 ? MBID_ERROR : static_cast<USHORT>(answer);
}

BOOL WinAlarm(HWND, USHORT style) { return ::MessageBeep(style); }

// The room counts the terminator: "Cancel" with room 5 is cut to "Canc" and returns 4. An unknown
// id leaves an empty string and returns 0.
SHORT WinLoadString(HAB, HMODULE, USHORT id, SHORT room, PSZ buffer) {
  if (buffer == nullptr || room <= 0) return 0;
  auto it = Strings().find(id);
  if (it == Strings().end()) {
    buffer[0] = 0;
    return 0;
  }
  const std::size_t copied = std::min<std::size_t>(it->second.size(), static_cast<std::size_t>(room - 1));
  std::memcpy(buffer, it->second.data(), copied);
  buffer[copied] = 0;
  return static_cast<SHORT>(copied);
}

}  // namespace os2pm
