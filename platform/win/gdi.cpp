// Device contexts, painting and the metrics of the default font.
//
// The core keeps no pixels: drawing is the renderer's. What the programs measure is fixed and
// deterministic: every character of the default font (and of the fixed font) is 8 pixels wide
// and 16 high, so a text's extent is 8 pixels per character.
#include <algorithm>
#include <cstring>

#include "platform/win/core.h"

namespace win::detail {

namespace {
constexpr int FONT_WIDTH = 8;
constexpr int FONT_HEIGHT = 16;

struct TDcEntry {
  HWND window = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ brush = nullptr;
};

std::map<WORD, TDcEntry>& Dcs() {
  static std::map<WORD, TDcEntry> dcs;
  return dcs;
}
WORD& NextDc() {
  static WORD next = 1;
  return next;
}
WORD& NextObject() {
  static WORD next = 0x100;
  return next;
}

HDC NewDc(HWND window) {
  auto& dcs = Dcs();
  for (int tries = 0; tries < 0xFFFE; ++tries) {
    WORD value = NextDc();
    NextDc() = static_cast<WORD>(value == 0xFFFE ? 1 : value + 1);
    if (dcs.count(value) == 0) {
      dcs[value] = TDcEntry{window, nullptr, nullptr};
      return WordToHandle<HDC>(value);
    }
  }
  return nullptr;
}

TDcEntry* FindDc(HDC dc) {
  auto it = Dcs().find(HandleToWord(dc));
  return it != Dcs().end() ? &it->second : nullptr;
}
}  // namespace

void ResetGdi() {
  Dcs().clear();
  NextDc() = 1;
}

}  // namespace win::detail

using namespace win::detail;

HDC GetDC(HWND window) {
  if (window != nullptr && Find(window) == nullptr) return nullptr;
  return NewDc(window);
}

int ReleaseDC(HWND, HDC dc) { return Dcs().erase(HandleToWord(dc)) != 0 ? 1 : 0; }

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr || paint == nullptr) return nullptr;
  entry->needsPaint = false;
  *paint = PAINTSTRUCT{};
  paint->hdc = NewDc(window);
  GetClientRect(window, &paint->rcPaint);
  paint->fErase = TRUE;
  return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  Dcs().erase(HandleToWord(paint->hdc));
  return TRUE;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
  SIZE size;
  GetTextExtentPoint(dc, text, count, &size);
  return static_cast<DWORD>(MAKELONG(size.cx, size.cy));
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size) {
  if (FindDc(dc) == nullptr || size == nullptr) return FALSE;
  std::size_t n = 0;
  if (text != nullptr) n = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
  size->cx = static_cast<LONG>(n) * FONT_WIDTH;
  size->cy = FONT_HEIGHT;
  return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  if (FindDc(dc) == nullptr || metrics == nullptr) return FALSE;
  *metrics = TEXTMETRIC{};
  metrics->tmHeight = FONT_HEIGHT;
  metrics->tmAscent = 13;
  metrics->tmDescent = 3;
  metrics->tmInternalLeading = 3;
  metrics->tmExternalLeading = 0;
  metrics->tmAveCharWidth = FONT_WIDTH;
  metrics->tmMaxCharWidth = FONT_WIDTH;
  metrics->tmWeight = 700;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = 0x80;
  metrics->tmBreakChar = 0x20;
  metrics->tmDigitizedAspectX = 96;
  metrics->tmDigitizedAspectY = 96;
  return TRUE;
}

HGDIOBJ GetStockObject(int object) {
  if (object < 0 || object > 17) return nullptr;
  return WordToHandle<HGDIOBJ>(static_cast<WORD>(0x10 + object));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr || object == nullptr) return nullptr;
  HGDIOBJ previous = entry->font;
  entry->font = object;
  return previous != nullptr ? previous : GetStockObject(SYSTEM_FONT);
}

BOOL DeleteObject(HGDIOBJ object) { return object != nullptr ? TRUE : FALSE; }

HBRUSH CreateSolidBrush(COLORREF) {
  WORD value = NextObject();
  NextObject() = static_cast<WORD>(value == 0xFFFE ? 0x100 : value + 1);
  return WordToHandle<HBRUSH>(value);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH) { return FindDc(dc) != nullptr && rect != nullptr ? 1 : 0; }

// Only the default font exists: no font file is ever added.
int AddFontResource(LPCSTR) { return 0; }
