// The widgets that show the core's windows. A view stands for one window: it makes its widgets
// when the window is made, brings them up to the window's state in Mirror, and hands what a person
// does to the renderer as actions; it never calls into the core from inside a Qt event.
//
// Invariants: a view's widgets show only what the core holds (after Mirror, nothing a person did
// to a widget stays unless the core took it); Mirror touches a widget only where its state differs,
// so a mirror in the middle of a person's gesture does not disturb it; every widget of a view
// carries the window's handle (property "kvWindow"), so an event finds its view.
#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/ui/qt/dialog_units.h"
#include "platform/win/win.h"

class QMouseEvent;

namespace ui::qt {

class TQtRenderer;

inline constexpr const char* WINDOW_PROPERTY = "kvWindow";

class TView : public QObject {
 public:
  TView(TQtRenderer& renderer, HWND window);
  ~TView() override;
  TView(const TView&) = delete;
  TView& operator=(const TView&) = delete;

  HWND Window() const { return window_; }
  // The widget that stands for the window: a control's widget, a top-level window's frame.
  QWidget* Widget() const { return widget_; }
  // Where the widgets of child windows go.
  virtual QWidget* ClientArea() const { return widget_; }
  // The base units child windows are laid out in.
  const TBaseUnits& ChildUnits() const { return childUnits_; }
  virtual bool IsTopLevel() const { return false; }

  // Everything from the core: texts, items, states, placement.
  virtual void Mirror() = 0;
  // A mouse event on one of the view's widgets; true when the view took it.
  virtual bool OnMouse(QWidget* receiver, QMouseEvent* event);

 protected:
  void SetWidget(QWidget* widget);
  // Enabled, shown and placed as the core's child window is, in the parent's units.
  void MirrorPlacement();
  virtual QRect AdjustedGeometry(const QRect& rect) const { return rect; }

  TQtRenderer& renderer_;
  HWND window_;
  QPointer<QWidget> widget_;
  TBaseUnits units_;       // the units this window is placed in
  TBaseUnits childUnits_;  // the units its children are placed in
};

// A top-level window or dialog: frame, menu bar and client area.
std::unique_ptr<TView> MakeTopLevelView(TQtRenderer& renderer, HWND window);
// A child window (control or custom window) inside its parent's view.
std::unique_ptr<TView> MakeChildView(TQtRenderer& renderer, HWND window, TView& parent);

// The menu bar of a top-level view, rebuilt from the core's menu; false when one of its menus is
// open, so the rebuild has to wait.
bool MirrorMenuOf(TView& topLevel);

}  // namespace ui::qt
