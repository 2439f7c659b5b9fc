// PM windows on the core: records, the thunk that turns core messages into PM ones, creation of
// frames, clients and controls, sends, posts, the message loop, timers and window queries.
//
// A core message that reaches a PM window is "in flight" while its PM procedure runs; when the
// procedure hands the PM form to the default, the default runs the core's processing of the very
// core message, so nothing is lost in translation.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/os2/pm/pm_internal.h"
#include "platform/win/win.h"

namespace os2pm::detail {
namespace {

// Lets a program written to PM's window calls run on the core's windows. Core messages enter at
// WindowThunk, which finds or adopts the window's record in Windows(), puts the message in PM form
// and calls the record's procedure. Translate keeps the core original on InFlight() meanwhile, so
// that WinDefWindowProc can have the core process it through RunCoreDefault. Messages the program
// itself sends cross the core shifted by CORE_BASE and need no translation. Creation pushes
// parent, owner and id on Pending() before the core call, because the first messages arrive before
// that call returns. Positions are flipped between PM's bottom-left origin and the core's top-left
// one.
constexpr const char* FRAME_CLASS = "PM_FRAME";

// One translated core message whose PM procedure is still running. The window and PM fields are
// the key by which the default recognises it; the core fields are what is then run.
struct TInFlight {
  HWND window = nullptr;
  USHORT message = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  UINT coreMessage = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Set when the default has claimed this message, so a second call with the same parameters does
  // not run the core's processing again.
  bool defaulted = false;
};
// A stack, because a procedure may send or cause further messages before it returns. Translate
// alone pushes and pops it.
std::vector<TInFlight>& InFlight() {
  static std::vector<TInFlight> stack;
  return stack;
}

// The PM procedures of registered classes, by upper-case name.
std::map<std::string, PFNWP>& Classes() {
  static std::map<std::string, PFNWP> classes;
  return classes;
}

// The parent, owner and id of a PM window being created, for its first messages.
struct TPending {
  HWND parent = nullptr;
  HWND owner = nullptr;
  USHORT id = 0;
};
// Adopt takes the last entry. By the time a window's WM_CREATE makes children, the window's own
// entry is already gone, so parent and child do not mix.
std::vector<TPending>& Pending() {
  static std::vector<TPending> pending;
  return pending;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  ::GetClassName(window, name, sizeof name);
  return name;
}

// Makes the record at a window's first message. The frame class gets FrameProc and a registered
// class its own procedure; any other class gives null, and WindowThunk then leaves the message to
// the core's default. The pointer is into a std::map, so it holds until that window's record is
// erased.
TPmWindow* Adopt(HWND window) {
  const std::string name = Upper(ClassOf(window));
  TPmWindow record;
  if (name == FRAME_CLASS) {
    record.kind = Kind::Frame;
    record.proc = FrameProc;
  } else if (auto it = Classes().find(name); it != Classes().end()) {
    record.proc = it->second;
  } else {
    return nullptr;
  }
  if (!Pending().empty()) {
    record.parent = Pending().back().parent;
    record.owner = Pending().back().owner;
    record.id = Pending().back().id;
    Pending().pop_back();
  }
  return &(Windows()[window] = record);
}

// A negative GetKeyState means the key is down now; the low bit, the toggle state, is ignored.
USHORT Modifiers() {
  USHORT fs = 0;
  if (::GetKeyState(::VK_SHIFT) < 0) fs |= KC_SHIFT;
  if (::GetKeyState(::VK_CONTROL) < 0) fs |= KC_CTRL;
  if (::GetKeyState(::VK_MENU) < 0) fs |= KC_ALT;
  return fs;
}

struct TKeyPair {
  UINT core;
  USHORT pm;
};
constexpr TKeyPair VIRTUAL_KEYS[] = {
    {::VK_BACK, VK_BACKSPACE}, {::VK_TAB, VK_TAB},       {::VK_RETURN, VK_NEWLINE}, {::VK_SHIFT, VK_SHIFT},
    {::VK_CONTROL, VK_CTRL},   {::VK_MENU, VK_ALT},      {::VK_ESCAPE, VK_ESC},     {::VK_SPACE, VK_SPACE},
    {::VK_PRIOR, VK_PAGEUP},   {::VK_NEXT, VK_PAGEDOWN}, {::VK_END, VK_END},        {::VK_HOME, VK_HOME},
    {::VK_LEFT, VK_LEFT},      {::VK_UP, VK_UP},         {::VK_RIGHT, VK_RIGHT},    {::VK_DOWN, VK_DOWN},
    {::VK_INSERT, VK_INSERT},  {::VK_DELETE, VK_DELETE}, {::VK_F1, VK_F1},
};

// The scan codes of the letter and digit keys of a US keyboard.
UCHAR ScanCodeOfKey(UINT key) {
  static constexpr const char* ROWS[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr UCHAR FIRST[] = {0x02, 0x10, 0x1E, 0x2C};
  // The code is the row's first code plus the place in the row: 'S' is second in the third row, so
  // 0x1E + 1 = 0x1F. The test for key 0 is needed because strchr finds the terminating zero when
  // asked for it.
  for (int row = 0; row < 4; ++row)
    if (const char* at = std::strchr(ROWS[row], static_cast<int>(std::toupper(static_cast<int>(key)))); at != nullptr && key != 0)
      return static_cast<UCHAR>(FIRST[row] + (at - ROWS[row]));
  switch (key) {
    case ::VK_ESCAPE: return 0x01;
    case ::VK_BACK: return 0x0E;
    case ::VK_TAB: return 0x0F;
    case ::VK_RETURN: return 0x1C;
    case ::VK_SPACE: return 0x39;
    default: return 0;
  }
}

// Zero means PM has no virtual key for it, as for letters and digits. KeyToPm then leaves
// KC_VIRTUALKEY off and AcceleratorCommand refuses the match.
USHORT PmVirtualKey(UINT core) {
  for (const TKeyPair& pair : VIRTUAL_KEYS)
    if (pair.core == core) return pair.pm;
  return 0;
}

// A core key message in its PM WM_CHAR form.
void KeyToPm(UINT message, WPARAM wParam, MPARAM& mp1, MPARAM& mp2) {
  // A keystroke arrives in two PM messages. Pressing A first gives WM_CHAR with scan code 0x1E,
  // KC_SCANCODE and no character; the core's character message then gives another with KC_CHAR and
  // 'a' but no scan code or virtual key. A procedure has to test the flags before it reads a
  // field.
  USHORT fs = Modifiers();
  USHORT ch = 0, vk = 0;
  UCHAR scan = 0;
  if (message == ::WM_CHAR || message == ::WM_SYSCHAR) {
    ch = static_cast<USHORT>(wParam & 0xFF);
    fs |= KC_CHAR;
  } else {
    vk = PmVirtualKey(static_cast<UINT>(wParam));
    scan = ScanCodeOfKey(static_cast<UINT>(wParam));
    if (vk != 0) fs |= KC_VIRTUALKEY;
    if (scan != 0) fs |= KC_SCANCODE;
    if (message == ::WM_KEYUP || message == ::WM_SYSKEYUP) fs |= KC_KEYUP;
  }
  mp1 = MPFROMSH2CH(fs, 1, scan);
  mp2 = MPFROM2SHORT(ch, vk);
}

MRESULT Translate(HWND window, UINT coreMessage, WPARAM wParam, LPARAM lParam, USHORT message, MPARAM mp1,
                  MPARAM mp2, bool* defaulted = nullptr) {
  // Pushed before the call, since the procedure may reach the default at any point while it runs.
  InFlight().push_back({window, message, mp1, mp2, coreMessage, wParam, lParam, false});
  // Popping in a destructor keeps the stack right when an exception leaves the procedure, as the
  // headless driver's TRunAborted can. Nested messages have popped their own entries by then, so
  // back() is this call's entry, and its flag must be read before the pop.
  struct TPop {
    bool* defaulted;
    ~TPop() {
      if (defaulted != nullptr) *defaulted = InFlight().back().defaulted;
      InFlight().pop_back();
    }
  } pop{defaulted};
  return CallPm(window, message, mp1, mp2);
}

// The PM form of a core message for a PM window; false for messages PM procedures never see.
bool ToPm(HWND window, UINT message, WPARAM wParam, LPARAM lParam, USHORT& pm, MPARAM& mp1, MPARAM& mp2) {
  // Cleared first, so that messages without parameters, such as WM_CLOSE, carry nulls.
  // RunCoreDefault compares these values, so they must be the same each time a message is
  // translated.
  mp1 = nullptr;
  mp2 = nullptr;
  switch (message) {
    case ::WM_CREATE: pm = WM_CREATE; return true;
    case ::WM_DESTROY: pm = WM_DESTROY; return true;
    case ::WM_CLOSE: pm = WM_CLOSE; return true;
    case ::WM_PAINT: pm = WM_PAINT; return true;
    case ::WM_ERASEBKGND: pm = WM_ERASEBACKGROUND; return true;
    case ::WM_TIMER: pm = WM_TIMER; mp1 = MPFROMSHORT(static_cast<USHORT>(wParam)); return true;
    case ::WM_SIZE: pm = WM_SIZE; mp2 = MPFROM2SHORT(LOWORD(lParam), HIWORD(lParam)); return true;
    case ::WM_MOVE: pm = WM_MOVE; return true;
    case ::WM_ENABLE: pm = WM_ENABLE; mp1 = MPFROMSHORT(static_cast<USHORT>(wParam != 0)); return true;
    case ::WM_SHOWWINDOW: pm = WM_SHOW; mp1 = MPFROMSHORT(static_cast<USHORT>(wParam != 0)); return true;
    case ::WM_ACTIVATE:
      pm = WM_ACTIVATE;
      mp1 = MPFROMSHORT(static_cast<USHORT>(LOWORD(wParam) != 0));
      mp2 = MPFROMHWND(window);
      return true;
    // PM has one message for both directions: mp2 is TRUE when the focus comes and FALSE when it
    // goes, and mp1 is the other window involved.
    case ::WM_SETFOCUS:
    case ::WM_KILLFOCUS:
      pm = WM_SETFOCUS;
      mp1 = reinterpret_cast<MPARAM>(wParam);
      mp2 = MPFROMSHORT(message == ::WM_SETFOCUS);
      return true;
    case ::WM_KEYDOWN:
    case ::WM_KEYUP:
    case ::WM_SYSKEYDOWN:
    case ::WM_SYSKEYUP:
    case ::WM_CHAR:
    case ::WM_SYSCHAR:
      pm = WM_CHAR;
      KeyToPm(message, wParam, mp1, mp2);
      return true;
    default: return false;
  }
}

USHORT PmScrollCommand(WPARAM code) {
  switch (code) {
    case ::SB_LINEUP: return SB_LINEUP;
    case ::SB_LINEDOWN: return SB_LINEDOWN;
    case ::SB_PAGEUP: return SB_PAGEUP;
    case ::SB_PAGEDOWN: return SB_PAGEDOWN;
    case ::SB_THUMBTRACK: return SB_SLIDERTRACK;
    case ::SB_THUMBPOSITION: return SB_SLIDERPOSITION;
    // Codes without a case here, such as a jump to the top or bottom, are also reported as the end
    // of scrolling.
    default: return SB_ENDSCROLL;
  }
}

}  // namespace

// The one store of PM records, shared by everything here. Map nodes do not move, so a record
// pointer survives the creation of other windows, but not the WM_NCDESTROY of its own.
std::map<HWND, TPmWindow>& Windows() {
  static std::map<HWND, TPmWindow> windows;
  return windows;
}

TPmWindow* Find(HWND window) {
  auto it = Windows().find(window);
  return it == Windows().end() ? nullptr : &it->second;
}

// The children of a frame's client live on the frame in the core.
HWND CoreParentFor(HWND pmParent) {
  // The desktop and object handles become null, the core's way of saying no parent. A window
  // counts as a client when its id is FID_CLIENT and its PM parent is a frame; its children then
  // get the frame as core parent, so GetDlgItem on the frame finds them, while their records still
  // name the client.
  if (pmParent == nullptr || pmParent == HWND_DESKTOP || pmParent == HWND_OBJECT) return nullptr;
  const TPmWindow* record = Find(pmParent);
  if (record != nullptr && record->parent != nullptr && record->id == FID_CLIENT) {
    const TPmWindow* frame = Find(record->parent);
    if (frame != nullptr && frame->kind == Kind::Frame) return record->parent;
  }
  return pmParent;
}

// The height from which PM's upward y is flipped. The desktop counts as the fixed screen height,
// and a window that cannot be measured as 0.
LONG HeightOf(HWND window) {
  if (window == nullptr || window == HWND_DESKTOP) return SCREEN_HEIGHT;
  RECT r;
  if (!::GetClientRect(window, &r)) return 0;
  return r.bottom - r.top;
}

// The procedure is looked up for each call, so a WinSubclassWindow takes effect with the next
// message. The record is not touched after the call, because the procedure may have destroyed the
// window.
MRESULT CallPm(HWND window, USHORT message, MPARAM mp1, MPARAM mp2) {
  TPmWindow* record = Find(window);
  if (record == nullptr || record->proc == nullptr) return nullptr;
  return record->proc(window, message, mp1, mp2);
}

// Turns a core control's notice into the PM message its owner expects; false means PM has no such
// notice and nothing was sent.
bool NotifyOwner(HWND control, WORD code) {
  TPmWindow* record = Find(control);
  if (record == nullptr) return false;
  // The owner named at creation hears the notice; without one it goes to the PM parent, which for
  // a control on a client is the client and not the frame that is its core parent.
  const HWND owner = record->owner != nullptr ? record->owner : record->parent;
  const USHORT id = record->id;
  auto control2 = [&](USHORT pmCode) {
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, pmCode), MPFROMHWND(control));
    return true;
  };
  switch (record->kind) {
    case Kind::Button:
      if (code != ::BN_CLICKED && code != ::BN_DOUBLECLICKED) return false;
      // The low four bits hold the button's type. A push button sends WM_COMMAND for a click or a
      // double click; the other types send WM_CONTROL, where the two are told apart.
      if ((record->style & 0x0F) == BS_PUSHBUTTON) {
        WinSendMsg(owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        return true;
      }
      return control2(code == ::BN_CLICKED ? BN_CLICKED : BN_DBLCLICKED);
    case Kind::ListBox:
      switch (code) {
        // ListSelectionChanged runs before the owner hears LN_SELECT. The message tables in the
        // tests rest on this order: they expect the WM_DRAWITEM of the changed items ahead of the
        // notice.
        case ::LBN_SELCHANGE: ListSelectionChanged(control); return control2(LN_SELECT);
        case ::LBN_DBLCLK: return control2(LN_ENTER);
        case ::LBN_SETFOCUS: return control2(LN_SETFOCUS);
        case ::LBN_KILLFOCUS: return control2(LN_KILLFOCUS);
        default: return false;
      }
    case Kind::ComboBox:
      switch (code) {
        case ::CBN_SELCHANGE: return control2(CBN_LBSELECT);
        case ::CBN_EDITCHANGE: return control2(CBN_EFCHANGE);
        case ::CBN_DROPDOWN: return control2(CBN_SHOWLIST);
        default: return false;
      }
    case Kind::Entry:
    case Kind::Mle:
      switch (code) {
        case ::EN_CHANGE: return control2(EN_CHANGE);
        case ::EN_SETFOCUS: return control2(EN_SETFOCUS);
        case ::EN_KILLFOCUS: return control2(EN_KILLFOCUS);
        case ::EN_MAXTEXT: return control2(EN_OVERFLOW);
        default: return false;
      }
    default: return false;
  }
}

LRESULT CALLBACK WindowThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TPmWindow* record = Find(window);
  // The first message comes from inside CreateWindow, before the caller has a handle to make a
  // record for, so the record is made here.
  if (record == nullptr) record = Adopt(window);
  if (record == nullptr) return ::DefWindowProc(window, message, wParam, lParam);
  if (LRESULT remote = 0; ReceiveRemote(window, message, wParam, lParam, remote)) return remote;
  // A PM message sent or posted by the program: take CORE_BASE off and pass the parameters as they
  // are. It adds no InFlight() entry, as there is no core original to run.
  if (message >= CORE_BASE && message < CORE_END)
    return reinterpret_cast<LRESULT>(CallPm(window, static_cast<USHORT>(message - CORE_BASE),
                                            reinterpret_cast<MPARAM>(wParam), reinterpret_cast<MPARAM>(lParam)));
  switch (message) {
    case ::WM_COMMAND: {
      // The low word of lParam is the control and the high word its notice code. A notice from a
      // PM control goes to the owner in its record and ends here, even when PM has no such notice.
      // Without a control the command is taken as a menu's.
      const HWND control = WordToHandle<HWND>(LOWORD(lParam));
      if (control != nullptr && Find(control) != nullptr) {
        NotifyOwner(control, HIWORD(lParam));
        return 0;
      }
      return reinterpret_cast<LRESULT>(Translate(window, message, wParam, lParam, WM_COMMAND,
                                                 MPFROMSHORT(LOWORD(wParam)), MPFROM2SHORT(CMDSRC_MENU, FALSE)));
    }
    case ::WM_VSCROLL:
    case ::WM_HSCROLL: {
      const HWND bar = WordToHandle<HWND>(HIWORD(lParam));
      // Here the high word of lParam is the bar and the low word the position. A bar with id 7 at
      // position 5 whose lower arrow is clicked tells its owner mp1 = 7 and mp2 = (5,
      // SB_LINEDOWN). A bar without a PM record falls through to the core's processing.
      const TPmWindow* barRecord = Find(bar);
      if (barRecord == nullptr) break;
      const HWND owner = barRecord->owner != nullptr ? barRecord->owner : barRecord->parent;
      WinSendMsg(owner, message == ::WM_VSCROLL ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(barRecord->id),
                 MPFROM2SHORT(LOWORD(lParam), PmScrollCommand(wParam)));
      return 0;
    }
    case ::WM_KEYDOWN:
      // Help gets F1 first; when it has none to give, the key goes on to the procedure like any
      // other.
      if (wParam == ::VK_F1 && HelpForKey(window)) return 0;
      break;
    case ::WM_NCDESTROY: {
      // The window's last message. The core procedure is copied out first because the erase frees
      // the record, and the core must still see the message to finish its own cleanup.
      const WNDPROC own = record->coreProc;
      Windows().erase(window);
      return own != nullptr ? ::CallWindowProc(own, window, message, wParam, lParam)
                            : ::DefWindowProc(window, message, wParam, lParam);
    }
    default: break;
  }
  USHORT pm = 0;
  MPARAM mp1 = nullptr, mp2 = nullptr;
  if (ToPm(window, message, wParam, lParam, pm, mp1, mp2)) {
    MRESULT result = Translate(window, message, wParam, lParam, pm, mp1, mp2);
    // The two sides answer differently: a PM procedure returns nonzero to refuse creation, while
    // the core expects -1 for that and 0 to go on.
    if (message == ::WM_CREATE) return result != nullptr ? -1 : 0;
    return reinterpret_cast<LRESULT>(result);
  }
  // No PM form exists, so the control's own core procedure handles the message, or the default
  // when there is none. The record is looked up again instead of relying on the pointer from the
  // top.
  record = Find(window);
  if (record != nullptr && record->coreProc != nullptr)
    return ::CallWindowProc(record->coreProc, window, message, wParam, lParam);
  return ::DefWindowProc(window, message, wParam, lParam);
}

