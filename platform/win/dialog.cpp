// Dialogs: the resource table of templates, creation from a template, the modal loop with its end
// code, modeless dialogs, the dialog manager's keyboard (Enter, Esc, Tab, arrows in a group) and
// the helpers that address a dialog's controls by id.
//
// Invariants: a modal dialog disables its owner for its life and enables it again before it is
// destroyed; its loop ends only through EndDialog (or WM_QUIT, which it posts again); the owner
// gets WM_ENTERIDLE each time the loop runs out of messages. Dialog units are 2 pixels each way
// (the default font's base units are 8 by 16).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win/core.h"

namespace win {

namespace {
// A function-local static is built on first use, so a template registered from another file's
// static initialiser finds a ready table whatever the initialisation order.
std::map<std::string, DialogTemplate>& Dialogs() {
  static std::map<std::string, DialogTemplate> table;
  return table;
}
std::map<std::string, MenuTemplate>& Menus() {
  static std::map<std::string, MenuTemplate> table;
  return table;
}
}  // namespace

// Brings both ways of naming a resource to one string key: the integer 101 becomes "#101", text
// stays as it is, and a null name becomes the empty string.
std::string ResourceNameOf(LPCSTR name) {
  if (name == nullptr) return {};
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
  return name;
}

void RegisterDialogTemplate(DialogTemplate dialog) {
  // The key is taken before the move empties the template. Upper-casing makes lookups ignore case,
  // and a second template of the same name replaces the first.
  std::string key = dos::ToUpperAscii(dialog.resourceName);
  Dialogs()[key] = std::move(dialog);
}

// The pointer leads into the table itself. Registering the same name again overwrites what it
// points to and ResetTemplates frees it, so copy the template before running code that may do
// either.
const DialogTemplate* FindDialogTemplate(std::string_view resourceName) {
  auto it = Dialogs().find(dos::ToUpperAscii(resourceName));
  return it != Dialogs().end() ? &it->second : nullptr;
}

void RegisterMenuTemplate(MenuTemplate menu) {
  std::string key = dos::ToUpperAscii(menu.resourceName);
  Menus()[key] = std::move(menu);
}

const MenuTemplate* FindMenuTemplate(std::string_view resourceName) {
  auto it = Menus().find(dos::ToUpperAscii(resourceName));
  return it != Menus().end() ? &it->second : nullptr;
}

MenuItemTemplate MenuItem(std::string text, UINT id, UINT flags) { return MenuItemTemplate{std::move(text), id, flags, {}}; }
MenuItemTemplate MenuSeparator() { return MenuItemTemplate{"", 0, MF_SEPARATOR, {}}; }
MenuItemTemplate MenuPopup(std::string text, std::vector<MenuItemTemplate> items, UINT flags) {
  return MenuItemTemplate{std::move(text), 0, flags | MF_POPUP, std::move(items)};
}

}  // namespace win

