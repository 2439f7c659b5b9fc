// Device contexts, logical objects and the drawing calls: every call is recorded into the
// context's record (device_context.h), which its owner takes when the context ends.
//
// Invariants: handles of contexts and of made objects are small numbers, reused only after being
// freed; stock objects are 0x10 + their index and never freed; a context's selected objects stay
// alive while it lives (DeleteObject refuses them).
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/win/core.h"
#include "platform/win/device_context.h"

namespace win::detail {

namespace {
// Hands out device contexts and drawing objects as 16-bit handles and turns drawing calls into
// entries of a record instead of pixels. A drawing call looks up its context, resolves the
// selected pen, brush or font, and asks NewEntry for an entry to fill; a context that does not
// record still reports success. Window contexts gather entries that ReleaseDC appends to the
// window's drawing, while EndPaint puts a paint context's record in place of it. Contexts and
// objects live in two process-wide maps, which ResetGdi empties together with their number
// counters.
constexpr WORD STOCK_BASE = 0x10;
constexpr int STOCK_LAST = 16;
// Starts above the stock range, which ends at 0x10 + 16 = 0x20, so a handle's number alone tells
// stock from made objects.
constexpr WORD OBJECT_FIRST = 0x100;

enum class ObjectKind { Font, Brush, Pen };

// One struct serves all three kinds: kind decides whether the font, the color, or the color with
// the pen fields counts.
struct TGdiObject {
  ObjectKind kind = ObjectKind::Brush;
  LOGFONT font;
  COLORREF color = 0;
  int penStyle = PS_SOLID;
  int penWidth = 1;
};

// The entries are held by pointer and the map owns them; erasing a number destroys the context and
// what it recorded.
std::map<WORD, std::unique_ptr<TDcEntry>>& Dcs() {
  static std::map<WORD, std::unique_ptr<TDcEntry>> dcs;
  return dcs;
}
std::map<WORD, TGdiObject>& Objects() {
  static std::map<WORD, TGdiObject> objects;
  return objects;
}

// The first free number from next on, wrapping within [first, 0xFFFE].
template <typename Map>
WORD FreeNumber(const Map& map, WORD& next, WORD first) {
  // Runs once over the whole range, so it ends even when every number is taken and then gives 0,
  // which callers report as a null handle. The counter moves on past each number tried, so a freed
  // number is not handed out again before the counter wraps: after 0xFFFE comes first.
  for (int tries = first; tries <= 0xFFFE; ++tries) {
    WORD value = next;
    next = static_cast<WORD>(value >= 0xFFFE ? first : value + 1);
    if (map.count(value) == 0) return value;
  }
  return 0;
}
WORD& NextDc() {
  static WORD next = 1;
  return next;
}
WORD& NextObject() {
  static WORD next = OBJECT_FIRST;
  return next;
}

// The stock numbering has a gap at 9, between the last pen or brush and the first font.
bool IsStockIndex(int object) { return object >= 0 && object <= STOCK_LAST && object != 9; }
// Gives -1 for anything that is no stock handle. 0x1A gives 0x1A - 0x10 = 10, the OEM fixed font,
// while 0x100 gives 240 and so -1; a null handle falls below 0 and gives -1 too.
int StockIndexOf(HGDIOBJ object) {
  int index = static_cast<int>(HandleToWord(object)) - STOCK_BASE;
  return IsStockIndex(index) ? index : -1;
}
// 15 is the default palette, which sits among the fonts but is none.
bool IsStockFont(int index) { return index >= OEM_FIXED_FONT && index <= SYSTEM_FIXED_FONT && index != 15; }
bool IsStockBrush(int index) { return index >= WHITE_BRUSH && index <= NULL_BRUSH; }
bool IsStockPen(int index) { return index >= WHITE_PEN && index <= NULL_PEN; }

HGDIOBJ Stock(int index) { return WordToHandle<HGDIOBJ>(static_cast<WORD>(STOCK_BASE + index)); }

// Stock handles are sorted out by index first because they have no entry in Objects(). The stock
// palette, null and freed handles give nullopt, which makes Select refuse them.
std::optional<ObjectKind> KindOf(HGDIOBJ object) {
  int stock = StockIndexOf(object);
  if (stock >= 0) {
    if (IsStockFont(stock)) return ObjectKind::Font;
    if (IsStockBrush(stock)) return ObjectKind::Brush;
    if (IsStockPen(stock)) return ObjectKind::Pen;
    return std::nullopt;
  }
  auto it = Objects().find(HandleToWord(object));
  if (it == Objects().end()) return std::nullopt;
  return it->second.kind;
}

// Stores a copy and returns its number as the handle; null when no number is free.
HGDIOBJ NewObject(TGdiObject object) {
  WORD value = FreeNumber(Objects(), NextObject(), OBJECT_FIRST);
  if (value == 0) return nullptr;
  Objects()[value] = object;
  return WordToHandle<HGDIOBJ>(value);
}

// A brush's fill: nullopt for the null brush or an unknown one.
std::optional<COLORREF> BrushColor(HGDIOBJ brush) {
  static const COLORREF stock[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                   RGB(0, 0, 0)};
  int index = StockIndexOf(brush);
  // The colors stand in the order of the stock indexes from WHITE_BRUSH (0) on, so the index can
  // be used directly; NULL_BRUSH, the one after them, has no color.
  if (index >= WHITE_BRUSH && index < NULL_BRUSH) return stock[index];
  // Stock pens and fonts end here as well, so they are never looked up among the made objects.
  if (index >= 0) return std::nullopt;
  auto it = Objects().find(HandleToWord(brush));
  if (it == Objects().end() || it->second.kind != ObjectKind::Brush) return std::nullopt;
  return it->second.color;
}

struct TPen {
  bool visible = true;
  COLORREF color = 0;
  int width = 1;
};
// The black pen and unknown handles get the defaults: visible, black, 1 wide. A made pen of width
// 0 is also drawn 1 wide.
TPen PenOf(HGDIOBJ pen) {
  int index = StockIndexOf(pen);
  if (index == WHITE_PEN) return {true, RGB(255, 255, 255), 1};
  if (index == NULL_PEN) return {false, 0, 1};
  if (index >= 0) return {};
  auto it = Objects().find(HandleToWord(pen));
  if (it == Objects().end()) return {};
  return {it->second.penStyle != PS_NULL, it->second.color, std::max(1, it->second.penWidth)};
}

// The entry a drawing call fills, or nullptr when the context draws nowhere.
DrawEntry* NewEntry(HDC dc, DrawKind kind) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr || !Records(*entry)) return nullptr;
  entry->record.entries.push_back(DrawEntry{});
  DrawEntry& drawn = entry->record.entries.back();
  drawn.kind = kind;
  return &drawn;
}