// Runs the core's processing of the message in flight, once; false when the message is not it.
bool RunCoreDefault(HWND window, USHORT message, MPARAM mp1, MPARAM mp2, LRESULT& result, bool deferred) {
  // Searched from the innermost message outwards, and each field must agree. A procedure that
  // passes on changed parameters therefore finds no match and gets false: the core would otherwise
  // process the old values.
  for (auto it = InFlight().rbegin(); it != InFlight().rend(); ++it) {
    if (it->window != window || it->message != message || it->mp1 != mp1 || it->mp2 != mp2 || it->defaulted)
      continue;
    // Marked before the core runs, since its processing can send messages that lead back here.
    it->defaulted = true;
    result = 0;
    // The caller wants the claim alone. The flag travels out through Translate's defaulted
    // argument, and whoever called DialogMessage decides what to do about the core's processing.
    if (deferred) return true;
    const TPmWindow* record = Find(window);
    // The entry must not be used after this call: messages sent during it push onto InFlight(),
    // which may move the vector's storage.
    result = record != nullptr && record->coreProc != nullptr
                 ? ::CallWindowProc(record->coreProc, window, it->coreMessage, it->wParam, it->lParam)
                 : ::DefWindowProc(window, it->coreMessage, it->wParam, it->lParam);
    return true;
  }
  return false;
}

