// The check that a rendered dialog is its template: every control present as the right kind of
// widget, in the template's place in Windows' dialog units of the dialog's font, showing the core's
// texts, items, enabled, shown and checked states.
#pragma once

#include <QFont>
#include <QPoint>

#include "platform/ui/qt/renderer.h"
#include "platform/win/win.h"

namespace ui::qt::test {

// Windows' dialog base units of a font: (alphabet extent / 26 + 1) / 2 wide, the font's height high.
QPoint DialogUnitsOf(const QFont& font);
// value * units / parts, rounded as MulDiv rounds.
int RoundUnits(int value, int units, int parts);

// Gtest expectations on the dialog the renderer shows for the window made from the template.
void ExpectShownAsTemplate(TQtRenderer& renderer, HWND dialog, const char* resourceName);

}  // namespace ui::qt::test
