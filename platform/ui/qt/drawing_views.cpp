// Painting recorded drawing into widgets, through the painter the PDF writer uses too.
#include "platform/ui/qt/drawing_views.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/win/drawing.h"
#include "platform/win/pdf/drawing_painter.h"

namespace ui::qt {

namespace {

// Shows what a program drew, over a whole widget or item by item in a list. paintEvent and the
// delegate's paint each look up the record when Qt asks for a repaint, so nothing is kept between
// paints, and both draw through PaintScaled. A window or item without a record keeps its plain Qt
// look.
void PaintScaled(QPainter& painter, const win::DrawingRecord& record, const TBaseUnits& units) {
  // Scaling 1000 and dividing keeps three decimals of the factor: if 1000 core pixels become 1250,
  // it is 1.25.
  painter.scale(ScaleCoreX(1000, units) / 1000.0, ScaleCoreY(1000, units) / 1000.0);
  // Set after the scale, so the offset counts in core pixels: a record starting at left 10 lands
  // at 0.
  painter.translate(-record.bounds.left, -record.bounds.top);
  win::pdf::PaintDrawing(painter, record);
}

class TOwnerDrawDelegate : public QStyledItemDelegate {
 public:
  TOwnerDrawDelegate(HWND listBox, TBaseUnits units, QObject* parent)
      : QStyledItemDelegate(parent), listBox_(listBox), units_(units) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const win::DrawingRecord* drawing = win::ListItemDrawing(listBox_, index.row());
    if (drawing == nullptr) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // The program drew the selection itself.
    painter->save();
    // The view's painter goes on to other rows, so the clip and shift must stay between save and
    // restore.
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect, Qt::white);
    painter->translate(option.rect.topLeft());
    PaintScaled(*painter, *drawing, units_);
    painter->restore();
  }

 private:
  HWND listBox_;
  TBaseUnits units_;
};

}  // namespace

TDrawingWidget::TDrawingWidget(HWND window, TBaseUnits units, QWidget* parent)
    : QFrame(parent), window_(window), units_(units) {}

void TDrawingWidget::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const win::DrawingRecord* drawing = win::WindowDrawing(window_);
  if (drawing == nullptr) return;
  QPainter painter(this);
  PaintScaled(painter, *drawing, units_);
}

QAbstractItemDelegate* MakeOwnerDrawDelegate(HWND listBox, TBaseUnits units, QObject* parent) {
  return new TOwnerDrawDelegate(listBox, units, parent);
}

}  // namespace ui::qt