// The dialog's counterpart of WindowThunk. It does not run the core's processing for messages
// without a PM form but sets defaulted, which also becomes true when the PM procedure handed a
// translated message to the default.
MRESULT DialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool& defaulted) {
  defaulted = false;
  if (message >= CORE_BASE && message < CORE_END)
    return CallPm(dialog, static_cast<USHORT>(message - CORE_BASE), reinterpret_cast<MPARAM>(wParam),
                  reinterpret_cast<MPARAM>(lParam));
  if (message == ::WM_COMMAND) {
    const HWND control = WordToHandle<HWND>(LOWORD(lParam));
    // A PM control's notices reach its owner in their PM form; those PM has not are dropped.
    if (control != nullptr && Find(control) != nullptr) {
      NotifyOwner(control, HIWORD(lParam));
      return nullptr;
    }
    return Translate(dialog, message, wParam, lParam, WM_COMMAND, MPFROMSHORT(LOWORD(wParam)),
                     MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE), &defaulted);
  }
  if (message == ::WM_VSCROLL || message == ::WM_HSCROLL) {
    // Borrowed for its handling of scroll bars, which sends the notice to the bar's owner;
    // defaulted stays false, so the message counts as handled.
    WindowThunk(dialog, message, wParam, lParam);
    return nullptr;
  }
  USHORT pm = 0;
  MPARAM mp1 = nullptr, mp2 = nullptr;
  // WM_CREATE is held back from the dialog procedure and reported as defaulted.
  if (message != ::WM_CREATE && ToPm(dialog, message, wParam, lParam, pm, mp1, mp2))
    return Translate(dialog, message, wParam, lParam, pm, mp1, mp2, &defaulted);
  defaulted = true;
  return nullptr;
}

