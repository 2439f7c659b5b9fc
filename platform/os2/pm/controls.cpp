// The PM control classes on the core's controls: list box (with the owner-draw flow), entry
// field, multi-line edit, buttons, statics, scroll bars.
//
// Each control is the core's control of the matching class, subclassed by the PM thunk; its PM
// procedure turns the PM control messages into the core's and leaves everything else to the
// core control. An owner-drawn list asks its owner for the item height once, when it is made, and
// sends WM_DRAWITEM for every visible item when it is painted and for the two items whose
// selection changed (state and old state differ), so the owner can tell a state change from a
// full draw.
#include <algorithm>
#include <cstring>

#include "platform/os2/pm/pm_internal.h"

namespace os2pm::detail {
namespace {

// The window that receives this control's WM_CONTROL and WM_DRAWITEM messages. AdoptControl
// applies the same fallback to the parent when it fills the record.
HWND OwnerOf(const TPmWindow& record) { return record.owner != nullptr ? record.owner : record.parent; }

// Sends to the control's own window through its current window procedure; ControlDefault instead
// calls the saved core procedure directly for a translated key.
LRESULT Core(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessage(window, message, wParam, lParam);
}

// Reads the low half as signed, so 0xFFFF becomes -1 and the negative special positions can be
// compared as such.
SHORT Short(MPARAM m) { return static_cast<SHORT>(SHORT1FROMMP(m)); }

// Asks for the length first and reserves one byte more for the terminator, then cuts the string at
// the first NUL. An index the core rejects gives an empty string.
std::string ItemText(HWND list, int index) {
  const LRESULT length = Core(list, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  Core(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Orders like strcmp, but on upper-cased bytes: "ab" against "ABC" is equal for two characters,
// then the shorter one comes first, giving -1. The cast to unsigned char is needed because toupper
// is undefined for negative values other than EOF.
int CompareNoCase(const std::string& a, const std::string& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int x = std::toupper(static_cast<unsigned char>(a[i])), y = std::toupper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Has the owner paint one item. Equal states ask for a full draw, differing states report a
// selection change; DrawVisibleItems uses the first form and ListSelectionChanged the second.
void DrawItem(HWND list, TPmWindow& record, int index, bool selected, bool wasSelected) {
  const int top = static_cast<int>(Core(list, LB_GETTOPINDEX));
  RECT area{};
  ::GetClientRect(list, &area);
  OWNERITEM item;
  item.hwnd = list;

  item.fsState = selected;
  item.fsStateOld = wasSelected;
  item.idItem = static_cast<SHORT>(index);
  // The item handle set with LM_SETITEMHANDLE lives in the core's item data, so the owner gets it
  // back here.
  item.hItem = static_cast<ULONG>(Core(list, LB_GETITEMDATA, static_cast<WPARAM>(index)));
  item.rclItem.xLeft = 0;
  item.rclItem.xRight = area.right;
  // PM rectangles count upwards from the bottom edge, the core's rows downwards from the top. With
  // a client height of 100, items 16 high and top index 2, item 3 gets yTop 100 - 16 = 84 and
  // yBottom 68.
  item.rclItem.yTop = area.bottom - (index - top) * record.itemHeight;
  item.rclItem.yBottom = item.rclItem.yTop - record.itemHeight;
  item.hps = OpenItemSpace(list, item.rclItem);
  // Answered FALSE for a change of state alone, the list inverts the item itself.
  const bool whole = selected == wasSelected;
  // The owner runs its own code here and may destroy the list, so nothing below reads the record
  // again; only local values are used.
  const MRESULT drawn = WinSendMsg(OwnerOf(record), WM_DRAWITEM, MPFROMSHORT(record.id), &item);
  if (drawn == nullptr && !whole) (void)WinInvertRect(item.hps, &item.rclItem);
  // Must follow every OpenItemSpace, whatever the owner answered.
  CloseItemSpace(item.hps, index, whole);
}

void DrawVisibleItems(HWND list, TPmWindow& record) {
  const int count = static_cast<int>(Core(list, LB_GETCOUNT));
  const int selected = static_cast<int>(Core(list, LB_GETCURSEL));
  RECT area{};
  ::GetClientRect(list, &area);
  // Rounds up so that a partly visible last row is drawn too: 100 high with items of 16 gives 115
  // / 16 = 7 rows. Without a positive height the division is avoided and the item count is the
  // limit.
  const int rows = record.itemHeight > 0 ? (area.bottom + record.itemHeight - 1) / record.itemHeight : count;
  const int top = static_cast<int>(Core(list, LB_GETTOPINDEX));
  for (int index = top; index < count && index < top + rows; ++index) {
    DrawItem(list, record, index, index == selected, index == selected);
    // The owner may have destroyed the list while drawing; the record is then gone and must not be
    // touched.
    if (Find(list) == nullptr) return;
  }
  // Remembers the selection just painted, which ListSelectionChanged compares with the current one
  // to find the items to redraw.
  record.drawnSelection = selected;
}

// Answers the PM list messages from the core list box. Core errors are negative and are turned
// into the PM answer of each message: LIT_ERROR, LIT_NONE, FALSE or 0.
MRESULT ListBoxProc(HWND list, TPmWindow& record, USHORT message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case LM_QUERYITEMCOUNT: return MRFROMSHORT(static_cast<USHORT>(Core(list, LB_GETCOUNT)));
    case LM_INSERTITEM: {
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      const std::string item = text != nullptr ? text : "";
      int at = Short(mp1);
      const int count = static_cast<int>(Core(list, LB_GETCOUNT));
      // A linear search that relies on the items already being in order. Equal items are passed
      // over, so a new one lands behind them: "Pear" inserted into "Apple", "pear" gets index 2.
      if (at == LIT_SORTASCENDING) {
        at = 0;
        while (at < count && CompareNoCase(ItemText(list, at), item) <= 0) ++at;
      } else if (at < 0 || at > count) {
        // Any other negative position, or one beyond the count, appends.
        at = count;
      }
      const LRESULT index = Core(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item.c_str()));
      if (index < 0) return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
      ::InvalidateRect(list, nullptr, TRUE);
      return MRFROMSHORT(static_cast<USHORT>(index));
    }
    case LM_SETITEMTEXT: {
      const int index = Short(mp1);
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      if (index < 0 || index >= Core(list, LB_GETCOUNT)) return MRFROMSHORT(FALSE);
      // The text is replaced by deleting and reinserting the item, which loses its handle and its
      // selection; both are therefore read before the delete and put back afterwards.
      const LRESULT data = Core(list, LB_GETITEMDATA, static_cast<WPARAM>(index));
      const LRESULT selected = Core(list, LB_GETCURSEL);
      Core(list, LB_DELETESTRING, static_cast<WPARAM>(index));
      Core(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
      Core(list, LB_SETITEMDATA, static_cast<WPARAM>(index), data);
      if (selected == index) Core(list, LB_SETCURSEL, static_cast<WPARAM>(index));
      ::InvalidateRect(list, nullptr, TRUE);
      return MRFROMSHORT(TRUE);
    }
    case LM_QUERYITEMTEXTLENGTH: {
      const LRESULT length = Core(list, LB_GETTEXTLEN, static_cast<WPARAM>(Short(mp1)));
      return MRFROMSHORT(static_cast<USHORT>(length < 0 ? LIT_ERROR : length));
    }
    case LM_QUERYITEMTEXT: {
      const int index = Short(mp1);
      const int room = SHORT2FROMMP(mp1);
      char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
      if (buffer == nullptr || room <= 0 || index < 0 || index >= Core(list, LB_GETCOUNT)) return MRFROMSHORT(0);
      const std::string text = ItemText(list, index);
      // The room includes the terminator: with room 4, "Hello" is cut to "Hel", the NUL goes to
      // buffer[3] and the answer is 3.
      const std::size_t copied = std::min<std::size_t>(text.size(), static_cast<std::size_t>(room - 1));
      std::memcpy(buffer, text.data(), copied);
      buffer[copied] = 0;
      return MRFROMSHORT(static_cast<USHORT>(copied));
    }
    case LM_SETITEMHANDLE:
      return MRFROMSHORT(Core(list, LB_SETITEMDATA, static_cast<WPARAM>(Short(mp1)), static_cast<LPARAM>(LONGFROMMP(mp2))) >= 0);
    case LM_QUERYITEMHANDLE: return MRFROMLONG(static_cast<ULONG>(Core(list, LB_GETITEMDATA, static_cast<WPARAM>(Short(mp1)))));
    case LM_DELETEITEM: {
      // On success the core answers with the number of items left, which is passed on; an error
      // becomes 0.
      const LRESULT left = Core(list, LB_DELETESTRING, static_cast<WPARAM>(Short(mp1)));
      ::InvalidateRect(list, nullptr, TRUE);
      return MRFROMSHORT(static_cast<USHORT>(left < 0 ? 0 : left));
    }
    case LM_DELETEALL:
      Core(list, LB_RESETCONTENT);
      // Forgets the drawn item along with the content. If the old index stayed, selecting the same
      // index in a refilled list before the next paint would look like no change and not be drawn.
      record.drawnSelection = -1;
      ::InvalidateRect(list, nullptr, TRUE);
      return MRFROMSHORT(TRUE);
    case LM_SELECTITEM: {
      const int index = Short(mp1);
      const bool select = SHORT1FROMMP(mp2) != 0;
      if (index < 0 || index >= Core(list, LB_GETCOUNT)) return MRFROMSHORT(FALSE);
      const LRESULT before = Core(list, LB_GETCURSEL);
      // Index -1 is the core's way to clear the selection.
      Core(list, LB_SETCURSEL, select ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1));
      // The selection is compared before and after, so selecting the item that is already selected
      // neither redraws nor notifies. After a real change the items are redrawn first, then the
      // owner hears LN_SELECT.
      if (Core(list, LB_GETCURSEL) != before) {
        ListSelectionChanged(list);
        WinSendMsg(OwnerOf(record), WM_CONTROL, MPFROM2SHORT(record.id, LN_SELECT), MPFROMHWND(list));
      }
      return MRFROMSHORT(TRUE);
    }
    case LM_QUERYSELECTION: {
      const LRESULT selected = Core(list, LB_GETCURSEL);
      // Callers walk the selection by passing the last answer back in. With item 3 selected,
      // LIT_FIRST gives 3, and asking again with 3 gives LIT_NONE, which ends the walk.
      if (selected < 0 || (Short(mp1) != LIT_FIRST && selected <= Short(mp1))) return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
      return MRFROMSHORT(static_cast<USHORT>(selected));
    }
    case LM_SETTOPINDEX: return MRFROMSHORT(Core(list, LB_SETTOPINDEX, static_cast<WPARAM>(Short(mp1))) >= 0);
    case LM_QUERYTOPINDEX: return MRFROMSHORT(static_cast<USHORT>(Core(list, LB_GETTOPINDEX)));
    case LM_SEARCHSTRING: {
      constexpr USHORT LSS_PREFIX = 0x0002;
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      const int start = static_cast<SHORT>(SHORT2FROMMP(mp1));
      // With the prefix flag an item matches when it begins with the text, otherwise only when the
      // whole text is equal.
      const UINT how = (SHORT1FROMMP(mp1) & LSS_PREFIX) != 0 ? LB_FINDSTRING : LB_FINDSTRINGEXACT;
      // The core searches from the item after the start index, so -1 begins at the first item.
      const LRESULT found = Core(list, how, static_cast<WPARAM>(start == LIT_FIRST ? -1 : start),
                                 reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
      return MRFROMSHORT(static_cast<USHORT>(found < 0 ? LIT_NONE : found));
    }
    case LM_SETITEMHEIGHT:
      // Changes only the record; the new height takes effect when items are next drawn.
      record.itemHeight = Short(mp1);
      return MRFROMSHORT(TRUE);
    case WM_PAINT:
      // An owner-drawn list is painted item by item through the owner before the message goes on
      // to the default handling.
      if (record.style & LS_OWNERDRAW) DrawVisibleItems(list, record);
      return ControlDefault(list, record, message, mp1, mp2);
    default: return ControlDefault(list, record, message, mp1, mp2);
  }
}

// The combo box counterpart of ListBoxProc: it answers the same LM_ messages, but through the
// core's CB_ messages, and leaves all drawing to the core.
MRESULT ComboBoxProc(HWND combo, TPmWindow& record, USHORT message, MPARAM mp1, MPARAM mp2) {
  // Worked out for every message, but meaningful only where mp1 carries an item index. The sign is
  // kept, so -1 reaches the core as -1.
  const auto index = static_cast<WPARAM>(Short(mp1));
  switch (message) {
    case LM_QUERYITEMCOUNT: return MRFROMSHORT(static_cast<USHORT>(Core(combo, CB_GETCOUNT)));
    case LM_INSERTITEM: {
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      const int count = static_cast<int>(Core(combo, CB_GETCOUNT));
      // Any negative position, or one past the count, appends.
      const int at = Short(mp1) < 0 || Short(mp1) > count ? count : Short(mp1);
      const LRESULT made = Core(combo, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
      return MRFROMSHORT(static_cast<USHORT>(made < 0 ? LIT_ERROR : made));
    }
    case LM_DELETEITEM: return MRFROMSHORT(static_cast<USHORT>(std::max<LRESULT>(0, Core(combo, CB_DELETESTRING, index))));
    case LM_DELETEALL: Core(combo, CB_RESETCONTENT); return MRFROMSHORT(TRUE);
    case LM_SELECTITEM: {
      const LRESULT before = Core(combo, CB_GETCURSEL);
      Core(combo, CB_SETCURSEL, SHORT1FROMMP(mp2) != 0 ? index : static_cast<WPARAM>(-1));
      if (Core(combo, CB_GETCURSEL) != before)
        WinSendMsg(OwnerOf(record), WM_CONTROL, MPFROM2SHORT(record.id, CBN_LBSELECT), MPFROMHWND(combo));
      return MRFROMSHORT(TRUE);
    }
    case LM_QUERYSELECTION: {
      const LRESULT selected = Core(combo, CB_GETCURSEL);
      return MRFROMSHORT(static_cast<USHORT>(selected < 0 ? LIT_NONE : selected));
    }
    case LM_QUERYITEMTEXTLENGTH: return MRFROMSHORT(static_cast<USHORT>(Core(combo, CB_GETLBTEXTLEN, index)));
    case LM_QUERYITEMTEXT: {
      const int room = SHORT2FROMMP(mp1);
      char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
      const LRESULT length = Core(combo, CB_GETLBTEXTLEN, index);
      if (buffer == nullptr || room <= 0 || length < 0) return MRFROMSHORT(0);
      std::string text(static_cast<std::size_t>(length) + 1, '\0');
      Core(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
      // Room for one byte copies nothing and leaves just the terminator, so the buffer is a valid
      // empty string.
      const std::size_t copied = std::min<std::size_t>(static_cast<std::size_t>(length), static_cast<std::size_t>(room - 1));
      std::memcpy(buffer, text.data(), copied);
      buffer[copied] = 0;
      return MRFROMSHORT(static_cast<USHORT>(copied));
    }
    case LM_SETITEMHANDLE: return MRFROMSHORT(Core(combo, CB_SETITEMDATA, index, static_cast<LPARAM>(LONGFROMMP(mp2))) >= 0);
    case LM_QUERYITEMHANDLE: return MRFROMLONG(static_cast<ULONG>(Core(combo, CB_GETITEMDATA, index)));
    case LM_SEARCHSTRING: {
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      const LRESULT found = Core(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
      return MRFROMSHORT(static_cast<USHORT>(found < 0 ? LIT_NONE : found));
    }
    default: return ControlDefault(combo, record, message, mp1, mp2);
  }
}

// Unqualified EM_ names are the PM messages and ::EM_ names the core's. Many are spelled the same,
// so losing the :: would still compile but send the core the PM number.
MRESULT EntryProc(HWND entry, TPmWindow& record, USHORT message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case EM_SETTEXTLIMIT: Core(entry, ::EM_LIMITTEXT, SHORT1FROMMP(mp1)); return MRFROMSHORT(TRUE);
    case EM_QUERYSEL: {
      // The core packs the start into the low word and the end into the high word, the same order
      // as the PM answer.
      const LRESULT sel = Core(entry, ::EM_GETSEL);
      return MRFROM2SHORT(LOWORD(sel), HIWORD(sel));
    }
    case EM_SETSEL: Core(entry, ::EM_SETSEL, 0, MAKELPARAM(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1))); return MRFROMSHORT(TRUE);
    case EM_QUERYCHANGED: {
      // Asking also clears the flag: a second query without an edit in between answers FALSE.
      const bool changed = Core(entry, ::EM_GETMODIFY) != 0;
      Core(entry, ::EM_SETMODIFY, FALSE);
      return MRFROMSHORT(changed);
    }
    case EM_SETREADONLY: {
      // The answer is the earlier state, so it has to be read from the style before the change.
      const bool was = (::GetWindowLong(entry, GWL_STYLE) & ::ES_READONLY) != 0;
      Core(entry, ::EM_SETREADONLY, SHORT1FROMMP(mp1) != 0);
      return MRFROMSHORT(was);
    }
    case EM_QUERYREADONLY: return MRFROMSHORT((::GetWindowLong(entry, GWL_STYLE) & ::ES_READONLY) != 0);
    case EM_SETINSERTMODE: return MRFROMSHORT(TRUE);  // the core's fields always insert
    default: return ControlDefault(entry, record, message, mp1, mp2);
  }
}

// Multi-line counterpart of EntryProc, on the same core edit control. Text positions are longs on
// the PM side, while the core packs a selection into two 16-bit halves.
MRESULT MleProc(HWND mle, TPmWindow& record, USHORT message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case MLM_SETTEXTLIMIT: Core(mle, ::EM_LIMITTEXT, LONGFROMMP(mp1)); return MRFROMSHORT(TRUE);
    case MLM_SETREADONLY: {
      const bool was = (::GetWindowLong(mle, GWL_STYLE) & ::ES_READONLY) != 0;
      Core(mle, ::EM_SETREADONLY, SHORT1FROMMP(mp1) != 0);
      return MRFROMSHORT(was);
    }
    case MLM_QUERYREADONLY: return MRFROMSHORT((::GetWindowLong(mle, GWL_STYLE) & ::ES_READONLY) != 0);
    case MLM_SETCHANGED: {
      const bool was = Core(mle, ::EM_GETMODIFY) != 0;
      Core(mle, ::EM_SETMODIFY, SHORT1FROMMP(mp1) != 0);
      return MRFROMSHORT(was);
    }
    // Unlike EM_QUERYCHANGED of the entry field, this leaves the flag alone; a program resets it
    // with MLM_SETCHANGED.
    case MLM_QUERYCHANGED: return MRFROMSHORT(Core(mle, ::EM_GETMODIFY) != 0);
    case MLM_QUERYTEXTLENGTH: return MRFROMLONG(static_cast<ULONG>(::GetWindowTextLength(mle)));
    // MAKELPARAM keeps the low 16 bits of each end, so positions have to stay within 65535.
    case MLM_SETSEL: Core(mle, ::EM_SETSEL, 0, MAKELPARAM(LONGFROMMP(mp1), LONGFROMMP(mp2))); return MRFROMSHORT(TRUE);
    case MLM_QUERYSEL: {
      const LRESULT sel = Core(mle, ::EM_GETSEL);
      const USHORT which = SHORT1FROMMP(mp1);
      return MRFROMLONG(which == MLFQS_MAXSEL ? HIWORD(sel) : LOWORD(sel));
    }
    case MLM_INSERT: {
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp1));
      const bool readOnly = (::GetWindowLong(mle, GWL_STYLE) & ::ES_READONLY) != 0;
      // Read-only is lifted just for the insertion and put back only if it was set, so the field
      // ends in the state it started in.
      if (readOnly) Core(mle, ::EM_SETREADONLY, FALSE);
      Core(mle, ::EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
      if (readOnly) Core(mle, ::EM_SETREADONLY, TRUE);
      return MRFROMLONG(text != nullptr ? static_cast<ULONG>(std::strlen(text)) : 0);
    }
    case MLM_DELETE: {
      const int length = ::GetWindowTextLength(mle);
      // Both ends are kept inside the text. With length 10, start 8 and count 5, the range becomes
      // 8 to 10 and the answer is 2; a negative count deletes nothing.
      const int from = std::clamp(static_cast<int>(LONGFROMMP(mp1)), 0, length);
      const int to = std::clamp(from + static_cast<int>(LONGFROMMP(mp2)), from, length);
      std::string text(static_cast<std::size_t>(length) + 1, '\0');
      ::GetWindowText(mle, text.data(), length + 1);
      // Drops the extra byte that held the terminator, so that erase works on the text alone.
      text.resize(static_cast<std::size_t>(length));
      text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
      ::SetWindowText(mle, text.c_str());
      return MRFROMLONG(static_cast<ULONG>(to - from));
    }
    // Goes from the first visible line to the index of that line's first character.
    case MLM_QUERYFIRSTCHAR: return MRFROMLONG(static_cast<ULONG>(Core(mle, ::EM_LINEINDEX, static_cast<WPARAM>(Core(mle, ::EM_GETFIRSTVISIBLELINE)))));
    case MLM_SETFIRSTCHAR: {
      const LRESULT line = Core(mle, ::EM_LINEFROMCHAR, LONGFROMMP(mp1));
      const LRESULT first = Core(mle, ::EM_GETFIRSTVISIBLELINE);
      Core(mle, ::EM_LINESCROLL, 0, MAKELPARAM(static_cast<WORD>(line - first), 0));
      return MRFROMSHORT(TRUE);
    }
    case MLM_SETFONT: {
      const auto* font = static_cast<const FATTRS*>(PVOIDFROMMP(mp1));
      if (font == nullptr) return MRFROMSHORT(FALSE);
      // Copied into the record, so the caller's structure need not outlive the message;
      // MLM_QUERYFONT hands this copy back.
      record.font = *font;
      return MRFROMSHORT(TRUE);
    }
    case MLM_QUERYFONT: {
      auto* font = static_cast<FATTRS*>(PVOIDFROMMP(mp1));
      if (font == nullptr) return MRFROMSHORT(FALSE);
      *font = record.font;
      return MRFROMSHORT(TRUE);
    }
    case MLM_DISABLEREFRESH: Core(mle, ::WM_SETREDRAW, FALSE); return MRFROMSHORT(TRUE);
    case MLM_ENABLEREFRESH: Core(mle, ::WM_SETREDRAW, TRUE); return MRFROMSHORT(TRUE);
    default: return ControlDefault(mle, record, message, mp1, mp2);
  }
}

MRESULT ButtonProc(HWND button, TPmWindow& record, USHORT message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case BM_QUERYCHECK: return MRFROMSHORT(static_cast<USHORT>(Core(button, ::BM_GETCHECK)));
    case BM_SETCHECK: {
      // Read before the new state is set, because the answer is the previous one.
      const LRESULT was = Core(button, ::BM_GETCHECK);
      Core(button, ::BM_SETCHECK, SHORT1FROMMP(mp1));
      return MRFROMSHORT(static_cast<USHORT>(was));
    }
    case BM_CLICK: Core(button, ::WM_KV_CLICK); return nullptr;
    case BM_SETDEFAULT: return MRFROMSHORT(TRUE);
    default: return ControlDefault(button, record, message, mp1, mp2);
  }
}

MRESULT ScrollBarProc(HWND bar, TPmWindow& record, USHORT message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    // The range is set first and without a redraw, so the position that follows is applied against
    // the new limits and the bar is repainted once.
    case SBM_SETSCROLLBAR:
      ::SetScrollRange(bar, ::SB_CTL, static_cast<SHORT>(SHORT1FROMMP(mp2)), static_cast<SHORT>(SHORT2FROMMP(mp2)), FALSE);
      ::SetScrollPos(bar, ::SB_CTL, static_cast<SHORT>(SHORT1FROMMP(mp1)), TRUE);
      return MRFROMSHORT(TRUE);
    case SBM_SETPOS: ::SetScrollPos(bar, ::SB_CTL, static_cast<SHORT>(SHORT1FROMMP(mp1)), TRUE); return MRFROMSHORT(TRUE);
    case SBM_QUERYPOS: return MRFROMSHORT(static_cast<USHORT>(::GetScrollPos(bar, ::SB_CTL)));
    case SBM_QUERYRANGE: {
      int lo = 0, hi = 0;
      ::GetScrollRange(bar, ::SB_CTL, &lo, &hi);
      return MRFROM2SHORT(static_cast<USHORT>(lo), static_cast<USHORT>(hi));
    }
    default: return ControlDefault(bar, record, message, mp1, mp2);
  }
}

// The PM WM_CHAR of a program (not the core's key in flight) as the core key message.
bool CoreKeyOf(MPARAM mp1, MPARAM mp2, UINT& message, WPARAM& wParam) {
  const USHORT fs = SHORT1FROMMP(mp1);
  const USHORT ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
  struct TPair {
    USHORT pm;
    UINT core;
  };
  // Pairs each PM virtual key with the core's, whose numbers are a separate set. VK_NEWLINE and
  // VK_ENTER both become ::VK_RETURN; a key missing here is not translated.
  static constexpr TPair KEYS[] = {{VK_BACKSPACE, ::VK_BACK}, {VK_TAB, ::VK_TAB},     {VK_NEWLINE, ::VK_RETURN},
                                   {VK_ENTER, ::VK_RETURN},   {VK_ESC, ::VK_ESCAPE},  {VK_SPACE, ::VK_SPACE},
                                   {VK_HOME, ::VK_HOME},      {VK_END, ::VK_END},     {VK_LEFT, ::VK_LEFT},
                                   {VK_RIGHT, ::VK_RIGHT},    {VK_UP, ::VK_UP},       {VK_DOWN, ::VK_DOWN},
                                   {VK_DELETE, ::VK_DELETE},  {VK_INSERT, ::VK_INSERT}};
  // The character wins when both flags are set: such a message becomes a core WM_CHAR and its
  // virtual key is not looked at.
  if (fs & KC_CHAR) {
    message = ::WM_CHAR;
    wParam = ch;
    return true;
  }
  if (fs & KC_VIRTUALKEY) {
    for (const TPair& pair : KEYS)
      if (pair.pm == vk) {
        message = (fs & KC_KEYUP) ? ::WM_KEYUP : ::WM_KEYDOWN;
        wParam = pair.core;
        return true;
      }
  }
  // Nothing to translate; the output parameters are left untouched.
  return false;
}

}  // namespace

// The common end of the control procedures for messages they don't handle. RunCoreDefault gets the
// first try, and its result is returned if it took the message.
MRESULT ControlDefault(HWND window, TPmWindow& record, USHORT message, MPARAM mp1, MPARAM mp2) {
  LRESULT result = 0;
  if (RunCoreDefault(window, message, mp1, mp2, result, false)) return reinterpret_cast<MRESULT>(result);
  UINT coreMessage = 0;
  WPARAM wParam = 0;
  // Reached only when RunCoreDefault declined. The translated key goes straight to the saved core
  // procedure, bypassing WindowThunk, with a repeat count of 1 in lParam.
  if (message == WM_CHAR && record.coreProc != nullptr && CoreKeyOf(mp1, mp2, coreMessage, wParam))
    return reinterpret_cast<MRESULT>(::CallWindowProc(record.coreProc, window, coreMessage, wParam, 1));
  return nullptr;
}

// Looks the record up anew for each message and picks the procedure by kind. Kinds without a case,
// such as Static, get the default handling; a window with no record answers null.
MRESULT ControlProc(HWND window, USHORT message, MPARAM mp1, MPARAM mp2) {
  TPmWindow* record = Find(window);
  if (record == nullptr) return nullptr;
  switch (record->kind) {
    case Kind::ListBox: return ListBoxProc(window, *record, message, mp1, mp2);
    case Kind::ComboBox: return ComboBoxProc(window, *record, message, mp1, mp2);
    case Kind::Entry: return EntryProc(window, *record, message, mp1, mp2);
    case Kind::Mle: return MleProc(window, *record, message, mp1, mp2);
    case Kind::Button: return ButtonProc(window, *record, message, mp1, mp2);
    case Kind::ScrollBar: return ScrollBarProc(window, *record, message, mp1, mp2);
    default: return ControlDefault(window, *record, message, mp1, mp2);
  }
}

// Redraws just the items affected by a selection change. Moving from item 1 to item 3 draws 1 as
// no longer selected, then 3 as newly selected. Lists without LS_OWNERDRAW are left to the core.
void ListSelectionChanged(HWND list) {
  TPmWindow* record = Find(list);
  if (record == nullptr || (record->style & LS_OWNERDRAW) == 0) return;
  const int now = static_cast<int>(Core(list, LB_GETCURSEL));
  const int before = record->drawnSelection;
  if (now == before) return;
  // Stored before the owner is called, so a nested call made while it draws finds nothing changed
  // and returns.
  record->drawnSelection = now;
  const int count = static_cast<int>(Core(list, LB_GETCOUNT));
  // The old item may have been deleted since it was drawn, hence the check against the count; -1
  // means none was selected.
  if (before >= 0 && before < count) DrawItem(list, *record, before, false, true);
  // Looked up again because the owner may have destroyed the list during the first draw, leaving
  // the old pointer invalid.
  if ((record = Find(list)) != nullptr && now >= 0) DrawItem(list, *record, now, true, false);
}

// Turns an existing core control into a PM one: fills its record, puts WindowThunk in front of the
// core procedure and, for an owner-drawn list, asks for the item height.
void AdoptControl(HWND window, Kind kind, HWND pmParent, HWND owner, USHORT id, ULONG style) {
  TPmWindow record;
  record.kind = kind;
  record.proc = ControlProc;
  record.parent = pmParent;
  record.owner = owner != nullptr ? owner : pmParent;
  record.id = id;
  record.style = style;
  // The procedure that was replaced is kept, as ControlDefault needs it to hand translated keys to
  // the core.
  record.coreProc = ::SetWindowProc(window, WindowThunk);
  // Registered before WM_MEASUREITEM is sent, so the list can already be found while the owner
  // handles that message.
  TPmWindow& adopted = Windows()[window] = record;
  if (kind == Kind::ListBox && (style & LS_OWNERDRAW) != 0) {
    const MRESULT size = WinSendMsg(adopted.owner, WM_MEASUREITEM, MPFROMSHORT(id), MPFROMSHORT(0));
    // Found again because the owner may have destroyed the list while answering. An answer of 0
    // falls back to a height of 16.
    if (TPmWindow* now = Find(window)) now->itemHeight = SHORT1FROMMR(size) != 0 ? static_cast<SHORT>(SHORT1FROMMR(size)) : 16;
  }
}

// Chooses the core class, style and kind for a PM class. Classes are compared by pointer, not by
// text, so callers must pass the WC_ constant itself.
bool CoreControlFor(PCSZ pmClass, ULONG style, TCoreControl& out) {
  if (pmClass == WC_BUTTON) {
    // Indexed by the PM button kind in the low four bits of the style, so the order must follow
    // the PM numbering. Kinds 7 to 15 fall back to a push button.
    static constexpr DWORD KINDS[] = {::BS_PUSHBUTTON, ::BS_CHECKBOX,   ::BS_AUTOCHECKBOX, ::BS_RADIOBUTTON,
                                      ::BS_AUTORADIOBUTTON, ::BS_3STATE, ::BS_AUTO3STATE};
    const ULONG kind = style & 0x0F;
    DWORD core = kind < 7 ? KINDS[kind] : ::BS_PUSHBUTTON;
    // The default flag counts for push buttons alone; other kinds keep their core style.
    if (kind == BS_PUSHBUTTON && (style & BS_DEFAULT) != 0) core = ::BS_DEFPUSHBUTTON;
    out = {"BUTTON", core, Kind::Button};
    return true;
  }
  if (pmClass == WC_STATIC) {
    // A group box is a BUTTON in the core but is recorded as Static, so ControlProc gives it the
    // default handling instead of ButtonProc.
    if ((style & 0x0F) == SS_GROUPBOX) {
      out = {"BUTTON", ::BS_GROUPBOX, Kind::Static};
      return true;
    }
    DWORD core = ::SS_LEFT;
    // An icon ignores the alignment flags; otherwise centring wins over right alignment if both
    // are set.
    if ((style & 0x0F) == SS_ICON) core = ::SS_ICON;
    else if (style & DT_CENTER) core = ::SS_CENTER;
    else if (style & DT_RIGHT) core = ::SS_RIGHT;
    out = {"STATIC", core, Kind::Static};
    return true;
  }
  if (pmClass == WC_ENTRYFIELD) {
    DWORD core = ::ES_AUTOHSCROLL;
    if (style & ES_READONLY) core |= ::ES_READONLY;
    if (style & ES_CENTER) core |= ::ES_CENTER;
    if (style & ES_RIGHT) core |= ::ES_RIGHT;
    if (style & ES_MARGIN) core |= ::WS_BORDER;
    out = {"EDIT", core, Kind::Entry};
    return true;
  }
  if (pmClass == WC_MLE) {
    // ES_WANTRETURN makes Enter start a new line in a dialog instead of pressing the default
    // button.
    DWORD core = ::ES_MULTILINE | ::ES_AUTOVSCROLL | ::ES_WANTRETURN;
    if (style & MLS_READONLY) core |= ::ES_READONLY;
    if (style & MLS_VSCROLL) core |= ::WS_VSCROLL;
    if (style & MLS_HSCROLL) core |= ::WS_HSCROLL;
    if (style & MLS_BORDER) core |= ::WS_BORDER;
    out = {"EDIT", core, Kind::Mle};
    return true;
  }
  if (pmClass == WC_LISTBOX) {
    // LS_OWNERDRAW is not translated to a core style: it stays in the record's style, where the
    // paint and selection code test it.
    DWORD core = ::LBS_NOTIFY | ::WS_VSCROLL;
    if (style & LS_MULTIPLESEL) core |= ::LBS_MULTIPLESEL;
    out = {"LISTBOX", core, Kind::ListBox};
    return true;
  }
  if (pmClass == WC_COMBOBOX) {
    DWORD core = ::CBS_DROPDOWN | ::WS_VSCROLL;
    // The drop-down list style is tested first and so wins over the simple one; with neither, the
    // combo box is an editable drop-down.
    if (style & CBS_DROPDOWNLIST) core = ::CBS_DROPDOWNLIST | ::WS_VSCROLL;
    else if (style & CBS_SIMPLE) core = ::CBS_SIMPLE;
    out = {"COMBOBOX", core, Kind::ComboBox};
    return true;
  }
  if (pmClass == WC_SCROLLBAR) {
    out = {"SCROLLBAR", (style & SBS_VERT) != 0 ? ::SBS_VERT : ::SBS_HORZ, Kind::ScrollBar};
    return true;
  }
  // Not a class with a core control; out is left as it was.
  return false;
}

}  // namespace os2pm::detail
