// Presentation Manager: the window services of the scheduler front end, as a face on the window
// core (platform/win), not a second one.
//
// A PM window is a window of the core under the same handle; its PM window procedure is called
// with PM messages and parameters. PM messages travel through the core as core messages
// 0x8000 + the PM number, so sends and posts keep the core's order and spying; the core's own
// messages (timers, keys, menu picks, control notifications) are turned into their PM forms on
// the way to a PM procedure, and back into the core's when the procedure leaves them to the
// default. The standard controls are the core's controls, subclassed: the headless driver and the
// Qt renderer drive and show them as they do a Windows program's. The children of a frame's
// client window are core children of the frame itself, so a presenter finds them on the window
// it shows; their PM parent and owner stay the client.
//
// Coordinates are PM's: origin at the bottom left of the parent, y upwards. A presentation space
// (a paint's, a window's, an owner-drawn item's) draws through a device context of the core into
// the same drawing record a Windows program's contexts fill (platform/win/drawing.h), its points
// turned top-down there; fonts come from the core's fixed metrics table.
//
// Resources (menus, accelerator tables, dialog templates, help tables, strings) are registered by
// the program in code under their ids, as the resource compiler would have bound them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os2/cp/doscalls.h"
#include "platform/os2/os2def.h"

#ifdef HWND_DESKTOP
#undef HWND_DESKTOP
#endif
#define HWND_DESKTOP (reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFD)))
#define HWND_OBJECT (reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFC)))

namespace os2pm {

using HAB = ULONG;
using HMQ = ULONG;
using HPS = ULONG;
using HINI = ULONG;
using HMODULE = USHORT;
using HPOINTER = ULONG;
using HSWITCH = ULONG;
using HACCEL = ULONG;
using HINSTANCE_PM = ULONG;
using MPARAM = void*;
using MRESULT = void*;
using PFNWP = MRESULT (*)(HWND, USHORT, MPARAM, MPARAM);
using ERRORID = ULONG;

// ---- parameter packing ----------------------------------------------------------------------

inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMHWND(HWND h) { return reinterpret_cast<MPARAM>(h); }
inline MPARAM MPFROMSHORT(USHORT s) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(s)); }
inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
  return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(lo) | (static_cast<std::uintptr_t>(hi) << 16));
}
inline MPARAM MPFROMLONG(ULONG l) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(l)); }
inline MPARAM MPFROMSH2CH(USHORT s, UCHAR c1, UCHAR c2) {
  return MPFROM2SHORT(s, static_cast<USHORT>(c1 | (c2 << 8)));
}
inline const MPARAM MPVOID = nullptr;
inline USHORT SHORT1FROMMP(MPARAM m) { return static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(m)); }
inline USHORT SHORT2FROMMP(MPARAM m) { return static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(m) >> 16); }
inline UCHAR CHAR1FROMMP(MPARAM m) { return static_cast<UCHAR>(reinterpret_cast<std::uintptr_t>(m)); }
inline UCHAR CHAR2FROMMP(MPARAM m) { return static_cast<UCHAR>(reinterpret_cast<std::uintptr_t>(m) >> 8); }
inline UCHAR CHAR3FROMMP(MPARAM m) { return static_cast<UCHAR>(reinterpret_cast<std::uintptr_t>(m) >> 16); }
inline UCHAR CHAR4FROMMP(MPARAM m) { return static_cast<UCHAR>(reinterpret_cast<std::uintptr_t>(m) >> 24); }
inline ULONG LONGFROMMP(MPARAM m) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(m)); }
inline HWND HWNDFROMMP(MPARAM m) { return reinterpret_cast<HWND>(m); }
inline void* PVOIDFROMMP(MPARAM m) { return m; }
inline MRESULT MRFROMSHORT(USHORT s) { return MPFROMSHORT(s); }
inline MRESULT MRFROM2SHORT(USHORT lo, USHORT hi) { return MPFROM2SHORT(lo, hi); }
inline MRESULT MRFROMLONG(ULONG l) { return MPFROMLONG(l); }
inline USHORT SHORT1FROMMR(MRESULT m) { return SHORT1FROMMP(m); }
inline USHORT SHORT2FROMMR(MRESULT m) { return SHORT2FROMMP(m); }
inline ULONG LONGFROMMR(MRESULT m) { return LONGFROMMP(m); }

struct POINTL {
  LONG x = 0;
  LONG y = 0;
};
struct RECTL {
  LONG xLeft = 0;
  LONG yBottom = 0;
  LONG xRight = 0;
  LONG yTop = 0;
};
using PRECTL = RECTL*;

