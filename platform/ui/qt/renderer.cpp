// The renderer: views for the core's windows, the mirror, the person's actions at idle points,
// message boxes, the cursor, beeps and help.
#include "platform/ui/qt/renderer.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "platform/ui/qt/help_viewer.h"
#include "platform/ui/qt/input_router.h"
#include "platform/ui/qt/message_box_view.h"
#include "platform/ui/qt/texts.h"
#include "platform/ui/qt/views.h"

namespace ui::qt {

namespace {

// A control that changes each time it is read cannot hold Flush forever; marks left after the last
// pass wait for the next Flush.
constexpr int MAX_MIRROR_PASSES = 4;
// Bounds one round of timers, so that a timer due again as soon as it is handled cannot starve the
// message box of Qt events.
constexpr int MAX_TIMERS_PER_SLICE = 64;

long long Milliseconds() {
  // The clock starts at the first call, so results are never negative and lastPump_ can use -1 for
  // "not pumped yet".
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
}

}  // namespace

TQtRenderer::TQtRenderer() {
  if (QApplication::instance() == nullptr) {
    // QApplication keeps referring to argc and argv for its whole life, so they must be static.
    static int argc = 1;
    static char name[] = "kv";
    static char* argv[] = {name, nullptr};
    ownApplication_ = std::make_unique<QApplication>(argc, argv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  router_ = std::make_unique<TInputRouter>(*this);
  QApplication::instance()->installEventFilter(router_.get());
  help_ = std::make_unique<THelpViewer>();
}

// The order matters: the core stops reporting first, the widgets go while the application still
// exists, the filter is removed before the router dies, and an application made here goes last.
TQtRenderer::~TQtRenderer() {
  Detach();
  views_.clear();
  if (waitCursor_) QApplication::restoreOverrideCursor();
  help_.reset();
  if (QApplication::instance() != nullptr) QApplication::instance()->removeEventFilter(router_.get());
  router_.reset();
  ownApplication_.reset();
}

void TQtRenderer::Attach() {
  if (attached_) return;
  previous_ = win::SetObserver(this);
  win::UseRealTimeClock(true);
  attached_ = true;
}

void TQtRenderer::Detach() {
  if (!attached_) return;
  // Puts the earlier observer back only if this one is still in place, so an observer set later is
  // not displaced.
  if (win::GetObserver() == this) win::SetObserver(previous_);
  win::UseRealTimeClock(false);
  attached_ = false;
}

// ---- views ------------------------------------------------------------------------------------

TView* TQtRenderer::ViewOf(HWND window) const {
  auto it = views_.find(window);
  return it != views_.end() ? it->second.view.get() : nullptr;
}

// Climbs from an inner widget, such as a part of a compound control, to the nearest one that
// carries a window handle. The result is also null when that window's view is already gone.
TView* TQtRenderer::ViewAt(QWidget* widget) const {
  for (QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
    QVariant handle = current->property(WINDOW_PROPERTY);
    if (handle.isValid()) return ViewOf(WordToHandle<HWND>(static_cast<WORD>(handle.toULongLong())));
    if (current->isWindow()) return nullptr;  // a popup or a window of Qt's own
  }
  return nullptr;
}

QWidget* TQtRenderer::WidgetOf(HWND window) const {
  TView* view = ViewOf(window);
  return view != nullptr ? view->Widget() : nullptr;
}

QWidget* TQtRenderer::HelpViewer() const { return help_ != nullptr ? help_->Window() : nullptr; }

TView* TQtRenderer::EnsureView(HWND window) {
  if (window == nullptr || !IsWindow(window)) return nullptr;
  if (TView* view = ViewOf(window)) return view;
  std::unique_ptr<TView> made;
  if (IsChildWindow(window)) {
    // A child's widget needs its parent's, so missing ancestors are made first, up to the
    // top-level window. Without a parent view the child gets none.
    TView* parent = EnsureView(GetParent(window));
    if (parent == nullptr) return nullptr;
    made = MakeChildView(*this, window, *parent);
  } else {
    made = MakeTopLevelView(*this, window);
    menuDirty_[window] = true;
  }
  TEntry& entry = views_[window];
  entry.view = std::move(made);
  // Numbered after the recursion, so a new frame gets 1 and its new child 2. The view starts out
  // marked, and the next Flush fills it.
  entry.order = ++nextOrder_;
  dirty_[window] = entry.order;
  return entry.view.get();
}

// The map holds one entry per window, so many changes between two flushes cost one mirror.
void TQtRenderer::MarkDirty(HWND window) {
  auto it = views_.find(window);
  if (it != views_.end()) dirty_[window] = it->second.order;
}

void TQtRenderer::MarkMenuDirty(HWND window) {
  if (ViewOf(window) != nullptr) menuDirty_[window] = true;
}

void TQtRenderer::OnWindowCreated(HWND window) { EnsureView(window); }

void TQtRenderer::OnWindowDestroyed(HWND window) {
  dirty_.erase(window);
  menuDirty_.erase(window);
  // Forgotten so that a later window with the same handle value is not taken for one already
  // mirrored.
  if (mirroredFocus_ == window) mirroredFocus_ = nullptr;
  if (mirroredActive_ == window) mirroredActive_ = nullptr;
  // Never inside a Qt event handler (no program code runs there), so the widgets go at once.
  views_.erase(window);
}

void TQtRenderer::OnWindowChanged(HWND window, win::WindowChange) {
  // Makes the view if it is missing, which covers windows created before the renderer was
  // attached.
  if (EnsureView(window) != nullptr) MarkDirty(window);
}

void TQtRenderer::OnDialogShown(HWND dialog) { OnWindowChanged(dialog, win::WindowChange::Visible); }

void TQtRenderer::OnMenuChanged(HWND window) {
  if (EnsureView(window) != nullptr) MarkMenuDirty(window);
}

// ---- the mirror -------------------------------------------------------------------------------

void TQtRenderer::Flush() {
  // Mirroring sends messages whose handlers may pump and come back here; the inner call leaves its
  // marks to the outer passes.
  if (flushing_) return;
  flushing_ = true;
  // A mirror reads the core through messages, and a subclassed control may change things as it
  // answers: a few passes take those changes too.
  for (int pass = 0; pass < MAX_MIRROR_PASSES && !dirty_.empty(); ++pass) {
    std::vector<std::pair<std::uint64_t, HWND>> order;
    order.reserve(dirty_.size());
    for (const auto& [window, rank] : dirty_) order.emplace_back(rank, window);
    // The map is ordered by handle, so sorting by rank is what puts parents before children.
    std::sort(order.begin(), order.end());
    // Cleared before the views are read, so marks made during this pass survive into the next.
    dirty_.clear();
    for (const auto& [rank, window] : order)
      if (TView* view = ViewOf(window); view != nullptr && IsWindow(window)) view->Mirror();
  }
  for (auto it = menuDirty_.begin(); it != menuDirty_.end();) {
    TView* view = ViewOf(it->first);
    // When MirrorMenuOf returns false the mark stays, and a later Flush tries again.
    if (view == nullptr || MirrorMenuOf(*view)) it = menuDirty_.erase(it);
    else ++it;
  }
  MirrorFocusAndActivation();
  flushing_ = false;
}

// Acts only when the core's active window or focus differs from what was last mirrored. A widget
// that is not visible yet leaves the record unchanged, so the next Flush retries; a window without
// a widget is recorded at once, as there is nothing to do. Activation comes before focus because
// activating a window can move Qt's focus.
void TQtRenderer::MirrorFocusAndActivation() {
  if (QApplication::activePopupWidget() != nullptr) return;  // an open list or menu keeps the keys
  HWND active = GetActiveWindow();
  if (active != mirroredActive_) {
    TView* view = ViewOf(active);
    if (view == nullptr || view->Widget() == nullptr) {
      mirroredActive_ = active;
    } else if (view->Widget()->isVisible()) {
      view->Widget()->raise();
      view->Widget()->activateWindow();
      mirroredActive_ = active;
    }
  }
  HWND focus = GetFocus();
  if (focus != mirroredFocus_) {
    TView* view = ViewOf(focus);
    if (view == nullptr || view->Widget() == nullptr) {
      mirroredFocus_ = focus;
    } else if (view->Widget()->isVisible()) {
      view->Widget()->setFocus(Qt::OtherFocusReason);
      mirroredFocus_ = focus;
    }
  }
}

// ---- the person's actions and the waits -------------------------------------------------------

void TQtRenderer::Queue(HWND window, std::function<void()> action) {
  actions_.emplace_back(window, std::move(action));
  // Ends the current slice early, so the action does not wait for the timeout.
  if (waiting_ != nullptr) waiting_->quit();
}

void TQtRenderer::Abort(std::string reason) {
  abortReason_ = std::move(reason);
  // Only sets the flag; the run ends in CheckAbort, at a wait and not inside the Qt handler that
  // may have called this.
  aborting_ = true;
  if (waiting_ != nullptr) waiting_->quit();
}

void TQtRenderer::CheckAbort() {
  if (aborting_) win::AbortRun(abortReason_);
}

void TQtRenderer::RunNextAction() {
  // Taken off the queue before it runs: the action may open a dialog whose own wait runs further
  // actions, and must not find this one again.
  auto [window, action] = std::move(actions_.front());
  actions_.pop_front();
  action();
  // What Qt changed on its own (a toggled box, a moved scroll box) goes back to the core's state.
  MarkDirty(window);
}

void TQtRenderer::ProcessEventsFor(int milliseconds) {
  QEventLoop loop;
  // Waits nest when an action or a timer opens another loop. Queue and Abort wake the innermost
  // one, and the outer pointer is restored afterwards.
  QEventLoop* outer = waiting_;
  waiting_ = &loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
  waiting_ = outer;
}

bool TQtRenderer::OnWaitForInput(win::WaitKind kind, HWND) {
  if (kind == win::WaitKind::Peek) {
    // The look for timers in DeliverDueTimers comes back here; answering at once keeps it from
    // running a person's action under the box.
    if (pumpingTimers_) return false;
    // A busy program pumps often; the windows are kept live at a person's pace, not at its.
    long long now = Milliseconds();
    // With the last pump at 100 ms, a call at 105 returns at once and one at 110 pumps. A queued
    // action skips the limit.
    if (actions_.empty() && lastPump_ >= 0 && now - lastPump_ < PUMP_INTERVAL_MS) return false;
    lastPump_ = now;
    Flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    CheckAbort();
    if (actions_.empty()) return false;
    RunNextAction();
    return true;
  }
  Flush();
  CheckAbort();
  if (actions_.empty()) ProcessEventsFor(WAIT_SLICE_MS);
  // Checked again because the abort may have come during the slice.
  CheckAbort();
  if (!actions_.empty()) RunNextAction();
  // Also without an action: the slice has passed, and the loop looks at its timers again.
  return true;
}

void TQtRenderer::DeliverDueTimers() {
  for (int i = 0; i < MAX_TIMERS_PER_SLICE; ++i) {
    MSG msg;
    // The flag covers the look only, not the dispatch: a timer handler that opens a dialog needs
    // its waits to work normally.
    pumpingTimers_ = true;
    BOOL got = PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE);
    pumpingTimers_ = false;
    if (!got) return;
    DispatchMessage(&msg);
  }
}

// ---- boxes, cursor, beeps, help ---------------------------------------------------------------

std::optional<int> TQtRenderer::OnMessageBox(const win::MessageBoxEntry& entry) {
  // Brings the windows behind the box up to date before it appears.
  Flush();
  std::unique_ptr<QMessageBox> box = MakeMessageBox(entry);
  bool done = false;
  QObject::connect(box.get(), &QMessageBox::finished, box.get(), [this, &done] {
    done = true;
    // Ends the slice, so the answer is taken without waiting out the rest of it.
    if (waiting_ != nullptr) waiting_->quit();
  });
  box->adjustSize();
  if (QWidget* owner = WidgetOf(TopLevelWindowOf(entry.owner)); owner != nullptr && owner->isVisible())
    box->move(owner->frameGeometry().center() - box->rect().center());
  box->show();
  // The system's message box runs a loop of its own: the program's timers keep ticking under it.
  while (!done && !aborting_) {
    // This loop runs no queued actions itself; they stay queued until the program waits again.
    ProcessEventsFor(WAIT_SLICE_MS);
    if (done || aborting_) break;
    DeliverDueTimers();
    Flush();
  }
  // Read before the box goes, since the clicked button belongs to it. An abort with no button
  // pressed gives no answer.
  std::optional<int> answer = AnswerOf(*box);
  box.reset();
  return answer;
}

void TQtRenderer::OnCursorChanged(HCURSOR cursor) {
  bool wait = cursor == LoadCursor(nullptr, IDC_WAIT);
  // Qt stacks override cursors, so each set needs exactly one restore; repeated reports of the
  // same state must not push or pop again.
  if (wait == waitCursor_) return;
  if (wait) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
  waitCursor_ = wait;
}

void TQtRenderer::OnBeep(UINT) { QApplication::beep(); }

void TQtRenderer::OnHelpRequest(const win::HelpRequestEntry& request) {
  help_->Show(request, WidgetOf(TopLevelWindowOf(request.window)));
}

}  // namespace ui::qt
