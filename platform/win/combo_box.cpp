// The combo box: a drop-down list (CBS_DROPDOWNLIST) or a list with an edit field (CBS_DROPDOWN,
// CBS_SIMPLE), sorted or not.
//
// Invariants: the edit text of a drop-down list is always the selected item's text (or empty);
// selecting an item puts its text into the edit field; typing into the edit field ends the list
// selection. Notifications go to the parent for what the user did.
#include <algorithm>
#include <cstring>

#include "platform/win/core.h"
#include "platform/win/list_model.h"

namespace win::detail {

namespace {

// Keeps one combo box's items, selection, edit text and list state in a per-window record, and
// changes it as messages arrive. ComboBoxProc fetches the record through ControlState and answers
// plain queries from it directly. Program requests such as CB_SETCURSEL go to Select, which tells
// the parent nothing, while arrow keys, clicks and typed characters go through UserSelect or
// TypeChar, which also send CBN_ codes. A notification can run the parent's code, so the state it
// reports is stored before it is sent.
struct TComboState : TControlState {
  TListModel list;
  // Index into the list, or -1 for no selection; inserting and deleting items must shift it so
  // that it stays on the same item.
  int current = -1;
  std::string edit;
  // Checked only when a character is typed; text from WM_SETTEXT or from a selected item may be
  // longer.
  std::size_t limit = 30000;
  // Either end may be the larger one, so code that reads the pair takes its minimum and maximum.
  std::size_t selStart = 0;
  std::size_t selEnd = 0;
  bool dropped = false;
};

DWORD StyleOf(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr ? entry->style : 0;
}

// The low two style bits hold the kind as one number, not as separate flags, so they are compared
// as a whole. A window that is gone has style 0 and counts as having an edit field.
bool HasEdit(HWND window) { return (StyleOf(window) & 0x3) != CBS_DROPDOWNLIST; }

// An index outside the list clears both selection and text. The new text ends up fully selected,
// so the next typed character replaces it.
void Select(HWND window, int index) {
  TComboState& s = ControlState<TComboState>(window);
  s.current = s.list.Valid(index) ? index : -1;
  s.edit = s.current >= 0 ? s.list.items[static_cast<std::size_t>(s.current)].text : std::string();
  s.selStart = 0;
  s.selEnd = s.edit.size();
  Changed(window, WindowChange::Content);
}

// Sends CBN_SELCHANGE even when the index is already the current one; an invalid index changes
// nothing.
void UserSelect(HWND window, int index) {
  TComboState& s = ControlState<TComboState>(window);
  if (!s.list.Valid(index)) return;
  Select(window, index);
  NotifyParent(window, CBN_SELCHANGE);
  if (s.dropped) {
    // Cleared before the notification, so a parent that asks for the dropped state while handling
    // CBN_CLOSEUP gets FALSE.
    s.dropped = false;
    NotifyParent(window, CBN_CLOSEUP);
  }
}

void TypeChar(HWND window, char ch) {
  TComboState& s = ControlState<TComboState>(window);
  if (!HasEdit(window)) {
    // The cast keeps characters above 127 from counting as negative, and so as control characters,
    // where char is signed.
    if (static_cast<unsigned char>(ch) < 32) return;
    int index = s.list.Find(s.current, std::string(1, ch), false);
    if (index >= 0) UserSelect(window, index);
    return;
  }
  // Orders the selection and clamps it to the text. With "abcd", selStart 3 and selEnd 1, lo is 1
  // and hi is 3; typing x erases "bc", gives "axd" and puts the caret at 2.
  std::size_t lo = std::min({s.selStart, s.selEnd, s.edit.size()});
  std::size_t hi = std::min(std::max(s.selStart, s.selEnd), s.edit.size());
  std::string insert;
  if (ch == 0x08) {
    // Without a selection, backspace widens the range by one to the left. At position 0 the range
    // stays empty, yet the notifications below are still sent.
    if (hi == lo && lo > 0) --lo;
  } else if (static_cast<unsigned char>(ch) >= 32) {
    insert.assign(1, ch);
    // Measures the length after the replacement: 10 characters with 3 selected become 8, so typing
    // over a selection can succeed in a full field.
    if (s.edit.size() - (hi - lo) + 1 > s.limit) return;
  } else {
    return;
  }
  // erase + insert: GCC 12 warns falsely about replace() here at -O2
  s.edit.erase(lo, hi - lo);
  s.edit.insert(lo, insert);
  s.selStart = s.selEnd = lo + insert.size();
  s.current = -1;
  Changed(window, WindowChange::Content);
  NotifyParent(window, CBN_EDITUPDATE);
  NotifyParent(window, CBN_EDITCHANGE);
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TComboState& s = ControlState<TComboState>(window);
  // Reads lParam as a string only when called, because for other messages it is a number or a
  // buffer; null counts as empty text.
  auto text = [&]() -> std::string_view {
    const char* p = reinterpret_cast<const char*>(lParam);
    return p != nullptr ? std::string_view(p) : std::string_view();
  };
  switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      // Only CB_ADDSTRING honours CBS_SORT; CB_INSERTSTRING uses the caller's index even in a
      // sorted box.
      int index = message == CB_ADDSTRING ? ((StyleOf(window) & CBS_SORT) ? s.list.SortedPosition(text()) : -1)
                                          : static_cast<int>(wParam);
      int at = s.list.Insert(index, text());
      // An insertion at or before the selected item pushes it down: with item 2 selected,
      // inserting at 1 makes it 3.
      if (at >= 0 && s.current >= at) ++s.current;
      if (at >= 0) Changed(window, WindowChange::Content);
      return at;
    }
    case CB_DELETESTRING: {
      int index = static_cast<int>(wParam);
      if (!s.list.Erase(index)) return CB_ERR;
      if (s.current == index) s.current = -1;
      else if (s.current > index) --s.current;
      Changed(window, WindowChange::Content);
      return s.list.Count();
    }
    case CB_RESETCONTENT:
      s.list.items.clear();
      s.current = -1;
      s.edit.clear();
      Changed(window, WindowChange::Content);
      return CB_OKAY;
    case CB_GETCOUNT: return s.list.Count();
    case CB_GETCURSEL: return s.list.Valid(s.current) ? s.current : CB_ERR;
    case CB_SETCURSEL: {
      int index = static_cast<int>(wParam);
      Select(window, index);
      // Clearing the selection with -1 therefore also returns CB_ERR.
      return s.current >= 0 ? s.current : CB_ERR;
    }
    case CB_GETLBTEXT: {
      int index = static_cast<int>(wParam);
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (!s.list.Valid(index) || buffer == nullptr) return CB_ERR;
      const std::string& item = s.list.items[static_cast<std::size_t>(index)].text;
      // No size is passed in, so the caller's buffer must hold the text and its NUL;
      // CB_GETLBTEXTLEN gives the length without the NUL.
      std::memcpy(buffer, item.c_str(), item.size() + 1);
      return static_cast<LRESULT>(item.size());
    }
    case CB_GETLBTEXTLEN: {
      int index = static_cast<int>(wParam);
      return s.list.Valid(index) ? static_cast<LRESULT>(s.list.items[static_cast<std::size_t>(index)].text.size()) : CB_ERR;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: return s.list.Find(static_cast<int>(wParam), text(), message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      int index = s.list.Find(static_cast<int>(wParam), text(), false);
      if (index < 0) return CB_ERR;
      Select(window, index);
      return index;
    }
    case CB_SETITEMDATA: {
      int index = static_cast<int>(wParam);
      if (!s.list.Valid(index)) return CB_ERR;
      s.list.items[static_cast<std::size_t>(index)].data = static_cast<DWORD>(lParam);
      return CB_OKAY;
    }
    case CB_GETITEMDATA: {
      int index = static_cast<int>(wParam);
      if (!s.list.Valid(index)) return CB_ERR;
      return static_cast<LRESULT>(s.list.items[static_cast<std::size_t>(index)].data);
    }
    case CB_LIMITTEXT:
      if (!HasEdit(window)) return FALSE;
      // Zero asks for the largest limit, MAX_TEXT, not for an empty field.
      s.limit = wParam == 0 ? MAX_TEXT : std::min<std::size_t>(wParam, MAX_TEXT);
      return TRUE;
    case CB_GETEDITSEL: return MAKELRESULT(std::min(s.selStart, s.selEnd), std::max(s.selStart, s.selEnd));
    case CB_SETEDITSEL:
      if (!HasEdit(window)) return CB_ERR;
      s.selStart = std::min<std::size_t>(LOWORD(lParam), s.edit.size());
      // A high word of 0xFFFF means up to the end of the text.
      s.selEnd = HIWORD(lParam) == 0xFFFF ? s.edit.size() : std::min<std::size_t>(HIWORD(lParam), s.edit.size());
      return TRUE;
    case CB_SHOWDROPDOWN:
      // Asking for the state the list already has sends no notification.
      if ((wParam != 0) != s.dropped) {
        s.dropped = wParam != 0;
        NotifyParent(window, s.dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        Changed(window, WindowChange::State);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    case CB_DIR: {
      bool ok = true;
      std::vector<std::string> names = DirectoryListEntries(text(), static_cast<UINT>(wParam), ok);
      if (!ok) return CB_ERR;
      int last = CB_ERR;
      // Adding through the message keeps sorting and selection shifting in one place. The result
      // is the index of the last name added, or CB_ERR when there were no names.
      for (const std::string& name : names) last = static_cast<int>(SendMessage(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
      return last;
    }
    case WM_SETTEXT: {
      std::string value(text());
      if (!HasEdit(window)) {
        // Without an edit field the text can only be that of an item, so it must match one exactly
        // or the call fails.
        int index = s.list.Find(-1, value, true);
        if (index < 0) return CB_ERR;
        Select(window, index);
        return TRUE;
      }
      s.edit = value.substr(0, MAX_TEXT);
      s.selStart = s.selEnd = 0;
      Changed(window, WindowChange::Text);
      return TRUE;
    }
    case WM_GETTEXT: return CopyToBuffer(s.edit, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s.edit.size());
    case WM_CHAR: TypeChar(window, static_cast<char>(wParam)); return 0;
    case WM_KEYDOWN: {
      int n = s.list.Count();
      // An empty list ignores F4 as well as the arrows.
      if (n == 0) return 0;
      // With nothing selected both arrows pick item 0; at either end they stay on the last item
      // reached.
      if (wParam == VK_UP) UserSelect(window, s.current <= 0 ? 0 : s.current - 1);
      else if (wParam == VK_DOWN) UserSelect(window, s.current < 0 ? 0 : std::min(n - 1, s.current + 1));
      else if (wParam == VK_F4) SendMessage(window, CB_SHOWDROPDOWN, !s.dropped, 0);
      return 0;
    }
    case WM_KV_CLICK: UserSelect(window, static_cast<int>(wParam)); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | (HasEdit(window) ? DLGC_HASSETSEL : 0);
    case WM_SETFOCUS: NotifyParent(window, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Closing first makes CBN_CLOSEUP reach the parent before CBN_KILLFOCUS.
      if (s.dropped) SendMessage(window, CB_SHOWDROPDOWN, FALSE, 0);
      NotifyParent(window, CBN_KILLFOCUS);
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace win::detail
