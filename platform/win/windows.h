// The Windows 3.x programming interface the programs are written against, over our window core.
//
// Handles are small numbers (1..65535) carried in pointer-typed handles, so a handle fits into the
// low word of an LPARAM and into a 16-bit field, as the programs expect. WPARAM and LPARAM are
// pointer-sized so that pointers fit; WM_COMMAND keeps the 16-bit packing: wParam = id,
// lParam = MAKELPARAM(control window, notification code). Message and control constants keep the
// values programs store and compare. Every text copy into a caller's buffer is bounded by the room
// the caller gives.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- basic types ------------------------------------------------------------------------------

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using SHORT = std::int16_t;
using ATOM = std::uint16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using COLORREF = DWORD;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define CALLBACK
#define WINAPI
#define FAR
#define NEAR
#define PASCAL

// Each use declares a struct that gets no body here and a pointer to it: HWND becomes HWND__*.
// Since every kind points to a different struct, the compiler rejects an HMENU where an HWND is
// wanted, and a handle cannot be dereferenced by mistake.
#define KV_DECLARE_HANDLE(name) \
  struct name##__;              \
  using name = name##__*
KV_DECLARE_HANDLE(HWND);
// Also serves as HMODULE through the alias below, so a loaded library and a program instance are
// the same type to the compiler.
KV_DECLARE_HANDLE(HINSTANCE);
KV_DECLARE_HANDLE(HMENU);
KV_DECLARE_HANDLE(HGLOBAL);
KV_DECLARE_HANDLE(HCURSOR);
KV_DECLARE_HANDLE(HICON);
KV_DECLARE_HANDLE(HDC);
KV_DECLARE_HANDLE(HBRUSH);
KV_DECLARE_HANDLE(HFONT);
// A type of its own: HBRUSH and HFONT do not convert to it implicitly, so passing a brush to an
// HGDIOBJ parameter such as that of DeleteObject takes a cast.
KV_DECLARE_HANDLE(HGDIOBJ);
KV_DECLARE_HANDLE(HTASK);
#undef KV_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HLOCAL = HGLOBAL;
using HANDLE = void*;

// Handles as the 16-bit words they are.
template <typename H>
inline WORD HandleToWord(H handle) {
  // Keeps the low 16 bits, which loses nothing while handles stay within 1..65535. A value such as
  // 0x12345 would come out as 0x2345 without a warning, so real pointers must not be passed
  // through here.
  return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(handle));
}
// H appears only in the return type and cannot be deduced, so the caller names it:
// WordToHandle<HWND>(word).
template <typename H>
inline H WordToHandle(WORD value) {
  // The word is widened to pointer size first, so the cast to a pointer does not change the width.
  return reinterpret_cast<H>(static_cast<std::uintptr_t>(value));
}

// The static_cast to uintptr_t accepts integers but not pointers or handles; those go through
// HandleToWord. Negative input is well defined: LOWORD(-1) is 0xFFFF.
#define LOWORD(l) (static_cast<WORD>(static_cast<std::uintptr_t>(l) & 0xFFFF))
// Takes bits 16 to 31. On a 64-bit build anything above them is ignored, so a pointer cannot be
// rebuilt from LOWORD and HIWORD.
#define HIWORD(l) (static_cast<WORD>((static_cast<std::uintptr_t>(l) >> 16) & 0xFFFF))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<std::uintptr_t>(w) & 0xFF))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<std::uintptr_t>(w) >> 8) & 0xFF))
// Both halves are cut to 16 bits first, so a negative low half cannot spill into the high one:
// MAKELONG(-1, 2) is 0x0002FFFF. The shift is done on a DWORD because shifting a high half such as
// 0x8000 as a signed int would run into the sign bit.
#define MAKELONG(lo, hi) \
  (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))
// The detour over DWORD stops sign extension. MAKELONG(0, 0x8000) is a negative LONG; widened
// directly to 64 bits it would become 0xFFFFFFFF80000000, while through DWORD it stays 0x80000000.
#define MAKELPARAM(lo, hi) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))
// Zero-extends like MAKELPARAM. On a 64-bit build MAKELRESULT(0xFFFF, 0xFFFF) is therefore
// 4294967295 and does not equal -1, so error answers such as LB_ERR must be returned as they are,
// not packed.
#define MAKELRESULT(lo, hi) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(lo, hi))))

