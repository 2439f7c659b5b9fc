// Paints a recorded drawing (platform/win/drawing.h) with a QPainter: the Qt renderer paints
// windows and list items with it, the PDF writer printed pages.
//
// Invariants: every character sits in its cell of the font's average width, as the metrics table
// measured it, whatever the outline font's own widths; fixed faces are painted in DejaVu Sans Mono,
// the others in DejaVu Sans (both come with Qt's font packages on Debian); texts are Windows ANSI.
#pragma once

#include <QFont>

#include "platform/win/drawing.h"

class QPainter;

namespace win::pdf {

QFont QtFontOf(const FontMetricsEntry& font);
// Paints the entries in the record's coordinates (the caller places and scales the painter).
void PaintDrawing(QPainter& painter, const DrawingRecord& record);

}  // namespace win::pdf
