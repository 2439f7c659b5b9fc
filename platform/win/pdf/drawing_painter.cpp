// Painting a drawing record: one small routine per kind of entry.
#include "platform/win/pdf/drawing_painter.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>

namespace win::pdf {

namespace {

// A COLORREF keeps red in its lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
// 128, blue 255.
QColor ColorOf(COLORREF color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// A RECT's right and bottom lie just outside it, while QRect wants a size: left 10 and right 110
// give a width of 100, and QRect's own right() is then 109.
QRect RectOf(const RECT& rect) {
  return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void PaintText(QPainter& painter, const DrawEntry& entry) {
  const FontMetricsEntry& font = entry.font;
  // The fixed cell width: 10 characters at an average width of 30 take 300 units, whatever the
  // outline font would need.
  int width = static_cast<int>(entry.text.size()) * font.aveWidth;
  painter.save();
  if (entry.options & ETO_CLIPPED) painter.setClipRect(RectOf(entry.rect), Qt::IntersectClip);
  if (entry.options & ETO_OPAQUE) painter.fillRect(RectOf(entry.rect), ColorOf(entry.background));
  if (entry.opaque) painter.fillRect(QRect(entry.from.x, entry.from.y, width, font.height), ColorOf(entry.background));
  QFont qtFont = QtFontOf(font);
  painter.setFont(qtFont);
  painter.setPen(ColorOf(entry.color));
  QString text = QString::fromLatin1(entry.text.data(), static_cast<qsizetype>(entry.text.size()));
  // The outline font is stretched to the width the table measured, so columns stay where the
  // program put them.
  qreal natural = QFontMetricsF(qtFont, painter.device()).horizontalAdvance(text);
  // Qt draws text from its baseline, but the record holds the top of the cell, so the ascent is
  // added. Moving before scaling keeps the stretch from shifting the starting point.
  painter.translate(entry.from.x, entry.from.y + font.ascent);
  // With a measured width of 300 and a natural width of 240 the text is stretched by 1.25. The
  // test avoids a division by zero for empty text.
  if (natural > 0 && width > 0) painter.scale(width / natural, 1.0);
  painter.drawText(QPointF(0, 0), text);
  painter.restore();
}

void PaintLine(QPainter& painter, const DrawEntry& entry) {
  painter.setPen(QPen(ColorOf(entry.color), entry.penWidth));
  painter.drawLine(QPoint(entry.from.x, entry.from.y), QPoint(entry.to.x, entry.to.y));
}

void PaintRectangle(QPainter& painter, const DrawEntry& entry) {
  // The system's rectangle leaves out its right and bottom edges.
  QRect inner(entry.rect.left, entry.rect.top, entry.rect.right - entry.rect.left - 1,
              entry.rect.bottom - entry.rect.top - 1);
  if (entry.opaque) painter.fillRect(RectOf(entry.rect), ColorOf(entry.background));
  if (entry.outlined) {
    painter.setPen(QPen(ColorOf(entry.color), entry.penWidth));
    painter.setBrush(Qt::NoBrush);
    // A one-unit pen covers one unit more than the size given: for a rectangle from 0 to 10, inner
    // is 9 wide and the outline falls on 0 and 9, inside the filled area.
    painter.drawRect(inner);
  }
}

// Draws the frame as four filled strips one unit thick. QRect's right() and bottom() are the last
// units inside, so no strip leaves the rectangle.
void PaintFrame(QPainter& painter, const DrawEntry& entry) {
  QRect rect = RectOf(entry.rect);
  QColor color = ColorOf(entry.color);
  painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
  painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
  painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
  painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

void PaintInvert(QPainter& painter, const DrawEntry& entry) {
  painter.save();
  // The difference from white is the inverse: 200 becomes 55, and inverting once more brings back
  // 200.
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  painter.fillRect(RectOf(entry.rect), Qt::white);
  painter.restore();
}

}  // namespace

QFont QtFontOf(const FontMetricsEntry& font) {
  QFont qtFont(font.fixedPitch ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
  // Takes the leading and an eighth of the height off the cell: height 16 with leading 3 gives 16
  // - 3 - 2 = 11. Qt needs a pixel size above zero, hence the floor of 1.
  qtFont.setPixelSize(std::max(1, font.height - font.internalLeading - font.height / 8));
  // FW_BOLD is 700, so weights from 600 up are painted bold.
  qtFont.setBold(font.weight >= FW_BOLD - 100);
  qtFont.setItalic(font.italic);
  qtFont.setUnderline(font.underline);
  qtFont.setStrikeOut(font.strikeOut);
  return qtFont;
}

// Entries are painted in recorded order, so later ones cover earlier ones. The save and restore
// around each entry keep its pen, brush and clip from reaching the next.
void PaintDrawing(QPainter& painter, const DrawingRecord& record) {
  for (const DrawEntry& entry : record.entries) {
    painter.save();
    switch (entry.kind) {
      case DrawKind::Text: PaintText(painter, entry); break;
      case DrawKind::Line: PaintLine(painter, entry); break;
      case DrawKind::Rectangle: PaintRectangle(painter, entry); break;
      case DrawKind::Fill: painter.fillRect(RectOf(entry.rect), ColorOf(entry.color)); break;
      case DrawKind::Frame: PaintFrame(painter, entry); break;
      case DrawKind::Invert: PaintInvert(painter, entry); break;
    }
    painter.restore();
  }
}

}  // namespace win::pdf