struct QMSG {
  HWND hwnd = nullptr;
  USHORT msg = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  ULONG time = 0;
  POINTL ptl;
  // The core's message this one came from, dispatched as it is when the fields above are kept.
  HWND coreWindow = nullptr;
  unsigned int coreMessage = 0;
  std::uintptr_t coreWParam = 0;
  std::intptr_t coreLParam = 0;
};
using PQMSG = QMSG*;

// ---- messages -------------------------------------------------------------------------------

inline constexpr USHORT WM_NULL = 0x0000;
inline constexpr USHORT WM_CREATE = 0x0001;
inline constexpr USHORT WM_DESTROY = 0x0002;
inline constexpr USHORT WM_ENABLE = 0x0004;
inline constexpr USHORT WM_SHOW = 0x0005;
inline constexpr USHORT WM_MOVE = 0x0006;
inline constexpr USHORT WM_SIZE = 0x0007;
inline constexpr USHORT WM_ACTIVATE = 0x000D;
inline constexpr USHORT WM_SETFOCUS = 0x000F;
inline constexpr USHORT WM_COMMAND = 0x0020;
inline constexpr USHORT WM_SYSCOMMAND = 0x0021;
inline constexpr USHORT WM_HELP = 0x0022;
inline constexpr USHORT WM_PAINT = 0x0023;
inline constexpr USHORT WM_TIMER = 0x0024;
inline constexpr USHORT WM_CLOSE = 0x0029;
inline constexpr USHORT WM_QUIT = 0x002A;
inline constexpr USHORT WM_CONTROL = 0x0030;
inline constexpr USHORT WM_VSCROLL = 0x0031;
inline constexpr USHORT WM_HSCROLL = 0x0032;
inline constexpr USHORT WM_MEASUREITEM = 0x0036;
inline constexpr USHORT WM_DRAWITEM = 0x0037;
inline constexpr USHORT WM_INITDLG = 0x003B;
inline constexpr USHORT WM_ERASEBACKGROUND = 0x004F;
inline constexpr USHORT WM_BUTTON1DOWN = 0x0071;
inline constexpr USHORT WM_BUTTON1UP = 0x0072;
inline constexpr USHORT WM_CHAR = 0x007A;
inline constexpr USHORT WM_DDE_FIRST = 0x00A0;
inline constexpr USHORT WM_DDE_INITIATE = 0x00A0;
inline constexpr USHORT WM_DDE_REQUEST = 0x00A1;
inline constexpr USHORT WM_DDE_ACK = 0x00A2;
inline constexpr USHORT WM_DDE_DATA = 0x00A3;
inline constexpr USHORT WM_DDE_ADVISE = 0x00A4;
inline constexpr USHORT WM_DDE_UNADVISE = 0x00A5;
inline constexpr USHORT WM_DDE_POKE = 0x00A6;
inline constexpr USHORT WM_DDE_EXECUTE = 0x00A7;
inline constexpr USHORT WM_DDE_TERMINATE = 0x00A8;
inline constexpr USHORT WM_DDE_INITIATEACK = 0x00A9;
inline constexpr USHORT WM_USER = 0x1000;

// WM_COMMAND sources (SHORT1FROMMP(mp2)).
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;
inline constexpr USHORT CMDSRC_OTHER = 0;

// WM_CHAR flags (SHORT1FROMMP(mp1)), the repeat count and scan code are its two other bytes;
// mp2: the character and the virtual key.
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;

inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_INSERT = 0x1A;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_ENTER = 0x1E;
inline constexpr USHORT VK_F1 = 0x20;

// ---- windows --------------------------------------------------------------------------------

inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_SAVEBITS = 0x04000000;
inline constexpr ULONG WS_SYNCPAINT = 0x02000000;
inline constexpr ULONG WS_GROUP = 0x00010000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;

inline constexpr ULONG CS_SIZEREDRAW = 0x00000004;
inline constexpr ULONG CS_SYNCPAINT = 0x02000000;

inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_MINMAX = 0x00000030;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
inline constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;
inline constexpr ULONG FCF_SYSMODAL = 0x00010000;
inline constexpr ULONG FCF_STANDARD = 0x0000CC3F;

// Frame control ids.
inline constexpr USHORT FID_SYSMENU = 0x8002;
inline constexpr USHORT FID_TITLEBAR = 0x8003;
inline constexpr USHORT FID_MINMAX = 0x8004;
inline constexpr USHORT FID_MENU = 0x8005;
inline constexpr USHORT FID_CLIENT = 0x8008;

// WinQueryWindow.
inline constexpr SHORT QW_NEXT = 0;
inline constexpr SHORT QW_PREV = 1;
inline constexpr SHORT QW_TOP = 2;
inline constexpr SHORT QW_BOTTOM = 3;
inline constexpr SHORT QW_OWNER = 4;
inline constexpr SHORT QW_PARENT = 5;