// Tables by resource id; a frame's record holds the id and not the table. ResetWindowFace leaves
// them in place.
std::map<USHORT, std::vector<ACCEL>>& Accelerators() {
  static std::map<USHORT, std::vector<ACCEL>> tables;
  return tables;
}

// The command of the first entry that fits the key, or 0 for none. It needs a frame created with
// FCF_ACCELTABLE and a table registered under the frame's id.
USHORT AcceleratorCommand(HWND frame, UINT coreMessage, WPARAM key) {
  const TPmWindow* record = Find(frame);
  if (record == nullptr || record->accelerators == 0) return 0;
  auto table = Accelerators().find(record->accelerators);
  if (table == Accelerators().end()) return 0;
  USHORT held = 0;
  if (::GetKeyState(::VK_SHIFT) < 0) held |= AF_SHIFT;
  if (::GetKeyState(::VK_CONTROL) < 0) held |= AF_CONTROL;
  // WM_SYSKEYDOWN counts as Alt even if the key state does not show it.
  if (::GetKeyState(::VK_MENU) < 0 || coreMessage == ::WM_SYSKEYDOWN) held |= AF_ALT;
  const UINT vk = static_cast<UINT>(key);
  for (const ACCEL& entry : table->second) {
    // The modifiers must agree exactly: an Alt+A entry does not fire while Ctrl is held as well.
    if ((entry.fs & (AF_SHIFT | AF_CONTROL | AF_ALT)) != held) continue;
    // An entry names its key in one of three ways: virtual key, scan code or character. The tests
    // against 0 keep a key unknown to the tables from matching an entry whose key is 0. A
    // character entry 'a' is raised to 'A', which is also that key's core code; the range check
    // leaves out keys beyond digits and letters.
    bool match = false;
    if (entry.fs & AF_VIRTUALKEY) match = PmVirtualKey(vk) != 0 && entry.key == PmVirtualKey(vk);
    else if (entry.fs & AF_SCANCODE) match = ScanCodeOfKey(vk) != 0 && entry.key == ScanCodeOfKey(vk);
    else match = std::toupper(entry.key) == static_cast<int>(vk) && vk >= '0' && vk <= 'Z';
    if (match) return entry.cmd;
  }
  return 0;
}