// WM_COMMAND in its 16-bit packing.
#define GET_WM_COMMAND_ID(wp, lp) (static_cast<int>(LOWORD(wp)))
// The window comes back from the low word of lParam through WordToHandle; a low word of 0 gives
// the null handle.
#define GET_WM_COMMAND_HWND(wp, lp) (WordToHandle<HWND>(LOWORD(lp)))
// The code is read as an unsigned word and then widened, so it is never negative: a notification
// stored as 0xFFFE arrives as 65534, not -2.
#define GET_WM_COMMAND_CMD(wp, lp) (static_cast<int>(HIWORD(lp)))
// Expands to two arguments with a comma between them, to stand in for wParam and lParam in a call
// such as SendMessage(window, WM_COMMAND, GET_WM_COMMAND_MPS(...)). Id 5, window handle 0x20 and
// code 1 give 5 and 0x00010020. Parentheses around the macro would turn the comma into an operator
// and drop the first value.
#define GET_WM_COMMAND_MPS(id, hwnd, cmd) \
  static_cast<WPARAM>(static_cast<WORD>(id)), MAKELPARAM(HandleToWord(hwnd), cmd)

// The coordinates are 32 bits wide, so packing a point into an LPARAM with MAKELPARAM keeps just
// the low 16 bits of each, and a negative coordinate must be read back through SHORT.
struct POINT {
  LONG x = 0;
  LONG y = 0;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};
// By the Windows convention right and bottom lie just outside the rectangle: width is right -
// left, and 10..30 covers 20 units. A default-constructed RECT is empty.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};
using LPRECT = RECT*;

// One queued message: GetMessage or PeekMessage fills it, then TranslateMessage and
// DispatchMessage read it. wParam and lParam have pointer width, so a MSG can carry pointers
// unharmed.
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // A 32-bit counter that wraps. Take differences in DWORD arithmetic: from 0xFFFFFFF0 to
  // 0x00000010 the subtraction still gives 32, whereas comparing the two values directly would put
  // them in the wrong order.
  DWORD time = 0;
  POINT pt;
};
using LPMSG = MSG*;

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
// A timer callback is called like a window procedure: (window, WM_TIMER, timer id, tick count),
// so a window procedure can serve as its own timer callback.
using TIMERPROC = WNDPROC;

// Callback instances are the functions themselves.
template <typename F>
inline F MakeProcInstance(F function, HINSTANCE) {
  // No thunk is built; the instance argument is ignored and the result equals the function passed
  // in. Programs may therefore compare, store or skip the returned pointer freely.
  return function;
}
// Nothing was allocated by MakeProcInstance, so there is nothing to release, and the function
// stays callable afterwards.
template <typename F>
inline void FreeProcInstance(F) {}

// Filled by the program and handed to RegisterClass. The members start as zero or null, so fields
// a program leaves alone have a defined value; the window procedure and the class name still have
// to be set.
struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  // Extra bytes per window, addressed by offsets from 0 upward in GetWindowLong and GetWindowWord.
  // A class meant for dialogs has to reserve at least DLGWINDOWEXTRA bytes, because the DWL_
  // values live there.
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  // May be a real text or a number made by MAKEINTRESOURCE, so test it with IS_INTRESOURCE before
  // reading characters through it.
  LPCSTR lpszMenuName = nullptr;
  LPCSTR lpszClassName = nullptr;
};

// Reaches the window procedure through the lParam of WM_NCCREATE and WM_CREATE. Note the order of
// the members: cy comes before cx and y before x, so positional initialisation in the usual x, y
// order would swap them.
struct CREATESTRUCT {
  // The last argument of CreateWindow or CreateWindowEx; this is how a program passes its own data
  // to a window while it is being created.
  LPVOID lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  // Holds a menu for a top-level window but the control id for a child window, matching the
  // menuOrId parameter of CreateWindow.
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  LONG style = 0;
  LPCSTR lpszName = nullptr;
  LPCSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

// Integer resource names, as MAKEINTRESOURCE made them: a "name" whose value is below 65536.
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
// Null passes this test too, since 0 >> 16 is 0; where a missing name means something else, check
// for null first. 32512 is 0x7F00 and passes, while the address of a text normally lies above
// 0xFFFF.
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)

// ---- window messages --------------------------------------------------------------------------

