// The plain DDE messages of Windows 3.x, their acknowledge flags and the packing of their
// parameters.
//
// The 16-bit forms: wParam is the sending window; lParam holds two words, MAKELPARAM(low, high)
// (atoms, a status, a global block), and WM_DDE_EXECUTE carries its command block in the high
// word. PackDDElParam and UnpackDDElParam give that packing for every message, so code written
// with them reads the same words; FreeDDElParam has nothing to free.
#pragma once

#include "platform/win/windows.h"

inline constexpr UINT WM_DDE_INITIATE = WM_DDE_FIRST;
inline constexpr UINT WM_DDE_TERMINATE = WM_DDE_FIRST + 1;
inline constexpr UINT WM_DDE_ADVISE = WM_DDE_FIRST + 2;
inline constexpr UINT WM_DDE_UNADVISE = WM_DDE_FIRST + 3;
inline constexpr UINT WM_DDE_ACK = WM_DDE_FIRST + 4;
inline constexpr UINT WM_DDE_DATA = WM_DDE_FIRST + 5;
inline constexpr UINT WM_DDE_REQUEST = WM_DDE_FIRST + 6;
inline constexpr UINT WM_DDE_POKE = WM_DDE_FIRST + 7;
inline constexpr UINT WM_DDE_EXECUTE = WM_DDE_FIRST + 8;
inline constexpr UINT WM_DDE_LAST = WM_DDE_EXECUTE;

// The status word of WM_DDE_ACK and the flags of DDEDATA / DDEADVISE / DDEPOKE.
inline constexpr WORD DDE_FACK = 0x8000;
inline constexpr WORD DDE_FBUSY = 0x4000;
inline constexpr WORD DDE_FDEFERUPD = 0x4000;
inline constexpr WORD DDE_FACKREQ = 0x8000;
inline constexpr WORD DDE_FRELEASE = 0x2000;
inline constexpr WORD DDE_FREQUESTED = 0x1000;
inline constexpr WORD DDE_FAPPSTATUS = 0x00FF;
inline constexpr WORD DDE_FNOTPROCESSED = 0x0000;

// The heads of the blocks DATA, POKE and ADVISE carry (little-endian words, then the data).
struct DDEDATA {
  WORD flags;  // DDE_FRELEASE, DDE_FREQUESTED, DDE_FACKREQ
  short cfFormat;
  BYTE Value[1];
};
struct DDEPOKE {
  WORD flags;  // DDE_FRELEASE
  short cfFormat;
  BYTE Value[1];
};
struct DDEADVISE {
  WORD flags;  // DDE_FDEFERUPD, DDE_FACKREQ
  short cfFormat;
};

LPARAM PackDDElParam(UINT message, UINT_PTR low, UINT_PTR high);
BOOL UnpackDDElParam(UINT message, LPARAM lParam, UINT_PTR* low, UINT_PTR* high);
BOOL FreeDDElParam(UINT message, LPARAM lParam);
LPARAM ReuseDDElParam(LPARAM lParam, UINT messageIn, UINT messageOut, UINT_PTR low, UINT_PTR high);