// WinSetWindowPos.
inline constexpr USHORT SWP_SIZE = 0x0001;
inline constexpr USHORT SWP_MOVE = 0x0002;
inline constexpr USHORT SWP_ZORDER = 0x0004;
inline constexpr USHORT SWP_SHOW = 0x0008;
inline constexpr USHORT SWP_HIDE = 0x0010;
inline constexpr USHORT SWP_ACTIVATE = 0x0080;
inline constexpr USHORT SWP_MINIMIZE = 0x0400;
inline constexpr USHORT SWP_MAXIMIZE = 0x0800;
inline constexpr USHORT SWP_RESTORE = 0x1000;
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<std::uintptr_t>(3)))

struct SWP {
  USHORT fs = 0;
  SHORT cy = 0;
  SHORT cx = 0;
  SHORT y = 0;
  SHORT x = 0;
  HWND hwndInsertBehind = nullptr;
  HWND hwnd = nullptr;
};

// WinQuerySysValue.
inline constexpr SHORT SV_CXSCREEN = 20;
inline constexpr SHORT SV_CYSCREEN = 21;
inline constexpr SHORT SV_CYMENU = 28;
inline constexpr SHORT SV_INSERTMODE = 38;
inline constexpr LONG SCREEN_WIDTH = 640;
inline constexpr LONG SCREEN_HEIGHT = 480;

// ---- control classes, styles, messages and notifications ------------------------------------

inline const PCSZ WC_FRAME = reinterpret_cast<PCSZ>(static_cast<std::uintptr_t>(0xFFFF0001));
inline const PCSZ WC_COMBOBOX = reinterpret_cast<PCSZ>(static_cast<std::uintptr_t>(0xFFFF0002));
inline const PCSZ WC_BUTTON = reinterpret_cast<PCSZ>(static_cast<std::uintptr_t>(0xFFFF0003));
inline const PCSZ WC_STATIC = reinterpret_cast<PCSZ>(static_cast<std::uintptr_t>(0xFFFF0005));
inline const PCSZ WC_ENTRYFIELD = reinterpret_cast<PCSZ>(static_cast<std::uintptr_t>(0xFFFF0006));
inline const PCSZ WC_LISTBOX = reinterpret_cast<PCSZ>(static_cast<std::uintptr_t>(0xFFFF0007));
inline const PCSZ WC_SCROLLBAR = reinterpret_cast<PCSZ>(static_cast<std::uintptr_t>(0xFFFF0008));
inline const PCSZ WC_MLE = reinterpret_cast<PCSZ>(static_cast<std::uintptr_t>(0xFFFF000A));

// Buttons.
inline constexpr ULONG BS_PUSHBUTTON = 0;
inline constexpr ULONG BS_CHECKBOX = 1;
inline constexpr ULONG BS_AUTOCHECKBOX = 2;
inline constexpr ULONG BS_RADIOBUTTON = 3;
inline constexpr ULONG BS_AUTORADIOBUTTON = 4;
inline constexpr ULONG BS_3STATE = 5;
inline constexpr ULONG BS_AUTO3STATE = 6;
inline constexpr ULONG BS_HELP = 0x0100;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr USHORT BM_CLICK = 0x0120;
inline constexpr USHORT BM_QUERYCHECK = 0x0124;
inline constexpr USHORT BM_SETCHECK = 0x0125;
inline constexpr USHORT BM_SETDEFAULT = 0x0126;
inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;

// Statics.
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_MNEMONIC = 0x2000;
inline constexpr ULONG DT_WORDBREAK = 0x4000;

// Entry fields.
inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG ES_READONLY = 0x0040;
inline constexpr USHORT EM_QUERYCHANGED = 0x0140;
inline constexpr USHORT EM_QUERYSEL = 0x0141;
inline constexpr USHORT EM_SETSEL = 0x0142;
inline constexpr USHORT EM_SETTEXTLIMIT = 0x0143;
inline constexpr USHORT EM_QUERYREADONLY = 0x014A;
inline constexpr USHORT EM_SETREADONLY = 0x014B;
inline constexpr USHORT EM_SETINSERTMODE = 0x014C;
inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;
inline constexpr USHORT EN_OVERFLOW = 0x0020;

