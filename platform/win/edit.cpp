// The edit control, single-line and multi-line.
//
// Invariants: the selection lies inside the text (start <= end <= size); typing and pasting never
// make the text longer than the limit (the refused rest sends EN_MAXTEXT); a single-line edit
// holds no line break; a multi-line edit breaks lines with CR LF and never wraps (its lines are
// the hard lines). ES_UPPERCASE and ES_LOWERCASE apply to what is typed or pasted.
#include <algorithm>
#include <cstring>

#include "platform/win/core.h"

namespace win::detail {

namespace {

// Keeps the text, selection and undo copy of an edit control and answers the messages sent to it.
// EditProc is the entry: key messages go on to OnChar and OnKeyDown, and typing, deleting, pasting
// and cutting all end in Replace, which applies the limit, saves the undo copy and notifies the
// parent. WM_SETTEXT and undo change the text directly and send their own notifications. Positions
// are byte offsets, and the line helpers scan the whole text at each call instead of keeping an
// index that could go stale.
constexpr std::size_t DEFAULT_LIMIT = 30000;

struct TEditState : TControlState {
  std::string text;
  // The anchor of the selection. Moves with Shift change only the caret, so Shift+Left from 5
  // leaves start at 5 and end at 4; code that needs an ordered range takes the min and max of the
  // two.
  std::size_t start = 0;
  std::size_t end = 0;  // the caret
  // Bounds what Replace may insert. Lowering it does not shorten text already there, and
  // WM_SETTEXT does not consult it.
  std::size_t limit = DEFAULT_LIMIT;
  bool modified = false;
  bool readOnlySet = false;
  char passwordChar = 0;
  // The whole text as it was before the last change, so there is a single step back; it counts
  // only while canUndo is set.
  std::string undo;
  bool canUndo = false;
};

// One string shared by all edit controls of the process, created at first use.
std::string& Clipboard() {
  static std::string clipboard;
  return clipboard;
}

// An unknown window yields style 0, so the tests below take it for single-line and writable.
DWORD StyleOf(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr ? entry->style : 0;
}

bool IsMultiLine(HWND window) { return (StyleOf(window) & ES_MULTILINE) != 0; }
bool IsReadOnly(HWND window) { return (StyleOf(window) & ES_READONLY) != 0; }

// Needed before start or end serve as offsets: std::string's compare and replace throw when the
// position lies past the end.
void Clamp(TEditState& s) {
  s.start = std::min(s.start, s.text.size());
  s.end = std::min(s.end, s.text.size());
}

// Line starts of a multi-line text.
std::vector<std::size_t> LineStarts(const std::string& text) {
  std::vector<std::size_t> starts{0};
  // Written as i + 1 < size because size - 1 would wrap around on an empty text.
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(i + 2);
  return starts;
}

std::size_t LineOf(const std::string& text, std::size_t index) {
  auto starts = LineStarts(text);
  auto it = std::upper_bound(starts.begin(), starts.end(), index);
  return static_cast<std::size_t>(it - starts.begin()) - 1;
}

std::size_t LineLength(const std::string& text, std::size_t line) {
  auto starts = LineStarts(text);
  if (line >= starts.size()) return 0;
  std::size_t begin = starts[line];
  std::size_t finish = line + 1 < starts.size() ? starts[line + 1] - 2 : text.size();
  return finish - begin;
}

std::string Converted(HWND window, std::string text) {
  DWORD style = StyleOf(window);
  // With both styles set the lower-case step runs last and wins.
  if (style & ES_UPPERCASE) text = dos::ToUpperAscii(text);
  if (style & ES_LOWERCASE) text = dos::ToLowerAscii(text);
  return text;
}

// Replaces the selection with text cut to what the limit leaves room for; false when something
// was cut.
bool Replace(HWND window, std::string insert, bool notify) {
  TEditState& s = ControlState<TEditState>(window);
  Clamp(s);
  if (!IsMultiLine(window)) {
    // A single-line edit keeps only what comes before the first line break of the inserted text.
    std::size_t cut = insert.find_first_of("\r\n");
    if (cut != std::string::npos) insert.resize(cut);
  }
  std::size_t lo = std::min(s.start, s.end);
  std::size_t hi = std::max(s.start, s.end);
  // What stays once the selection is gone; the selected characters make room for the new ones.
  std::size_t remaining = s.text.size() - (hi - lo);
  bool whole = true;
  if (remaining + insert.size() > s.limit) {
    // The test keeps the unsigned subtraction from wrapping when the text is already longer than
    // the limit. Example: limit 10, 6 characters remaining and "abc" plus CR LF to insert give
    // room 4; the fourth character is the CR, so room drops to 3 and "abc" goes in.
    std::size_t room = s.limit > remaining ? s.limit - remaining : 0;
    if (room > 0 && room < insert.size() && insert[room - 1] == '\r') --room;  // never half a line break
    insert.resize(room);
    whole = false;
  }
  // With nothing selected and nothing left to insert, the undo copy and the modified flag stay as
  // they are and no change is reported. A selection is still removed when the insert was cut to
  // nothing.
  if (hi > lo || !insert.empty()) {
    // Has to be taken before the text is altered, since undo swaps this copy back.
    s.undo = s.text;
    s.canUndo = true;
    s.text.replace(lo, hi - lo, insert);
    s.start = s.end = lo + insert.size();
    s.modified = true;
    if (notify) {
      NotifyParent(window, EN_UPDATE);
      NotifyParent(window, EN_CHANGE);
    }
    Changed(window, WindowChange::Content);
  }
  if (!whole) NotifyParent(window, EN_MAXTEXT);
  return whole;
}

// Widens an empty selection over the neighbouring character and lets Replace remove it; an
// existing selection is removed as it stands. A CR LF pair goes as one: in "ab", CR LF, "cd",
// Backspace at 4 moves start to 2.
void DeleteAt(HWND window, bool forward) {
  TEditState& s = ControlState<TEditState>(window);
  Clamp(s);
  if (s.start == s.end) {
    if (forward) {
      if (s.end >= s.text.size()) return;
      s.end += (s.text.compare(s.end, 2, "\r\n") == 0) ? 2 : 1;
    } else {
      // Without this return the unsigned start would wrap below 0.
      if (s.start == 0) return;
      s.start -= (s.start >= 2 && s.text.compare(s.start - 2, 2, "\r\n") == 0) ? 2 : 1;
    }
  }
  Replace(window, "", true);
}

// Bounds the target by the text's size, so callers may pass a position past the end. Without
// extend the anchor follows the caret and the selection collapses.
void MoveCaret(HWND window, std::size_t to, bool extend) {
  TEditState& s = ControlState<TEditState>(window);
  s.end = std::min(to, s.text.size());
  if (!extend) s.start = s.end;
  Changed(window, WindowChange::Content);
}

void OnChar(HWND window, char ch) {
  if (IsReadOnly(window)) return;
  bool multi = IsMultiLine(window);
  if (ch == 0x08) {
    DeleteAt(window, false);
    return;
  }
  if (ch == '\r' || ch == '\n') {
    // Either character alone becomes a full CR LF, the only break the line helpers recognize.
    if (multi) Replace(window, "\r\n", true);
    return;
  }
  if (ch == '\t') {
    if (multi) Replace(window, "\t", true);
    return;
  }
  // The cast matters where char is signed: characters from 0x80 up would be negative and be
  // dropped as control codes.
  if (static_cast<unsigned char>(ch) < 32) return;
  Replace(window, Converted(window, std::string(1, ch)), true);
}

void OnKeyDown(HWND window, UINT key) {
  TEditState& s = ControlState<TEditState>(window);
  Clamp(s);
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool control = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_DELETE:
      // Sent as a message so that the WM_CUT case does the clipboard work and its own read-only
      // check.
      if (shift) SendMessage(window, WM_CUT, 0, 0);
      else if (!IsReadOnly(window)) DeleteAt(window, true);
      break;
    case VK_INSERT:
      if (control) SendMessage(window, WM_COPY, 0, 0);
      else if (shift) SendMessage(window, WM_PASTE, 0, 0);
      break;
    case VK_LEFT: MoveCaret(window, s.end > 0 ? s.end - 1 : 0, shift); break;
    case VK_RIGHT: MoveCaret(window, s.end + 1, shift); break;
    case VK_HOME: {
      std::size_t line = LineOf(s.text, s.end);
      MoveCaret(window, control ? 0 : LineStarts(s.text)[line], shift);
      break;
    }
    case VK_END: {
      // A single-line edit has no inner line ends, so End goes to the end of the text with or
      // without Control.
      if (control || !IsMultiLine(window)) {
        MoveCaret(window, s.text.size(), shift);
      } else {
        std::size_t line = LineOf(s.text, s.end);
        MoveCaret(window, LineStarts(s.text)[line] + LineLength(s.text, line), shift);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TEditState& s = ControlState<TEditState>(window);
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      s.text = cs->lpszName != nullptr ? cs->lpszName : "";
      // Without a line break find_first_of gives npos, and substr(0, npos) keeps the whole text.
      if (!IsMultiLine(window)) s.text = s.text.substr(0, s.text.find_first_of("\r\n"));
      if (StyleOf(window) & ES_PASSWORD) s.passwordChar = '*';
      return 0;
    }
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      s.text = text != nullptr ? text : "";
      if (s.text.size() > MAX_TEXT) s.text.resize(MAX_TEXT);
      if (!IsMultiLine(window)) s.text = s.text.substr(0, s.text.find_first_of("\r\n"));
      // The old offsets and the undo copy belong to the replaced text, so both are dropped before
      // the parent is told.
      s.start = s.end = 0;
      s.modified = false;
      s.canUndo = false;
      NotifyParent(window, EN_UPDATE);
      NotifyParent(window, EN_CHANGE);
      Changed(window, WindowChange::Text);
      return TRUE;
    }
    case WM_GETTEXT: return CopyToBuffer(s.text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s.text.size());
    case WM_CHAR: OnChar(window, static_cast<char>(wParam)); return 0;
    case WM_KEYDOWN: OnKeyDown(window, static_cast<UINT>(wParam)); return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Claiming all keys makes the dialog leave Enter to the edit instead of pressing its default
      // button.
      if (IsMultiLine(window) && (StyleOf(window) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS: NotifyParent(window, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParent(window, EN_KILLFOCUS); return 0;
    case EM_GETSEL: {
      Clamp(s);
      // Each offset must fit a 16-bit word of the result, so larger ones are reported as 0xFFFF.
      std::size_t lo = std::min({s.start, s.end, std::size_t{0xFFFF}});
      std::size_t hi = std::min({std::max(s.start, s.end), std::size_t{0xFFFF}});
      return MAKELRESULT(lo, hi);
    }
    case EM_SETSEL: {
      WORD from = LOWORD(lParam);
      WORD to = HIWORD(lParam);
      // A start of 0xFFFF (-1) drops the selection at the caret. An end of 0xFFFF means the end of
      // the text, so 0 and 0xFFFF select everything.
      if (from == 0xFFFF) {
        s.start = s.end;
      } else {
        s.start = from;
        s.end = to == 0xFFFF ? s.text.size() : to;
      }
      Clamp(s);
      Changed(window, WindowChange::Content);
      return TRUE;
    }
    case EM_REPLACESEL: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // Goes in without Converted, so the case styles do not touch it; the limit and undo work as
      // for typing.
      Replace(window, text != nullptr ? text : "", true);
      return 0;
    }
    case EM_GETMODIFY: return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY: s.modified = wParam != 0; return 0;
    // 0 asks for the largest limit, not for an edit that takes nothing.
    case EM_LIMITTEXT: s.limit = wParam == 0 ? MAX_TEXT : std::min<std::size_t>(wParam, MAX_TEXT); return 0;
    case EM_GETLINECOUNT: return IsMultiLine(window) ? static_cast<LRESULT>(LineStarts(s.text).size()) : 1;
    case EM_LINEINDEX: {
      if (!IsMultiLine(window)) return 0;
      auto starts = LineStarts(s.text);
      // -1 asks for the caret's line; a line past the last one gives -1.
      std::size_t line = static_cast<int>(wParam) == -1 ? LineOf(s.text, s.end) : wParam;
      return line < starts.size() ? static_cast<LRESULT>(starts[line]) : -1;
    }
    case EM_LINEFROMCHAR: {
      if (!IsMultiLine(window)) return 0;
      std::size_t index = static_cast<int>(wParam) == -1 ? s.end : std::min<std::size_t>(wParam, s.text.size());
      return static_cast<LRESULT>(LineOf(s.text, index));
    }
    case EM_LINELENGTH: {
      if (!IsMultiLine(window)) return static_cast<LRESULT>(s.text.size());
      // -1 asks for the unselected characters on the lines the selection touches. With "hello", CR
      // LF, "world" and 2 to 9 selected, before is 2 and after is 7 + 5 - 9 = 3, so the result is
      // 5. Any other wParam is a character offset, not a line number.
      if (static_cast<int>(wParam) == -1) {
        std::size_t lo = std::min(s.start, s.end), hi = std::max(s.start, s.end);
        std::size_t first = LineOf(s.text, lo), last = LineOf(s.text, hi);
        auto starts = LineStarts(s.text);
        std::size_t before = lo - starts[first];
        std::size_t after = starts[last] + LineLength(s.text, last) - hi;
        return static_cast<LRESULT>(before + after);
      }
      return static_cast<LRESULT>(LineLength(s.text, LineOf(s.text, std::min<std::size_t>(wParam, s.text.size()))));
    }
    case EM_GETLINE: {
      // The buffer's first word holds its room; the line is copied without a NUL.
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (buffer == nullptr) return 0;
      WORD room = 0;
      // Must be read before the line is copied, which overwrites the same bytes; memcpy also
      // spares the buffer any alignment demand.
      std::memcpy(&room, buffer, 2);
      std::string line;
      if (IsMultiLine(window)) {
        auto starts = LineStarts(s.text);
        if (wParam >= starts.size()) return 0;
        line = s.text.substr(starts[wParam], LineLength(s.text, wParam));
      } else {
        line = s.text;
      }
      std::size_t n = std::min<std::size_t>(line.size(), room);
      std::memcpy(buffer, line.data(), n);
      return static_cast<LRESULT>(n);
    }
    case EM_SETREADONLY: {
      TWindowEntry* entry = Find(window);
      // The style bit is what IsReadOnly tests, so typing and pasting obey the change from the
      // next message on.
      if (entry != nullptr) entry->style = wParam ? (entry->style | ES_READONLY) : (entry->style & ~ES_READONLY);
      Changed(window, WindowChange::State);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: s.passwordChar = static_cast<char>(wParam); Changed(window, WindowChange::Content); return 0;
    // The unsigned cast keeps a character from 0x80 up from coming back as a negative number.
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(s.passwordChar);
    case EM_CANUNDO: return s.canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: {
      if (!s.canUndo) return FALSE;
      // Swapping keeps the undone text as the new undo copy, so a second undo brings it back. The
      // caret goes to the end because the old offsets may not fit.
      std::swap(s.text, s.undo);
      s.start = s.end = s.text.size();
      s.modified = true;
      NotifyParent(window, EN_CHANGE);
      Changed(window, WindowChange::Content);
      return TRUE;
    }
    case EM_EMPTYUNDOBUFFER: s.canUndo = false; s.undo.clear(); return 0;
    case EM_GETFIRSTVISIBLELINE: return 0;
    case EM_LINESCROLL: return TRUE;
    case EM_SCROLL: return 0;
    case WM_COPY:
    case WM_CUT: {
      Clamp(s);
      std::size_t lo = std::min(s.start, s.end), hi = std::max(s.start, s.end);
      // With a password character set nothing reaches the clipboard, and an empty selection leaves
      // its contents alone.
      if (hi > lo && s.passwordChar == 0) Clipboard() = s.text.substr(lo, hi - lo);
      if (message == WM_CUT && !IsReadOnly(window) && hi > lo) Replace(window, "", true);
      return 0;
    }
    case WM_PASTE:
      if (!IsReadOnly(window)) Replace(window, Converted(window, Clipboard()), true);
      return 0;
    case WM_CLEAR:
      if (!IsReadOnly(window)) Replace(window, "", true);
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace win::detail
