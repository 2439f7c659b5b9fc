// A window's menu bar rebuilt from the core's menu: popups and items with their mnemonics,
// accelerator texts, grayed and checked states, separators, and the help popup aligned right.
//
// Invariants: a picked item is handed on as (command, F1 pressed while the menu was open) and
// never acted on here; the bar is not rebuilt while one of its menus is open.
#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "platform/win/win.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace ui::qt {

class TMenuBarMirror : public QObject {
 public:
  using TPick = std::function<void(UINT command, bool holdF1)>;
  TMenuBarMirror(QWidget* frame, TPick pick);
  ~TMenuBarMirror() override;

  QMenuBar* Bar() const { return bar_; }
  // Rebuilds the bar from the menu. The template (when the menu came from one) tells which
  // popups carry MF_HELP, which the core's item states do not report for popups.
  void Rebuild(HMENU menu, const win::MenuTemplate* menuTemplate);
  bool IsOpen() const;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Clear();
  QMenu* NewMenu(const QString& title, QWidget* parent, bool topLevel);
  void Fill(QMenu* menu, HMENU source, int depth);

  QPointer<QMenuBar> bar_;
  QPointer<QMenuBar> helpBar_;
  std::vector<QPointer<QMenu>> menus_;
  TPick pick_;
  bool f1Pressed_ = false;
};

}  // namespace ui::qt