// A negative count means the text ends at its NUL. The view owns nothing, so the caller's buffer
// has to outlive it.
std::string_view TextOf(LPCSTR text, int count) {
  if (text == nullptr) return {};
  return count < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(count));
}

HGDIOBJ Select(HDC dc, HGDIOBJ object) {
  TDcEntry* entry = FindDc(dc);
  std::optional<ObjectKind> kind = KindOf(object);
  if (entry == nullptr || !kind) return nullptr;
  // The object's kind picks the slot, so selecting a pen leaves the font and brush as they were.
  HGDIOBJ* slot = *kind == ObjectKind::Font ? &entry->font : *kind == ObjectKind::Brush ? &entry->brush : &entry->pen;
  // Returned so that the caller can select it back, which it must do before its own object can be
  // deleted.
  HGDIOBJ previous = *slot;
  *slot = object;
  return previous;
}

BOOL Delete(HGDIOBJ object) {
  if (object == nullptr) return FALSE;
  // Programs may delete stock objects; that succeeds and changes nothing.
  if (StockIndexOf(object) >= 0) return TRUE;
  WORD value = HandleToWord(object);
  if (Objects().count(value) == 0) return FALSE;
  // Looks through every live context because a context stores only handles: erasing a selected
  // object would leave it naming a missing one. Freeing the context lifts the hold.
  for (const auto& [number, dc] : Dcs())
    if (dc->font == object || dc->brush == object || dc->pen == object) return FALSE;
  Objects().erase(value);
  return TRUE;
}

}  // namespace