// List boxes.
inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_OWNERDRAW = 0x0002;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr USHORT LM_QUERYITEMCOUNT = 0x0160;
inline constexpr USHORT LM_INSERTITEM = 0x0161;
inline constexpr USHORT LM_SETTOPINDEX = 0x0162;
inline constexpr USHORT LM_DELETEITEM = 0x0163;
inline constexpr USHORT LM_SELECTITEM = 0x0164;
inline constexpr USHORT LM_QUERYSELECTION = 0x0165;
inline constexpr USHORT LM_SETITEMTEXT = 0x0166;
inline constexpr USHORT LM_QUERYITEMTEXTLENGTH = 0x0167;
inline constexpr USHORT LM_QUERYITEMTEXT = 0x0168;
inline constexpr USHORT LM_SETITEMHANDLE = 0x0169;
inline constexpr USHORT LM_QUERYITEMHANDLE = 0x016A;
inline constexpr USHORT LM_SEARCHSTRING = 0x016B;
inline constexpr USHORT LM_SETITEMHEIGHT = 0x016C;
inline constexpr USHORT LM_QUERYTOPINDEX = 0x016D;
inline constexpr USHORT LM_DELETEALL = 0x016E;
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_ERROR = -3;
inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_ENTER = 5;

// Combination boxes (LM_* messages as list boxes).
inline constexpr ULONG CBS_SIMPLE = 0x0001;
inline constexpr ULONG CBS_DROPDOWN = 0x0002;
inline constexpr ULONG CBS_DROPDOWNLIST = 0x0004;
inline constexpr USHORT CBN_EFCHANGE = 1;
inline constexpr USHORT CBN_LBSELECT = 4;
inline constexpr USHORT CBN_SHOWLIST = 6;
inline constexpr USHORT CBN_ENTER = 7;

// The item of an owner-drawn list box (WM_DRAWITEM's mp2); fsState and fsStateOld tell whether
// the item is and was selected, so a change of selection alone can be told from a full draw.
struct OWNERITEM {
  HWND hwnd = nullptr;
  HPS hps = 0;
  USHORT fsState = 0;
  USHORT fsAttribute = 0;
  USHORT fsStateOld = 0;
  USHORT fsAttributeOld = 0;
  RECTL rclItem;
  SHORT idItem = 0;
  ULONG hItem = 0;
};
using POWNERITEM = OWNERITEM*;

// Multi-line edit.
inline constexpr ULONG MLS_WORDWRAP = 0x0001;
inline constexpr ULONG MLS_BORDER = 0x0002;
inline constexpr ULONG MLS_VSCROLL = 0x0004;
inline constexpr ULONG MLS_HSCROLL = 0x0008;
inline constexpr ULONG MLS_READONLY = 0x0010;
inline constexpr USHORT MLM_SETTEXTLIMIT = 0x01B0;
inline constexpr USHORT MLM_SETREADONLY = 0x01B8;
inline constexpr USHORT MLM_QUERYREADONLY = 0x01B9;
inline constexpr USHORT MLM_SETCHANGED = 0x01BB;
inline constexpr USHORT MLM_QUERYCHANGED = 0x01BC;
inline constexpr USHORT MLM_QUERYTEXTLENGTH = 0x01BF;
inline constexpr USHORT MLM_INSERT = 0x01C1;
inline constexpr USHORT MLM_SETSEL = 0x01C4;
inline constexpr USHORT MLM_QUERYSEL = 0x01C5;
inline constexpr USHORT MLM_DELETE = 0x01C9;
inline constexpr USHORT MLM_QUERYFIRSTCHAR = 0x01CF;
inline constexpr USHORT MLM_SETFIRSTCHAR = 0x01D0;
inline constexpr USHORT MLM_SETFONT = 0x01D1;    // mp1: the FATTRS of a logical font
inline constexpr USHORT MLM_QUERYFONT = 0x01D4;  // mp1: the FATTRS to fill
inline constexpr USHORT MLM_DISABLEREFRESH = 0x01D2;
inline constexpr USHORT MLM_ENABLEREFRESH = 0x01D3;
inline constexpr USHORT MLFQS_MINSEL = 0;
inline constexpr USHORT MLFQS_MAXSEL = 1;
inline constexpr USHORT MLFQS_CURSORSEL = 3;

// Scroll bars, as the front end's spinners use them.
inline constexpr ULONG SBS_HORZ = 0;
inline constexpr ULONG SBS_VERT = 1;
inline constexpr USHORT SBM_SETSCROLLBAR = 0x01A0;
inline constexpr USHORT SBM_SETPOS = 0x01A1;
inline constexpr USHORT SBM_QUERYPOS = 0x01A2;
inline constexpr USHORT SBM_QUERYRANGE = 0x01A3;
inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

// ---- dialogs, message boxes -----------------------------------------------------------------

inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;
inline constexpr USHORT DID_ERROR = 0xFFFF;

