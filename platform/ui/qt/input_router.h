// The person's keyboard and mouse on the program's windows, caught before Qt's widgets act on
// them: keys go to the core (typed characters as WM_CHAR, other keys as key presses and releases,
// to the control the core has the focus on), mouse events go to the view they land on, and input
// to a window the core has disabled (the owner of a modal dialog) is withheld.
//
// Invariants: Alt combinations, menus and popups stay Qt's (menu mnemonics, open lists); a key
// release goes out only for a key whose press went out; nothing here calls into the core, every
// effect is an action queued on the renderer.
#pragma once

#include <set>

#include <QObject>

namespace ui::qt {

class TQtRenderer;

class TInputRouter : public QObject {
 public:
  explicit TInputRouter(TQtRenderer& renderer) : renderer_(renderer) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TQtRenderer& renderer_;
  std::set<int> pressed_;  // Qt keys whose press went to the core as a key
};

}  // namespace ui::qt