namespace win::detail {

// Ends the life of every template, so pointers from the two Find functions must not be kept across
// this call.
void ResetTemplates() {
  Dialogs().clear();
  Menus().clear();
}

namespace {

// Agrees with GetDialogBaseUnits: a horizontal unit is a quarter of the base width (8 / 4 = 2) and
// a vertical one an eighth of the base height (16 / 8 = 2). Change them together.
constexpr int PIXELS_PER_UNIT = 2;

bool IsTabStop(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr && (entry->style & WS_TABSTOP) && entry->visible && entry->enabled;
}

// A null control is not among the children, so the search begins at the first child instead of
// after a current one.
HWND FirstTabStop(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// Focus as the dialog manager gives it: an edit gets all of its text selected.
void FocusControl(HWND control) {
  if (control == nullptr) return;
  SetFocus(control);
  // The selection runs from 0 (low word) to 0xFFFF (high word). Only controls that report
  // DLGC_HASSETSEL get the message.
  if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

// Builds the frame, then the controls, then sends WM_INITDIALOG, so the procedure finds its
// controls in place. The dialog stays hidden; callers show it with ShowDialog. The result is
// nullptr when the template is unknown, when the menu, frame or a control cannot be made, or when
// the dialog is destroyed on the way.
HWND CreateDialogFrom(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  const DialogTemplate* tpl = FindDialogTemplate(ResourceNameOf(templateName));
  if (tpl == nullptr) return nullptr;
  DialogTemplate copy = *tpl;  // a procedure may register templates while this one is built

  TCreateRequest request;
  request.className = copy.className.empty() ? "#32770" : copy.className;
  request.text = copy.caption;
  request.style = (copy.style & ~WS_VISIBLE & ~WS_CHILD) | (owner == nullptr ? 0 : 0);
  // A child template keeps WS_CHILD. WS_VISIBLE goes in either case, so nothing half built appears
  // on the screen.
  if (copy.style & WS_CHILD) request.style = copy.style & ~WS_VISIBLE;
  request.x = copy.x * PIXELS_PER_UNIT;
  request.y = copy.y * PIXELS_PER_UNIT;
  request.cx = copy.cx * PIXELS_PER_UNIT;
  request.cy = copy.cy * PIXELS_PER_UNIT;
  request.parent = owner;
  request.instance = instance;
  request.isDialog = true;
  request.resourceName = copy.resourceName;
  if (!copy.menuName.empty()) {
    request.menuOrId = LoadMenu(instance, copy.menuName.c_str());
    if (request.menuOrId == nullptr) return nullptr;
  }
  HWND dialog = CreateWindowFrom(request);
  if (dialog == nullptr) {
    // No window took the menu over, so it has to be destroyed here.
    if (request.menuOrId != nullptr) DestroyMenu(request.menuOrId);
    return nullptr;
  }
  TWindowEntry* entry = Find(dialog);
  // The creation request does not carry the procedure, so messages sent while the frame was being
  // created have not reached it; those sent for the controls below can.
  entry->dialogProc = proc;
  entry->modal = modal;

  for (const ControlTemplate& control : copy.controls) {
    TCreateRequest child;
    child.className = control.className;
    child.text = control.text;
    child.style = control.style | WS_CHILD | WS_VISIBLE;
    child.x = control.x * PIXELS_PER_UNIT;
    child.y = control.y * PIXELS_PER_UNIT;
    child.cx = control.cx * PIXELS_PER_UNIT;
    child.cy = control.cy * PIXELS_PER_UNIT;
    child.parent = dialog;
    // Cutting the id to a WORD keeps a negative one from being sign-extended into the handle: -1
    // travels as 0xFFFF. GetDlgItem compares low words, so a search for -1 still matches.
    child.menuOrId = reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(static_cast<WORD>(control.id)));
    child.instance = instance;
    HWND made = CreateWindowFrom(child);
    if (made == nullptr) {
      // One control that fails makes the whole dialog fail, rather than leaving it up without that
      // control.
      DestroyWindow(dialog);
      return nullptr;
    }
    // The low four style bits hold the button kind only for buttons; other classes give the same
    // bits other meanings, hence the class test. With several default buttons the last one in the
    // template wins.
    if ((control.style & 0x0F) == BS_DEFPUSHBUTTON && IsButtonClass(Find(made)->className)) {
      Find(dialog)->defaultId = control.id;
    }
  }
  // The procedure may have destroyed the dialog in answer to a message sent while the controls
  // were made.
  if (Find(dialog) == nullptr) return nullptr;

  HWND first = FirstTabStop(dialog);
  // The procedure gets the first tab stop as the proposed focus. A nonzero answer accepts it; zero
  // means that it has placed the focus itself, and nothing is moved here.
  LRESULT wantsFocus = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  // Looked up again because the procedure may have destroyed the dialog. If it called EndDialog
  // instead, the window still exists but its focus is left alone.
  entry = Find(dialog);
  if (entry == nullptr) return nullptr;
  if (wantsFocus && !entry->ended) {
    if (Find(first) != nullptr) FocusControl(first);
    else SetFocus(dialog);
  }
  return dialog;
}

void ShowDialog(HWND dialog) {
  ShowWindow(dialog, SW_SHOW);
  // The focus moves only when no live window has it or when it lies in another top-level window. A
  // control that the procedure focused during WM_INITDIALOG therefore keeps it.
  if (Find(dialog) != nullptr && (Find(Core().focus) == nullptr || TopLevelOf(Core().focus) != TopLevelOf(dialog))) {
    HWND first = FirstTabStop(dialog);
    if (first != nullptr) FocusControl(first);
  }
}

// The radio group that a control belongs to: from the nearest WS_GROUP at or before it to the
// next WS_GROUP.
std::vector<HWND> GroupOf(HWND dialog, HWND control) {
  // With children A (WS_GROUP), B, C, D (WS_GROUP), E, the group of C is A, B, C and the group of
  // E is D, E. Without a WS_GROUP before the control the group starts at the first child. A
  // control that is not a direct child gives an empty group.
  std::vector<HWND> group;
  TWindowEntry* parent = Find(dialog);
  if (parent == nullptr) return group;
  const auto& children = parent->children;
  auto it = std::find(children.begin(), children.end(), control);
  if (it == children.end()) return group;
  auto start = it;
  while (start != children.begin()) {
    TWindowEntry* e = Find(*start);
    if (e != nullptr && (e->style & WS_GROUP)) break;
    --start;
  }
  for (auto cur = start; cur != children.end(); ++cur) {
    TWindowEntry* e = Find(*cur);
    if (cur != start && e != nullptr && (e->style & WS_GROUP)) break;
    group.push_back(*cur);
  }
  return group;
}

}  // namespace

void ResetDialogs() {}

// The class procedure of dialog windows ("#32770" and the program's dialog classes).
LRESULT CALLBACK DialogClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(window, message, wParam, lParam);
}

void UncheckGroupOf(HWND control) {
  HWND dialog = GetParent(control);
  // GroupOf returns a copy of the handles, so the messages sent here may change the dialog's child
  // list without upsetting the loop. Each handle is looked up afresh for the same reason.
  for (HWND other : GroupOf(dialog, control)) {
    if (other == control) continue;
    TWindowEntry* e = Find(other);
    if (e == nullptr || !IsButtonClass(e->className)) continue;
    DWORD kind = e->style & 0x0F;
    if (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON) SendMessage(other, BM_SETCHECK, 0, 0);
  }
}

}  // namespace win::detail