// Starts with stock objects, so the context is ready to draw and holds nothing that a program must
// delete. Null when the numbers run out.
HDC NewDc(DcKind kind, HWND window) {
  WORD value = FreeNumber(Dcs(), NextDc(), 1);
  if (value == 0) return nullptr;
  auto dc = std::make_unique<TDcEntry>();
  dc->kind = kind;
  dc->window = window;
  dc->font = Stock(SYSTEM_FONT);
  dc->brush = Stock(WHITE_BRUSH);
  dc->pen = Stock(BLACK_PEN);
  // The resolution decides which rows of the font table apply, so an information context measures
  // text as the printer does.
  if (kind == DcKind::Printer || kind == DcKind::Information) dc->dpi = PRINTER_DPI;
  Dcs()[value] = std::move(dc);
  return WordToHandle<HDC>(value);
}

// The map keeps ownership; the pointer is good until FreeDc or ResetGdi.
TDcEntry* FindDc(HDC dc) {
  auto it = Dcs().find(HandleToWord(dc));
  return it != Dcs().end() ? it->second.get() : nullptr;
}

void FreeDc(HDC dc) { Dcs().erase(HandleToWord(dc)); }

// Tells whether drawing leaves a trace. Screen and information contexts can be measured with but
// keep no entries; for the printer the answer comes from OpenPageForDrawing at each call.
bool Records(TDcEntry& dc) {
  switch (dc.kind) {
    case DcKind::Paint:
    case DcKind::Window:
    case DcKind::Item: return true;
    case DcKind::Printer: return OpenPageForDrawing(dc);
    default: return false;
  }
}

const LOGFONT* FontOf(HGDIOBJ object) {
  // Indexed by stock index less OEM_FIXED_FONT (10), so the order must follow the stock numbers.
  // The empty LOGFONT fills the place of 15, the palette, so that SYSTEM_FIXED_FONT (16) lands at
  // 6.
  static const LOGFONT stock[] = {StockFont(OEM_FIXED_FONT), StockFont(ANSI_FIXED_FONT), StockFont(ANSI_VAR_FONT),
                                  StockFont(SYSTEM_FONT),    StockFont(DEVICE_DEFAULT_FONT), LOGFONT{},
                                  StockFont(SYSTEM_FIXED_FONT)};
  int index = StockIndexOf(object);
  if (index >= 0) return IsStockFont(index) ? &stock[index - OEM_FIXED_FONT] : nullptr;
  auto it = Objects().find(HandleToWord(object));
  if (it == Objects().end() || it->second.kind != ObjectKind::Font) return nullptr;
  // Points into the object map and is valid until the font is deleted.
  return &it->second.font;
}

// With make false a window without a drawing gives nullptr and stays that way, so a mere query
// creates nothing. The window's entry keeps the record alive.
DrawingRecord* WindowRecord(HWND window, bool make) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return nullptr;
  if (!entry->drawing && make) entry->drawing = std::make_shared<DrawingRecord>();
  return entry->drawing.get();
}

void ResetGdi() {
  Dcs().clear();
  Objects().clear();
  // Restarting the counters makes the handles after a reset come out in the same sequence as in a
  // fresh process.
  NextDc() = 1;
  NextObject() = OBJECT_FIRST;
  ResetFonts();
  ResetPrinting();
}

}  // namespace win::detail

