// Paints a recorded drawing (platform/win/drawing.h) with a QPainter: the Qt renderer paints
// windows and list items with it, the PDF writer printed pages.
//
// Invariants: a text takes exactly the width the metrics table measured (its characters times the
// average width), the outline font stretched to it; fixed faces are painted in DejaVu Sans Mono,
// the others in DejaVu Sans (fonts-dejavu-core, which Qt's font configuration brings on Debian);
// texts are Windows ANSI.
#pragma once

#include <QFont>

#include "platform/win/drawing.h"

class QPainter;

namespace win::pdf {

QFont QtFontOf(const FontMetricsEntry& font);
// Paints the entries in the record's coordinates (the caller places and scales the painter).
void PaintDrawing(QPainter& painter, const DrawingRecord& record);

}  // namespace win::pdf