void RegisterFrameClass() {
  // Each WinCreateStdWindow comes through here, so a class already known is left alone.
  WNDCLASS known;
  if (::GetClassInfo(win::ProgramInstance(), FRAME_CLASS, &known)) return;
  WNDCLASS wc;
  wc.lpfnWndProc = WindowThunk;
  wc.lpszClassName = FRAME_CLASS;
  wc.hInstance = win::ProgramInstance();
  ::RegisterClass(&wc);
}

// Climbs by PM parent where a record has one, and by core parent otherwise, so it works from a
// control, a client or the frame itself. Null when the top is reached without meeting a frame.
HWND FrameOf(HWND window) {
  for (HWND at = window; at != nullptr;) {
    const TPmWindow* record = Find(at);
    if (record != nullptr && record->kind == Kind::Frame) return at;
    at = record != nullptr && record->parent != nullptr ? record->parent : ::GetParent(at);
  }
  return nullptr;
}

// Forgets the records but destroys no window. Class procedures go too, so a program has to
// register its classes again before creating windows of them.
void ResetWindowFace() {
  Windows().clear();
  InFlight().clear();
  Pending().clear();
  Classes().clear();
}

void PushPending(HWND parent, HWND owner, USHORT id) { Pending().push_back({parent, owner, id}); }
// The caller notes the stack's size before pushing. If the window was adopted the entry is gone
// and nothing happens; if creation failed before the first message, the size is 1 instead of 0,
// say, and the leftover is cut so the next window does not inherit its parent and id.
void PopPendingIfUnused(std::size_t size) {
  if (Pending().size() > size) Pending().resize(size);
}

}  // namespace os2pm::detail

