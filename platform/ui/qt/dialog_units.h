// Dialog units as Windows defines them: a template's positions are in quarters of the font's
// average character width and eighths of its height. The window core lays templates out at a fixed
// 2 pixels per unit (the 8 by 16 system font); the renderer measures the template's own font and
// scales the core's pixels to it, so a dialog looks as its designer laid it out with that font.
//
// Invariants: base units are whole pixels and never below 1; a rectangle maps by rounding each
// edge the way MulDiv rounds, so touching controls still touch.
#pragma once

#include <QFont>
#include <QRect>

#include "platform/win/win.h"

namespace ui::qt {

struct TBaseUnits {
  int x = 8;   // average character width
  int y = 16;  // character height
};

// The font a template names ("Helv" 8, "MS Sans Serif" 8, "Courier" 10, ...), as a Qt font of the
// same kind; a template without a font gets the dialog default, a sans-serif 8 points.
QFont TemplateFont(const std::string& fontName, int pointSize);
QFont DefaultDialogFont();
TBaseUnits BaseUnitsOf(const QFont& font);

// Template dialog units to pixels.
QRect FromDialogUnits(int x, int y, int cx, int cy, const TBaseUnits& units);
// The core's pixels (2 per dialog unit) to the pixels of these base units.
QRect FromCorePixels(const RECT& rect, const TBaseUnits& units);
int ScaleCoreX(int pixels, const TBaseUnits& units);
int ScaleCoreY(int pixels, const TBaseUnits& units);

}  // namespace ui::qt