inline constexpr UINT WM_NULL = 0x0000;
// Sent during CreateWindow, after WM_NCCREATE and before the caller has the handle. By the Windows
// rule an answer of -1 makes the creation fail, so a handler returns 0 to go on.
inline constexpr UINT WM_CREATE = 0x0001;
// Child windows still exist at this point. Data that children may need while they go down is
// better released at WM_NCDESTROY, the last message a window gets.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
// lParam is a pointer to the text, so this is a message to send, not to post: a posted one could
// be handled after the buffer is gone.
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
// A request, not the end of the window. A program may ask the user and ignore it; passing it to
// DefWindowProc leads to DestroyWindow.
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
// Ends the message loop by making GetMessage return FALSE. It belongs to the queue rather than to
// a window, so window procedures do not see it; PostQuitMessage is the way to raise it.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
// A single message for the control kinds, as in 16-bit Windows, which puts the kind into the high
// word of lParam; Win32 split it into several messages.
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
inline constexpr UINT WM_DDE_FIRST = 0x03E0;
// Lies below WM_USER, so it cannot collide with the control messages or with messages that
// programs number from WM_USER.
inline constexpr UINT WM_KV_CLICK = 0x03F0;  // ours: a click of the user on a control (wParam: item, lParam: KV_CLICK_*)
// From here on a number has a meaning only together with the class of the receiving window:
// EM_SETSEL, LB_ADDSTRING, CB_LIMITTEXT and BM_SETCHECK are all 0x0401. Check the class before
// interpreting or forwarding such a message.
inline constexpr UINT WM_USER = 0x0400;

// Separate bits that may be combined: a double click with Control held is 0x1 | 0x4 = 0x5.
inline constexpr LPARAM KV_CLICK_CONTROL = 0x1;
inline constexpr LPARAM KV_CLICK_SHIFT = 0x2;
inline constexpr LPARAM KV_CLICK_DOUBLE = 0x4;

// Registered messages and global atoms share the range 0xC000-0xFFFF.
constexpr UINT REGISTERED_MESSAGE_FIRST = 0xC000;

// WM_ENTERIDLE sources (wParam).
inline constexpr WPARAM MSGF_DIALOGBOX = 0;
// Tells a WM_ENTERIDLE handler that a menu, not a dialog, is waiting.
inline constexpr WPARAM MSGF_MENU = 2;

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
// The answers are bits to be combined: a control that wants arrows and characters returns 0x0001 |
// 0x0080 = 0x0081.
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so the two cannot be told apart in an answer nor both be case
// labels of one switch.
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// WM_SYSCOMMAND commands.
inline constexpr UINT SC_SIZE = 0xF000;
// Windows uses the low four bits of the command internally, so compare after masking with 0xFFF0:
// 0xF012 & 0xFFF0 is SC_MOVE.
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_NEXTWINDOW = 0xF040;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;
inline constexpr UINT SC_TASKLIST = 0xF130;

// ---- window styles ----------------------------------------------------------------------------

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// This is the top bit, so a popup's style is negative when held in a LONG, as in
// CREATESTRUCT::style or the result of GetWindowLong. Convert to DWORD before comparing or
// shifting.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME. Test (style & WS_CAPTION) == WS_CAPTION; a plain & is already
// nonzero for a window with just a border.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. Whether the window is a
// control or a framed window decides the reading, so look at WS_CHILD first.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The sum of WS_CAPTION 0xC00000, WS_SYSMENU 0x80000, WS_THICKFRAME 0x40000 and the two box styles
// 0x20000 and 0x10000.
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr DWORD WS_POPUPWINDOW = 0x80880000;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
// Without this class style a second quick click arrives as another WM_LBUTTONDOWN;
// WM_LBUTTONDBLCLK goes to windows of classes that ask for it.
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

// The smallest 32-bit int, outside the range of real coordinates. The 16-bit value was 0x8000; a
// program that writes that number literally would here ask for position 32768, so the name must be
// used.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Dialog styles.
inline constexpr DWORD DS_ABSALIGN = 0x01;
inline constexpr DWORD DS_SYSMODAL = 0x02;
// The low 16 style bits belong to the window class: 0x20 is this style on a dialog, ES_PASSWORD on
// an edit control and LBS_OWNERDRAWVARIABLE on a list box.
inline constexpr DWORD DS_LOCALEDIT = 0x20;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_NOIDLEMSG = 0x100;

// Edit styles.
inline constexpr DWORD ES_LEFT = 0x0000;
// Alignment is a two-bit number, not a set of flags: compare style & 0x0003, where 0 means left.
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_OEMCONVERT = 0x0400;
inline constexpr DWORD ES_READONLY = 0x0800;
// Without it, Enter in a multi-line edit control of a dialog presses the default button instead of
// starting a new line.
inline constexpr DWORD ES_WANTRETURN = 0x1000;

// List box styles.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
// Affects LB_ADDSTRING, which then picks the position itself; LB_INSERTSTRING puts the item
// exactly where it is told and can break the order.
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_NOREDRAW = 0x0004;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
// Matters for owner-drawn lists: with it the list keeps texts, without it the value passed on
// adding is stored as the item's data.
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_MULTICOLUMN = 0x0200;
inline constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
// LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER, so a standard list box sorts its items and
// reports selections to its parent.
inline constexpr DWORD LBS_STANDARD = 0x00A00003;

