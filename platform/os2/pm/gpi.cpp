// Presentation spaces and the Gpi calls on the core's device contexts.
//
// A space wraps one core context (a paint's, a window's, an owner-drawn item's) and the height
// of its window, by which PM's bottom-up points become the record's top-down ones. Colours are
// PM's indexes, turned into RGB at each call; logical fonts are rows of the core's metrics table,
// selected into the context as a core font so the record carries the realized font.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/dos/ascii.h"
#include "platform/os2/pm/pm_internal.h"
#include "platform/win/device_context.h"

namespace os2pm::detail {
namespace {

// Tells how the context must be given back: WinEndPaint accepts only Paint and WinReleasePS only
// Window. Item spaces are ended by CloseItemSpace.
enum class PsKind { Paint, Window, Item };

// The drawing state of one HPS. Colours and mix are kept here as PM values and applied by the
// drawing calls, while the current position and the selected font live in the core context.
struct TSpace {
  PsKind kind = PsKind::Window;
  HWND window = nullptr;
  HDC dc = nullptr;
  // Measured once, when the space is opened; a later resize of the window does not change the
  // conversion.
  LONG height = 0;
  // Filled by BeginPaint and needed again by EndPaint; unused for other kinds.
  PAINTSTRUCT paint{};
  LONG color = CLR_DEFAULT;
  LONG backColor = CLR_BACKGROUND;
  // Holds BM_OVERPAINT or BM_LEAVEALONE, since GpiSetBackMix resolves BM_DEFAULT before storing.
  LONG backMix = BM_LEAVEALONE;
  std::map<LONG, LOGFONT> fonts;  // by local id
  HFONT font = nullptr;           // the logical font set, made for this space
  // Meaningful only while font is set.
  HFONT original = nullptr;       // the context's font before it
};

// A map keeps its elements in place when others are added or erased, so a pointer from Space stays
// good until its own space is closed.
std::map<HPS, TSpace>& Spaces() {
  static std::map<HPS, TSpace> spaces;
  return spaces;
}

// The check behind every call that takes an HPS: an unknown or closed handle gives nullptr, and
// the caller returns its error value.
TSpace* Space(HPS ps) {
  auto found = Spaces().find(ps);
  return found == Spaces().end() ? nullptr : &found->second;
}

// The first handle is 0x101, so none of them collides with the 0 that reports failure. Closing
// does not turn the counter back, so a closed handle does not come to mean a newer space.
HPS Open(TSpace space) {
  static HPS next = 0x100;
  const HPS ps = ++next;
  Spaces()[ps] = std::move(space);
  return ps;
}

// A range test, which relies on PM numbering its colours without gaps from CLR_DEFAULT to
// CLR_PALEGRAY.
bool KnownColor(LONG color) { return color >= CLR_DEFAULT && color <= CLR_PALEGRAY; }

// The background flag matters for CLR_DEFAULT alone: white as a background, black as a foreground.
COLORREF Rgb(LONG color, bool background) {
  switch (color) {
    case CLR_DEFAULT: return background ? RGB(255, 255, 255) : RGB(0, 0, 0);
    case CLR_WHITE: case CLR_BACKGROUND: return RGB(255, 255, 255);
    case CLR_BLUE: return RGB(0, 0, 255);
    case CLR_RED: return RGB(255, 0, 0);
    case CLR_PINK: return RGB(255, 0, 255);
    case CLR_GREEN: return RGB(0, 255, 0);
    case CLR_CYAN: return RGB(0, 255, 255);
    case CLR_YELLOW: return RGB(255, 255, 0);
    case CLR_DARKGRAY: return RGB(128, 128, 128);
    case CLR_DARKBLUE: return RGB(0, 0, 128);
    case CLR_DARKRED: return RGB(128, 0, 0);
    case CLR_DARKPINK: return RGB(128, 0, 128);
    case CLR_DARKGREEN: return RGB(0, 128, 0);
    case CLR_DARKCYAN: return RGB(0, 128, 128);
    case CLR_BROWN: return RGB(128, 128, 0);
    case CLR_PALEGRAY: return RGB(204, 204, 204);
    default: return RGB(0, 0, 0);  // black, neutral
  }
}

// The edges swap roles: in a window 200 high, yTop 50 and yBottom 20 become top 150 and bottom
// 180, so top stays the smaller number.
RECT ToRecord(const TSpace& s, const RECTL& r) {
  return RECT{r.xLeft, s.height - r.yTop, r.xRight, s.height - r.yBottom};
}

// A client rectangle starts at 0, so its bottom is the height.
LONG ClientHeight(HWND window) {
  RECT client{};
  ::GetClientRect(window, &client);
  return client.bottom;
}

void FillWith(const TSpace& s, const RECT& rect, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(s.dc, &rect, brush);
  ::DeleteObject(brush);
}

// Undoes the font and forgets the space, but leaves the context to the caller. It must run while
// the context is still valid, and the font must be selected out before it is deleted. Pointers to
// the space are dead afterwards.
void Close(HPS ps) {
  TSpace* s = Space(ps);
  if (s == nullptr) return;
  if (s->font != nullptr) {
    ::SelectObject(s->dc, s->original);
    ::DeleteObject(s->font);
  }
  Spaces().erase(ps);
}

// The row of the table a logical font names: the face's cell asked, or its default size; nullptr
// for a face the table does not have.
const win::FontMetricsEntry* MatchRow(const FATTRS& a, bool& exact) {
  // One byte longer than the PM field and zeroed, so a name that fills all of FACESIZE still ends.
  char face[FACESIZE + 1] = {};
  std::memcpy(face, a.szFacename, FACESIZE);
  const win::FontMetricsEntry* first = nullptr;
  for (const auto& row : win::FontMetricsTable()) {
    if (row.dpi != 96 || !dos::EqualsIgnoreCase(row.face, face)) continue;
    // The first row of the face serves as its default size when no row fits.
    if (first == nullptr) first = &row;
    // Zero in the request means any: height 16 with width 0 takes the first row 16 high, and zero
    // for both takes the face's first row and still counts as exact.
    if ((a.lMaxBaselineExt == 0 || row.height == a.lMaxBaselineExt) &&
        (a.lAveCharWidth == 0 || row.aveWidth == a.lAveCharWidth)) {
      exact = true;
      return &row;
    }
  }
  exact = false;
  return first;
}

}  // namespace

// Gives the item a context of its own. Its points are still counted from the bottom of the whole
// list window, and the item's rectangle becomes the record's bounds.
HPS OpenItemSpace(HWND list, const RECTL& item) {
  TSpace s;
  s.kind = PsKind::Item;
  s.window = list;
  s.height = ClientHeight(list);
  s.dc = win::detail::NewDc(win::detail::DcKind::Item, list);
  if (auto* dc = win::detail::FindDc(s.dc)) dc->record.bounds = ToRecord(s, item);
  return Open(std::move(s));
}

void CloseItemSpace(HPS ps, int index, bool whole) {
  TSpace* s = Space(ps);
  if (s == nullptr) return;
  // Copied out because Close erases the space that s points to.
  HDC dc = s->dc;
  HWND list = s->window;
  Close(ps);
  // The record is moved to the list only after Close has finished with the context, and the
  // context is freed last because the record lives in it.
  if (auto* entry = win::detail::FindDc(dc)) win::detail::KeepItemDrawing(list, index, std::move(entry->record), whole);
  win::detail::FreeDc(dc);
}

// Forgets the spaces without touching their contexts; handles from before then fail the lookup in
// Space.
void ResetSpaces() { Spaces().clear(); }

}  // namespace os2pm::detail