namespace os2pm {

using namespace detail;

namespace {
HAB g_hab = 0;
}

void RegisterAcceleratorTable(USHORT id, std::vector<ACCEL> entries) { Accelerators()[id] = std::move(entries); }

HAB WinInitialize(USHORT) {
  g_hab = 1;
  return g_hab;
}
BOOL WinTerminate(HAB) { return TRUE; }
// The core's queue is the one that runs, so this handle and the one from WinInitialize are just
// nonzero values for programs that test them.
HMQ WinCreateMsgQueue(HAB, SHORT) { return 1; }
BOOL WinDestroyMsgQueue(HMQ) { return TRUE; }

BOOL WinRegisterClass(HAB, PCSZ className, PFNWP proc, ULONG style, USHORT windowWords) {
  if (className == nullptr || proc == nullptr) return FALSE;
  WNDCLASS wc;
  wc.lpfnWndProc = WindowThunk;
  wc.lpszClassName = className;
  wc.cbWndExtra = windowWords;
  wc.style = (style & CS_SIZEREDRAW) != 0 ? (CS_HREDRAW | CS_VREDRAW) : 0;
  wc.hInstance = win::ProgramInstance();
  std::string upper(className);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Stored even when the core already knows the class: windows adopted from now on get the new
  // procedure, while existing records keep theirs.
  Classes()[upper] = proc;
  if (::RegisterClass(&wc) != 0) return TRUE;
  WNDCLASS known;
  return ::GetClassInfo(win::ProgramInstance(), className, &known);  // registered before: kept
}

HWND WinCreateStdWindow(HWND, ULONG style, PULONG frameFlags, PCSZ clientClass, PCSZ title, ULONG clientStyle,
                        HMODULE, USHORT id, HWND* client) {
  const ULONG fcf = frameFlags != nullptr ? *frameFlags : 0;
  RegisterFrameClass();
  DWORD coreStyle = ::WS_OVERLAPPED | ::WS_CLIPCHILDREN;
  if (fcf & FCF_TITLEBAR) coreStyle |= ::WS_CAPTION;
  if (fcf & FCF_SYSMENU) coreStyle |= ::WS_SYSMENU;
  if (fcf & FCF_SIZEBORDER) coreStyle |= ::WS_THICKFRAME;
  if (fcf & FCF_MINBUTTON) coreStyle |= ::WS_MINIMIZEBOX;
  if (fcf & FCF_MAXBUTTON) coreStyle |= ::WS_MAXIMIZEBOX;
  // One id serves the menu, the accelerator table and the record's resources field.
  HMENU menu = (fcf & FCF_MENU) != 0 ? ::LoadMenu(win::ProgramInstance(), MAKEINTRESOURCE(id)) : nullptr;
  const std::size_t pending = Pending().size();
  PushPending(nullptr, nullptr, 0);
  HWND frame = ::CreateWindow(FRAME_CLASS, title != nullptr ? title : "", coreStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, win::ProgramInstance(), nullptr);
  PopPendingIfUnused(pending);
  if (frame == nullptr) return nullptr;
  TPmWindow* record = Find(frame);
  // Covers a core that sent the new frame no message yet, so that Adopt has not run.
  if (record == nullptr) record = &(Windows()[frame] = TPmWindow{Kind::Frame, FrameProc});
  if (fcf & FCF_ACCELTABLE) record->accelerators = id;
  record->resources = id;
  if (client != nullptr) *client = nullptr;
  if (clientClass != nullptr) {
    RECT area;
    ::GetClientRect(frame, &area);
    PushPending(frame, frame, FID_CLIENT);
    // The frame knows its client before the client's WM_CREATE makes the client's children.
    HWND made = ::CreateWindow(clientClass, "", ::WS_CHILD | ::WS_VISIBLE | (clientStyle & 0xFFFF), 0, 0, area.right,
                               area.bottom, frame, WordToHandle<HMENU>(FID_CLIENT), win::ProgramInstance(), nullptr);
    PopPendingIfUnused(pending);
    // Found again because creating the client ran the program's own WM_CREATE code, which may have
    // changed the records.
    if (TPmWindow* frameRecord = Find(frame)) frameRecord->client = made;
    // Null when the client refused its WM_CREATE, although the frame is still returned; a caller
    // has to check both handles.
    if (client != nullptr) *client = made;
    // Placing the new frame sizes its client, so the client lays out its children once.
    if (made != nullptr) ::SendMessage(made, ::WM_SIZE, SIZE_RESTORED, MAKELPARAM(area.right, area.bottom));
  }
  if (fcf & FCF_TASKLIST) {
    SWCNTRL entry;
    entry.hwnd = frame;
    PIDINFO info;
    DosGetPID(&info);
    entry.idProcess = info.pid;
    std::strncpy(entry.szSwtitle, title != nullptr ? title : "", MAXNAMEL);
    WinAddSwitchEntry(&entry);
  }
  // The frame is created without the visible style and shown last, when the client has its size
  // and the switch entry exists.
  if (style & WS_VISIBLE) ::ShowWindow(frame, SW_SHOW);
  return frame;
}

HWND WinCreateWindow(HWND parent, PCSZ windowClass, PCSZ text, ULONG style, SHORT x, SHORT y, SHORT cx, SHORT cy,
                     HWND owner, HWND, USHORT id, PVOID, PVOID) {
  const bool topLevel = parent == nullptr || parent == HWND_DESKTOP || parent == HWND_OBJECT;
  const HWND coreParent = CoreParentFor(parent);
  // PM gives the lower edge measured from the bottom, the core wants the upper edge from the top.
  // In a client 200 high, y = 30 and cy = 20 give 200 - 30 - 20 = 150.
  const LONG coreY = HeightOf(topLevel ? nullptr : parent) - y - cy;
  DWORD coreStyle = (topLevel ? ::WS_POPUP : ::WS_CHILD);
  if (style & WS_VISIBLE) coreStyle |= ::WS_VISIBLE;
  if (style & WS_DISABLED) coreStyle |= ::WS_DISABLED;
  if (style & WS_GROUP) coreStyle |= ::WS_GROUP;
  if (style & WS_TABSTOP) coreStyle |= ::WS_TABSTOP;
  TCoreControl control;
  // PM's built-in controls become core controls, and AdoptControl makes their record after
  // creation; nothing is pushed on Pending() for them.
  if (CoreControlFor(windowClass, style, control)) {
    // Where the kind and style use mnemonics, the text changes its marker on the way in: "~Add" is
    // stored as "&Add".
    const std::string shown = text == nullptr ? "" : UsesMnemonic(control.kind, style) ? MnemonicText(text) : text;
    HWND made = ::CreateWindow(control.className, shown.c_str(), coreStyle | control.style, x, coreY, cx, cy,
                               coreParent, WordToHandle<HMENU>(id), win::ProgramInstance(), nullptr);
    if (made != nullptr) AdoptControl(made, control.kind, topLevel ? nullptr : parent, owner, id, style);
    return made;
  }
  // PM's built-in class names are numbers with 0xFFFF in the upper half, not strings. One that
  // CoreControlFor did not take must stop here, as the core would read it as a pointer to text.
  if (windowClass == nullptr || reinterpret_cast<std::uintptr_t>(windowClass) >> 16 == 0xFFFF) return nullptr;
  const std::size_t pending = Pending().size();
  PushPending(topLevel ? nullptr : parent, owner, id);
  HWND made = ::CreateWindow(windowClass, text != nullptr ? text : "", coreStyle | (style & 0xFFFF), x, coreY, cx, cy,
                             coreParent, WordToHandle<HMENU>(id), win::ProgramInstance(), nullptr);
  PopPendingIfUnused(pending);
  return made;
}

BOOL WinDestroyWindow(HWND window) { return ::DestroyWindow(window); }
BOOL WinIsWindow(HAB, HWND window) { return ::IsWindow(window); }

MRESULT WinDefWindowProc(HWND window, USHORT message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    // PM's default for closing ends the message loop and leaves the window standing, where the
    // core's default would destroy it. The program destroys its windows after the loop.
    case WM_CLOSE: WinPostMsg(window, WM_QUIT, nullptr, nullptr); return nullptr;
    case WM_ERASEBACKGROUND: return nullptr;
    default: break;
  }
  LRESULT result = 0;
  if (RunCoreDefault(window, message, mp1, mp2, result, false)) return reinterpret_cast<MRESULT>(result);
  return nullptr;
}

// The swap is in the record, so the core's window procedure stays WindowThunk or the control's own
// arrangement. The caller keeps the returned procedure and calls it for whatever it does not
// handle itself.
PFNWP WinSubclassWindow(HWND window, PFNWP proc) {
  TPmWindow* record = Find(window);
  if (record == nullptr || proc == nullptr) return nullptr;
  const PFNWP previous = record->proc;
  record->proc = proc;
  return previous;
}

HWND WinQueryWindow(HWND window, SHORT relation, BOOL) {
  const TPmWindow* record = Find(window);
  switch (relation) {
    case QW_PARENT:
      // Answered from the record, because the core would name the frame as the parent of a
      // client's child.
      if (record != nullptr) return record->parent != nullptr ? record->parent : HWND_DESKTOP;
      return ::GetParent(window) != nullptr ? ::GetParent(window) : HWND_DESKTOP;
    case QW_OWNER: return record != nullptr ? record->owner : nullptr;
    default: return nullptr;
  }
}

HWND WinWindowFromID(HWND parent, USHORT id) {
  const TPmWindow* record = Find(parent);
  if (record != nullptr && record->kind == Kind::Frame && id == FID_CLIENT) return record->client;
  if (record != nullptr && record->kind == Kind::Frame && id == FID_MENU) return nullptr;
  // The records know PM parents, which the core does not for a client's children. When several
  // children share an id, the first in handle order is returned. GetDlgItem afterwards covers
  // children without a matching record.
  for (auto& [window, child] : Windows())
    if (child.parent == parent && child.id == id && ::IsWindow(window)) return window;
  return ::GetDlgItem(parent, id);
}

USHORT WinQueryWindowUShort(HWND window, SHORT index) {
  if (index != QWS_ID) return 0;
  const TPmWindow* record = Find(window);
  return record != nullptr ? record->id : static_cast<USHORT>(::GetDlgCtrlID(window));
}