// Combo box styles.
inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
// The kind is a number in the low two bits. As 3 contains the bit of CBS_DROPDOWN, test (style &
// 0x0003) == CBS_DROPDOWN to tell an editable combo box from a plain list.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_OEMCONVERT = 0x0080;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;

// Button styles (the low four bits are the kind).
inline constexpr DWORD BS_PUSHBUTTON = 0x00;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
inline constexpr DWORD BS_CHECKBOX = 0x02;
// Kinds are consecutive numbers, so they overlap as bits: 0x03 & BS_CHECKBOX is nonzero. Mask with
// 0x0F and compare for equality.
inline constexpr DWORD BS_AUTOCHECKBOX = 0x03;
inline constexpr DWORD BS_RADIOBUTTON = 0x04;
inline constexpr DWORD BS_3STATE = 0x05;
inline constexpr DWORD BS_AUTO3STATE = 0x06;
inline constexpr DWORD BS_GROUPBOX = 0x07;
inline constexpr DWORD BS_USERBUTTON = 0x08;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
inline constexpr DWORD BS_OWNERDRAW = 0x0B;
// A flag beside the kind: 0x23 is an automatic check box with its text on the left.
inline constexpr DWORD BS_LEFTTEXT = 0x20;

// Static styles.
inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_CENTER = 0x01;
inline constexpr DWORD SS_RIGHT = 0x02;
inline constexpr DWORD SS_ICON = 0x03;
inline constexpr DWORD SS_BLACKRECT = 0x04;
inline constexpr DWORD SS_GRAYRECT = 0x05;
inline constexpr DWORD SS_WHITERECT = 0x06;
inline constexpr DWORD SS_BLACKFRAME = 0x07;
inline constexpr DWORD SS_GRAYFRAME = 0x08;
inline constexpr DWORD SS_WHITEFRAME = 0x09;
inline constexpr DWORD SS_SIMPLE = 0x0B;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
// A flag to be combined with a kind; it keeps & in the text from being taken as the mark of an
// underlined letter, which matters when showing file names.
inline constexpr DWORD SS_NOPREFIX = 0x80;

// Scroll bars.
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;
// These codes are typed WPARAM because the scroll messages carry them in wParam. The same numbers
// serve both directions: line up also means one step left.
inline constexpr WPARAM SB_LINEUP = 0;
inline constexpr WPARAM SB_LINEDOWN = 1;
inline constexpr WPARAM SB_PAGEUP = 2;
inline constexpr WPARAM SB_PAGEDOWN = 3;
inline constexpr WPARAM SB_THUMBPOSITION = 4;
inline constexpr WPARAM SB_THUMBTRACK = 5;
inline constexpr WPARAM SB_TOP = 6;
inline constexpr WPARAM SB_BOTTOM = 7;
inline constexpr WPARAM SB_ENDSCROLL = 8;

// ---- control messages and notifications -------------------------------------------------------

inline constexpr UINT EM_GETSEL = WM_USER + 0;
inline constexpr UINT EM_SETSEL = WM_USER + 1;
inline constexpr UINT EM_GETRECT = WM_USER + 2;
inline constexpr UINT EM_SCROLL = WM_USER + 5;
inline constexpr UINT EM_LINESCROLL = WM_USER + 6;
inline constexpr UINT EM_GETMODIFY = WM_USER + 8;
inline constexpr UINT EM_SETMODIFY = WM_USER + 9;
inline constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
inline constexpr UINT EM_LINEINDEX = WM_USER + 11;
inline constexpr UINT EM_LINELENGTH = WM_USER + 17;
inline constexpr UINT EM_REPLACESEL = WM_USER + 18;
// By the Windows convention the caller stores the buffer's room in its first WORD before sending,
// and the copied line has no terminating zero; the returned count gives its end.
inline constexpr UINT EM_GETLINE = WM_USER + 20;
inline constexpr UINT EM_LIMITTEXT = WM_USER + 21;
inline constexpr UINT EM_CANUNDO = WM_USER + 22;
inline constexpr UINT EM_UNDO = WM_USER + 23;
inline constexpr UINT EM_LINEFROMCHAR = WM_USER + 25;
inline constexpr UINT EM_EMPTYUNDOBUFFER = WM_USER + 29;
inline constexpr UINT EM_SETPASSWORDCHAR = WM_USER + 28;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = WM_USER + 30;
inline constexpr UINT EM_SETREADONLY = WM_USER + 31;
inline constexpr UINT EM_GETPASSWORDCHAR = WM_USER + 34;
// Edit notifications (HIWORD of lParam in WM_COMMAND).
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
// Sent before the changed text is displayed, EN_CHANGE after it. Setting the text inside either
// handler raises the notification again, so such a handler needs a guard against recursion.
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_ERRSPACE = 0x0500;
inline constexpr WORD EN_MAXTEXT = 0x0501;
inline constexpr WORD EN_HSCROLL = 0x0601;
inline constexpr WORD EN_VSCROLL = 0x0602;

