// The drawing, font and printing calls of Windows 3.1 beyond the few windows.h declares first:
// logical fonts, pens and brushes, text and line output, owner-drawn controls, printer device
// contexts with their escapes and the start-document calls.
//
// Nothing is drawn into pixels: every device context records what is drawn (platform/win/drawing.h)
// and the renderer or the PDF writer paints the record. Fonts are measured from one fixed table
// (platform/win/fonts.cpp), so every machine gets the same numbers.
#pragma once

#include "platform/win/windows.h"

struct HPEN__;
using HPEN = HPEN__*;

// ---- logical objects ----------------------------------------------------------------------------

inline constexpr int LF_FACESIZE = 32;
struct LOGFONT {
  int lfHeight = 0;  // > 0 cell height, < 0 character height, 0 the face's default size
  int lfWidth = 0;   // 0: the size's own average width
  int lfEscapement = 0;
  int lfOrientation = 0;
  int lfWeight = 0;  // 0 (FW_DONTCARE): the size's own weight
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};
};

inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE OEM_CHARSET = 255;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;

inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirect(const LOGFONT* font);
HPEN CreatePen(int style, int width, COLORREF color);
// Selecting gives back the object of the same kind that was selected; nullptr for an unknown or
// deleted object. Deleting an object selected into a context is refused; stock objects stay.
HFONT SelectObject(HDC dc, HFONT font);
HBRUSH SelectObject(HDC dc, HBRUSH brush);
HPEN SelectObject(HDC dc, HPEN pen);
BOOL DeleteObject(HFONT font);
BOOL DeleteObject(HBRUSH brush);
BOOL DeleteObject(HPEN pen);
// The object's record: a LOGFONT for a font; the bytes copied, 0 for an unknown object.
int GetObject(HGDIOBJ object, int room, LPVOID out);
// The face name of the selected font, cut to room - 1; the characters copied.
int GetTextFace(HDC dc, int room, LPSTR face);
// Removes a font file added before; the count of fonts removed.
BOOL RemoveFontResource(LPCSTR fileName);

// ---- attributes and output ----------------------------------------------------------------------

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* box, LPCSTR text, UINT count, const int* dx);
// One line of text in the box (DT_SINGLELINE is assumed; '&' marks a mnemonic unless DT_NOPREFIX).
// The height of the text; with DT_CALCRECT the box is set to the text's extent and nothing drawn.
int DrawText(HDC dc, LPCSTR text, int count, RECT* box, UINT format);
DWORD MoveTo(HDC dc, int x, int y);  // the previous position as MAKELONG(x, y)
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);

// ---- device contexts and capabilities -----------------------------------------------------------

inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int ASPECTX = 40;
inline constexpr int ASPECTY = 42;
inline constexpr int ASPECTXY = 44;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int RASTERCAPS = 38;
inline constexpr int TEXTCAPS = 34;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BANDING = 0x0002;

// "DISPLAY" gives a screen context; any other driver a printer context for the device on the port.
// nullptr when driver, device or port is missing.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData);
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData);
// Ends an unfinished document as AbortDoc does.
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);

// ---- printing -----------------------------------------------------------------------------------

inline constexpr int NEWFRAME = 1;
inline constexpr int ABORTDOC = 2;
inline constexpr int NEXTBAND = 3;
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int SETABORTPROC = 9;
inline constexpr int STARTDOC = 10;
inline constexpr int ENDDOC = 11;
inline constexpr int GETPHYSPAGESIZE = 12;
inline constexpr int GETPRINTINGOFFSET = 13;

inline constexpr int SP_ERROR = -1;
inline constexpr int SP_APPABORT = -2;
inline constexpr int SP_USERABORT = -3;
inline constexpr int SP_OUTOFDISK = -4;

// Called while a page goes out: FALSE ends the document as aborted (the page call gives
// SP_APPABORT). The code is 0 or an SP_ error.
using ABORTPROC = BOOL(CALLBACK*)(HDC, int code);

struct DOCINFO {
  int cbSize = sizeof(DOCINFO);
  LPCSTR lpszDocName = nullptr;
  LPCSTR lpszOutput = nullptr;  // a file name instead of the device's port
};

// STARTDOC takes the document name (count its length), SETABORTPROC the ABORTPROC as in, the
// two page-size escapes a POINT as out; QUERYESCSUPPORT an int escape number as in. 0 for an escape
// that is not there, a negative SP_ value for a failure.
int Escape(HDC dc, int escape, int count, LPCSTR in, LPVOID out);
int StartDoc(HDC dc, const DOCINFO* info);  // a job number > 0, or an SP_ value
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);

// ---- owner-drawn controls -----------------------------------------------------------------------

inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT LB_SETITEMHEIGHT = WM_USER + 33;
inline constexpr UINT LB_GETITEMHEIGHT = WM_USER + 34;

inline constexpr UINT WM_COMPAREITEM = 0x0039;

// WM_MEASUREITEM, WM_DRAWITEM, WM_DELETEITEM, WM_COMPAREITEM: wParam 0, lParam the record.
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  DWORD itemData = 0;
};
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;  // (UINT)-1 for the focus of an empty list
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  RECT rcItem;
  DWORD itemData = 0;
};
// Sent for every item that leaves an owner-drawn list box (deleted, reset, or the box destroyed).
struct DELETEITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  HWND hwndItem = nullptr;
  DWORD itemData = 0;
};
// A sorted owner-drawn list box without strings asks where a new item (itemID1 (UINT)-1) goes:
// -1 when it comes before item 2, 0 when equal, 1 when after.
struct COMPAREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  HWND hwndItem = nullptr;
  UINT itemID1 = 0;
  DWORD itemData1 = 0;
  UINT itemID2 = 0;
  DWORD itemData2 = 0;
};
