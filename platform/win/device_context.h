// Device contexts and logical objects inside the window core: shared by the drawing, font,
// printing and list box files of this layer, and by nobody else.
//
// Invariants: a context always has a font, a brush and a pen selected (stock ones at first); an
// object selected into a live context is never freed; a context draws into its own record, which
// its owner takes when the context ends (EndPaint, ReleaseDC, the end of WM_DRAWITEM, EndPage).
#pragma once

#include <memory>
#include <string>

#include "platform/win/drawing.h"

namespace win::detail {

enum class DcKind {
  Screen,       // GetDC(nullptr), CreateDC("DISPLAY"): draws nowhere
  Paint,        // BeginPaint: the window's drawing is replaced at EndPaint
  Window,       // GetDC(window): added to the window's drawing at ReleaseDC
  Item,         // WM_DRAWITEM of an owner-drawn control: taken by the control
  Printer,      // CreateDC of a printer: pages go to the print log
  Information,  // CreateIC: measures, never draws
};

struct TPrinterState {
  std::string device;
  std::string driver;
  std::string port;
  ABORTPROC abortProc = nullptr;
  int document = -1;  // index in the print log while a document is open
  bool pageOpen = false;
};

struct TDcEntry {
  DcKind kind = DcKind::Screen;
  HWND window = nullptr;
  int dpi = 96;
  HGDIOBJ font = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF backgroundColor = RGB(255, 255, 255);
  int backgroundMode = OPAQUE;
  POINT position;
  DrawingRecord record;
  std::unique_ptr<TPrinterState> printer;
};

HDC NewDc(DcKind kind, HWND window);
TDcEntry* FindDc(HDC dc);
void FreeDc(HDC dc);
// Whether drawing on the context goes anywhere now (a printer only inside an open page, which a
// drawing call inside a document opens).
bool Records(TDcEntry& dc);
// Called by the printing file when a drawing call reaches a printer outside a page.
bool OpenPageForDrawing(TDcEntry& dc);

// Fonts (fonts.cpp).
FontMetricsEntry RealizeFont(const LOGFONT& font, int dpi);
LOGFONT StockFont(int stock);
// The logical font of a font handle (stock or made); nullptr for anything else.
const LOGFONT* FontOf(HGDIOBJ object);
FontMetricsEntry CurrentFont(const TDcEntry& dc);
void ResetFonts();

// Printing (printing.cpp).
void ResetPrinting();
void EndPrinterDc(TDcEntry& dc);

// Keeps what an item context drew as the list box item's drawing: the whole of it, or added to the
// drawing it has (a change of selection or focus). Nothing for no such list box or item.
void KeepItemDrawing(HWND listBox, int index, DrawingRecord record, bool whole);

// The drawing of a window: nullptr for no window.
DrawingRecord* WindowRecord(HWND window, bool make);

}  // namespace win::detail
