// The Qt renderer: the presenter that shows the window core's windows to a person in real Qt
// windows and turns the person's input into the core's messages.
//
// The core stays the source of truth. Windows get their widgets when they are made; every change
// the core reports marks the window, and before the renderer lets a person act (each time a
// program waits for input, and at a busy program's pump) it brings the marked widgets up to the
// core's state. What a person does with a widget is queued as an action and run at the program's
// next idle point, one action per idle point, exactly as the headless driver runs its steps; no
// program code ever runs inside a Qt event handler. Timers follow real time while the renderer
// drives (the core's clock is switched to real time).
//
// Invariants: one renderer attached at a time; it needs a QApplication in this thread (it makes
// one when there is none); a blocking wait returns after a person's action or after at most
// WAIT_SLICE_MS, so the core's due timers are delivered on time; at a pump it never blocks.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/win/observer.h"

class QApplication;
class QEventLoop;
class QWidget;

namespace ui::qt {

class TView;
class TInputRouter;
class THelpViewer;

class TQtRenderer : public win::TWindowObserver {
 public:
  static constexpr int WAIT_SLICE_MS = 20;
  static constexpr int PUMP_INTERVAL_MS = 10;

  TQtRenderer();
  ~TQtRenderer() override;
  TQtRenderer(const TQtRenderer&) = delete;
  TQtRenderer& operator=(const TQtRenderer&) = delete;

  // Becomes the presenter (the core's clock follows real time) and gives the place back.
  void Attach();
  void Detach();

  // Brings every marked widget up to the core's state now.
  void Flush();
  // The widget that shows a window (a top-level window's frame), nullptr when there is none.
  QWidget* WidgetOf(HWND window) const;
  // The help viewer, once a help request opened it.
  QWidget* HelpViewer() const;
  // Ends the run at the next wait with TRunAborted(reason) (a person's "stop", a test's limit).
  void Abort(std::string reason);
  // No action of the person waits to be run: the program has seen everything done so far.
  bool Idle() const { return actions_.empty(); }

  // For the views: an action of the person on a window, run at the program's next idle point.
  void Queue(HWND window, std::function<void()> action);
  TView* ViewOf(HWND window) const;
  // The view a widget belongs to (nullptr for widgets that are not a window's, such as popups).
  TView* ViewAt(QWidget* widget) const;
  void MarkDirty(HWND window);
  void MarkMenuDirty(HWND window);

  void OnWindowCreated(HWND window) override;
  void OnWindowDestroyed(HWND window) override;
  void OnWindowChanged(HWND window, win::WindowChange change) override;
  void OnDialogShown(HWND dialog) override;
  std::optional<int> OnMessageBox(const win::MessageBoxEntry& box) override;
  void OnMenuChanged(HWND window) override;
  void OnCursorChanged(HCURSOR cursor) override;
  void OnBeep(UINT type) override;
  void OnHelpRequest(const win::HelpRequestEntry& request) override;
  bool OnWaitForInput(win::WaitKind kind, HWND context) override;

 private:
  struct TEntry {
    std::unique_ptr<TView> view;
    std::uint64_t order = 0;  // creation order: parents mirror before their children
  };
  TView* EnsureView(HWND window);
  void RunNextAction();
  void CheckAbort();
  void ProcessEventsFor(int milliseconds);
  void MirrorFocusAndActivation();
  void DeliverDueTimers();

  std::unique_ptr<QApplication> ownApplication_;
  std::unique_ptr<TInputRouter> router_;
  std::unique_ptr<THelpViewer> help_;
  std::map<HWND, TEntry> views_;
  std::map<HWND, std::uint64_t> dirty_;
  std::map<HWND, bool> menuDirty_;
  std::uint64_t nextOrder_ = 0;
  std::deque<std::pair<HWND, std::function<void()>>> actions_;
  QEventLoop* waiting_ = nullptr;
  bool attached_ = false;
  bool flushing_ = false;
  bool pumpingTimers_ = false;  // the renderer's own look for due timers under a message box
  bool waitCursor_ = false;
  std::string abortReason_;
  bool aborting_ = false;
  HWND mirroredFocus_ = nullptr;
  HWND mirroredActive_ = nullptr;
  long long lastPump_ = -1;
  win::TWindowObserver* previous_ = nullptr;
};

}  // namespace ui::qt