inline constexpr UINT LB_ADDSTRING = WM_USER + 1;
inline constexpr UINT LB_INSERTSTRING = WM_USER + 2;
inline constexpr UINT LB_DELETESTRING = WM_USER + 3;
inline constexpr UINT LB_RESETCONTENT = WM_USER + 5;
inline constexpr UINT LB_SETSEL = WM_USER + 6;
// For single-selection lists, where index -1 removes the selection; lists with multiple selection
// use LB_SETSEL instead.
inline constexpr UINT LB_SETCURSEL = WM_USER + 7;
inline constexpr UINT LB_GETSEL = WM_USER + 8;
inline constexpr UINT LB_GETCURSEL = WM_USER + 9;
// The message has no parameter for the room, so ask LB_GETTEXTLEN first and provide one byte more
// for the terminating zero.
inline constexpr UINT LB_GETTEXT = WM_USER + 10;
inline constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
inline constexpr UINT LB_GETCOUNT = WM_USER + 12;
inline constexpr UINT LB_SELECTSTRING = WM_USER + 13;
inline constexpr UINT LB_DIR = WM_USER + 14;
inline constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
inline constexpr UINT LB_FINDSTRING = WM_USER + 16;
inline constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
inline constexpr UINT LB_GETSELITEMS = WM_USER + 18;
inline constexpr UINT LB_SETTABSTOPS = WM_USER + 19;
inline constexpr UINT LB_GETHORIZONTALEXTENT = WM_USER + 20;
inline constexpr UINT LB_SETHORIZONTALEXTENT = WM_USER + 21;
inline constexpr UINT LB_SETCOLUMNWIDTH = WM_USER + 22;
inline constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
inline constexpr UINT LB_GETITEMRECT = WM_USER + 25;
inline constexpr UINT LB_GETITEMDATA = WM_USER + 26;
inline constexpr UINT LB_SETITEMDATA = WM_USER + 27;
inline constexpr UINT LB_SELITEMRANGE = WM_USER + 28;
inline constexpr UINT LB_SETCARETINDEX = WM_USER + 31;
inline constexpr UINT LB_GETCARETINDEX = WM_USER + 32;
// Matches the whole text, while LB_FINDSTRING is content with a matching beginning: searching "AB"
// there also finds "ABC".
inline constexpr UINT LB_FINDSTRINGEXACT = WM_USER + 35;
inline constexpr LRESULT LB_OKAY = 0;
// Index 0 is a valid answer, so compare with LB_ERR instead of testing for zero. Keep the result
// signed and wide: put into a WORD, -1 turns into 65535 and no longer matches.
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;
// Cast to WORD so that it equals what HIWORD delivers: 65534. The combo box counterpart
// CBN_ERRSPACE is 65535, so the two are not interchangeable.
inline constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SELCANCEL = 3;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;

inline constexpr UINT CB_GETEDITSEL = WM_USER + 0;
inline constexpr UINT CB_LIMITTEXT = WM_USER + 1;
inline constexpr UINT CB_SETEDITSEL = WM_USER + 2;
// The combo box numbering differs from that of the list box: this value is also LB_DELETESTRING,
// so an LB_ message sent to a combo box by mistake performs another action instead of failing.
inline constexpr UINT CB_ADDSTRING = WM_USER + 3;
inline constexpr UINT CB_DELETESTRING = WM_USER + 4;
inline constexpr UINT CB_DIR = WM_USER + 5;
inline constexpr UINT CB_GETCOUNT = WM_USER + 6;
inline constexpr UINT CB_GETCURSEL = WM_USER + 7;
inline constexpr UINT CB_GETLBTEXT = WM_USER + 8;
inline constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
inline constexpr UINT CB_INSERTSTRING = WM_USER + 10;
inline constexpr UINT CB_RESETCONTENT = WM_USER + 11;
inline constexpr UINT CB_FINDSTRING = WM_USER + 12;
inline constexpr UINT CB_SELECTSTRING = WM_USER + 13;
inline constexpr UINT CB_SETCURSEL = WM_USER + 14;
inline constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
inline constexpr UINT CB_GETITEMDATA = WM_USER + 16;
inline constexpr UINT CB_SETITEMDATA = WM_USER + 17;
inline constexpr UINT CB_GETDROPPEDSTATE = WM_USER + 23;
inline constexpr UINT CB_FINDSTRINGEXACT = WM_USER + 24;
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;
inline constexpr WORD CBN_ERRSPACE = static_cast<WORD>(-1);
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DBLCLK = 2;
// The numbers differ from the list box ones after 2: here 3 is the focus arriving, there 3 is
// LBN_SELCANCEL and 4 the focus. One switch cannot serve both kinds of control.
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD CBN_EDITUPDATE = 6;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
inline constexpr WORD CBN_SELENDOK = 9;
inline constexpr WORD CBN_SELENDCANCEL = 10;

