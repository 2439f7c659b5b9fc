// Template fonts and the conversion of dialog units and core pixels.
#include "platform/ui/qt/dialog_units.h"

#include <algorithm>

#include <QFontMetrics>

#include "platform/dos/ascii.h"

namespace ui::qt {

namespace {

// The core's layout: 2 pixels per dialog unit both ways, i.e. base units of 8 by 16.
constexpr int CORE_BASE_X = 8;
constexpr int CORE_BASE_Y = 16;

// Rounded a * b / c, as MulDiv rounds (half away from zero).
int MulDiv(int a, int b, int c) {
  long long product = static_cast<long long>(a) * b;
  long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

QFont TemplateFont(const std::string& fontName, int pointSize) {
  std::string name = dos::ToLowerAscii(fontName);
  QFont font;
  if (name.find("courier") != std::string::npos || name.find("fixed") != std::string::npos ||
      name.find("terminal") != std::string::npos) {
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
  } else if (name.find("tms") != std::string::npos || name.find("times") != std::string::npos ||
             name.find("roman") != std::string::npos) {
    font.setFamily(QStringLiteral("DejaVu Serif"));
    font.setStyleHint(QFont::Serif);
  } else {
    // Helv, MS Sans Serif, Arial, System and anything unknown.
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPointSize(pointSize > 0 ? std::clamp(pointSize, 4, 72) : 8);
  return font;
}

QFont DefaultDialogFont() { return TemplateFont("MS Sans Serif", 8); }

TBaseUnits BaseUnitsOf(const QFont& font) {
  QFontMetrics metrics(font);
  // Windows takes the average width of the alphabet: (extent / 26 + 1) / 2.
  static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  TBaseUnits units;
  units.x = std::max(1, (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2);
  units.y = std::max(1, metrics.height());
  return units;
}

QRect FromDialogUnits(int x, int y, int cx, int cy, const TBaseUnits& units) {
  int left = MulDiv(x, units.x, 4);
  int top = MulDiv(y, units.y, 8);
  int right = MulDiv(x + cx, units.x, 4);
  int bottom = MulDiv(y + cy, units.y, 8);
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int ScaleCoreX(int pixels, const TBaseUnits& units) { return MulDiv(pixels, units.x, CORE_BASE_X); }
int ScaleCoreY(int pixels, const TBaseUnits& units) { return MulDiv(pixels, units.y, CORE_BASE_Y); }

QRect FromCorePixels(const RECT& rect, const TBaseUnits& units) {
  int left = ScaleCoreX(rect.left, units);
  int top = ScaleCoreY(rect.top, units);
  int right = ScaleCoreX(rect.right, units);
  int bottom = ScaleCoreY(rect.bottom, units);
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace ui::qt
