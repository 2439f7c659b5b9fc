// The headless driver: it drives a program as a user would, from a list of steps, at the
// program's idle points, and writes down every dialog and message box it sees.
//
// Invariants: steps run in order, one per idle point, each taken off the list before it acts (an
// action may run a nested loop whose idle points go on with the next steps); every dialog shown
// must be awaited by the next step and every message box answered by it, otherwise the run stops
// with TRunAborted naming what was shown; a blocking wait (GetMessage, a modal loop) with no step
// that can act stops the run the same way. At a busy program's pump (PeekMessage) a step that is
// not yet possible simply waits for a later pump.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/observer.h"

namespace ui {

enum class StepKind {
  Wait,         // a dialog, by resource name or caption, is the target
  Type,         // characters typed into a control
  SetText,      // a control's text set at once
  Select,       // a list or combo item clicked, by text or #index
  DoubleClick,  // a list item double-clicked
  Check,
  Uncheck,
  Click,        // a button clicked
  Menu,         // a menu command picked, by id or "Popup>Item"
  Key,          // a key pressed (with Shift/Ctrl), at a control or the focus
  Focus,        // a control given the focus as Tab gives it
  MessageBox,   // the next message box: its text and caption, and the answer
  Clock,        // the layer's clock advanced
  Close,        // the target's Close (system menu)
  Idle,         // let the program run for some idle points
  Show,         // a control's items (a list or combo box) or text written to the transcript
  End,          // the program must end now
};

struct TStep {
  StepKind kind = StepKind::Wait;
  int control = 0;
  std::string text;     // wait target, typed text, item text, menu path, message box text
  std::string caption;  // message box caption
  int index = -1;       // select by index
  bool add = false;     // select: add to a multiple selection (Ctrl+click)
  UINT command = 0;     // menu command id
  bool holdF1 = false;  // menu: F1 held while the menu is open
  std::vector<UINT> keys;  // modifiers first, the key last
  int answer = 0;       // message box button
  DWORD milliseconds = 0;
  int rounds = 0;       // wait: idle points allowed at a busy pump; idle: points to let pass
  int line = 0;         // script line, for messages

  // The step as a script line; `hideTyped` gives a typed or set text only by its length, as
  // every error does, so that no password reaches a log.
  std::string Describe(bool hideTyped = false) const;
};

// Step builders for tests.
TStep Wait(std::string dialog, int rounds = 0);
TStep Type(int control, std::string text);
TStep SetText(int control, std::string text);
TStep Select(int control, std::string item, bool add = false);
TStep SelectIndex(int control, int index, bool add = false);
TStep DoubleClick(int control, std::string item);
TStep Check(int control);
TStep Uncheck(int control);
TStep Click(int control);
TStep Menu(UINT command, bool holdF1 = false);
TStep MenuPath(std::string path, bool holdF1 = false);
TStep Key(std::vector<UINT> keys, int control = 0);
TStep Focus(int control);
TStep ExpectMessageBox(std::string text, std::string caption, int answer);
TStep AdvanceClock(DWORD milliseconds);
TStep Close();
TStep Idle(int rounds);
TStep Show(int control);
TStep End();

class THeadlessDriver : public win::TWindowObserver {
 public:
  explicit THeadlessDriver(std::vector<TStep> steps);
  ~THeadlessDriver() override;
  THeadlessDriver(const THeadlessDriver&) = delete;
  THeadlessDriver& operator=(const THeadlessDriver&) = delete;

  // Becomes the presenter (and gives the place back when destroyed).
  void Attach();
  void Detach();
  // Appends every transcript line to this file as it happens.
  void SetTranscriptFile(std::string path);

  // All steps done (an End step counts as done when the program ended, and so does a wait whose
  // dialog was shown and closed again before an idle point came).
  bool Finished() const;
  std::string NextStepText() const;
  const std::vector<std::string>& Transcript() const { return transcript_; }

  void OnDialogShown(HWND dialog) override;
  std::optional<int> OnMessageBox(const win::MessageBoxEntry& box) override;
  void OnHelpRequest(const win::HelpRequestEntry& request) override;
  bool OnWaitForInput(win::WaitKind kind, HWND context) override;

 private:
  [[noreturn]] void Fail(const std::string& what) const;
  void Record(const std::string& line);
  HWND Target() const;
  HWND ControlOf(const TStep& step, bool mustBeEnabled) const;
  void Execute(const TStep& step);

  std::vector<TStep> steps_;
  std::size_t next_ = 0;
  std::size_t shownWait_ = static_cast<std::size_t>(-1);  // the wait step a showing matched
  HWND shownDialog_ = nullptr;                            // the dialog of that showing
  int rounds_ = 0;
  HWND target_ = nullptr;
  bool attached_ = false;
  win::TWindowObserver* previous_ = nullptr;
  std::string tracePath_;
  std::vector<std::string> transcript_;
};

// Does the text match a pattern in which '*' stands for any run of characters?
bool MatchesPattern(const std::string& pattern, const std::string& text);
// "DLG_X" "caption" as error messages and the transcript show a window.
std::string DescribeWindow(HWND window);

// Runs `run` in this process under a driver with the steps: the driver's abort text, or the next
// step left, empty when every step went; the transcript goes to `transcript` when given.
std::string DriveSteps(const std::vector<TStep>& steps, const std::function<void()>& run,
                       std::vector<std::string>* transcript = nullptr);

}  // namespace ui