namespace win {

// Gives the text entries in drawing order as "x,y:text", for example "10,20:Hello"; lines, fills
// and the rest are skipped.
std::vector<std::string> TextsOf(const DrawingRecord& record) {
  std::vector<std::string> texts;
  for (const DrawEntry& entry : record.entries)
    if (entry.kind == DrawKind::Text)
      texts.push_back(std::to_string(entry.from.x) + "," + std::to_string(entry.from.y) + ":" + entry.text);
  return texts;
}

const DrawingRecord* WindowDrawing(HWND window) { return detail::WindowRecord(window, false); }

std::optional<FontMetricsEntry> SelectedFont(HDC dc) {
  detail::TDcEntry* entry = detail::FindDc(dc);
  if (entry == nullptr) return std::nullopt;
  return detail::CurrentFont(*entry);
}

int GdiObjectCount() { return static_cast<int>(detail::Objects().size()); }

}  // namespace win

using namespace win::detail;
using win::DrawEntry;
using win::DrawingRecord;
using win::DrawKind;

// ---- contexts -----------------------------------------------------------------------------------

HDC GetDC(HWND window) {
  // A null window gives a screen context, whose drawing is not recorded.
  if (window == nullptr) return NewDc(DcKind::Screen, nullptr);
  if (Find(window) == nullptr) return nullptr;
  return NewDc(DcKind::Window, window);
}

int ReleaseDC(HWND, HDC dc) {
  TDcEntry* entry = FindDc(dc);
  // Paint contexts are refused because EndPaint has to finish them. The window argument is
  // ignored: the context knows its own window.
  if (entry == nullptr || (entry->kind != DcKind::Window && entry->kind != DcKind::Screen)) return 0;
  if (entry->kind == DcKind::Window && !entry->record.entries.empty()) {
    if (DrawingRecord* drawing = WindowRecord(entry->window, true)) {
      // The first entries fix the bounds; later ones are added to the drawing without changing
      // them.
      if (drawing->entries.empty()) GetClientRect(entry->window, &drawing->bounds);
      for (auto& drawn : entry->record.entries) drawing->entries.push_back(std::move(drawn));
      Changed(entry->window, win::WindowChange::Content);
    }
  }
  // Reached even when the window is gone; its entries are then dropped with the context.
  FreeDc(dc);
  return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr || paint == nullptr) return nullptr;
  // Cleared before the program draws, so a request for painting made meanwhile is not wiped out at
  // the end.
  SetNeedsPaint(*entry, false);
  *paint = PAINTSTRUCT{};
  paint->hdc = NewDc(DcKind::Paint, window);
  // The whole client area is always given as the part to paint, whatever was invalidated.
  GetClientRect(window, &paint->rcPaint);
  paint->fErase = TRUE;
  if (TDcEntry* dc = FindDc(paint->hdc)) dc->record.bounds = paint->rcPaint;
  return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  // The context must still be live and of the paint kind, so a second EndPaint with the same
  // structure fails as long as its number has not been given out again.
  TDcEntry* entry = FindDc(paint->hdc);
  if (entry == nullptr || entry->kind != DcKind::Paint) return FALSE;
  // A paint that drew nothing (the default procedure's) leaves what the window showed.
  if (!entry->record.entries.empty() || WindowRecord(window, false) != nullptr) {
    if (DrawingRecord* drawing = WindowRecord(entry->window, true)) {
      *drawing = std::move(entry->record);
      Changed(entry->window, win::WindowChange::Content);
    }
  }
  FreeDc(paint->hdc);
  return TRUE;
}

