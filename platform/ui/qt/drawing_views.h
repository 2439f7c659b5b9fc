// What programs draw, shown in the renderer: a window's recorded paint in its client area or its
// panel, an owner-drawn list box's items from their recorded drawing.
//
// Invariants: painting only reads the core's records (no message is sent from a Qt paint); the
// record's core pixels are scaled by the window's base units as the window's place is.
#pragma once

#include <QFrame>

#include "platform/ui/qt/dialog_units.h"
#include "platform/win/win.h"

class QAbstractItemDelegate;
class QObject;

namespace ui::qt {

class TDrawingWidget : public QFrame {
 public:
  TDrawingWidget(HWND window, TBaseUnits units, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HWND window_;
  TBaseUnits units_;
};

// Paints each item of the list box from its recorded drawing (the text when it has none).
QAbstractItemDelegate* MakeOwnerDrawDelegate(HWND listBox, TBaseUnits units, QObject* parent);

}  // namespace ui::qt