using namespace win::detail;

// Returns the value given to EndDialog, or -1 when the dialog could not be created or was
// destroyed without EndDialog. The owner is raised to its top-level window, since that is the one
// to disable.
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  HWND ownerTop = owner != nullptr ? TopLevelOf(owner) : nullptr;
  HWND dialog = CreateDialogFrom(instance, templateName, ownerTop, proc, param, true);
  if (dialog == nullptr) return -1;
  bool ownerDisabled = false;
  // An owner that was already disabled, say by an outer modal dialog, is not recorded and so stays
  // disabled afterwards. The owner is still enabled while WM_INITDIALOG runs, because creation
  // comes first.
  if (ownerTop != nullptr && IsWindowEnabled(ownerTop)) {
    EnableWindow(ownerTop, FALSE);
    ownerDisabled = true;
  }
  TWindowEntry* entry = Find(dialog);
  // A dialog ended during WM_INITDIALOG is never shown, and the loop below stops at its first
  // test.
  if (entry != nullptr && !entry->ended) ShowDialog(dialog);

  bool idleSent = false;
  bool quit = false;
  int quitCode = 0;
  for (;;) {
    // Any message handled in the last round may have destroyed the dialog, so the entry is fetched
    // anew each time.
    entry = Find(dialog);
    if (entry == nullptr || entry->ended) break;
    MSG msg;
    // No window filter: messages for the owner and other windows are handled here too.
    // IsDialogMessage declines them, and they are dispatched the usual way.
    if (RetrieveMessage(&msg, nullptr, 0, 0, true)) {
      idleSent = false;
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(msg.wParam);
        break;
      }
      if (!IsDialogMessage(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      continue;
    }
    if (!idleSent && ownerTop != nullptr && !(entry->style & DS_NOIDLEMSG)) {
      // Sent once per dry spell. The continue looks at the queue again first, because the owner
      // may have posted something while idle; only if it is still empty does the loop wait.
      idleSent = true;
      SendMessage(ownerTop, WM_ENTERIDLE, MSGF_DIALOGBOX, MAKELPARAM(HandleToWord(dialog), 0));
      continue;
    }
    idleSent = false;
    WaitForInput(WaitKind::ModalDialog, dialog);
  }
  entry = Find(dialog);
  // The result is read before DestroyWindow below, after which the entry can no longer be used.
  int result = entry != nullptr ? entry->endResult : -1;
  // Comes before the dialog is hidden: a disabled owner cannot be activated, and activation would
  // pass to some other window.
  if (ownerDisabled && Find(ownerTop) != nullptr) EnableWindow(ownerTop, TRUE);
  if (entry != nullptr) {
    ShowWindow(dialog, SW_HIDE);
    DestroyWindow(dialog);
  }
  // Posted again after the clean-up so that the enclosing loop ends as well. With nested modal
  // dialogs each level passes the quit code outwards.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, templateName, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  HWND ownerTop = owner != nullptr ? TopLevelOf(owner) : nullptr;
  const win::DialogTemplate* tpl = win::FindDialogTemplate(win::ResourceNameOf(templateName));
  if (tpl == nullptr) return nullptr;
  // Read before creation for two reasons: CreateDialogFrom strips WS_VISIBLE from the window, and
  // the procedure may change the template table that tpl points into.
  bool visible = (tpl->style & WS_VISIBLE) != 0;
  HWND dialog = CreateDialogFrom(instance, templateName, ownerTop, proc, param, false);
  if (dialog != nullptr && visible && !Find(dialog)->ended) ShowDialog(dialog);
  return dialog;
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return CreateDialogParam(instance, templateName, owner, proc, 0);
}