// ---- measuring ----------------------------------------------------------------------------------

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
  SIZE size;
  if (!GetTextExtentPoint(dc, text, count, &size)) return 0;
  return static_cast<DWORD>(MAKELONG(size.cx, size.cy));
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr || size == nullptr) return FALSE;
  win::FontMetricsEntry font = CurrentFont(*entry);
  // Each character counts as the average width, also in a variable-pitch face, so "Hello" in the 8
  // by 16 System font measures 40 by 16. DrawText uses the same sum, so both agree on the layout.
  size->cx = static_cast<LONG>(TextOf(text, count).size()) * font.aveWidth;
  size->cy = font.height;
  return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr || metrics == nullptr) return FALSE;
  // The values are those of the realized font on this context's device, so one logical font can
  // measure differently on screen and printer.
  win::FontMetricsEntry font = CurrentFont(*entry);
  *metrics = TEXTMETRIC{};
  metrics->tmHeight = font.height;
  metrics->tmAscent = font.ascent;
  metrics->tmDescent = font.descent;
  metrics->tmInternalLeading = font.internalLeading;
  metrics->tmExternalLeading = font.externalLeading;
  metrics->tmAveCharWidth = font.aveWidth;
  metrics->tmMaxCharWidth = font.maxWidth;
  metrics->tmWeight = font.weight;
  metrics->tmItalic = font.italic ? 1 : 0;
  metrics->tmUnderlined = font.underline ? 1 : 0;
  metrics->tmStruckOut = font.strikeOut ? 1 : 0;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = 0x80;
  metrics->tmBreakChar = 0x20;
  // As the system had it: the low bit is set for a variable pitch.
  metrics->tmPitchAndFamily = static_cast<BYTE>(font.fixedPitch ? FF_MODERN : (FF_SWISS | 0x01));
  metrics->tmDigitizedAspectX = entry->dpi;
  metrics->tmDigitizedAspectY = entry->dpi;
  return TRUE;
}

int GetTextFace(HDC dc, int room, LPSTR face) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr) return 0;
  // Reports the face realized, not the one asked for: a font made as "MS Sans Serif" answers
  // "Helv" on the screen.
  return CopyToBuffer(CurrentFont(*entry).face, face, room);
}

// ---- objects ------------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int object) { return IsStockIndex(object) ? Stock(object) : nullptr; }

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) { return Select(dc, object); }
// The typed overloads differ only in their casts; Select judges by the handle's real kind.
HFONT SelectObject(HDC dc, HFONT font) {
  return reinterpret_cast<HFONT>(Select(dc, reinterpret_cast<HGDIOBJ>(font)));
}
HBRUSH SelectObject(HDC dc, HBRUSH brush) {
  return reinterpret_cast<HBRUSH>(Select(dc, reinterpret_cast<HGDIOBJ>(brush)));
}
HPEN SelectObject(HDC dc, HPEN pen) { return reinterpret_cast<HPEN>(Select(dc, reinterpret_cast<HGDIOBJ>(pen))); }

// All overloads share Delete, so the rules for stock and selected objects hold for each handle
// type.
BOOL DeleteObject(HGDIOBJ object) { return Delete(object); }
BOOL DeleteObject(HFONT font) { return Delete(reinterpret_cast<HGDIOBJ>(font)); }
BOOL DeleteObject(HBRUSH brush) { return Delete(reinterpret_cast<HGDIOBJ>(brush)); }
BOOL DeleteObject(HPEN pen) { return Delete(reinterpret_cast<HGDIOBJ>(pen)); }

HBRUSH CreateSolidBrush(COLORREF color) {
  TGdiObject object;
  object.kind = ObjectKind::Brush;
  object.color = color;
  return reinterpret_cast<HBRUSH>(NewObject(object));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // Only the styles from PS_SOLID to PS_NULL are taken; the width is stored as given and raised to
  // at least 1 when drawing.
  if (style < PS_SOLID || style > PS_NULL) return nullptr;
  TGdiObject object;
  object.kind = ObjectKind::Pen;
  object.penStyle = style;
  object.penWidth = width;
  object.color = color;
  return reinterpret_cast<HPEN>(NewObject(object));
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (font == nullptr) return nullptr;
  TGdiObject object;
  object.kind = ObjectKind::Font;
  object.font = *font;
  // Ends the name inside its array even when the caller's structure did not. Choosing a table row
  // waits until the font is used, since it depends on the device.
  object.font.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(NewObject(object));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, LPCSTR faceName) {
  LOGFONT font;
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfEscapement = escapement;
  font.lfOrientation = orientation;
  font.lfWeight = weight;
  font.lfItalic = italic;
  font.lfUnderline = underline;
  font.lfStrikeOut = strikeOut;
  font.lfCharSet = charSet;
  font.lfOutPrecision = outPrecision;
  font.lfClipPrecision = clipPrecision;
  font.lfQuality = quality;
  font.lfPitchAndFamily = pitchAndFamily;
  // A longer name is cut to LF_FACESIZE - 1 characters; CreateFontIndirect sets the closing NUL.
  if (faceName != nullptr) std::strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&font);
}

