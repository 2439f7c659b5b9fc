// The presenter's view of the window core: what it is told and what it is asked.
//
// The core keeps the model (windows, texts, control states, menus, boxes shown); a presenter (the
// headless driver now, a renderer later) plugs in here. There is one presenter at a time. The core
// never waits for anything but through OnWaitForInput: whenever a message loop has nothing to do
// (GetMessage with an empty queue, a modal dialog loop) it asks the presenter to
// act; PeekMessage finding an empty queue asks too, marked as a busy program's pump. An open menu
// does not wait: the pick of an item is one call (win::PickMenuCommand).
#pragma once

#include <optional>

#include "platform/win/win.h"

namespace win {

enum class WaitKind {
  GetMessage,   // the program's own loop found nothing to do
  ModalDialog,  // a modal dialog's loop (context: the dialog)
  Peek,         // a busy program pumps messages; it does not wait
};

enum class WindowChange { Text, Enabled, Visible, Focus, Content, State };

class TWindowObserver {
 public:
  virtual ~TWindowObserver() = default;

  virtual void OnWindowCreated(HWND) {}
  virtual void OnWindowDestroyed(HWND) {}
  virtual void OnWindowChanged(HWND, WindowChange) {}
  // A dialog became visible after its WM_INITDIALOG.
  virtual void OnDialogShown(HWND) {}
  // The box needs an answer: one of its buttons. No answer: the default button is taken.
  virtual std::optional<int> OnMessageBox(const MessageBoxEntry&) { return std::nullopt; }
  virtual void OnMenuChanged(HWND) {}
  virtual void OnCursorChanged(HCURSOR) {}
  virtual void OnBeep(UINT) {}
  virtual void OnHelpRequest(const HelpRequestEntry&) {}
  // Returns true when it did something (acted as the user, moved the clock); false when it has
  // nothing to give, which ends a waiting loop with TRunAborted. At WaitKind::Peek false is fine.
  virtual bool OnWaitForInput(WaitKind, HWND) { return false; }
};

// Sets the presenter (nullptr: none) and returns the previous one.
TWindowObserver* SetObserver(TWindowObserver* observer);
TWindowObserver* GetObserver();

}  // namespace win