// Only marks the dialog, so the procedure goes on running with a live window after this call.
// DialogBoxParam sees the mark on its next round and destroys the window; a modeless dialog is
// merely hidden and its program has to destroy it. If called twice, the last result counts.
BOOL EndDialog(HWND dialog, int result) {
  TWindowEntry* entry = Find(dialog);
  if (entry == nullptr || !entry->isDialog) return FALSE;
  entry->ended = true;
  entry->endResult = result;
  if (!entry->modal) ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// The dialog procedure sees each message first. A nonzero return means handled, and the answer is
// then taken from msgResult; zero passes the message on to the default handling in the switch.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowEntry* entry = Find(dialog);
  if (entry == nullptr) return 0;
  if (entry->dialogProc != nullptr) {
    DLGPROC proc = entry->dialogProc;
    // Cleared so that the answer to an earlier message is not returned for this one.
    entry->msgResult = 0;
    TCore& core = Core();
    ++core.dispatchDepth;
    BOOL handled;
    {
      // The destructor lowers the depth even when the procedure leaves by an exception.
      struct TLeave {
        ~TLeave() { --Core().dispatchDepth; }
      } leave;
      handled = proc(dialog, message, wParam, lParam);
    }
    // The procedure may have destroyed its own dialog, so the old pointer must not be used past
    // this point.
    entry = Find(dialog);
    if (handled) {
      // For these two messages the procedure's return value is itself the answer (the focus
      // decision, the brush), so msgResult is bypassed.
      if (message == WM_INITDIALOG || message == WM_CTLCOLOR) return handled;
      return entry != nullptr ? entry->msgResult : 0;
    }
    if (entry == nullptr) return 0;
  }
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_CLOSE: {
      // Closing acts like pressing Cancel. A disabled Cancel button refuses with a beep; a dialog
      // without one still gets IDCANCEL, with a zero handle word.
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel != nullptr && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(HandleToWord(cancel), BN_CLICKED));
      return 0;
    }
    case DM_GETDEFID: return MAKELRESULT(entry->defaultId, DC_HASDEFID);
    case DM_SETDEFID: entry->defaultId = static_cast<int>(wParam); return TRUE;
    case WM_ACTIVATE:
      // A zero low word means deactivation: the focused control is remembered and gets the focus
      // back at the next activation, provided it still exists inside the dialog.
      if (LOWORD(wParam) == 0) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(dialog, focus)) entry->savedFocus = focus;
      } else if (entry->savedFocus != nullptr && IsWindow(entry->savedFocus) && IsChild(dialog, entry->savedFocus)) {
        SetFocus(entry->savedFocus);
      }
      return 0;
    case WM_SETFOCUS: {
      // The frame hands the focus on to a control: the one remembered, or else the first tab stop.
      HWND target = IsWindow(entry->savedFocus) ? entry->savedFocus : FirstTabStop(dialog);
      if (target != nullptr) SetFocus(target);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      // A nonzero low word of lParam makes wParam the control's handle. Otherwise wParam is a
      // direction, where nonzero means the previous tab stop.
      HWND target = LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (target != nullptr) FocusControl(target);
      return 0;
    }
    case WM_COMMAND: return 0;
    default: return DefWindowProc(dialog, message, wParam, lParam);
  }
}