int GetObject(HGDIOBJ object, int room, LPVOID out) {
  // Only fonts can be read back, stock ones included; pens and brushes give 0. A short buffer
  // receives the first room bytes.
  const LOGFONT* font = FontOf(object);
  if (font == nullptr || out == nullptr || room <= 0) return 0;
  int size = std::min(room, static_cast<int>(sizeof(LOGFONT)));
  std::memcpy(out, font, static_cast<std::size_t>(size));
  return size;
}

// ---- attributes ---------------------------------------------------------------------------------

COLORREF SetTextColor(HDC dc, COLORREF color) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr) return 0;
  // Returns the previous color so that the caller can restore it. The 0 of a failed call is also
  // the value of black, so the two cannot be told apart.
  return std::exchange(entry->textColor, color);
}
COLORREF GetTextColor(HDC dc) {
  TDcEntry* entry = FindDc(dc);
  return entry != nullptr ? entry->textColor : 0;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr) return 0;
  return std::exchange(entry->backgroundColor, color);
}
COLORREF GetBkColor(HDC dc) {
  TDcEntry* entry = FindDc(dc);
  return entry != nullptr ? entry->backgroundColor : 0;
}
int SetBkMode(HDC dc, int mode) {
  TDcEntry* entry = FindDc(dc);
  // Any other mode is refused with 0 and leaves the current one in force.
  if (entry == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  return std::exchange(entry->backgroundMode, mode);
}
int GetBkMode(HDC dc) {
  TDcEntry* entry = FindDc(dc);
  return entry != nullptr ? entry->backgroundMode : 0;
}

// ---- output -------------------------------------------------------------------------------------

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* box, LPCSTR text, UINT count, const int*) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr) return FALSE;
  // Opaque and clipped both refer to the box, so without one they are dropped.
  if ((options & (ETO_OPAQUE | ETO_CLIPPED)) != 0 && box == nullptr) options = 0;
  DrawEntry* drawn = NewEntry(dc, DrawKind::Text);
  // The context is valid but keeps no record, which the program must not see as an error.
  if (drawn == nullptr) return TRUE;
  drawn->from = POINT{x, y};
  drawn->text = std::string(TextOf(text, static_cast<int>(count)));
  // Font and colors are copied into the entry, so later selections or color changes do not alter
  // what was already drawn.
  drawn->font = CurrentFont(*entry);
  drawn->color = entry->textColor;
  drawn->background = entry->backgroundColor;
  drawn->opaque = entry->backgroundMode == OPAQUE;
  drawn->options = options;
  if (box != nullptr) drawn->rect = *box;
  return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
  // Must be stopped here: ExtTextOut would turn it back into a negative int and read up to the
  // NUL.
  if (count < 0) return FALSE;
  return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