inline constexpr USHORT MB_OK = 0x0000;
inline constexpr USHORT MB_OKCANCEL = 0x0001;
inline constexpr USHORT MB_RETRYCANCEL = 0x0002;
inline constexpr USHORT MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr USHORT MB_YESNO = 0x0004;
inline constexpr USHORT MB_YESNOCANCEL = 0x0005;
inline constexpr USHORT MB_CANCEL = 0x0006;
inline constexpr USHORT MB_ENTER = 0x0007;
inline constexpr USHORT MB_ENTERCANCEL = 0x0008;
inline constexpr USHORT MB_NOICON = 0x0000;
inline constexpr USHORT MB_ICONQUESTION = 0x0010;
inline constexpr USHORT MB_ICONEXCLAMATION = 0x0020;
inline constexpr USHORT MB_ICONASTERISK = 0x0030;
inline constexpr USHORT MB_ICONHAND = 0x0040;
inline constexpr USHORT MB_QUERY = MB_ICONQUESTION;
inline constexpr USHORT MB_WARNING = MB_ICONEXCLAMATION;
inline constexpr USHORT MB_INFORMATION = MB_ICONASTERISK;
inline constexpr USHORT MB_CRITICAL = MB_ICONHAND;
inline constexpr USHORT MB_ERROR = MB_CRITICAL;
inline constexpr USHORT MB_DEFBUTTON1 = 0x0000;
inline constexpr USHORT MB_DEFBUTTON2 = 0x0100;
inline constexpr USHORT MB_DEFBUTTON3 = 0x0200;
inline constexpr USHORT MB_APPLMODAL = 0x0000;
inline constexpr USHORT MB_SYSTEMMODAL = 0x1000;
inline constexpr USHORT MB_HELP = 0x2000;
inline constexpr USHORT MB_MOVEABLE = 0x4000;
inline constexpr USHORT MBID_OK = 1;
inline constexpr USHORT MBID_CANCEL = 2;
inline constexpr USHORT MBID_ABORT = 3;
inline constexpr USHORT MBID_RETRY = 4;
inline constexpr USHORT MBID_IGNORE = 5;
inline constexpr USHORT MBID_YES = 6;
inline constexpr USHORT MBID_NO = 7;
inline constexpr USHORT MBID_ENTER = 9;
inline constexpr USHORT MBID_ERROR = 0xFFFF;

// A control of a dialog template: PM class, text, style, and its place in dialog units from the
// dialog's bottom left corner.
struct DlgControlTemplate {
  PCSZ windowClass = nullptr;
  std::string text;
  ULONG style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  USHORT id = 0;
};
struct DlgTemplate {
  USHORT id = 0;
  std::string title;
  ULONG frameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  std::vector<DlgControlTemplate> controls;
};
void RegisterDialogTemplate(const DlgTemplate& dialog);

// Menu templates: "~" marks the mnemonic; MIS_SEPARATOR items have no text.
inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIA_DISABLED = 0x4000;
struct MenuItemTemplate {
  std::string text;
  USHORT id = 0;
  USHORT style = MIS_TEXT;
  std::vector<MenuItemTemplate> submenu;
};
void RegisterMenuTemplate(USHORT id, std::vector<MenuItemTemplate> items);

// Accelerators.
inline constexpr USHORT AF_CHAR = 0x0001;
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;
inline constexpr USHORT AF_SCANCODE = 0x0004;
inline constexpr USHORT AF_SHIFT = 0x0008;
inline constexpr USHORT AF_CONTROL = 0x0010;
inline constexpr USHORT AF_ALT = 0x0020;
struct ACCEL {
  USHORT fs = 0;
  USHORT key = 0;  // character, PM virtual key or scan code
  USHORT cmd = 0;
};
void RegisterAcceleratorTable(USHORT id, std::vector<ACCEL> entries);

// The program's string table (WinLoadString / WinLoadMessage).
void RegisterString(USHORT id, std::string text);

// ---- the help manager -----------------------------------------------------------------------

struct HELPSUBTABLE_ENTRY {
  USHORT idItem = 0;
  USHORT idPanel = 0;
};
struct HELPTABLE {
  USHORT idAppWindow = 0;  // 0 ends the table
  USHORT idSubTable = 0;
  USHORT idExtPanel = 0;
};
void RegisterHelpTable(USHORT id, std::vector<HELPTABLE> table);
void RegisterHelpSubTable(USHORT id, std::vector<HELPSUBTABLE_ENTRY> entries);
struct HELPINIT {
  USHORT cb = sizeof(HELPINIT);
  ULONG ulReturnCode = 0;
  PCSZ pszTutorialName = nullptr;
  USHORT idHelpTable = 0;  // a help table of the program's resources
  HMODULE hmodHelpTableModule = 0;
  PCSZ pszHelpWindowTitle = nullptr;
  PCSZ pszHelpLibraryName = nullptr;
};

