// Fonts: the fixed metrics table, how a logical font is realized on a device, the stock fonts and
// the font files a program adds.
//
// Invariants: the same logical font on the same device always realizes to the same row, on every
// machine; a face the device does not have falls back by pitch, a size it does not have to the
// largest size not taller than asked (the smallest when all are taller). The screen's System font
// is 8 by 16, the printer's default font Courier 12 point (30 by 50 dots, 80 columns a page).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/dos/dos.h"
#include "platform/win/core.h"
#include "platform/win/device_context.h"

namespace win {

namespace {
FontMetricsEntry Row(const char* face, int points, int dpi, int height, int ascent, int internal, int external,
                     int ave, int max, int weight, bool fixed) {
  FontMetricsEntry e;
  e.face = face;
  e.pointSize = points;
  e.dpi = dpi;
  e.height = height;
  e.ascent = ascent;
  e.descent = height - ascent;
  e.internalLeading = internal;
  e.externalLeading = external;
  e.aveWidth = ave;
  e.maxWidth = max;
  e.weight = weight;
  e.fixedPitch = fixed;
  return e;
}
}  // namespace

const std::vector<FontMetricsEntry>& FontMetricsTable() {
  // face, points, dpi, height, ascent, internal and external leading, average and widest character,
  // weight, fixed pitch. The first row of a face and device is its default size.
  static const std::vector<FontMetricsEntry> table = {
      Row("System", 10, 96, 16, 13, 3, 0, 8, 8, FW_BOLD, false),
      Row("Fixedsys", 10, 96, 15, 12, 0, 0, 8, 8, FW_NORMAL, true),
      Row("Terminal", 9, 96, 12, 10, 0, 0, 8, 8, FW_NORMAL, true),
      Row("System Monospaced", 10, 96, 16, 12, 0, 0, 8, 8, FW_NORMAL, true),
      Row("System Monospaced", 8, 96, 12, 10, 0, 0, 8, 8, FW_NORMAL, true),
      Row("Courier", 10, 96, 13, 11, 0, 0, 8, 8, FW_NORMAL, true),
      Row("Courier", 12, 96, 16, 13, 0, 0, 9, 9, FW_NORMAL, true),
      Row("Courier", 15, 96, 20, 16, 0, 0, 12, 12, FW_NORMAL, true),
      Row("Helv", 8, 96, 13, 11, 2, 0, 6, 12, FW_NORMAL, false),
      Row("Helv", 10, 96, 16, 13, 3, 0, 7, 14, FW_NORMAL, false),
      Row("Helv", 12, 96, 20, 16, 4, 0, 9, 18, FW_NORMAL, false),
      Row("Tms Rmn", 10, 96, 16, 13, 3, 0, 6, 14, FW_NORMAL, false),
      Row("Tms Rmn", 12, 96, 19, 15, 4, 0, 8, 17, FW_NORMAL, false),
      Row("Courier", 12, 300, 50, 38, 0, 0, 30, 30, FW_NORMAL, true),
      Row("Courier", 10, 300, 42, 32, 0, 0, 25, 25, FW_NORMAL, true),
      Row("Line Printer", 8, 300, 35, 27, 0, 0, 18, 18, FW_NORMAL, true),
  };
  return table;
}

}  // namespace win