BOOL WinQueryWindowProcess(HWND window, PID* pid, TID* tid) {
  if (!::IsWindow(window)) return FALSE;
  PIDINFO info;
  DosGetPID(&info);
  // A window of another process has its own pid, and 0 means it could not be learnt, which fails
  // the call. The thread is reported as 1 in either case.
  if (IsRemoteWindow(window)) {
    info.pid = RemoteProcess(window);
    if (info.pid == 0) return FALSE;
  }
  if (pid != nullptr) *pid = info.pid;
  if (tid != nullptr) *tid = 1;
  return TRUE;
}

BOOL WinSetWindowText(HWND window, PCSZ text) {
  const TPmWindow* record = Find(window);
  if (record != nullptr && text != nullptr && UsesMnemonic(record->kind, record->style))
    return ::SetWindowText(window, MnemonicText(text).c_str());
  return ::SetWindowText(window, text != nullptr ? text : "");
}

SHORT WinQueryWindowText(HWND window, SHORT room, PSZ buffer) {
  if (buffer == nullptr || room <= 0) return 0;
  const TPmWindow* record = Find(window);
  if (record == nullptr || !UsesMnemonic(record->kind, record->style))
    return static_cast<SHORT>(::GetWindowText(window, buffer, room));
  // The whole core text is fetched and turned back into PM's form before it is cut to the caller's
  // room. With room for 4, "&Add" comes out as "~Ad" and a terminator, and 3 is returned.
  std::string core(static_cast<std::size_t>(::GetWindowTextLength(window)) + 1, '\0');
  ::GetWindowText(window, core.data(), static_cast<int>(core.size()));
  const std::string text = PmText(core.c_str());
  const std::size_t copied = std::min<std::size_t>(text.size(), static_cast<std::size_t>(room - 1));
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = 0;
  return static_cast<SHORT>(copied);
}
SHORT WinQueryWindowTextLength(HWND window) { return static_cast<SHORT>(::GetWindowTextLength(window)); }
BOOL WinShowWindow(HWND window, BOOL show) {
  ::ShowWindow(window, show ? SW_SHOW : SW_HIDE);
  return TRUE;
}
BOOL WinIsWindowVisible(HWND window) { return ::IsWindowVisible(window); }
BOOL WinEnableWindow(HWND window, BOOL enable) {
  ::EnableWindow(window, enable);
  return TRUE;
}
BOOL WinIsWindowEnabled(HWND window) { return ::IsWindowEnabled(window); }
BOOL WinSetFocus(HWND, HWND window) {
  ::SetFocus(window == HWND_DESKTOP ? nullptr : window);
  return TRUE;
}
HWND WinQueryFocus(HWND, BOOL) { return ::GetFocus(); }
HWND WinQueryActiveWindow(HWND, BOOL) { return ::GetActiveWindow(); }
BOOL WinSetActiveWindow(HWND, HWND window) {
  ::SetActiveWindow(window);
  return TRUE;
}

namespace {
// What a window's position counts from: its core parent for a child; the screen for a top-level
// window, also one with an owner (a dialog), as PM places those on the desktop.
HWND PositionParent(HWND window) {
  return (::GetWindowLong(window, GWL_STYLE) & ::WS_CHILD) != 0 ? ::GetParent(window) : nullptr;
}

// The window's rectangle within its core parent (the screen for a top-level window), core form.
RECT CoreRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  if (HWND parent = PositionParent(window); parent != nullptr) {
    RECT p{};
    ::GetWindowRect(parent, &p);
    r.left -= p.left;
    r.right -= p.left;
    r.top -= p.top;
    r.bottom -= p.top;
  }
  return r;
}
}  // namespace

BOOL WinSetWindowPos(HWND window, HWND, SHORT x, SHORT y, SHORT cx, SHORT cy, USHORT flags) {
  if (!::IsWindow(window)) return FALSE;
  if (flags & (SWP_SIZE | SWP_MOVE)) {
    const RECT now = CoreRect(window);
    // Without SWP_SIZE the present size is kept, and it is still needed: moving to a PM y requires
    // the height to find the upper edge.
    const LONG width = (flags & SWP_SIZE) ? cx : now.right - now.left;
    const LONG height = (flags & SWP_SIZE) ? cy : now.bottom - now.top;
    const LONG parentHeight = HeightOf(PositionParent(window));
    LONG left = now.left, top = now.top;
    if (flags & SWP_MOVE) {
      left = x;
      top = parentHeight - y - height;
    } else {
      // A window from 150 to 170 that grows to height 40 gets top 170 - 40 = 130; in a parent 200
      // high its PM y stays 200 - 170 = 30.
      top = now.bottom - height;  // PM keeps the bottom edge when only the size changes
    }
    ::MoveWindow(window, left, top, width, height, TRUE);
  }
  if (flags & SWP_RESTORE) ::ShowWindow(window, SW_RESTORE);
  if (flags & SWP_MINIMIZE) ::ShowWindow(window, SW_MINIMIZE);
  if (flags & SWP_MAXIMIZE) ::ShowWindow(window, SW_MAXIMIZE);
  if (flags & SWP_SHOW) ::ShowWindow(window, SW_SHOW);
  if (flags & SWP_HIDE) ::ShowWindow(window, SW_HIDE);
  if (flags & SWP_ACTIVATE) ::SetActiveWindow(window);
  return TRUE;
}

BOOL WinQueryWindowPos(HWND window, SWP* position) {
  if (position == nullptr || !::IsWindow(window)) return FALSE;
  const RECT r = CoreRect(window);
  *position = SWP{};
  position->hwnd = window;
  position->x = static_cast<SHORT>(r.left);
  position->cx = static_cast<SHORT>(r.right - r.left);
  position->cy = static_cast<SHORT>(r.bottom - r.top);
  // The reverse of the flip in WinSetWindowPos: the distance from the parent's bottom edge up to
  // the window's lower edge.
  position->y = static_cast<SHORT>(HeightOf(PositionParent(window)) - r.bottom);
  if (::IsIconic(window)) position->fs |= SWP_MINIMIZE;
  if (::IsZoomed(window)) position->fs |= SWP_MAXIMIZE;
  return TRUE;
}