namespace os2pm {

using detail::Space;
using detail::TSpace;

HPS WinBeginPaint(HWND window, HPS, PRECTL paint) {
  if (!::IsWindow(window)) return 0;
  TSpace s;
  s.kind = detail::PsKind::Paint;
  s.window = window;
  s.height = detail::ClientHeight(window);
  s.dc = ::BeginPaint(window, &s.paint);
  // Reports the whole client area, not just the invalid part. It spans the full height, so it
  // reads the same from the bottom as from the top.
  if (paint != nullptr) {
    RECT client{};
    ::GetClientRect(window, &client);
    *paint = RECTL{0, 0, client.right, client.bottom};
  }
  return detail::Open(std::move(s));
}

BOOL WinEndPaint(HPS ps) {
  TSpace* s = Space(ps);
  if (s == nullptr || s->kind != detail::PsKind::Paint) return FALSE;
  const HWND window = s->window;
  // EndPaint needs the structure after Close has erased the space, so it is copied first.
  const PAINTSTRUCT paint = s->paint;
  detail::Close(ps);
  ::EndPaint(window, &paint);
  return TRUE;
}

// The kind keeps its initial value Window, which WinReleasePS asks for.
HPS WinGetPS(HWND window) {
  if (!::IsWindow(window)) return 0;
  TSpace s;
  s.window = window;
  s.height = detail::ClientHeight(window);
  s.dc = ::GetDC(window);
  return detail::Open(std::move(s));
}

BOOL WinReleasePS(HPS ps) {
  TSpace* s = Space(ps);
  if (s == nullptr || s->kind != detail::PsKind::Window) return FALSE;
  const HWND window = s->window;
  const HDC dc = s->dc;
  // Before ReleaseDC, since Close may still have to select the old font back into the context.
  detail::Close(ps);
  ::ReleaseDC(window, dc);
  return TRUE;
}

// Only stores the index; the next drawing call turns it into RGB. A refused colour leaves the old
// one in force.
BOOL GpiSetColor(HPS ps, LONG color) {
  TSpace* s = Space(ps);
  if (s == nullptr || !detail::KnownColor(color)) return FALSE;
  s->color = color;
  return TRUE;
}

LONG GpiQueryColor(HPS ps) {
  TSpace* s = Space(ps);
  return s == nullptr ? GPI_ALTERROR : s->color;
}

BOOL GpiSetBackColor(HPS ps, LONG color) {
  TSpace* s = Space(ps);
  if (s == nullptr || !detail::KnownColor(color)) return FALSE;
  s->backColor = color;
  return TRUE;
}

// Read by GpiCharStringAt only; WinDrawText draws its text transparently whatever the mix.
BOOL GpiSetBackMix(HPS ps, LONG mix) {
  TSpace* s = Space(ps);
  if (s == nullptr || (mix != BM_DEFAULT && mix != BM_OVERPAINT && mix != BM_LEAVEALONE)) return FALSE;
  s->backMix = mix == BM_DEFAULT ? BM_LEAVEALONE : mix;
  return TRUE;
}

// Sets the core context's current position, from which GpiLine and GpiBox start.
BOOL GpiMove(HPS ps, const POINTL* point) {
  TSpace* s = Space(ps);
  if (s == nullptr || point == nullptr) return FALSE;
  return ::MoveToEx(s->dc, point->x, s->height - point->y, nullptr);
}

// LineTo moves the current position to the end point, so successive calls draw a connected line.
// The pen is made for each call and must be selected out before it is deleted.
LONG GpiLine(HPS ps, const POINTL* point) {
  TSpace* s = Space(ps);
  if (s == nullptr || point == nullptr) return GPI_ERROR;
  HPEN pen = ::CreatePen(PS_SOLID, 1, detail::Rgb(s->color, false));
  HPEN before = ::SelectObject(s->dc, pen);
  ::LineTo(s->dc, point->x, s->height - point->y);
  ::SelectObject(s->dc, before);
  ::DeleteObject(pen);
  return GPI_OK;
}

// The box lies between the current position and the given corner, in either order. The rounding
// arguments are ignored. The control value is used as bits, so DRO_OUTLINEFILL sets both fill and
// outline.
LONG GpiBox(HPS ps, LONG control, const POINTL* corner, LONG, LONG) {
  TSpace* s = Space(ps);
  if (s == nullptr || corner == nullptr || control < DRO_FILL || control > DRO_OUTLINEFILL) return GPI_ERROR;
  // Reads the current position by moving away and taking the old point, then puts it back. It is
  // already in top-down form, so only the given corner is converted below.
  POINT at{};
  ::MoveToEx(s->dc, 0, 0, &at);
  ::MoveToEx(s->dc, at.x, at.y, nullptr);
  const LONG x2 = corner->x, y2 = s->height - corner->y;
  // Both corners belong to the box.
  const RECT box{std::min<LONG>(at.x, x2), std::min<LONG>(at.y, y2), std::max<LONG>(at.x, x2) + 1,
                 std::max<LONG>(at.y, y2) + 1};
  const COLORREF color = detail::Rgb(s->color, false);
  HPEN pen = (control & DRO_OUTLINE) ? ::CreatePen(PS_SOLID, 1, color) : ::CreatePen(PS_NULL, 1, color);
  // The hollow brush is a stock object and not ours to delete, hence the test before the brush is
  // deleted at the end.
  HBRUSH brush = (control & DRO_FILL) ? ::CreateSolidBrush(color) : reinterpret_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
  HPEN penBefore = ::SelectObject(s->dc, pen);
  HBRUSH brushBefore = ::SelectObject(s->dc, brush);
  ::Rectangle(s->dc, box.left, box.top, box.right, box.bottom);
  ::SelectObject(s->dc, penBefore);
  ::SelectObject(s->dc, brushBefore);
  ::DeleteObject(pen);
  if (control & DRO_FILL) ::DeleteObject(brush);
  return GPI_OK;
}

// PM's point lies on the baseline and the core's at the top of the text, so the ascent is
// subtracted: height 200, y 50 and ascent 12 give 138. Without a known font the ascent counts as
// 0.
LONG GpiCharStringAt(HPS ps, const POINTL* point, LONG count, PCSZ text) {
  TSpace* s = Space(ps);
  if (s == nullptr || point == nullptr || text == nullptr || count < 0) return GPI_ERROR;
  const auto font = win::SelectedFont(s->dc);
  const int ascent = font ? font->ascent : 0;
  ::SetTextColor(s->dc, detail::Rgb(s->color, false));
  ::SetBkColor(s->dc, detail::Rgb(s->backColor, true));
  ::SetBkMode(s->dc, s->backMix == BM_OVERPAINT ? OPAQUE : TRANSPARENT);
  ::TextOut(s->dc, point->x, s->height - point->y - ascent, text, static_cast<int>(count));
  return GPI_OK;
}

SHORT WinDrawText(HPS ps, SHORT count, PCSZ text, PRECTL box, LONG foreground, LONG background, ULONG flags) {
  TSpace* s = Space(ps);
  if (s == nullptr || text == nullptr || box == nullptr) return 0;
  // A negative count means the text runs to its terminator.
  const int length = count < 0 ? static_cast<int>(std::strlen(text)) : count;
  // With this flag the space's own colours replace the two arguments.
  if (flags & DT_TEXTATTRS) {
    foreground = s->color;
    background = s->backColor;
  }
  // Always one line, which the core also requires for vertical centring and bottom alignment.
  UINT format = DT_SINGLELINE;
  if (flags & DT_CENTER) format |= ::DT_CENTER;
  if (flags & DT_RIGHT) format |= ::DT_RIGHT;
  if (flags & DT_VCENTER) format |= ::DT_VCENTER;
  if (flags & DT_BOTTOM) format |= ::DT_BOTTOM;
  // Without DT_NOPREFIX the core would take an '&' in the text as a mnemonic mark.
  if ((flags & DT_MNEMONIC) == 0) format |= DT_NOPREFIX;
  RECT rect = detail::ToRecord(*s, *box);
  // Only measures: the box is turned back to bottom-up, and nothing is erased or drawn.
  if (flags & DT_QUERYEXTENT) {
    ::DrawText(s->dc, text, length, &rect, format | DT_CALCRECT);
    *box = RECTL{rect.left, s->height - rect.bottom, rect.right, s->height - rect.top};
    return static_cast<SHORT>(length);
  }
  // The text below is transparent, so the background colour shows only when this fill is asked
  // for, and the fill must come first.
  if (flags & DT_ERASERECT) detail::FillWith(*s, rect, detail::Rgb(background, true));
  ::SetTextColor(s->dc, detail::Rgb(foreground, false));
  ::SetBkColor(s->dc, detail::Rgb(background, true));
  ::SetBkMode(s->dc, TRANSPARENT);
  ::DrawText(s->dc, text, length, &rect, format);
  return static_cast<SHORT>(length);
}

// CLR_DEFAULT counts as a background here and fills with white.
BOOL WinFillRect(HPS ps, const RECTL* rect, LONG color) {
  TSpace* s = Space(ps);
  if (s == nullptr || rect == nullptr || !detail::KnownColor(color)) return FALSE;
  detail::FillWith(*s, detail::ToRecord(*s, *rect), detail::Rgb(color, true));
  return TRUE;
}

BOOL WinInvertRect(HPS ps, const RECTL* rect) {
  TSpace* s = Space(ps);
  if (s == nullptr || rect == nullptr) return FALSE;
  const RECT r = detail::ToRecord(*s, *rect);
  return ::InvertRect(s->dc, &r);
}

// Stores a description under the id; no core font exists until GpiSetCharSet selects it. An id in
// use is refused, so GpiDeleteSetId must free it first.
LONG GpiCreateLogFont(HPS ps, PCSZ, LONG id, const FATTRS* attributes) {
  TSpace* s = Space(ps);
  if (s == nullptr || attributes == nullptr || id < 1 || id > 254 || s->fonts.count(id) != 0) return GPI_ERROR;
  bool exact = false;
  const win::FontMetricsEntry* row = detail::MatchRow(*attributes, exact);
  LOGFONT font;
  if (row != nullptr) {
    std::strncpy(font.lfFaceName, row->face.c_str(), LF_FACESIZE - 1);
    // The row's size wins over the one asked: if 15 is wanted and the face's first row is 16 high,
    // the font is 16 and the answer FONT_DEFAULT.
    font.lfHeight = row->height;
    font.lfWidth = row->aveWidth;
  } else {
    // An unknown face falls back to System, keeping only the wish for fixed pitch.
    std::strncpy(font.lfFaceName, "System", LF_FACESIZE - 1);
    font.lfPitchAndFamily = (attributes->fsType & FM_TYPE_FIXED) ? FIXED_PITCH : DEFAULT_PITCH;
  }
  if (attributes->fsSelection & FATTR_SEL_BOLD) font.lfWeight = FW_BOLD;
  if (attributes->fsSelection & FATTR_SEL_ITALIC) font.lfItalic = 1;
  if (attributes->fsSelection & FATTR_SEL_UNDERSCORE) font.lfUnderline = 1;
  s->fonts[id] = font;
  return exact ? FONT_MATCH : FONT_DEFAULT;
}

BOOL GpiSetCharSet(HPS ps, LONG id) {
  TSpace* s = Space(ps);
  if (s == nullptr || (id != LCID_DEFAULT && s->fonts.count(id) == 0)) return FALSE;
  HFONT made = id == LCID_DEFAULT ? nullptr : ::CreateFontIndirect(&s->fonts[id]);
  // The previous logical font is taken out before the new one goes in, so original always holds
  // the context's own font and not an earlier logical one.
  if (s->font != nullptr) {
    ::SelectObject(s->dc, s->original);
    ::DeleteObject(s->font);
    s->font = nullptr;
  }
  if (made != nullptr) {
    s->original = ::SelectObject(s->dc, made);
    s->font = made;
  }
  return TRUE;
}

// Removes the description only. A font already selected from it stays in use until the next
// GpiSetCharSet or the closing of the space.
BOOL GpiDeleteSetId(HPS ps, LONG id) {
  TSpace* s = Space(ps);
  if (s == nullptr) return FALSE;
  return s->fonts.erase(id) != 0;
}

BOOL GpiQueryFontMetrics(HPS ps, LONG length, FONTMETRICS* metrics) {
  TSpace* s = Space(ps);
  // The structure is filled whole or not at all; a shorter length is refused.
  if (s == nullptr || metrics == nullptr || length < static_cast<LONG>(sizeof(FONTMETRICS))) return FALSE;
  // Measures the font selected at this moment, so a logical font has to be set first.
  const auto font = win::SelectedFont(s->dc);
  if (!font) return FALSE;
  FONTMETRICS m;
  std::strncpy(m.szFamilyname, font->face.c_str(), FACESIZE - 1);
  std::strncpy(m.szFacename, font->face.c_str(), FACESIZE - 1);
  // The cell height without its internal leading: 16 with a leading of 3 gives 13.
  m.lEmHeight = font->height - font->internalLeading;
  m.lMaxAscender = font->ascent;
  m.lMaxDescender = font->descent;
  m.lInternalLeading = font->internalLeading;
  m.lExternalLeading = font->externalLeading;
  m.lAveCharWidth = font->aveWidth;
  m.lMaxCharInc = font->maxWidth;
  m.lMaxBaselineExt = font->height;
  m.usWeightClass = font->weight >= FW_BOLD ? 7 : 5;
  m.fsType = font->fixedPitch ? FM_TYPE_FIXED : 0;
  // In tenths of a point: 10 points are reported as 100.
  m.sNominalPointSize = static_cast<SHORT>(font->pointSize * 10);
  *metrics = m;
  return TRUE;
}

}  // namespace os2pm