inline constexpr UINT BM_GETCHECK = WM_USER + 0;
inline constexpr UINT BM_SETCHECK = WM_USER + 1;
inline constexpr UINT BM_GETSTATE = WM_USER + 2;
inline constexpr UINT BM_SETSTATE = WM_USER + 3;
inline constexpr UINT BM_SETSTYLE = WM_USER + 4;
inline constexpr UINT BM_CLICK = WM_USER + 99;  // ours: a click as the mouse makes it
// Zero is also the high word of an lParam of 0, so a command handler that must tell a button from
// a menu choice looks at the window in the low word, not at the code.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_PAINT = 1;
inline constexpr WORD BN_HILITE = 2;
inline constexpr WORD BN_UNHILITE = 3;
inline constexpr WORD BN_DISABLE = 4;
inline constexpr WORD BN_DOUBLECLICKED = 5;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_INDETERMINATE = 2;
// In a BM_GETSTATE answer the low two bits are the check state and the next two are flags: 0x9
// means checked and focused, so read the check as state & 3.
inline constexpr UINT BST_PUSHED = 4;
inline constexpr UINT BST_FOCUS = 8;

inline constexpr UINT STM_SETICON = WM_USER + 0;
inline constexpr UINT STM_GETICON = WM_USER + 1;
inline constexpr UINT SBM_SETPOS = WM_USER + 0;
inline constexpr UINT SBM_GETPOS = WM_USER + 1;
inline constexpr UINT SBM_SETRANGE = WM_USER + 2;
inline constexpr UINT SBM_GETRANGE = WM_USER + 3;
// Dialogs use WM_USER + 0 and + 1 themselves; a program's private messages to a dialog must start
// higher.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
// Stands in the high word of a DM_GETDEFID answer when a default button exists. Check HIWORD
// against it before using the low word as an id.
inline constexpr WORD DC_HASDEFID = 0x534B;

// Dialog window extra bytes and long values.
constexpr int DLGWINDOWEXTRA = 30;
// Negative indexes name values the window has by itself; indexes from 0 upward are byte offsets
// into the extra bytes of the class.
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWW_HINSTANCE = -6;
inline constexpr int GWW_HWNDPARENT = -8;
inline constexpr int GWW_ID = -12;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
// Byte offsets into the dialog's extra bytes, one LONG each: 0, 4 and 8, the last ending at 12,
// inside the 30 of DLGWINDOWEXTRA. A dialog procedure stores a message's answer here and returns
// TRUE, since its own BOOL just says whether the message was handled.
inline constexpr int DWL_MSGRESULT = 0;
inline constexpr int DWL_DLGPROC = 4;
// Room for 32 bits through SetWindowLong. A pointer does not fit on a 64-bit build; SetProp takes
// a pointer-wide HANDLE.
inline constexpr int DWL_USER = 8;

// Control ids of the standard buttons.
inline constexpr int IDOK = 1;
// Also sent to a dialog as a command when the user presses Escape, even if it has no button with
// this id.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// ---- keys -------------------------------------------------------------------------------------

inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
// The Alt key. Keys pressed with it arrive as WM_SYSKEYDOWN rather than WM_KEYDOWN.
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F5 = 0x74;
// Function keys are consecutive, F-n being 0x6F + n, so F10 is 0x79. By Windows convention F10
// arrives as WM_SYSKEYDOWN because it activates the menu bar.
inline constexpr UINT VK_F10 = 0x79;

// ---- show, window relations -------------------------------------------------------------------

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
// Follows ownership, not parenthood: a dialog's owner is found here, while GW_CHILD and the
// sibling relations walk the window order.
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// 0xFFFF lies inside the range of handle values, so a real window must not be given this number.
#define HWND_BROADCAST (WordToHandle<HWND>(0xFFFF))
#define HWND_DESKTOP (static_cast<HWND>(nullptr))

// ---- menus ------------------------------------------------------------------------------------