inline constexpr USHORT HM_DISMISS_WINDOW = 0x0221;
inline constexpr USHORT HM_DISPLAY_HELP = 0x0222;
inline constexpr USHORT HM_EXT_HELP = 0x0223;
inline constexpr USHORT HM_HELP_INDEX = 0x022A;
inline constexpr USHORT HM_HELP_CONTENTS = 0x022B;
inline constexpr USHORT HM_KEYS_HELP = 0x022C;
inline constexpr USHORT HM_QUERY_KEYS_HELP = 0x0230;
inline constexpr USHORT HM_ERROR = 0x022E;
inline constexpr USHORT HM_RESOURCEID = 0;

// ---- DDE ------------------------------------------------------------------------------------

struct DDEINIT {
  USHORT cb = sizeof(DDEINIT);
  PCSZ pszAppName = nullptr;
  PCSZ pszTopic = nullptr;
};
using PDDEINIT = DDEINIT*;
#pragma pack(push, 2)
struct DDESTRUCT {
  ULONG cbData = 0;
  USHORT fsStatus = 0;
  USHORT usFormat = 0;
  USHORT offszItemName = 0;
  USHORT offabData = 0;
};
#pragma pack(pop)
static_assert(sizeof(DDESTRUCT) == 12);
using PDDESTRUCT = DDESTRUCT*;
inline constexpr USHORT DDE_FACK = 0x0001;
inline constexpr USHORT DDE_FBUSY = 0x0002;
inline constexpr USHORT DDE_FNODATA = 0x0004;
inline constexpr USHORT DDE_FACKREQ = 0x0008;
inline constexpr USHORT DDE_FRESPONSE = 0x0010;
inline constexpr USHORT DDEFMT_TEXT = 0x0001;
inline const char* DDES_PSZITEMNAME(const DDESTRUCT* d) { return reinterpret_cast<const char*>(d) + d->offszItemName; }
inline const BYTE* DDES_PABDATA(const DDESTRUCT* d) { return reinterpret_cast<const BYTE*>(d) + d->offabData; }

// ---- presentation spaces and drawing (Gpi) --------------------------------------------------

inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG GPI_OK = 1;
inline constexpr LONG GPI_ALTERROR = -1;

// Colour indexes.
inline constexpr LONG CLR_DEFAULT = -3;
inline constexpr LONG CLR_WHITE = -2;
inline constexpr LONG CLR_BLACK = -1;
inline constexpr LONG CLR_BACKGROUND = 0;
inline constexpr LONG CLR_BLUE = 1;
inline constexpr LONG CLR_RED = 2;
inline constexpr LONG CLR_PINK = 3;
inline constexpr LONG CLR_GREEN = 4;
inline constexpr LONG CLR_CYAN = 5;
inline constexpr LONG CLR_YELLOW = 6;
inline constexpr LONG CLR_NEUTRAL = 7;
inline constexpr LONG CLR_DARKGRAY = 8;
inline constexpr LONG CLR_DARKBLUE = 9;
inline constexpr LONG CLR_DARKRED = 10;
inline constexpr LONG CLR_DARKPINK = 11;
inline constexpr LONG CLR_DARKGREEN = 12;
inline constexpr LONG CLR_DARKCYAN = 13;
inline constexpr LONG CLR_BROWN = 14;
inline constexpr LONG CLR_PALEGRAY = 15;

// Background mixes.
inline constexpr LONG BM_DEFAULT = 0;
inline constexpr LONG BM_OVERPAINT = 2;
inline constexpr LONG BM_LEAVEALONE = 5;

// GpiBox.
inline constexpr LONG DRO_FILL = 1;
inline constexpr LONG DRO_OUTLINE = 2;
inline constexpr LONG DRO_OUTLINEFILL = 3;

// WinDrawText flags beyond the static text's (above).
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_QUERYEXTENT = 0x0002;
inline constexpr ULONG DT_TEXTATTRS = 0x0040;
inline constexpr ULONG DT_ERASERECT = 0x8000;

// Logical fonts.
inline constexpr LONG FONT_DEFAULT = 1;
inline constexpr LONG FONT_MATCH = 2;
inline constexpr LONG LCID_DEFAULT = 0;
inline constexpr USHORT FATTR_SEL_ITALIC = 0x0001;
inline constexpr USHORT FATTR_SEL_UNDERSCORE = 0x0002;
inline constexpr USHORT FATTR_SEL_BOLD = 0x0020;
inline constexpr USHORT FATTR_FONTUSE_NOMIX = 0x0002;
inline constexpr USHORT FM_TYPE_FIXED = 0x0001;
inline constexpr int FACESIZE = 32;

