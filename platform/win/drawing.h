// What device contexts record: the drawing of a window's paint, of an owner-drawn list item and of
// a printed page, as a list of entries in the order they were drawn. Tests read it, the Qt renderer
// paints windows and items from it, the PDF writer paints pages from it; another face of the window
// core (the presentation manager) draws into the same record through the calls of wingdi.h.
//
// Invariants: coordinates are the device's (client pixels of the window, printer dots of the page)
// as the program gave them; an entry carries everything needed to paint it (the realized font,
// colours and modes at the time of drawing), so painting never asks the core again. A window keeps
// the record of its last paint plus what was drawn through GetDC since; a list item the record of
// its last full drawing plus the selection and focus drawing since.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wingdi.h"

namespace win {

// A font as realized on a device: one row of the metrics table (adjusted by the logical font's
// width, weight and styles). Every character is aveWidth wide.
struct FontMetricsEntry {
  std::string face;  // "System", "Courier", ...
  int pointSize = 0;
  int dpi = 96;      // 96 the screen, 300 the printer
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveWidth = 0;
  int maxWidth = 0;
  int weight = FW_NORMAL;
  bool fixedPitch = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

enum class DrawKind {
  Text,       // text at point, font, colours; box and options for ExtTextOut/DrawText
  Line,       // from point to point in the pen's colour
  Rectangle,  // outline in the pen's colour (when outlined), filled with the brush (when filled)
  Fill,       // FillRect: rect filled with color
  Frame,      // FrameRect: a one-unit border of rect in color
  Invert,     // InvertRect
};

struct DrawEntry {
  DrawKind kind = DrawKind::Text;
  POINT from;  // Text: the top left of the first character cell; Line: the start
  POINT to;    // Line: the end
  RECT rect;   // shapes; Text: the box (used as options say)
  std::string text;
  FontMetricsEntry font;  // Text
  COLORREF color = 0;       // text, pen, or fill colour
  COLORREF background = 0;  // Text: background colour; Rectangle: brush colour
  bool opaque = false;      // Text: OPAQUE background mode; Rectangle: filled
  bool outlined = true;     // Rectangle, Line: the pen is not PS_NULL
  int penWidth = 1;
  UINT options = 0;  // Text: ETO_OPAQUE (box filled with background), ETO_CLIPPED
};

struct DrawingRecord {
  RECT bounds;  // the area the entries belong to: the client area, the item rectangle, the page
  std::vector<DrawEntry> entries;
};

// The texts of a record in order, for tests: "x,y:text" per text entry.
std::vector<std::string> TextsOf(const DrawingRecord& record);

// nullptr when the window never drew.
const DrawingRecord* WindowDrawing(HWND window);
// The drawing of an owner-drawn list box's item; nullptr when it was never drawn.
const DrawingRecord* ListItemDrawing(HWND listBox, int index);

// ---- fonts ----------------------------------------------------------------------------------

// The whole table, for tests and the renderer's choice of a face.
const std::vector<FontMetricsEntry>& FontMetricsTable();
// The font as the device context would realize it now; nullopt for no context.
std::optional<FontMetricsEntry> SelectedFont(HDC dc);
// Live logical objects (fonts, pens, brushes a program made and did not delete).
int GdiObjectCount();

// ---- printing -------------------------------------------------------------------------------

// Page geometry of the printer: dots per inch, the printable area and its offset on the sheet.
inline constexpr int PRINTER_DPI = 300;
inline constexpr int PRINTER_PAGE_WIDTH = 2400;
inline constexpr int PRINTER_PAGE_HEIGHT = 3150;
inline constexpr int PRINTER_SHEET_WIDTH = 2550;
inline constexpr int PRINTER_SHEET_HEIGHT = 3300;
inline constexpr int PRINTER_OFFSET_X = 75;
inline constexpr int PRINTER_OFFSET_Y = 75;

enum class DocumentState { Printing, Ended, Aborted, Failed };

struct PrintedDocumentEntry {
  std::string device;
  std::string driver;
  std::string port;
  std::string name;             // the document name given at the start
  std::filesystem::path file;   // where the PDF goes (empty: nowhere could be chosen)
  std::vector<DrawingRecord> pages;
  DocumentState state = DocumentState::Printing;
  std::string error;            // why the writing failed
};
// Every document started since the reset, in order.
const std::vector<PrintedDocumentEntry>& PrintLog();

// Writes a finished document to its file; false with the reason on failure. The PDF library
// installs one (win::pdf::InstallPdfWriter); without one a document cannot be started.
using DocumentWriter = std::function<bool(const PrintedDocumentEntry& document, std::string& error)>;
void SetDocumentWriter(DocumentWriter writer);
bool HasDocumentWriter();

// The file a document printed on the port goes to: "<workstation>/printer/<port>.pdf", the port
// name cut to its letters, digits, '-' and '_' ("LPT1:" gives LPT1.pdf). A device on "FILE:" takes
// the DOS path in KV_PRINT_FILE, or asks for one in the "Print To File" dialog.
std::optional<std::filesystem::path> PrintFileOfPort(std::string_view port);

}  // namespace win