namespace win::detail {

namespace {

// Faces the programs name under another name.
std::string CanonicalFace(std::string_view face) {
  static const std::pair<const char*, const char*> aliases[] = {
      {"MS Sans Serif", "Helv"}, {"MS Serif", "Tms Rmn"}, {"Courier New", "Courier"}};
  for (const auto& [alias, face2] : aliases)
    if (dos::EqualsIgnoreCase(face, alias)) return face2;
  return std::string(face);
}

std::vector<const FontMetricsEntry*> RowsOf(std::string_view face, int dpi) {
  std::vector<const FontMetricsEntry*> rows;
  for (const auto& row : FontMetricsTable())
    if (row.dpi == dpi && dos::EqualsIgnoreCase(row.face, face)) rows.push_back(&row);
  return rows;
}

LOGFONT MakeLogFont(const char* face, BYTE pitch, int weight = FW_DONTCARE) {
  LOGFONT font;
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  font.lfPitchAndFamily = pitch;
  font.lfWeight = weight;
  return font;
}

// The font files added, as host paths.
std::multiset<std::string>& AddedFonts() {
  static std::multiset<std::string> fonts;
  return fonts;
}

// A font file is looked for where the system looked: the name as a DOS path, then the Windows
// and system directories, then beside the program.
std::optional<std::string> FindFontFile(LPCSTR fileName) {
  if (fileName == nullptr || *fileName == 0) return std::nullopt;
  std::string name = fileName;
  std::vector<std::string> candidates = {name};
  if (name.find_first_of("\\/:") == std::string::npos) {
    candidates.push_back("C:\\WINDOWS\\SYSTEM\\" + name);
    candidates.push_back("C:\\WINDOWS\\" + name);
  }
  for (const auto& candidate : candidates) {
    dos::ResolvedPath resolved;
    if (dos::ResolvePath(candidate, resolved) == dos::DOS_OK && resolved.exists && !resolved.isDirectory)
      return resolved.hostPath.string();
  }
  if (name.find_first_of("\\/:") == std::string::npos) {
    std::error_code error;
    std::filesystem::path beside = std::filesystem::path(ProgramDirectory()) / name;
    if (std::filesystem::is_regular_file(beside, error)) return beside.string();
  }
  return std::nullopt;
}

}  // namespace

FontMetricsEntry RealizeFont(const LOGFONT& font, int dpi) {
  char faceBuffer[LF_FACESIZE + 1] = {};
  std::memcpy(faceBuffer, font.lfFaceName, LF_FACESIZE);
  std::string face = CanonicalFace(faceBuffer);
  std::vector<const FontMetricsEntry*> rows = RowsOf(face, dpi);
  if (rows.empty()) {
    bool fixed = (font.lfPitchAndFamily & 0x03) == FIXED_PITCH || (font.lfPitchAndFamily & 0xF0) == FF_MODERN;
    // The printer has only fixed faces; the screen's variable default is the System font.
    if (dpi != 96) rows = RowsOf("Courier", dpi);
    else rows = RowsOf(fixed ? "Courier" : "System", dpi);
  }
  if (rows.empty()) rows = RowsOf("System", 96);  // a device the table does not know
  const FontMetricsEntry* chosen = rows.front();
  if (font.lfHeight != 0) {
    int wanted = std::abs(font.lfHeight);
    auto heightOf = [&](const FontMetricsEntry* row) {
      return font.lfHeight > 0 ? row->height : row->height - row->internalLeading;
    };
    const FontMetricsEntry* best = nullptr;
    for (const FontMetricsEntry* row : rows)
      if (heightOf(row) <= wanted && (best == nullptr || heightOf(row) > heightOf(best))) best = row;
    if (best == nullptr)
      for (const FontMetricsEntry* row : rows)
        if (best == nullptr || heightOf(row) < heightOf(best)) best = row;
    chosen = best;
  }
  FontMetricsEntry realized = *chosen;
  if (font.lfWidth > 0) {
    // A raster face stretched to the asked width.
    realized.aveWidth = font.lfWidth;
    realized.maxWidth = std::max(font.lfWidth, chosen->maxWidth * font.lfWidth / std::max(1, chosen->aveWidth));
  }
  if (font.lfWeight != FW_DONTCARE) realized.weight = font.lfWeight;
  realized.italic = font.lfItalic != 0;
  realized.underline = font.lfUnderline != 0;
  realized.strikeOut = font.lfStrikeOut != 0;
  return realized;
}

LOGFONT StockFont(int stock) {
  switch (stock) {
    case OEM_FIXED_FONT: return MakeLogFont("Terminal", FIXED_PITCH | FF_MODERN);
    case ANSI_FIXED_FONT: return MakeLogFont("Courier", FIXED_PITCH | FF_MODERN);
    case ANSI_VAR_FONT: return MakeLogFont("Helv", VARIABLE_PITCH | FF_SWISS);
    case SYSTEM_FIXED_FONT: return MakeLogFont("Fixedsys", FIXED_PITCH | FF_MODERN);
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FONT:
    default: return MakeLogFont("System", VARIABLE_PITCH | FF_SWISS);
  }
}

FontMetricsEntry CurrentFont(const TDcEntry& dc) {
  const LOGFONT* font = FontOf(dc.font);
  return RealizeFont(font != nullptr ? *font : StockFont(SYSTEM_FONT), dc.dpi);
}

void ResetFonts() { AddedFonts().clear(); }

}  // namespace win::detail

using namespace win::detail;

// The file has to be there; what it holds is not read (the table has the faces the programs use).
int AddFontResource(LPCSTR fileName) {
  std::optional<std::string> path = FindFontFile(fileName);
  if (!path) return 0;
  AddedFonts().insert(*path);
  return 1;
}

BOOL RemoveFontResource(LPCSTR fileName) {
  std::optional<std::string> path = FindFontFile(fileName);
  if (!path) return FALSE;
  auto it = AddedFonts().find(*path);
  if (it == AddedFonts().end()) return FALSE;
  AddedFonts().erase(it);
  return TRUE;
}