int DrawText(HDC dc, LPCSTR text, int count, RECT* box, UINT format) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr || box == nullptr) return 0;
  std::string shown;
  std::string_view all = TextOf(text, count);
  for (std::size_t i = 0; i < all.size(); ++i) {
    // A single & marks the shortcut letter and is not shown; a doubled one gives one &. "&File"
    // becomes "File" and "A && B" becomes "A & B". The width below therefore counts only what is
    // shown.
    if (all[i] == '&' && (format & DT_NOPREFIX) == 0) {
      if (i + 1 < all.size() && all[i + 1] == '&') shown += '&', ++i;
      continue;
    }
    shown += all[i];
  }
  win::FontMetricsEntry font = CurrentFont(*entry);
  int width = static_cast<int>(shown.size()) * font.aveWidth;
  // Only sizes the box from its left and top corner and draws nothing.
  if (format & DT_CALCRECT) {
    box->right = box->left + width;
    box->bottom = box->top + font.height;
    return font.height;
  }
  int x = box->left;
  // In a box from 0 to 100 a text 40 wide starts at 30. One wider than the box starts left of it:
  // 120 wide gives -10.
  if (format & DT_CENTER) x = box->left + (box->right - box->left - width) / 2;
  else if (format & DT_RIGHT) x = box->right - width;
  int y = box->top;
  if (format & DT_VCENTER) y = box->top + (box->bottom - box->top - font.height) / 2;
  else if (format & DT_BOTTOM) y = box->bottom - font.height;
  UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  ExtTextOut(dc, x, y, options, box, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
  return font.height;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr) return FALSE;
  if (previous != nullptr) *previous = entry->position;
  entry->position = POINT{x, y};
  return TRUE;
}

DWORD MoveTo(HDC dc, int x, int y) {
  POINT previous;
  if (!MoveToEx(dc, x, y, &previous)) return 0;
  return static_cast<DWORD>(MAKELONG(previous.x, previous.y));
}

BOOL LineTo(HDC dc, int x, int y) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr) return FALSE;
  // The position moves before the pen is looked at, so a null pen draws nothing but still carries
  // the next line's start along. After LineTo(10, 0), LineTo(10, 5) starts at (10, 0).
  POINT from = std::exchange(entry->position, POINT{x, y});
  TPen pen = PenOf(entry->pen);
  if (!pen.visible) return TRUE;
  DrawEntry* drawn = NewEntry(dc, DrawKind::Line);
  if (drawn == nullptr) return TRUE;
  drawn->from = from;
  drawn->to = POINT{x, y};
  drawn->color = pen.color;
  drawn->penWidth = pen.width;
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr) return FALSE;
  TPen pen = PenOf(entry->pen);
  std::optional<COLORREF> fill = BrushColor(entry->brush);
  DrawEntry* drawn = NewEntry(dc, DrawKind::Rectangle);
  if (drawn == nullptr) return TRUE;
  drawn->rect = RECT{left, top, right, bottom};
  drawn->outlined = pen.visible;
  drawn->color = pen.color;
  drawn->penWidth = pen.width;
  // False for the null brush; background is then 0 merely as a filler and must not be taken for
  // black.
  drawn->opaque = fill.has_value();
  drawn->background = fill.value_or(0);
  return TRUE;
}

namespace {
int FillOrFrame(HDC dc, const RECT* rect, HBRUSH brush, DrawKind kind) {
  if (FindDc(dc) == nullptr || rect == nullptr) return 0;
  std::optional<COLORREF> color = BrushColor(reinterpret_cast<HGDIOBJ>(brush));
  // A brush without a color leaves no entry, yet the call counts as done.
  if (!color) return 1;
  if (DrawEntry* drawn = NewEntry(dc, kind)) {
    drawn->rect = *rect;
    drawn->color = *color;
  }
  return 1;
}
}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return FillOrFrame(dc, rect, brush, DrawKind::Fill); }
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) { return FillOrFrame(dc, rect, brush, DrawKind::Frame); }

BOOL InvertRect(HDC dc, const RECT* rect) {
  if (FindDc(dc) == nullptr || rect == nullptr) return FALSE;
  // Only the area is kept, since inverting uses neither pen nor brush.
  if (DrawEntry* drawn = NewEntry(dc, DrawKind::Invert)) drawn->rect = *rect;
  return TRUE;
}