// A logical font: the face and, for an image font, its exact cell (0 takes the face's default).
struct FATTRS {
  USHORT usRecordLength = sizeof(FATTRS);
  USHORT fsSelection = 0;
  LONG lMatch = 0;
  CHAR szFacename[FACESIZE] = {};
  USHORT idRegistry = 0;
  USHORT usCodePage = 0;
  LONG lMaxBaselineExt = 0;
  LONG lAveCharWidth = 0;
  USHORT fsType = 0;
  USHORT fsFontUse = 0;
};
// The metrics of the font set in a presentation space, in pels.
struct FONTMETRICS {
  CHAR szFamilyname[FACESIZE] = {};
  CHAR szFacename[FACESIZE] = {};
  LONG lEmHeight = 0;
  LONG lMaxAscender = 0;
  LONG lMaxDescender = 0;
  LONG lInternalLeading = 0;
  LONG lExternalLeading = 0;
  LONG lAveCharWidth = 0;
  LONG lMaxCharInc = 0;
  LONG lMaxBaselineExt = 0;
  USHORT usWeightClass = 5;  // 5 medium, 7 bold
  USHORT fsType = 0;         // FM_TYPE_FIXED
  SHORT sNominalPointSize = 0;  // decipoints
};

// A paint's space: the whole client is the area to paint; the window's drawing is replaced when
// it ends. 0 for no window.
HPS WinBeginPaint(HWND window, HPS given, PRECTL paint);
BOOL WinEndPaint(HPS ps);
// A space whose drawing is added to the window's.
HPS WinGetPS(HWND window);
BOOL WinReleasePS(HPS ps);

BOOL GpiSetColor(HPS ps, LONG color);
LONG GpiQueryColor(HPS ps);
BOOL GpiSetBackColor(HPS ps, LONG color);
BOOL GpiSetBackMix(HPS ps, LONG mix);
BOOL GpiMove(HPS ps, const POINTL* point);
LONG GpiLine(HPS ps, const POINTL* point);  // from the current position, which moves there
LONG GpiBox(HPS ps, LONG control, const POINTL* corner, LONG hRound, LONG vRound);
// The text with its baseline starting at the point.
LONG GpiCharStringAt(HPS ps, const POINTL* point, LONG count, PCSZ text);
// One line in the box, in the given colours (the space's with DT_TEXTATTRS); count -1 for a
// zero-ended text. With DT_QUERYEXTENT the box becomes the text's extent and nothing is drawn.
SHORT WinDrawText(HPS ps, SHORT count, PCSZ text, PRECTL box, LONG foreground, LONG background, ULONG flags);
BOOL WinFillRect(HPS ps, const RECTL* rect, LONG color);
BOOL WinInvertRect(HPS ps, const RECTL* rect);

// FONT_MATCH when the face has the exact cell asked (or the face's default for a cell of 0),
// FONT_DEFAULT when a stand-in was taken, GPI_ERROR for a bad id (1-254) or an id in use.
LONG GpiCreateLogFont(HPS ps, PCSZ name, LONG id, const FATTRS* attributes);
BOOL GpiSetCharSet(HPS ps, LONG id);  // LCID_DEFAULT: back to the system font
BOOL GpiDeleteSetId(HPS ps, LONG id);
BOOL GpiQueryFontMetrics(HPS ps, LONG length, FONTMETRICS* metrics);

// ---- the switch list ------------------------------------------------------------------------

inline constexpr USHORT MAXNAMEL = 60;
struct SWCNTRL {
  HWND hwnd = nullptr;
  HWND hwndIcon = nullptr;
  HPOINTER hprog = 0;
  PID idProcess = 0;
  USHORT idSession = 0;
  UCHAR uchVisibility = 0;
  UCHAR fbJump = 0;
  CHAR szSwtitle[MAXNAMEL + 1] = {};
};
using PSWCNTRL = SWCNTRL*;

// ---- functions ------------------------------------------------------------------------------

HAB WinInitialize(USHORT options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, SHORT size);
BOOL WinDestroyMsgQueue(HMQ hmq);

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG style, USHORT windowWords);
HWND WinCreateStdWindow(HWND parent, ULONG style, PULONG frameFlags, PCSZ clientClass, PCSZ title, ULONG clientStyle,
                        HMODULE resources, USHORT id, HWND* client);
HWND WinCreateWindow(HWND parent, PCSZ windowClass, PCSZ text, ULONG style, SHORT x, SHORT y, SHORT cx, SHORT cy,
                     HWND owner, HWND behind, USHORT id, PVOID controlData, PVOID presParams);
BOOL WinDestroyWindow(HWND window);
BOOL WinIsWindow(HAB hab, HWND window);
MRESULT WinDefWindowProc(HWND window, USHORT message, MPARAM mp1, MPARAM mp2);
PFNWP WinSubclassWindow(HWND window, PFNWP proc);
HWND WinQueryWindow(HWND window, SHORT relation, BOOL lock);
HWND WinWindowFromID(HWND parent, USHORT id);
USHORT WinQueryWindowUShort(HWND window, SHORT index);
inline constexpr SHORT QWS_ID = -1;
BOOL WinQueryWindowProcess(HWND window, PID* pid, TID* tid);

