// The headless driver's steps and how each acts on the program.
#include "platform/ui/driver.h"

#include <algorithm>
#include <fstream>

#include "platform/dos/ascii.h"
#include "platform/ui/script.h"

namespace ui {

namespace {

// Bound for a Wait step whose own rounds value is zero or negative. It counts idle points at which
// the program only peeks for input, not time.
constexpr int DEFAULT_WAIT_ROUNDS = 100000;

std::string Quoted(const std::string& text) { return "\"" + EscapeScriptText(text) + "\""; }

std::string CaptionOf(HWND window) {
  int length = GetWindowTextLength(window);
  // One byte more than the caption, because GetWindowText also writes a terminating NUL; the
  // resize below drops it again.
  std::string caption(static_cast<std::size_t>(length) + 1, '\0');
  GetWindowText(window, caption.data(), length + 1);
  caption.resize(static_cast<std::size_t>(length));
  return caption;
}

// The comparison is exact, so a control of any other class name is not taken for a list. Execute
// uses the result to choose between the LB_ and CB_ messages, whose numbers are not
// interchangeable.
bool IsListBox(HWND window) {
  char name[32];
  GetClassName(window, name, sizeof name);
  return std::string_view(name) == "LISTBOX";
}

bool IsComboBox(HWND window) {
  char name[32];
  GetClassName(window, name, sizeof name);
  return std::string_view(name) == "COMBOBOX";
}

// What the control shows: a password edit shows its masking characters, never its text.
std::string ShownText(HWND window) {
  // Only the length of a masked text gets out: five characters behind a '*' mask are shown as
  // "*****".
  char name[32];
  GetClassName(window, name, sizeof name);
  if (std::string_view(name) == "EDIT")
    if (const auto mask = static_cast<char>(SendMessage(window, EM_GETPASSWORDCHAR, 0, 0)); mask != 0)
      return std::string(static_cast<std::size_t>(GetWindowTextLength(window)), mask);
  return CaptionOf(window);
}

// The resource name is compared whole and without regard to case, while the caption is matched as
// a case-sensitive pattern. "*" therefore matches every window that still exists.
bool Matches(HWND window, const std::string& nameOrCaption) {
  if (!IsWindow(window)) return false;
  std::string resource = win::DialogResourceName(window);
  if (!resource.empty() && dos::EqualsIgnoreCase(resource, nameOrCaption)) return true;
  return MatchesPattern(nameOrCaption, CaptionOf(window));
}

std::string ButtonWords(UINT style) {
  std::string out;
  for (int button : win::ButtonsOf(style)) out += (out.empty() ? "" : "/") + win::AnswerName(button);
  return out;
}

}  // namespace

// Matches the whole text, so an empty pattern accepts only an empty text. A '*' in the pattern is
// always the wildcard; there is no way to ask for a literal one.
bool MatchesPattern(const std::string& pattern, const std::string& text) {
  // Iterative glob with '*' only.
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // Remember the star and let it cover nothing at first. On a later mismatch it takes one
      // character more and matching resumes behind it. With "a*c" and "abcc", the star first
      // covers "", then "b", then "bc", and the last 'c' ends the match. Only the latest star
      // needs to be remembered, since widening an earlier one could not help.
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string DescribeWindow(HWND window) {
  if (!IsWindow(window)) return "no window";
  std::string resource = win::DialogResourceName(window);
  return (resource.empty() ? std::string("window") : resource) + " " + Quoted(CaptionOf(window));
}

// hideTyped replaces the text of Type and SetText steps by its length, so typed passwords stay out
// of failure messages; the driver passes true wherever it reports a step. The text of other kinds,
// such as Select, is shown in either case.
std::string TStep::Describe(bool hideTyped) const {
  const std::string typed = hideTyped ? "(" + std::to_string(text.size()) + " characters)" : Quoted(text);
  std::string where = line > 0 ? "line " + std::to_string(line) + ": " : "";
  switch (kind) {
    case StepKind::Wait: return where + "wait " + Quoted(text);
    case StepKind::Type: return where + "type " + std::to_string(control) + " " + typed;
    case StepKind::SetText: return where + "settext " + std::to_string(control) + " " + typed;
    case StepKind::Select:
      return where + "select " + std::to_string(control) + (add ? " +" : " ") + (index >= 0 ? "#" + std::to_string(index) : Quoted(text));
    case StepKind::DoubleClick: return where + "dblclick " + std::to_string(control) + " " + (index >= 0 ? "#" + std::to_string(index) : Quoted(text));
    case StepKind::Check: return where + "check " + std::to_string(control);
    case StepKind::Uncheck: return where + "uncheck " + std::to_string(control);
    case StepKind::Click: return where + "click " + std::to_string(control);
    case StepKind::Menu: return where + "menu " + (text.empty() ? std::to_string(command) : Quoted(text)) + (holdF1 ? " F1" : "");
    case StepKind::Key: return where + "key " + KeyNames(keys);
    case StepKind::Focus: return where + "focus " + std::to_string(control);
    case StepKind::MessageBox: return where + "msgbox " + Quoted(text) + " " + Quoted(caption) + " -> " + win::AnswerName(answer);
    case StepKind::Clock: return where + "clock +" + std::to_string(milliseconds);
    case StepKind::Close: return where + "close";
    case StepKind::Idle: return where + "idle " + std::to_string(rounds);
    case StepKind::Show: return where + "show " + std::to_string(control);
    case StepKind::End: return where + "end";
  }
  return where;
}

TStep Wait(std::string dialog, int rounds) {
  TStep s;
  s.kind = StepKind::Wait;
  s.text = std::move(dialog);
  s.rounds = rounds;
  return s;
}
TStep Type(int control, std::string text) {
  TStep s;
  s.kind = StepKind::Type;
  s.control = control;
  s.text = std::move(text);
  return s;
}
// Differs from Type in how the text arrives: Execute sets it with one SetWindowText call instead
// of posting a character message for each byte.
TStep SetText(int control, std::string text) {
  TStep s = Type(control, std::move(text));
  s.kind = StepKind::SetText;
  return s;
}
TStep Select(int control, std::string item, bool add) {
  TStep s;
  s.kind = StepKind::Select;
  s.control = control;
  s.text = std::move(item);
  s.add = add;
  return s;
}
// The item text stays empty because Execute looks the text up only when index is negative. Index 0
// is the first item.
TStep SelectIndex(int control, int index, bool add) {
  TStep s = Select(control, "", add);
  s.index = index;
  return s;
}
TStep DoubleClick(int control, std::string item) {
  TStep s = Select(control, std::move(item));
  s.kind = StepKind::DoubleClick;
  return s;
}
TStep Check(int control) {
  TStep s;
  s.kind = StepKind::Check;
  s.control = control;
  return s;
}
TStep Uncheck(int control) {
  TStep s = Check(control);
  s.kind = StepKind::Uncheck;
  return s;
}
TStep Click(int control) {
  TStep s = Check(control);
  s.kind = StepKind::Click;
  return s;
}
// Picks by command number. The text is left empty, since a text that is not empty makes Execute
// search the menu and ignore this number.
TStep Menu(UINT command, bool holdF1) {
  TStep s;
  s.kind = StepKind::Menu;
  s.command = command;
  s.holdF1 = holdF1;
  return s;
}
// The 0 is a placeholder: the path is resolved against the target window's menu when the step
// runs, so the menu need not exist while the script is being built.
TStep MenuPath(std::string path, bool holdF1) {
  TStep s = Menu(0, holdF1);
  s.text = std::move(path);
  return s;
}
// With control 0 the keys go to whichever window has the focus when the step runs.
TStep Key(std::vector<UINT> keys, int control) {
  TStep s;
  s.kind = StepKind::Key;
  s.keys = std::move(keys);
  s.control = control;
  return s;
}
TStep Focus(int control) {
  TStep s = Check(control);
  s.kind = StepKind::Focus;
  return s;
}
// Both text and caption are patterns for MatchesPattern, so an empty caption accepts only a box
// without one. The answer must be a button that the box really has, or the run fails.
TStep ExpectMessageBox(std::string text, std::string caption, int answer) {
  TStep s;
  s.kind = StepKind::MessageBox;
  s.text = std::move(text);
  s.caption = std::move(caption);
  s.answer = answer;
  return s;
}
TStep AdvanceClock(DWORD milliseconds) {
  TStep s;
  s.kind = StepKind::Clock;
  s.milliseconds = milliseconds;
  return s;
}
TStep Close() {
  TStep s;
  s.kind = StepKind::Close;
  return s;
}
// Uses up that many calls of OnWaitForInput without acting. A value of 0 or less still uses one,
// because the count is raised before it is compared.
TStep Idle(int rounds) {
  TStep s;
  s.kind = StepKind::Idle;
  s.rounds = rounds;
  return s;
}
TStep Show(int control) {
  TStep s;
  s.kind = StepKind::Show;
  s.control = control;
  return s;
}
TStep End() {
  TStep s;
  s.kind = StepKind::End;
  return s;
}

// ---- the driver -------------------------------------------------------------------------------

THeadlessDriver::THeadlessDriver(std::vector<TStep> steps) : steps_(std::move(steps)) {}

// Detaching here keeps the observer from pointing at a dead driver when an exception leaves the
// scope before Detach is called.
THeadlessDriver::~THeadlessDriver() { Detach(); }

void THeadlessDriver::Attach() {
  if (attached_) return;
  previous_ = win::SetObserver(this);
  attached_ = true;
}

void THeadlessDriver::Detach() {
  if (!attached_) return;
  // Put the previous observer back only if this driver is still the current one; otherwise a later
  // observer would be thrown out. Nested drivers must be detached in reverse order of attaching,
  // because each one restores the observer it found.
  if (win::GetObserver() == this) win::SetObserver(previous_);
  attached_ = false;
}

void THeadlessDriver::SetTranscriptFile(std::string path) { tracePath_ = std::move(path); }

// Steps of kind End may be left over, since reaching the end of the program is what they wait for.
// Any other step that has not run means the script was not completed.
bool THeadlessDriver::Finished() const {
  // A wait whose dialog was shown is done even when the dialog closed before an idle point came
  // (a program that gives up in its start-up).
  for (std::size_t i = next_; i < steps_.size(); ++i)
    if (steps_[i].kind != StepKind::End && i != shownWait_) return false;
  return true;
}

std::string THeadlessDriver::NextStepText() const {
  return next_ < steps_.size() ? steps_[next_].Describe(true) : std::string("(no step left)");
}

// The callers count on this not returning: they go on to use handles they have just found to be
// null, and switch cases would run into the next one. DriveSteps turns the TRunAborted exception
// into its error text.
void THeadlessDriver::Fail(const std::string& what) const { win::AbortRun(what); }

void THeadlessDriver::Record(const std::string& line) {
  transcript_.push_back(line);
  if (tracePath_.empty()) return;
  // The file is opened and closed for each line, so the lines written so far are on file if the
  // program dies in the next step. Append mode also means that a second run adds to an existing
  // transcript.
  std::ofstream out(tracePath_, std::ios::app);
  out << line << '\n';
}

// Steps go to the window that the last Wait found, even if another one is active. Once that window
// is destroyed or hidden, the active window takes its place, which may be null.
HWND THeadlessDriver::Target() const {
  if (IsWindow(target_) && IsWindowVisible(target_)) return target_;
  return GetActiveWindow();
}

// Returns a control that exists, or aborts the run. With mustBeEnabled the window itself must be
// enabled too, so a step cannot reach a window that is disabled behind a modal dialog. Show passes
// false, because a disabled or hidden control can still be read.
HWND THeadlessDriver::ControlOf(const TStep& step, bool mustBeEnabled) const {
  HWND target = Target();
  if (target == nullptr) Fail(step.Describe(true) + ": no window is shown");
  HWND control = GetDlgItem(target, step.control);
  if (control == nullptr) Fail(step.Describe(true) + ": " + DescribeWindow(target) + " has no control " + std::to_string(step.control));
  if (mustBeEnabled && (!IsWindowEnabled(control) || !IsWindowVisible(control) || !IsWindowEnabled(target)))
    Fail(step.Describe(true) + ": control " + std::to_string(step.control) + " of " + DescribeWindow(target) + " is disabled or hidden");
  return control;
}

// Accepts a dialog only if the next step is a Wait that matches it. The step is marked in
// shownWait_ but not yet passed: OnWaitForInput passes it at the next idle point, when the dialog
// is active and can become the target.
void THeadlessDriver::OnDialogShown(HWND dialog) {
  Record("dialog " + DescribeWindow(dialog));
  if (next_ == shownWait_ && !IsWindow(shownDialog_)) {
    ++next_;  // the dialog before came and went: its showing was its wait
    // The largest size_t means that no wait is marked; next_ never gets that far.
    shownWait_ = static_cast<std::size_t>(-1);
  }
  if (next_ < steps_.size() && steps_[next_].kind == StepKind::Wait && Matches(dialog, steps_[next_].text)) {
    shownWait_ = next_;
    shownDialog_ = dialog;
    return;
  }
  Fail("unexpected dialog " + DescribeWindow(dialog) + "; the script's next step: " + NextStepText());
}

// Answers the box from the script without showing it to a user. The next step must be a MessageBox
// step whose two patterns and answer all fit; each mismatch aborts the run. The transcript line
// for an unexpected or unmatched box is written before the abort, so that it is not lost.
std::optional<int> THeadlessDriver::OnMessageBox(const win::MessageBoxEntry& box) {
  // A box over a dialog just shown, before any idle point: the showing was the dialog's wait.
  if (next_ == shownWait_) {
    // Steps after the box must act on the dialog, and the Wait that would have set it as the
    // target is skipped here.
    target_ = shownDialog_;
    ++next_;
    shownWait_ = static_cast<std::size_t>(-1);
  }
  std::string shown = "message box " + Quoted(box.text) + " " + Quoted(box.caption) + " [" + ButtonWords(box.style) + "]";
  if (next_ >= steps_.size() || steps_[next_].kind != StepKind::MessageBox) {
    Record("msgbox " + Quoted(box.text) + " " + Quoted(box.caption) + " [" + ButtonWords(box.style) + "] -> (unexpected)");
    Fail("unexpected " + shown + "; the script's next step: " + NextStepText());
  }
  const TStep& step = steps_[next_];
  if (!MatchesPattern(step.text, box.text) || !MatchesPattern(step.caption, box.caption)) {
    Record("msgbox " + Quoted(box.text) + " " + Quoted(box.caption) + " [" + ButtonWords(box.style) + "] -> (no match)");
    Fail(shown + " does not match " + step.Describe(true));
  }
  std::vector<int> buttons = win::ButtonsOf(box.style);
  if (std::find(buttons.begin(), buttons.end(), step.answer) == buttons.end())
    Fail(shown + " has no button " + win::AnswerName(step.answer) + " for " + step.Describe(true));
  ++next_;
  Record("msgbox " + Quoted(box.text) + " " + Quoted(box.caption) + " [" + ButtonWords(box.style) + "] -> " +
         win::AnswerName(step.answer));
  return step.answer;
}

// Only recorded: a help request uses up no step, and a script cannot fail because of one. A
// request without a key is shown by its number.
void THeadlessDriver::OnHelpRequest(const win::HelpRequestEntry& request) {
  std::string what = request.key.empty() ? std::to_string(request.data) : Quoted(request.key);
  Record("help " + request.file + " " + std::to_string(request.command) + " " + what);
}

// Called whenever the program looks for input; this is where the script moves on. A peek means
// that the program may still be busy, so a step that cannot be met yet returns false and is tried
// again. A blocking wait means that nothing more will happen without input, so the same state ends
// the run.
bool THeadlessDriver::OnWaitForInput(win::WaitKind kind, HWND) {
  bool blocking = kind != win::WaitKind::Peek;
  if (next_ >= steps_.size()) {
    if (!blocking) return false;
    Fail("the program waits for input and the script has no more steps; shown: " + DescribeWindow(GetActiveWindow()));
  }
  const TStep& step = steps_[next_];
  switch (step.kind) {
    case StepKind::Wait: {
      // A dialog that came and went between two idle points was awaited by its showing.
      if (next_ == shownWait_ && !IsWindow(shownDialog_)) {
        ++next_;
        shownWait_ = static_cast<std::size_t>(-1);
        // Look at the following step in the same call, or a blocking program would be left without
        // input. The recursion ends because next_ has moved on, and the window argument is not
        // used.
        return OnWaitForInput(kind, nullptr);
      }
      HWND found = nullptr;
      // The window must be both active and visible; a matching window behind another one does not
      // satisfy the wait.
      if (Matches(GetActiveWindow(), step.text) && IsWindowVisible(GetActiveWindow())) found = GetActiveWindow();
      if (found != nullptr) {
        target_ = found;
        rounds_ = 0;
        ++next_;
        return true;
      }
      int bound = step.rounds > 0 ? step.rounds : DEFAULT_WAIT_ROUNDS;
      // A blocking wait fails at once, without counting. Peeks are counted first and compared
      // afterwards, so with a bound of 5 the sixth unsuccessful peek fails.
      if (blocking || ++rounds_ > bound)
        Fail(step.Describe(true) + ": the program shows " + DescribeWindow(GetActiveWindow()) +
             (blocking ? " and waits for input" : " and is still busy"));
      return false;
    }
    case StepKind::Idle:
      // Idle(3) raises the count to 1, 2 and 3 and passes on the third call. The count is shared
      // with Wait, so it is cleared for the step that follows.
      if (++rounds_ >= step.rounds) {
        rounds_ = 0;
        ++next_;
      }
      return true;
    case StepKind::MessageBox:
      // The box is handled by OnMessageBox, not here. While the program peeks it may still come;
      // once the program blocks it no longer can.
      if (!blocking) return false;
      Fail(step.Describe(true) + ": no message box came; the program shows " + DescribeWindow(GetActiveWindow()) +
           " and waits for input");
    case StepKind::End:
      if (!blocking) return false;
      Fail(step.Describe(true) + ": the program did not end; it shows " + DescribeWindow(GetActiveWindow()) +
           " and waits for input");
    default: {
      TStep current = step;
      // Move on before executing. A message sent by Execute can open a dialog or message box
      // within the call, and OnDialogShown or OnMessageBox must then find the following step as
      // the next one.
      ++next_;
      rounds_ = 0;
      Execute(current);
      return true;
    }
  }
}

// Carries out one step that acts on the window. Wait, Idle, MessageBox and End are dealt with by
// the callbacks and fall to the default case.
void THeadlessDriver::Execute(const TStep& step) {
  switch (step.kind) {
    case StepKind::Type: {
      HWND control = ControlOf(step, true);
      // Only a control that gets the focus now has its text selected, so that typing replaces it.
      // If it already has the focus, the selection and caret stay, and a second Type step goes on
      // where the first one stopped.
      if (GetFocus() != control) {
        SetFocus(control);
        if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
          SendMessage(control, IsComboBox(control) ? CB_SETEDITSEL : EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
      }
      // The unsigned type keeps bytes above 127 from being sign-extended: 0xE9 is posted as 0xE9,
      // not as a huge value. The messages are posted, so the program takes them from its own
      // message loop, in order, after this step has returned. A line feed becomes the Enter key.
      for (unsigned char ch : step.text) {
        if (ch == '\n') {
          PostMessage(control, WM_KEYDOWN, VK_RETURN, 1);
          PostMessage(control, WM_KEYUP, VK_RETURN, 1);
        } else {
          PostMessage(control, WM_CHAR, ch, 1);
        }
      }
      return;
    }
    case StepKind::SetText: SetWindowText(ControlOf(step, true), step.text.c_str()); return;
    case StepKind::Focus: {
      HWND control = ControlOf(step, true);
      SetFocus(control);
      if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(control, IsComboBox(control) ? CB_SETEDITSEL : EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
      return;
    }
    case StepKind::Select:
    case StepKind::DoubleClick: {
      HWND control = ControlOf(step, true);
      bool list = IsListBox(control), combo = IsComboBox(control);
      if (!list && !combo) Fail(step.Describe(true) + ": control " + std::to_string(step.control) + " is not a list");
      int index = step.index;
      if (index < 0) {
        // Starting at -1 searches the list from its first item. A failed search returns a negative
        // number, which the range check below refuses together with an index past the end.
        index = static_cast<int>(SendMessage(control, list ? LB_FINDSTRINGEXACT : CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(step.text.c_str())));
      }
      int count = static_cast<int>(SendMessage(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
      if (index < 0 || index >= count)
        Fail(step.Describe(true) + ": the list " + std::to_string(step.control) + " of " + DescribeWindow(Target()) +
             " has no such item (" + std::to_string(count) + " items)");
      SetFocus(control);
      LPARAM flags = (step.add ? KV_CLICK_CONTROL : 0) | (step.kind == StepKind::DoubleClick ? KV_CLICK_DOUBLE : 0);
      SendMessage(control, WM_KV_CLICK, static_cast<WPARAM>(index), flags);
      return;
    }
    case StepKind::Check:
    case StepKind::Uncheck: {
      HWND control = ControlOf(step, true);
      UINT wanted = step.kind == StepKind::Check ? BST_CHECKED : BST_UNCHECKED;
      // A button that is already in the wanted state gets no click, so the program receives no
      // notification and the focus does not move.
      if (static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) == wanted) return;
      // The low four bits of a button's style hold its type. Clicking a radio button cannot clear
      // it, so Uncheck refuses one that is set.
      DWORD kind = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & 0x0F;
      if (wanted == BST_UNCHECKED && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON))
        Fail(step.Describe(true) + ": a radio button is unchecked by checking another one");
      SetFocus(control);
      SendMessage(control, WM_KV_CLICK, 0, 0);
      return;
    }
    case StepKind::Click: {
      HWND control = ControlOf(step, true);
      LRESULT code = SendMessage(control, WM_GETDLGCODE, 0, 0);
      // Check boxes and radio buttons report DLGC_BUTTON as well, so Click works on them and sends
      // the click whatever their state; Check and Uncheck look at the state first.
      if (!(code & DLGC_BUTTON)) Fail(step.Describe(true) + ": control " + std::to_string(step.control) + " is not a button");
      SetFocus(control);
      SendMessage(control, WM_KV_CLICK, 0, 0);
      return;
    }
    case StepKind::Menu: {
      HWND target = Target();
      if (target == nullptr) Fail(step.Describe(true) + ": no window is shown");
      UINT command = step.command;
      // A path takes precedence over the command number. Command 0 stands for an item that was not
      // found, so it cannot be picked.
      if (!step.text.empty()) command = win::FindMenuCommand(GetMenu(target), step.text);
      if (command == 0) Fail(step.Describe(true) + ": the menu of " + DescribeWindow(target) + " has no such item");
      if (!IsWindowEnabled(target)) Fail(step.Describe(true) + ": " + DescribeWindow(target) + " is disabled");
      // F1 counts as down only during the pick, so the program sees it held while it handles the
      // command and later steps are not affected.
      if (step.holdF1) win::SetKeyDown(VK_F1, true);
      win::MenuPick pick = win::PickMenuCommand(target, command);
      if (step.holdF1) win::SetKeyDown(VK_F1, false);
      if (pick == win::MenuPick::Missing) Fail(step.Describe(true) + ": the menu of " + DescribeWindow(target) + " has no such item");
      if (pick == win::MenuPick::Disabled) Fail(step.Describe(true) + ": the menu item is disabled in " + DescribeWindow(target));
      return;
    }
    case StepKind::Key: {
      // A named control must exist and be enabled. Otherwise the focus window is used, and if
      // there is none, the target window itself.
      HWND at = step.control != 0 ? ControlOf(step, true) : GetFocus();
      if (step.control != 0 && GetFocus() != at) SetFocus(at);
      if (at == nullptr) at = Target();
      if (at == nullptr) Fail(step.Describe(true) + ": no window is shown");
      // All keys go down in order and come up in reverse, as a chord is played: Ctrl and A give
      // Ctrl down, A down, A up, Ctrl up.
      for (UINT key : step.keys) PostMessage(at, WM_KEYDOWN, key, 1);
      for (auto it = step.keys.rbegin(); it != step.keys.rend(); ++it) PostMessage(at, WM_KEYUP, *it, 1);
      return;
    }
    case StepKind::Show: {
      HWND control = ControlOf(step, false);
      std::string line = "show " + std::to_string(step.control);
      const bool list = IsListBox(control);
      if (list || IsComboBox(control)) {
        const int count = static_cast<int>(SendMessage(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
          const auto at = static_cast<WPARAM>(i);
          const auto length = SendMessage(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, at, 0);
          // An error is returned as a negative length; it is raised to 0 so that the buffer still
          // has room for the NUL. The string is then cut at the first NUL, whatever length was
          // reported.
          std::string item(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
          SendMessage(control, list ? LB_GETTEXT : CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(item.data()));
          item.resize(std::char_traits<char>::length(item.c_str()));
          line += " " + Quoted(item);
        }
      } else {
        line += " " + Quoted(ShownText(control));
      }
      Record(line);
      return;
    }
    case StepKind::Clock: win::AdvanceClock(step.milliseconds); return;
    case StepKind::Close: {
      HWND target = Target();
      if (target == nullptr) Fail(step.Describe(true) + ": no window is shown");
      // Takes the route of the system menu's Close command, so the window's own handling can ask a
      // question or refuse. It is posted, so the window is still open when this step returns.
      PostMessage(target, WM_SYSCOMMAND, SC_CLOSE, 0);
      return;
    }
    default: return;
  }
}

// Runs the program under a script and returns an empty string on success. Otherwise it returns the
// reason for the abort, or the first step left when the program ended too early. The transcript is
// filled in both cases. Exceptions other than TRunAborted pass through to the caller, and the
// driver's destructor then detaches it.
std::string DriveSteps(const std::vector<TStep>& steps, const std::function<void()>& run,
                       std::vector<std::string>* transcript) {
  THeadlessDriver driver(steps);
  driver.Attach();
  std::string error;
  try {
    run();
  } catch (const win::TRunAborted& aborted) {
    error = aborted.what();
  }
  if (error.empty() && !driver.Finished()) error = "steps left: " + driver.NextStepText();
  driver.Detach();
  if (transcript != nullptr) *transcript = driver.Transcript();
  return error;
}

}  // namespace ui
