// The list box: single, multiple and extended selection, sorted or in insertion order, item
// data, the searches, horizontal extent and columns, and the notifications a user's click sends.
//
// Invariants: a single-selection box has at most one selected item (its current selection); the
// caret index is a valid item or -1; notifications (LBN_*) go to the parent only for LBS_NOTIFY and
// only for what the user did, never for the program's own LB_SETCURSEL or LB_SETSEL.
//
// An owner-drawn box (LBS_OWNERDRAWFIXED / VARIABLE) asks its parent for item heights with
// WM_MEASUREITEM (once at creation for a fixed box, for every new item of a variable one) and has
// it draw with WM_DRAWITEM: the visible items whole at a paint, the items whose selection changed
// and the focus item as they change; every item that leaves it is announced with WM_DELETEITEM.
// Without LBS_HASSTRINGS its items hold only their data, and a sorted one asks the parent for
// the order (WM_COMPAREITEM).
#include <algorithm>
#include <cstring>

#include "platform/win/core.h"
#include "platform/win/device_context.h"
#include "platform/win/list_model.h"

namespace win::detail {

// Returns the place after all items that compare equal, so equal texts keep their order of
// arrival: "b" added to "a", "B", "c" goes to 2. The halving search relies on the items being in
// order already, ignoring case.
int TListModel::SortedPosition(std::string_view text) const {
  auto it = std::upper_bound(items.begin(), items.end(), text, [](std::string_view value, const TListItem& item) {
    return dos::CompareIgnoreCase(value, item.text) < 0;
  });
  return static_cast<int>(it - items.begin());
}

// Index -1 and an index equal to the count both append. Both error codes are negative, so callers
// test the result with >= 0. The caller must then run AfterInsert to move the stored indices.
int TListModel::Insert(int index, std::string_view text) {
  if (items.size() >= MAX_ITEMS) return LB_ERRSPACE;
  if (index == -1) index = Count();
  if (index < 0 || index > Count()) return LB_ERR;
  TListItem item;
  // A text longer than MAX_TEXT is cut, not refused.
  item.text = std::string(text.substr(0, MAX_TEXT));
  items.insert(items.begin() + index, item);
  return index;
}

bool TListModel::Erase(int index) {
  if (!Valid(index)) return false;
  items.erase(items.begin() + index);
  return true;
}

// The search begins after start, wraps round and looks at start last: with five items and start 3
// the order is 4, 0, 1, 2, 3. A start outside the list counts as -1, which begins at item 0.
int TListModel::Find(int start, std::string_view text, bool exact) const {
  int n = Count();
  if (n == 0) return LB_ERR;
  if (start < -1 || start >= n) start = -1;
  for (int step = 1; step <= n; ++step) {
    int index = (start + step) % n;
    std::string_view item = items[static_cast<std::size_t>(index)].text;
    // Without exact, the text need only begin the item, so an empty text matches the first item
    // looked at.
    if (exact ? dos::EqualsIgnoreCase(item, text) : (item.size() >= text.size() && dos::EqualsIgnoreCase(item.substr(0, text.size()), text)))
      return index;
  }
  return LB_ERR;
}

namespace {

// The indices here refer to places in the list, so AfterInsert and AfterErase must follow every
// insertion or removal. In a multiple or extended box the selection lives in the items' own flags,
// and current is not used for it.
struct TListBoxState : TControlState {
  TListModel list;
  int current = -1;  // single selection: the selected item
  int caret = -1;
  // The fixed end of a Shift range in an extended box; -1 until a click sets it.
  int anchor = -1;
  // The first item shown. ItemRect measures from it, so its top edge is at 0.
  int top = 0;
  int horizontalExtent = 0;
  int columnWidth = 0;
  int itemHeight = 16;  // every item of a fixed box
};

// An unknown window gives style 0, which makes every style test on it false.
DWORD StyleOf(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr ? entry->style : 0;
}

bool IsMulti(HWND window) { return (StyleOf(window) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

void Notify(HWND window, WORD code) {
  if (StyleOf(window) & LBS_NOTIFY) NotifyParent(window, code);
}

// Any invalid index, such as -1, just clears the selection. The function does not set current,
// which a single-selection caller must keep in step itself.
void SelectOnly(TListBoxState& s, int index) {
  for (auto& item : s.list.items) item.selected = false;
  if (s.list.Valid(index)) s.list.items[static_cast<std::size_t>(index)].selected = true;
}

// A click of the user on an item (or on nothing, for -1).
void Click(HWND window, int index, LPARAM flags) {
  // Also serves the keyboard, which passes flags 0. The selection and caret are final before the
  // parent is notified, so a handler that queries the box sees the new state.
  TListBoxState& s = ControlState<TListBoxState>(window);
  if (!s.list.Valid(index)) return;
  DWORD style = StyleOf(window);
  if (style & LBS_MULTIPLESEL) {
    auto& item = s.list.items[static_cast<std::size_t>(index)];
    item.selected = !item.selected;
  } else if (style & LBS_EXTENDEDSEL) {
    // The anchor stays where it is during Shift clicks, so the range can swing round it: with
    // anchor 2, a Shift click on 5 selects 2 to 5, and one on 1 then selects 1 to 2. Without a
    // valid anchor, the click is handled as if Shift were up.
    if ((flags & KV_CLICK_SHIFT) && s.list.Valid(s.anchor)) {
      // Holding Control as well adds the range to what is already selected.
      if (!(flags & KV_CLICK_CONTROL)) SelectOnly(s, -1);
      for (int i = std::min(s.anchor, index); i <= std::max(s.anchor, index); ++i)
        s.list.items[static_cast<std::size_t>(i)].selected = true;
    } else if (flags & KV_CLICK_CONTROL) {
      auto& item = s.list.items[static_cast<std::size_t>(index)];
      item.selected = !item.selected;
      s.anchor = index;
    } else {
      SelectOnly(s, index);
      s.anchor = index;
    }
  } else {
    s.current = index;
    SelectOnly(s, index);
  }
  s.caret = index;
  Changed(window, WindowChange::Content);
  Notify(window, LBN_SELCHANGE);
  // A double click reports the selection first and then the double click.
  if (flags & KV_CLICK_DOUBLE) Notify(window, LBN_DBLCLK);
}

// An item at or after the insertion point has moved down by one: with current 2, inserting at 2
// makes it 3. Values of -1 stay, since index is never negative here.
void AfterInsert(TListBoxState& s, int index) {
  if (s.current >= index) ++s.current;
  if (s.caret >= index) ++s.caret;
  if (s.anchor >= index) ++s.anchor;
  // A box without a caret gets one when an item goes in at 0, as the first item of an empty box
  // does.
  if (s.caret < 0) s.caret = index == 0 ? 0 : s.caret;
}

// Must run after the item is gone, because the caret is limited by the new count. Erasing the
// current or anchor item leaves -1, while the caret passes to the item that took its place.
// Erasing item 2 of three with the caret on it gives min(2, 1) = 1, and erasing the only item
// gives -1.
void AfterErase(TListBoxState& s, int index) {
  auto fix = [&](int& value) {
    if (value == index) value = -1;
    else if (value > index) --value;
  };
  fix(s.current);
  fix(s.anchor);
  if (s.caret == index) s.caret = std::min(index, s.list.Count() - 1);
  else if (s.caret > index) --s.caret;
}

bool IsOwnerDrawn(HWND window) { return (StyleOf(window) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn box without LBS_HASSTRINGS: LB_ADDSTRING's lParam is the item's data.
bool HoldsData(HWND window) { return IsOwnerDrawn(window) && (StyleOf(window) & LBS_HASSTRINGS) == 0; }

// Outside a variable box, or for an invalid index, the common height applies. ItemRect can
// therefore ask about item 0 of an empty box.
int HeightOf(HWND window, const TListBoxState& s, int index) {
  if ((StyleOf(window) & LBS_OWNERDRAWVARIABLE) && s.list.Valid(index))
    return s.list.items[static_cast<std::size_t>(index)].height;
  return s.itemHeight;
}

// Adds up heights from the top item, forwards or backwards; at most one of the loops runs. With
// top 2 and heights of 16, item 4 spans 32 to 48 and item 1 spans -16 to 0.
RECT ItemRect(HWND window, const TListBoxState& s, int index) {
  RECT client;
  GetClientRect(window, &client);
  int top = 0;
  for (int i = s.top; i < index; ++i) top += HeightOf(window, s, i);
  for (int i = index; i < s.top; ++i) top -= HeightOf(window, s, i);
  return RECT{0, top, client.right, top + HeightOf(window, s, index)};
}

// WM_MEASUREITEM to the parent: the height it gives, or the font's when it gives none.
int MeasureItem(HWND window, int index, DWORD data) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return 16;
  RECT client;
  GetClientRect(window, &client);
  MEASUREITEMSTRUCT measure;
  measure.CtlType = ODT_LISTBOX;
  measure.CtlID = static_cast<UINT>(entry->id);
  measure.itemID = static_cast<UINT>(index);
  measure.itemWidth = static_cast<UINT>(client.right);
  // The default is set beforehand, so a parent that ignores the message leaves 16.
  measure.itemHeight = 16;
  measure.itemData = data;
  HWND parent = entry->parent;
  if (parent != nullptr) SendMessage(parent, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  // Heights are held to 1 to 255, the range LB_SETITEMHEIGHT accepts: an answer of 300 becomes
  // 255, and 0 becomes 16.
  return measure.itemHeight > 0 ? static_cast<int>(std::min<UINT>(measure.itemHeight, 255)) : 16;
}

}  // namespace

// Stores what was drawn for one item. A window that is not a list box, or an index that names no
// item, is ignored; this includes the -1 of an empty box's focus, so that drawing is not kept.
void KeepItemDrawing(HWND window, int index, DrawingRecord record, bool whole) {
  TWindowEntry* entry = Find(window);
  auto* state = entry != nullptr ? dynamic_cast<TListBoxState*>(entry->control.get()) : nullptr;
  if (state == nullptr || index < 0 || !state->list.Valid(index)) return;
  auto& drawing = state->list.items[static_cast<std::size_t>(index)].drawing;
  if (whole || !drawing) {
    drawing = std::make_shared<DrawingRecord>(std::move(record));
  } else {
    // A selection or focus change adds its entries after those already kept, so they come on top
    // of the item's full drawing. The next whole drawing replaces the lot, which stops the record
    // from growing further.
    for (auto& drawn : record.entries) drawing->entries.push_back(std::move(drawn));
  }
  Changed(window, WindowChange::Content);
}

namespace {

// WM_DRAWITEM to the parent for one item (-1: the focus of an empty box); the drawing is kept
// with the item, whole for ODA_DRAWENTIRE and added to for a change of selection or focus.
void DrawItem(HWND window, int index, UINT action) {
  TWindowEntry* entry = Find(window);
  TListBoxState& s = ControlState<TListBoxState>(window);
  if (entry == nullptr || entry->parent == nullptr || (index != -1 && !s.list.Valid(index))) return;
  DRAWITEMSTRUCT draw;
  draw.CtlType = ODT_LISTBOX;
  draw.CtlID = static_cast<UINT>(entry->id);
  draw.itemID = static_cast<UINT>(index);
  draw.itemAction = action;
  if (index >= 0) {
    const TListItem& item = s.list.items[static_cast<std::size_t>(index)];
    if (item.selected) draw.itemState |= ODS_SELECTED;
    draw.itemData = item.data;
  }
  // In an empty box both index and caret are -1, so the focus state is set there too when the
  // window has the focus.
  if (index == s.caret && GetFocus() == window) draw.itemState |= ODS_FOCUS;
  if (!IsWindowEnabled(window)) draw.itemState |= ODS_DISABLED;
  draw.hwndItem = window;
  // With no item to measure, the rectangle is one item high and as wide as the client area.
  draw.rcItem = index >= 0 ? ItemRect(window, s, index) : RECT{0, 0, ItemRect(window, s, 0).right, s.itemHeight};
  draw.hDC = NewDc(DcKind::Item, window);
  if (TDcEntry* dc = FindDc(draw.hDC)) dc->record.bounds = draw.rcItem;
  SendMessage(entry->parent, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
  // The parent ran in between, so the device context is looked up again, and KeepItemDrawing finds
  // the window and item afresh. An item the parent removed gets no drawing.
  if (TDcEntry* dc = FindDc(draw.hDC)) KeepItemDrawing(window, index, std::move(dc->record), action == ODA_DRAWENTIRE);
  FreeDc(draw.hDC);
}

void PaintItems(HWND window) {
  PAINTSTRUCT paint;
  // BeginPaint and EndPaint only mark the window as painted, so that WM_PAINT does not come again.
  // The drawing itself goes through one device context per item in DrawItem.
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
  TListBoxState& s = ControlState<TListBoxState>(window);
  if (s.list.Count() == 0) {
    if (GetFocus() == window) DrawItem(window, -1, ODA_FOCUS);
    return;
  }
  RECT client;
  GetClientRect(window, &client);
  // The state is fetched anew at each step because the parent's WM_DRAWITEM handler may change the
  // list.
  for (int i = s.top; i < ControlState<TListBoxState>(window).list.Count(); ++i) {
    // An item that is partly visible is still drawn: with a client height of 40 and items of 16,
    // those at 0, 16 and 32 are drawn and the one at 48 ends the loop.
    if (ItemRect(window, ControlState<TListBoxState>(window), i).top >= client.bottom) break;
    DrawItem(window, i, ODA_DRAWENTIRE);
  }
}

// WM_DELETEITEM to the parent for an item about to go.
void DeleteItem(HWND window, int index) {
  // Must be called while the item is still in the list, since its data is read from there and the
  // index sent to the parent must still name it.
  TWindowEntry* entry = Find(window);
  TListBoxState& s = ControlState<TListBoxState>(window);
  if (entry == nullptr || entry->parent == nullptr || !s.list.Valid(index)) return;
  DELETEITEMSTRUCT item;
  item.CtlType = ODT_LISTBOX;
  item.CtlID = static_cast<UINT>(entry->id);
  item.itemID = static_cast<UINT>(index);
  item.hwndItem = window;
  item.itemData = s.list.items[static_cast<std::size_t>(index)].data;
  SendMessage(entry->parent, WM_DELETEITEM, 0, reinterpret_cast<LPARAM>(&item));
}

// Where a new item of the data goes in a sorted box without strings: after the items the parent
// does not put after it (WM_COMPAREITEM), found by halving.
int SortedPositionOfData(HWND window, DWORD data) {
  TWindowEntry* entry = Find(window);
  int low = 0, high = ControlState<TListBoxState>(window).list.Count();
  while (entry != nullptr && entry->parent != nullptr && low < high) {
    int middle = (low + high) / 2;
    COMPAREITEMSTRUCT compare;
    compare.CtlType = ODT_LISTBOX;
    compare.CtlID = static_cast<UINT>(entry->id);
    compare.hwndItem = window;
    // The new item has no place in the box yet, so its index is given as -1.
    compare.itemID1 = static_cast<UINT>(-1);
    compare.itemData1 = data;
    compare.itemID2 = static_cast<UINT>(middle);
    const TListModel& list = ControlState<TListBoxState>(window).list;
    // The parent's handler may have shortened the list since the count was taken.
    if (!list.Valid(middle)) break;
    compare.itemData2 = list.items[static_cast<std::size_t>(middle)].data;
    // A negative answer puts the new item before the middle one; equality puts it after. For data
    // 10, 20, 20, 30 and a new 20, the search compares items 2 and 3 and returns 3.
    if (SendMessage(entry->parent, WM_COMPAREITEM, 0, reinterpret_cast<LPARAM>(&compare)) < 0) high = middle;
    else low = middle + 1;
    // The window may be gone after the parent's handler, in which case the loop ends.
    entry = Find(window);
  }
  return low;
}

LRESULT ListBoxMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

// Owner-drawn boxes: what a message changed is drawn after it, as the system did.
LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsOwnerDrawn(window)) return ListBoxMessage(window, message, wParam, lParam);
  // The height is asked for before the creation message is handled, so it is in place before any
  // item is added.
  if (message == WM_CREATE && (StyleOf(window) & LBS_OWNERDRAWFIXED))
    ControlState<TListBoxState>(window).itemHeight = MeasureItem(window, 0, 0);
  // The parent hears of a deletion first, because after ListBoxMessage the item and its data no
  // longer exist.
  if (message == LB_DELETESTRING) DeleteItem(window, static_cast<int>(wParam));
  if (message == LB_RESETCONTENT || message == WM_DESTROY)
    for (int i = 0; i < ControlState<TListBoxState>(window).list.Count(); ++i) DeleteItem(window, i);
  if (message == LB_ADDSTRING && HoldsData(window) && (StyleOf(window) & LBS_SORT)) {
    // The parent orders the items; the box inserts where it says.
    int at = SortedPositionOfData(window, static_cast<DWORD>(lParam));
    // Going through this procedure again gives the item its measuring and redraw. The message is
    // now LB_INSERTSTRING, so this branch is not entered a second time.
    return ListBoxProc(window, LB_INSERTSTRING, static_cast<WPARAM>(at), lParam);
  }
  // The selection and caret are recorded before the message, so that what it changed can be found
  // by comparison afterwards.
  std::vector<bool> before;
  for (const auto& item : ControlState<TListBoxState>(window).list.items) before.push_back(item.selected);
  int caretBefore = ControlState<TListBoxState>(window).caret;
  LRESULT result = ListBoxMessage(window, message, wParam, lParam);
  TListBoxState& s = ControlState<TListBoxState>(window);
  // These messages shift items or their positions, so comparing old and new flags by index would
  // be meaningless. The whole box is invalidated instead.
  bool structural = message == LB_ADDSTRING || message == LB_INSERTSTRING || message == LB_DELETESTRING ||
                    message == LB_RESETCONTENT || message == LB_DIR || message == LB_SETITEMHEIGHT ||
                    message == LB_SETTOPINDEX;
  // A variable box measures the item once its index is known and its data stored. A negative
  // result means nothing was inserted and there is nothing to measure.
  if ((message == LB_ADDSTRING || message == LB_INSERTSTRING) && result >= 0 &&
      (StyleOf(window) & LBS_OWNERDRAWVARIABLE)) {
    int index = static_cast<int>(result);
    int height = MeasureItem(window, index, s.list.items[static_cast<std::size_t>(index)].data);
    // The state is looked up again because the parent handled WM_MEASUREITEM in between and may
    // have changed the list.
    TListBoxState& now = ControlState<TListBoxState>(window);
    if (now.list.Valid(index)) now.list.items[static_cast<std::size_t>(index)].height = height;
  }
  if (structural) {
    InvalidateRect(window, nullptr, TRUE);
    return result;
  }
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
    DrawItem(window, s.list.Count() == 0 ? -1 : s.caret, ODA_FOCUS);
    return result;
  }
  bool focused = GetFocus() == window;
  // The caret has already moved on, so DrawItem gives the old item no ODS_FOCUS and the parent can
  // remove its focus mark. The new caret item is drawn last, after the selection changes.
  if (focused && caretBefore != s.caret && s.list.Valid(caretBefore)) DrawItem(window, caretBefore, ODA_FOCUS);
  for (int pass = 0; pass < 2; ++pass) {
    // Items that lost the selection first, then those that gained it.
    for (int i = 0; i < static_cast<int>(before.size()); ++i) {
      TListBoxState& now = ControlState<TListBoxState>(window);
      if (!now.list.Valid(i)) break;
      bool selected = now.list.items[static_cast<std::size_t>(i)].selected;
      // Pass 0 draws items now unselected and pass 1 those now selected. When the selection moves
      // from 3 to 1, item 3 is still drawn first.
      if (selected != before[static_cast<std::size_t>(i)] && selected == (pass == 1)) DrawItem(window, i, ODA_SELECT);
    }
  }
  TListBoxState& now = ControlState<TListBoxState>(window);
  if (focused && caretBefore != now.caret && now.list.Valid(now.caret)) DrawItem(window, now.caret, ODA_FOCUS);
  return result;
}

namespace {

LRESULT ListBoxMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TListBoxState& s = ControlState<TListBoxState>(window);
  bool multi = IsMulti(window);
  bool holdsData = HoldsData(window);
  auto text = [&]() -> std::string_view {
    // When the box holds data, lParam is a number and must not be read as a pointer. A null
    // pointer counts as an empty text.
    const char* p = holdsData ? nullptr : reinterpret_cast<const char*>(lParam);
    return p != nullptr ? std::string_view(p) : std::string_view();
  };
  switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // Only a sorted box looks for a position; otherwise -1 appends.
      int index = message == LB_ADDSTRING ? ((StyleOf(window) & LBS_SORT) ? s.list.SortedPosition(text()) : -1)
                                          : static_cast<int>(static_cast<std::intptr_t>(wParam));
      if (message == LB_INSERTSTRING && static_cast<int>(wParam) == -1) index = -1;
      // A sorted box of this kind does not get here with LB_ADDSTRING, because ListBoxProc has
      // already turned it into an insertion at the parent's place.
      if (holdsData && message == LB_ADDSTRING) index = -1;  // no texts to sort by
      int at = s.list.Insert(index, text());
      // On failure the negative code is returned unchanged and the indices stay as they were.
      if (at >= 0) {
        if (holdsData) s.list.items[static_cast<std::size_t>(at)].data = static_cast<DWORD>(lParam);
        AfterInsert(s, at);
        Changed(window, WindowChange::Content);
      }
      return at;
    }
    case LB_DELETESTRING: {
      int index = static_cast<int>(wParam);
      if (!s.list.Erase(index)) return LB_ERR;
      // The order matters: AfterErase relies on the count without the erased item.
      AfterErase(s, index);
      Changed(window, WindowChange::Content);
      return s.list.Count();
    }
    case LB_RESETCONTENT:
      // The item heights, column width and horizontal extent outlive a reset; only the items and
      // the indices into them go.
      s.list.items.clear();
      s.current = s.caret = s.anchor = -1;
      s.top = 0;
      Changed(window, WindowChange::Content);
      return 0;
    case LB_GETCOUNT: return s.list.Count();
    case LB_GETTEXT: {
      // As Windows: the caller's buffer must hold LB_GETTEXTLEN + 1 bytes.
      int index = static_cast<int>(wParam);
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (!s.list.Valid(index) || buffer == nullptr) return LB_ERR;
      // Without strings the caller receives the item's DWORD instead of a text, so its buffer must
      // hold at least sizeof(DWORD) bytes.
      if (holdsData) {
        std::memcpy(buffer, &s.list.items[static_cast<std::size_t>(index)].data, sizeof(DWORD));
        return sizeof(DWORD);
      }
      const std::string& item = s.list.items[static_cast<std::size_t>(index)].text;
      // The terminating zero is copied too but not counted in the result.
      std::memcpy(buffer, item.c_str(), item.size() + 1);
      return static_cast<LRESULT>(item.size());
    }
    case LB_GETTEXTLEN: {
      int index = static_cast<int>(wParam);
      if (!s.list.Valid(index)) return LB_ERR;
      return holdsData ? static_cast<LRESULT>(sizeof(DWORD))
                       : static_cast<LRESULT>(s.list.items[static_cast<std::size_t>(index)].text.size());
    }
    case LB_SETCURSEL: {
      if (multi) return LB_ERR;
      int index = static_cast<int>(wParam);
      // An invalid index such as -1 clears the selection and returns LB_ERR, although the clearing
      // was done. The caret then stays where it was.
      s.current = s.list.Valid(index) ? index : -1;
      SelectOnly(s, s.current);
      if (s.current >= 0) s.caret = s.current;
      Changed(window, WindowChange::Content);
      return s.current >= 0 ? s.current : LB_ERR;
    }
    case LB_GETCURSEL:
      // A box with multiple selection has no single current item, so the caret is reported in its
      // place.
      if (multi) return s.list.Valid(s.caret) ? s.caret : LB_ERR;
      return s.list.Valid(s.current) ? s.current : LB_ERR;
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      int index = static_cast<int>(lParam);
      // Index -1 sets or clears every item and leaves the caret; a single index moves the caret to
      // that item.
      if (index == -1) {
        for (auto& item : s.list.items) item.selected = wParam != 0;
      } else {
        if (!s.list.Valid(index)) return LB_ERR;
        s.list.items[static_cast<std::size_t>(index)].selected = wParam != 0;
        s.caret = index;
      }
      Changed(window, WindowChange::Content);
      return 0;
    }
    case LB_SELITEMRANGE: {
      if (!multi) return LB_ERR;
      int first = LOWORD(lParam), last = HIWORD(lParam);
      // The ends may come in either order and are cut to the list: with five items, 9 and 3 select
      // items 3 and 4. An empty list gives an upper end of -1, so nothing happens.
      for (int i = std::max(0, std::min(first, last)); i <= std::min(s.list.Count() - 1, std::max(first, last)); ++i)
        s.list.items[static_cast<std::size_t>(i)].selected = wParam != 0;
      Changed(window, WindowChange::Content);
      return 0;
    }
    case LB_GETSEL: {
      int index = static_cast<int>(wParam);
      if (!s.list.Valid(index)) return LB_ERR;
      return s.list.items[static_cast<std::size_t>(index)].selected ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
      if (!multi) return LB_ERR;
      return std::count_if(s.list.items.begin(), s.list.items.end(), [](const TListItem& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int room = static_cast<int>(wParam);
      int n = 0;
      // Stops when the caller's array is full, so the result can be less than LB_GETSELCOUNT. A
      // null array gives 0.
      for (int i = 0; i < s.list.Count() && n < room && out != nullptr; ++i)
        if (s.list.items[static_cast<std::size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return s.list.Find(static_cast<int>(wParam), text(), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      if (multi) return LB_ERR;
      // Matches by beginning, not by whole text. When nothing is found, the selection stays as it
      // was.
      int index = s.list.Find(static_cast<int>(wParam), text(), false);
      if (index < 0) return LB_ERR;
      s.current = s.caret = index;
      SelectOnly(s, index);
      Changed(window, WindowChange::Content);
      return index;
    }
    case LB_SETITEMDATA: {
      int index = static_cast<int>(wParam);
      if (!s.list.Valid(index)) return LB_ERR;
      s.list.items[static_cast<std::size_t>(index)].data = static_cast<DWORD>(lParam);
      return 0;
    }
    case LB_GETITEMDATA: {
      int index = static_cast<int>(wParam);
      if (!s.list.Valid(index)) return LB_ERR;
      return static_cast<LRESULT>(s.list.items[static_cast<std::size_t>(index)].data);
    }
    case LB_SETHORIZONTALEXTENT: s.horizontalExtent = static_cast<int>(wParam); Changed(window, WindowChange::Content); return 0;
    case LB_GETHORIZONTALEXTENT: return s.horizontalExtent;
    case LB_SETCOLUMNWIDTH: s.columnWidth = static_cast<int>(wParam); Changed(window, WindowChange::Content); return 0;
    case LB_SETTOPINDEX: {
      int index = static_cast<int>(wParam);
      if (!s.list.Valid(index)) return LB_ERR;
      s.top = index;
      return 0;
    }
    case LB_GETTOPINDEX: return s.top;
    case LB_SETCARETINDEX: {
      int index = static_cast<int>(wParam);
      if (!s.list.Valid(index)) return LB_ERR;
      // In an owner-drawn box, ListBoxProc notices the changed caret and redraws the focus on both
      // items if the window has the focus.
      s.caret = index;
      return 0;
    }
    case LB_GETCARETINDEX: return s.caret;
    case LB_GETITEMRECT: {
      int index = static_cast<int>(wParam);
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!s.list.Valid(index) || rect == nullptr) return LB_ERR;
      *rect = ItemRect(window, s, index);
      return 0;
    }
    case LB_SETITEMHEIGHT: {
      int height = static_cast<int>(LOWORD(lParam));
      if (height <= 0 || height > 255) return LB_ERR;
      // In a variable box wParam names the one item to change; in other boxes the height applies
      // to all items and wParam is ignored.
      if (StyleOf(window) & LBS_OWNERDRAWVARIABLE) {
        int index = static_cast<int>(wParam);
        if (!s.list.Valid(index)) return LB_ERR;
        s.list.items[static_cast<std::size_t>(index)].height = height;
      } else {
        s.itemHeight = height;
      }
      return 0;
    }
    case LB_GETITEMHEIGHT: return HeightOf(window, s, static_cast<int>(wParam));
    case WM_PAINT:
      if (!IsOwnerDrawn(window)) return DefWindowProc(window, message, wParam, lParam);
      PaintItems(window);
      return 0;
    case LB_DIR: {
      // Files of a pattern, as DlgDirList fills a box.
      int last = LB_ERR;
      TWindowEntry* entry = Find(window);
      if (entry == nullptr) return LB_ERR;
      bool ok = true;
      std::vector<std::string> names = DirectoryListEntries(text(), static_cast<UINT>(wParam), ok);
      if (!ok) return LB_ERR;
      // Names are added by message, not directly, so each one passes through sorting and, in an
      // owner-drawn box, measuring. The result is the index given to the last name, or LB_ERR when
      // there were none.
      for (const std::string& name : names) last = static_cast<int>(SendMessage(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
      return last;
    }
    case WM_KV_CLICK: Click(window, static_cast<int>(wParam), lParam); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: Notify(window, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Notify(window, LBN_KILLFOCUS); return 0;
    case WM_KEYDOWN: {
      int n = s.list.Count();
      if (n == 0) return 0;
      // Keys move from the caret in a multiple or extended box and from the selected item in a
      // single one. Either may be -1.
      int from = multi ? s.caret : s.current;
      int to = from;
      switch (wParam) {
        case VK_UP: to = from <= 0 ? 0 : from - 1; break;
        case VK_DOWN: to = from < 0 ? 0 : std::min(n - 1, from + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_PRIOR: to = std::max(0, from - 8); break;
        // With nothing selected, paging counts from item 0: in a list of 20, -1 leads to 8 and 15
        // leads to 19.
        case VK_NEXT: to = std::min(n - 1, std::max(0, from) + 8); break;
        default: return 0;
      }
      // In an LBS_MULTIPLESEL box the keys move only the caret, and the space bar toggles the
      // item. In other boxes a key acts as a plain click, so it selects and notifies even at the
      // end of the list, where the item stays the same.
      if (StyleOf(window) & LBS_MULTIPLESEL) {
        s.caret = to;
        Changed(window, WindowChange::Content);
      } else {
        Click(window, to, 0);
      }
      return 0;
    }
    case WM_CHAR: {
      char ch = static_cast<char>(wParam);
      if (ch == ' ' && (StyleOf(window) & LBS_MULTIPLESEL)) {
        // A caret of -1 does no harm, since Click ignores an invalid index.
        Click(window, s.caret, 0);
        return 0;
      }
      if (static_cast<unsigned char>(ch) < 32) return 0;
      // The search begins after the present item, so repeating a letter steps through the items
      // that begin with it: from "Ada" in "Ada", "Alan", "Bob", the letter "a" goes to "Alan" and
      // then back to "Ada".
      int index = s.list.Find(multi ? s.caret : s.current, std::string(1, ch), false);
      if (index >= 0) Click(window, index, 0);
      return 0;
    }
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

}  // namespace win::detail

namespace win {

// Returns null for a window that is not a list box, for an invalid index and for an item not drawn
// yet. The item keeps ownership, so the pointer must not be held across a removal or a whole
// redraw of that item; later focus and selection drawing is added to the same record.
const DrawingRecord* ListItemDrawing(HWND listBox, int index) {
  detail::TWindowEntry* entry = detail::Find(listBox);
  if (entry == nullptr) return nullptr;
  auto* state = dynamic_cast<detail::TListBoxState*>(entry->control.get());
  if (state == nullptr || !state->list.Valid(index)) return nullptr;
  return state->list.items[static_cast<std::size_t>(index)].drawing.get();
}

}  // namespace win