// TRUE means that the message is finished with, including the case where it was translated and
// dispatched here, so the caller must not dispatch it again. FALSE leaves a message for another
// window to the caller.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (msg == nullptr || Find(dialog) == nullptr) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    HWND target = msg->hwnd;
    // The focused control is asked first which keys it wants for itself. A break in the switch
    // below leaves the key to ordinary dispatch.
    LRESULT code = SendMessage(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (!(code & DLGC_WANTALLKEYS)) {
      switch (msg->wParam) {
        case VK_TAB:
          if ((code & DLGC_WANTTAB) || control) break;
          FocusControl(GetNextDlgTabItem(dialog, GetFocus(), shift ? TRUE : FALSE));
          return TRUE;
        case VK_RETURN: {
          if (control && (GetWindowLong(target, GWL_STYLE) & ES_MULTILINE)) break;
          int id;
          HWND button;
          // A focused push button takes Enter in place of the default button. From any other
          // control the dialog's default id is used, and its command is sent even if no control
          // has that id.
          if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            button = target;
            id = GetDlgCtrlID(target);
          } else {
            id = LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0));
            button = GetDlgItem(dialog, id);
          }
          if (button != nullptr && !IsWindowEnabled(button)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(id)), MAKELPARAM(HandleToWord(button), BN_CLICKED));
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          if (cancel != nullptr && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(HandleToWord(cancel), BN_CLICKED));
          return TRUE;
        }
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
          if (code & DLGC_WANTARROWS) break;
          if (HWND next = GetNextDlgGroupItem(dialog, GetFocus(), msg->wParam == VK_UP || msg->wParam == VK_LEFT)) {
            SetFocus(next);
            // A radio button is clicked as the arrow reaches it, so moving inside a group also
            // selects.
            if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        default: break;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  TWindowEntry* entry = Find(dialog);
  if (entry == nullptr) return nullptr;
  for (HWND child : entry->children) {
    TWindowEntry* c = Find(child);
    // Only the low 16 bits count, and a control being destroyed is passed over. With duplicate ids
    // the first child in order wins.
    if (c != nullptr && static_cast<WORD>(c->id) == static_cast<WORD>(id) && !c->destroying) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr ? entry->id : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) { return SetWindowText(GetDlgItem(dialog, id), text); }

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int room) {
  return GetWindowText(GetDlgItem(dialog, id), buffer, room);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The longest text is "-2147483648", 11 characters and a terminator.
  char text[16];
  if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemText(dialog, id, text);
}

// A result of 0 is ambiguous without the translated flag, which turns TRUE only when the whole
// text is a number. " 42 " gives 42; "12a" and an empty text give 0 and FALSE; "-5" gives
// 0xFFFFFFFB when signed and is refused when unsigned.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  char text[32];
  if (translated != nullptr) *translated = FALSE;
  if (GetDlgItem(dialog, id) == nullptr) return 0;
  GetDlgItemText(dialog, id, text, sizeof text);
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (isSigned && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  unsigned long value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    if (value > 0xFFFFFFFFul) return 0;
    ++p;
  }
  while (*p == ' ') ++p;
  if (*p != 0) return 0;
  if (translated != nullptr) *translated = TRUE;
  return negative ? static_cast<UINT>(-static_cast<long>(value)) : static_cast<UINT>(value);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessage(control, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessage(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  // Both ends belong to the range, and ids without a control are skipped. A checkId outside the
  // range leaves every button in it unchecked.
  for (int id = firstId; id <= lastId; ++id) CheckDlgButton(dialog, id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  TWindowEntry* entry = Find(dialog);
  if (entry == nullptr || entry->children.empty()) return nullptr;
  const auto& children = entry->children;
  std::size_t n = children.size();
  std::size_t start = 0;
  auto it = std::find(children.begin(), children.end(), control);
  bool found = it != children.end();
  if (found) start = static_cast<std::size_t>(it - children.begin());
  for (std::size_t step = 1; step <= n; ++step) {
    std::size_t index;
    if (!found) index = previous ? n - step : step - 1;
    else index = previous ? (start + n - step) % n : (start + step) % n;
    if (IsTabStop(children[index])) return children[index];
  }
  return found && IsTabStop(control) ? control : nullptr;
}

// Walks in a circle inside the control's group, asking for visible and enabled but not for
// WS_TABSTOP, and skipping static texts. When nothing else qualifies the control itself is
// returned; nullptr means that it is not a child of the dialog.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> group = GroupOf(dialog, control);
  if (group.empty()) return nullptr;
  auto it = std::find(group.begin(), group.end(), control);
  std::size_t n = group.size();
  std::size_t start = static_cast<std::size_t>(it - group.begin());
  for (std::size_t step = 1; step <= n; ++step) {
    std::size_t index = previous ? (start + n - step) % n : (start + step) % n;
    TWindowEntry* e = Find(group[index]);
    if (e != nullptr && e->visible && e->enabled && !(SendMessage(group[index], WM_GETDLGCODE, 0, 0) & DLGC_STATIC))
      return group[index];
  }
  return control;
}

LONG GetDialogBaseUnits() { return MAKELONG(8, 16); }

// Scales corners, not sizes: (10, 10, 60, 24) becomes (20, 20, 120, 48). The rectangle is
// untouched when the dialog is unknown.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (Find(dialog) == nullptr || rect == nullptr) return FALSE;
  rect->left *= PIXELS_PER_UNIT;
  rect->right *= PIXELS_PER_UNIT;
  rect->top *= PIXELS_PER_UNIT;
  rect->bottom *= PIXELS_PER_UNIT;
  return TRUE;
}