BOOL WinQueryWindowRect(HWND window, PRECTL rect) {
  if (rect == nullptr) return FALSE;
  RECT r{};
  // The core's rectangle starts at 0, 0 in the upper left. In PM's order of left, bottom, right,
  // top its height becomes yTop.
  if (!::GetClientRect(window, &r)) return FALSE;
  *rect = RECTL{0, 0, r.right, r.bottom};
  return TRUE;
}

// The whole window is repainted whatever rectangle is given, so no coordinates need flipping.
BOOL WinInvalidateRect(HWND window, const RECTL*, BOOL) { return ::InvalidateRect(window, nullptr, TRUE); }

LONG WinQuerySysValue(HWND, SHORT index) {
  switch (index) {
    case SV_CXSCREEN: return SCREEN_WIDTH;
    case SV_CYSCREEN: return SCREEN_HEIGHT;
    case SV_CYMENU: return 20;
    case SV_INSERTMODE: return 1;
    default: return 0;
  }
}

MRESULT WinSendMsg(HWND window, USHORT message, MPARAM mp1, MPARAM mp2) {
  // WM_QUIT belongs to the message queue and not to a window, so sending it does nothing;
  // WinPostMsg turns it into the core's quit request.
  if (message == WM_QUIT) return nullptr;
  return reinterpret_cast<MRESULT>(::SendMessage(window, ToCore(message), reinterpret_cast<WPARAM>(mp1),
                                                 reinterpret_cast<LPARAM>(mp2)));
}

BOOL WinPostMsg(HWND window, USHORT message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_QUIT) {
    ::PostQuitMessage(0);
    return TRUE;
  }
  return ::PostMessage(window, ToCore(message), reinterpret_cast<WPARAM>(mp1), reinterpret_cast<LPARAM>(mp2));
}

namespace {

// Fills the PM fields the program reads and also keeps the core original, from which
// WinDispatchMsg can deliver the message without loss.
void FromCore(const MSG& core, QMSG& out) {
  out = QMSG{};
  out.hwnd = core.hwnd;
  out.time = core.time;
  out.coreWindow = core.hwnd;
  out.coreMessage = core.message;
  out.coreWParam = core.wParam;
  out.coreLParam = core.lParam;
  if (core.message >= CORE_BASE && core.message < CORE_END) {
    out.msg = static_cast<USHORT>(core.message - CORE_BASE);
    out.mp1 = reinterpret_cast<MPARAM>(core.wParam);
    out.mp2 = reinterpret_cast<MPARAM>(core.lParam);
    return;
  }
  USHORT pm = 0;
  MPARAM mp1 = nullptr, mp2 = nullptr;
  if (ToPm(core.hwnd, core.message, core.wParam, core.lParam, pm, mp1, mp2)) {
    out.msg = pm;
    out.mp1 = mp1;
    out.mp2 = mp2;
  }
  // A frame's accelerator turns the key into its command.
  if (core.message == ::WM_KEYDOWN || core.message == ::WM_SYSKEYDOWN) {
    // A key without a window is taken to belong to the focus window. The search climbs to the
    // frame, so the accelerators work whichever control has the focus.
    if (HWND frame = FrameOf(core.hwnd != nullptr ? core.hwnd : ::GetFocus()); frame != nullptr) {
      if (USHORT command = AcceleratorCommand(frame, core.message, core.wParam); command != 0) {
        out.hwnd = frame;
        out.msg = WM_COMMAND;
        out.mp1 = MPFROMSHORT(command);
        out.mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
        // Zero tells WinDispatchMsg that the core original no longer applies; otherwise the key
        // would be delivered instead of the command.
        out.coreMessage = 0;
      }
    }
  }
}

}  // namespace

BOOL WinGetMsg(HAB, PQMSG message, HWND, USHORT, USHORT) {
  if (message == nullptr) return FALSE;
  MSG core;
  // The quit message is both the FALSE that ends the usual loop and a WM_QUIT in the structure,
  // for programs that look at it.
  if (!::GetMessage(&core, nullptr, 0, 0)) {
    *message = QMSG{};
    message->msg = WM_QUIT;
    return FALSE;
  }
  FromCore(core, *message);
  return TRUE;
}

BOOL WinPeekMsg(HAB, PQMSG message, HWND, USHORT, USHORT, USHORT remove) {
  if (message == nullptr) return FALSE;
  MSG core;
  if (!::PeekMessage(&core, nullptr, 0, 0, remove == PM_REMOVE ? ::PM_REMOVE : ::PM_NOREMOVE)) return FALSE;
  FromCore(core, *message);
  // Unlike WinGetMsg, this still returns TRUE for the quit message, so a peeking loop has to look
  // at msg itself.
  if (core.message == ::WM_QUIT) message->msg = WM_QUIT;
  return TRUE;
}

MRESULT WinDispatchMsg(HAB, PQMSG message) {
  if (message == nullptr) return nullptr;
  MSG core;
  core.hwnd = message->hwnd;
  core.time = message->time;
  // Decided by the core message and the window alone. A message left on its window is replayed in
  // core form and translated again by WindowThunk; one redirected to another window, or made by an
  // accelerator, goes out in its PM form.
  const bool untouched = message->coreMessage != 0 && message->hwnd == message->coreWindow;
  if (untouched) {
    core.message = message->coreMessage;
    core.wParam = message->coreWParam;
    core.lParam = message->coreLParam;
  } else {
    core.message = ToCore(message->msg);
    core.wParam = reinterpret_cast<WPARAM>(message->mp1);
    core.lParam = reinterpret_cast<LPARAM>(message->mp2);
  }
  return reinterpret_cast<MRESULT>(::DispatchMessage(&core));
}

USHORT WinStartTimer(HAB, HWND window, USHORT id, USHORT milliseconds) {
  // No callback is given, so ticks come through the queue as WM_TIMER, and ToPm puts the id in
  // mp1.
  return static_cast<USHORT>(::SetTimer(window, id, milliseconds, nullptr));
}
BOOL WinStopTimer(HAB, HWND window, USHORT id) { return ::KillTimer(window, id); }

}  // namespace os2pm