inline constexpr UINT MF_INSERT = 0x0000;
// Zero values cannot be tested with &. An item is enabled when neither MF_GRAYED nor MF_DISABLED
// is set, and a position is a command id when MF_BYPOSITION is missing.
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
// With this flag the idOrPopup argument is a menu handle instead of an id, which is why that
// parameter is a UINT_PTR.
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
// One bit, three readings: a change request in a call, the last item in a menu template, a
// highlighted item in a state. The context decides, and the same goes for 0x0100 as MF_APPEND and
// MF_OWNERDRAW.
inline constexpr UINT MF_CHANGE = 0x0080;
inline constexpr UINT MF_END = 0x0080;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_APPEND = 0x0100;
inline constexpr UINT MF_DELETE = 0x0200;
inline constexpr UINT MF_REMOVE = 0x1000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_HELP = 0x4000;  // right-aligned in the menu bar
inline constexpr UINT MF_RIGHTJUSTIFY = 0x4000;
constexpr UINT MENU_ITEM_NOT_FOUND = 0xFFFFFFFF;

// ---- message boxes ----------------------------------------------------------------------------

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
// The style is made of fields to be masked apart. 0x0124 gives 0x0004 (yes and no) here, 0x0020
// (question icon) with MB_ICONMASK and 0x0100 (second button is the default) with MB_DEFMASK.
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONSTOP = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONINFORMATION = 0x0040;
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_DEFMASK = 0x0F00;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_MODEMASK = 0x3000;

// ---- cursors, icons, help ---------------------------------------------------------------------

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
// Icon and cursor numbers overlap, 32512 being both this and IDC_ARROW; the call, LoadIcon or
// LoadCursor, decides which is meant. Both take a null instance for these standard ones.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_INDEX = 0x0003;
inline constexpr UINT HELP_CONTENTS = 0x0003;
inline constexpr UINT HELP_HELPONHELP = 0x0004;
inline constexpr UINT HELP_SETINDEX = 0x0005;
inline constexpr UINT HELP_SETCONTENTS = 0x0005;
inline constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
inline constexpr UINT HELP_FORCEFILE = 0x0009;
// The command decides what the data argument of WinHelp means: a topic number for HELP_CONTEXT,
// but the address of a text for this one.
inline constexpr UINT HELP_KEY = 0x0101;
inline constexpr UINT HELP_COMMAND = 0x0102;
inline constexpr UINT HELP_PARTIALKEY = 0x0105;
inline constexpr UINT HELP_MULTIKEY = 0x0201;

// ---- global memory ----------------------------------------------------------------------------

inline constexpr UINT GMEM_FIXED = 0x0000;
// The result of GlobalAlloc is then a handle and not an address; the memory is reached through
// GlobalLock.
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_NOCOMPACT = 0x0010;
inline constexpr UINT GMEM_NODISCARD = 0x0020;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
// Given to GlobalReAlloc, it changes the block's attributes and the size argument is ignored.
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDABLE = 0x0100;
inline constexpr UINT GMEM_NOT_BANKED = 0x1000;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// GlobalFlags: the lock count in the low byte, and these.
inline constexpr UINT GMEM_DISCARDED = 0x4000;
// A GlobalFlags answer is not the set of allocation flags: its low byte counts locks, so 0x0002
// there means locked twice, not GMEM_MOVEABLE.
inline constexpr UINT GMEM_LOCKCOUNT = 0x00FF;

// ---- directory lists --------------------------------------------------------------------------

inline constexpr UINT DDL_READWRITE = 0x0000;
inline constexpr UINT DDL_READONLY = 0x0001;
inline constexpr UINT DDL_HIDDEN = 0x0002;
inline constexpr UINT DDL_SYSTEM = 0x0004;
inline constexpr UINT DDL_DIRECTORY = 0x0010;
inline constexpr UINT DDL_ARCHIVE = 0x0020;
inline constexpr UINT DDL_POSTMSGS = 0x2000;
inline constexpr UINT DDL_DRIVES = 0x4000;
// Limits the list to the kinds named. Without it ordinary files are listed as well, even when just
// DDL_DIRECTORY or DDL_DRIVES is asked for.
inline constexpr UINT DDL_EXCLUSIVE = 0x8000;

// ---- drawing and text metrics -----------------------------------------------------------------

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;
  BOOL fRestore = FALSE;
  BOOL fIncUpdate = FALSE;
  BYTE rgbReserved[16] = {};
};
struct TEXTMETRIC {
  int tmHeight = 0;
  int tmAscent = 0;
  int tmDescent = 0;
  int tmInternalLeading = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmWeight = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmFirstChar = 0;
  BYTE tmLastChar = 0;
  BYTE tmDefaultChar = 0;
  BYTE tmBreakChar = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
  int tmOverhang = 0;
  int tmDigitizedAspectX = 0;
  int tmDigitizedAspectY = 0;
};
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_BTNFACE = 15;
#define RGB(r, g, b) \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))