BOOL WinSetWindowText(HWND window, PCSZ text);
SHORT WinQueryWindowText(HWND window, SHORT room, PSZ buffer);
SHORT WinQueryWindowTextLength(HWND window);
BOOL WinShowWindow(HWND window, BOOL show);
BOOL WinIsWindowVisible(HWND window);
BOOL WinEnableWindow(HWND window, BOOL enable);
BOOL WinIsWindowEnabled(HWND window);
BOOL WinSetFocus(HWND desktop, HWND window);
HWND WinQueryFocus(HWND desktop, BOOL lock);
HWND WinQueryActiveWindow(HWND desktop, BOOL lock);
BOOL WinSetActiveWindow(HWND desktop, HWND window);
BOOL WinSetWindowPos(HWND window, HWND behind, SHORT x, SHORT y, SHORT cx, SHORT cy, USHORT flags);
BOOL WinQueryWindowPos(HWND window, SWP* position);
BOOL WinQueryWindowRect(HWND window, PRECTL rect);
BOOL WinInvalidateRect(HWND window, const RECTL* rect, BOOL children);
LONG WinQuerySysValue(HWND desktop, SHORT index);

MRESULT WinSendMsg(HWND window, USHORT message, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND window, USHORT message, MPARAM mp1, MPARAM mp2);
BOOL WinGetMsg(HAB hab, PQMSG message, HWND filter, USHORT first, USHORT last);
BOOL WinPeekMsg(HAB hab, PQMSG message, HWND filter, USHORT first, USHORT last, USHORT remove);
inline constexpr USHORT PM_REMOVE = 1;
inline constexpr USHORT PM_NOREMOVE = 0;
MRESULT WinDispatchMsg(HAB hab, PQMSG message);

USHORT WinStartTimer(HAB hab, HWND window, USHORT id, USHORT milliseconds);
BOOL WinStopTimer(HAB hab, HWND window, USHORT id);

USHORT WinDlgBox(HWND parent, HWND owner, PFNWP proc, HMODULE resources, USHORT id, PVOID createParams);
// A modeless dialog, shown; it ends with WinDismissDlg and goes with WinDestroyWindow.
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP proc, HMODULE resources, USHORT id, PVOID createParams);
BOOL WinDismissDlg(HWND dialog, USHORT result);
MRESULT WinDefDlgProc(HWND dialog, USHORT message, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND dialog, USHORT id, USHORT message, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND dialog, USHORT id, PCSZ text);
SHORT WinQueryDlgItemText(HWND dialog, USHORT id, SHORT room, PSZ buffer);
BOOL WinEnableControl(HWND dialog, USHORT id, BOOL enable);
USHORT WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, USHORT id, USHORT style);
BOOL WinAlarm(HWND desktop, USHORT style);
SHORT WinLoadString(HAB hab, HMODULE resources, USHORT id, SHORT room, PSZ buffer);

HWND WinCreateHelpInstance(HAB hab, HELPINIT* init);
BOOL WinDestroyHelpInstance(HWND help);
BOOL WinAssociateHelpInstance(HWND help, HWND frame);

BOOL WinDdeInitiate(HWND client, PCSZ application, PCSZ topic);
MRESULT WinDdeRespond(HWND client, HWND server, PCSZ application, PCSZ topic);
BOOL WinDdePostMsg(HWND to, HWND from, USHORT message, PDDESTRUCT data, BOOL retry);

HSWITCH WinAddSwitchEntry(const SWCNTRL* entry);
USHORT WinChangeSwitchEntry(HSWITCH entry, const SWCNTRL* control);
HSWITCH WinQuerySwitchHandle(HWND window, PID pid);
USHORT WinQuerySwitchEntry(HSWITCH entry, SWCNTRL* control);
USHORT WinRemoveSwitchEntry(HSWITCH entry);

// The user profile (platform/profile), with the profile handle of the PM form (0: the user and
// system profiles).
ULONG PrfQueryProfileString(HINI profile, PCSZ application, PCSZ key, PCSZ fallback, PVOID out, ULONG room);
BOOL PrfWriteProfileString(HINI profile, PCSZ application, PCSZ key, PCSZ value);
inline constexpr HINI HINI_PROFILE = 0;
inline constexpr HINI HINI_USERPROFILE = 0xFFFFFFFF;

// Forgets every PM window, help instance and switch entry, for a test that has reset the window
// core (win::ResetWindowSystem) underneath.
void ResetPresentationManager();

}  // namespace os2pm

#ifndef KV_OS2PM_IMPLEMENTATION
using namespace os2pm;
#endif