// ---- functions --------------------------------------------------------------------------------

// Classes and windows.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out);
int GetClassName(HWND window, LPSTR buffer, int room);
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG GetWindowLong(HWND window, int index);
LONG SetWindowLong(HWND window, int index, LONG value);
WORD GetWindowWord(HWND window, int index);
WORD SetWindowWord(HWND window, int index, WORD value);
// Window procedures do not fit into a LONG here: subclass through these.
WNDPROC GetWindowProc(HWND window);
WNDPROC SetWindowProc(HWND window, WNDPROC proc);  // returns the previous procedure
BOOL SetProp(HWND window, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND window, LPCSTR name);
HANDLE RemoveProp(HWND window, LPCSTR name);
HWND GetParent(HWND window);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND window, UINT relation);
BOOL IsChild(HWND parent, HWND window);
HWND GetDesktopWindow();
HWND FindWindow(LPCSTR className, LPCSTR windowName);
HINSTANCE GetWindowInstance(HWND window);
// The task (program) a window of any program on the workstation belongs to; null for none.
HTASK GetWindowTask(HWND window);
HTASK GetCurrentTask();

// Texts, state, geometry.
BOOL SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int room);
int GetWindowTextLength(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);  // TRUE when the window was disabled before
BOOL IsWindowEnabled(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL BringWindowToTop(HWND window);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);

// Messages.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL WaitMessage();
void PostQuitMessage(int exitCode);
BOOL InSendMessage();
DWORD GetMessageTime();
UINT RegisterWindowMessage(LPCSTR name);
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

// Atoms (shared with registered messages).
ATOM GlobalAddAtom(LPCSTR name);
ATOM GlobalDeleteAtom(ATOM atom);
ATOM GlobalFindAtom(LPCSTR name);
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int room);

// The clipboard: one per workstation; its data are global blocks the clipboard then owns.
inline constexpr UINT CF_TEXT = 1;
BOOL OpenClipboard(HWND window);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);

// Timers and the clock of the layer.
UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);
DWORD GetTickCount();
DWORD GetCurrentTime();

// Dialogs.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, int result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND dialog, MSG* msg);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int room);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
LONG GetDialogBaseUnits();
BOOL MapDialogRect(HWND dialog, RECT* rect);

// Scroll bars of a window (SB_HORZ, SB_VERT) or of a scroll bar control (SB_CTL).
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
void SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
void GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
void ShowScrollBar(HWND window, int bar, BOOL show);
void ScrollWindow(HWND window, int dx, int dy, const RECT* rect, const RECT* clip);

// Menus.
HMENU LoadMenu(HINSTANCE instance, LPCSTR menuName);
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);  // previous state, or -1 when missing
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags);   // previous state, or -1 when missing
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int room, UINT flags);
HMENU GetMenu(HWND window);
BOOL SetMenu(HWND window, HMENU menu);
BOOL DrawMenuBar(HWND window);
HMENU GetSystemMenu(HWND window, BOOL revert);

// Message boxes, beeps, cursors, help.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
BOOL MessageBeep(UINT type);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, UINT_PTR data);  // data: a number or a text

// Resource libraries and strings.
HINSTANCE LoadLibrary(LPCSTR name);
BOOL FreeLibrary(HINSTANCE library);
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int room);
constexpr std::uintptr_t HINSTANCE_ERROR = 32;
int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int room);
// "C:\\WINDOWS", made when the workstation has none yet; the characters stored.
UINT GetWindowsDirectory(LPSTR buffer, UINT room);

// Global memory.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL block);  // nullptr on success, the block when it could not be freed
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);   // TRUE while still locked
DWORD GlobalSize(HGLOBAL block);
UINT GlobalFlags(HGLOBAL block);
HGLOBAL GlobalHandle(const void* address);

// Directory lists.
int DlgDirList(HWND dialog, LPSTR pathSpec, int listBoxId, int staticPathId, UINT fileType);
BOOL DlgDirSelect(HWND dialog, LPSTR buffer, int listBoxId);  // buffer of at least 128 bytes
BOOL DlgDirSelectEx(HWND dialog, LPSTR buffer, int room, int listBoxId);

// Drawing and text metrics of the default font.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);  // MAKELONG(width, height)
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
HGDIOBJ GetStockObject(int object);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int AddFontResource(LPCSTR fileName);

// Fonts, pens, text and line output, printing, owner-drawn controls.
#include "platform/win/wingdi.h"
