// The message queue, the loops' idle points, timers on the layer's clock, registered messages
// and atoms, and the key state.
//
// Invariants: messages come out in the order they were posted; a loop takes posted messages first,
// then the quit request, then paint requests, then due timers, and only then waits. Nothing waits
// but through the presenter: when it cannot act, the wait ends with TRunAborted. The virtual clock
// moves only through AdvanceClock, which delivers every due timer at its own moment in time order.
#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/dos/clock.h"
#include "platform/win/core.h"
#include "platform/win/desktop.h"

namespace win::detail {

// In real time this counts milliseconds from realStart; otherwise it returns the virtual clock,
// which stands still between calls to AdvanceClock. UseRealTimeClock lines the two up, so readings
// carry on across a switch.
std::uint64_t Now() {
  TCore& core = Core();
  if (core.realTime) {
    auto elapsed = std::chrono::steady_clock::now() - core.realStart;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }
  return core.now;
}

namespace {

constexpr std::size_t MAX_QUEUE = 65536;

// A window filter admits the window and its children; a null window admits everything, including
// messages posted with no window. A range of 0 to 0 means no message filter.
bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window != nullptr && msg.hwnd != window && !IsChild(window, msg.hwnd)) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

// The key state follows messages taken off the queue, not messages posted. TranslateMessage
// therefore sees Shift as it stood at the key being handled, even when the release is already
// queued behind it.
void NoteKey(const MSG& msg) {
  TCore& core = Core();
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) core.keyDown[msg.wParam & 0xFF] = 1;
  if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) core.keyDown[msg.wParam & 0xFF] = 0;
}

// Picks the earliest timer due at or before the limit; on equal times the one set first wins. The
// pointer leads into the core's own list, so finish with it before anything can set or kill a
// timer.
TTimerEntry* NextDueTimer(std::uint64_t limit) {
  TCore& core = Core();
  TTimerEntry* best = nullptr;
  for (TTimerEntry& timer : core.timers) {
    if (timer.due > limit) continue;
    if (best == nullptr || timer.due < best->due || (timer.due == best->due && timer.order < best->order)) best = &timer;
  }
  return best;
}

// The timer's procedure travels in lParam, where DispatchMessage looks for it; a zero there sends
// the tick to the window procedure.
MSG TimerMessage(const TTimerEntry& timer) {
  MSG msg;
  msg.hwnd = timer.window;
  msg.message = WM_TIMER;
  msg.wParam = timer.id;
  msg.lParam = reinterpret_cast<LPARAM>(timer.proc);
  msg.time = static_cast<DWORD>(Now());
  return msg;
}

}  // namespace

// Makes one pass over the sources and returns false instead of waiting. Without remove, the
// message, quit request, paint request or timer stays as it was and is found again next time.
bool RetrieveMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  TCore& core = Core();
  DesktopPump();
  for (auto it = core.queue.begin(); it != core.queue.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *msg = *it;
    if (remove) {
      core.queue.erase(it);
      NoteKey(*msg);
    }
    // Queued messages set this even when merely peeked at; quit, paint and timer messages leave it
    // alone.
    core.lastMessageTime = msg->time;
    return true;
  }
  // Quit is held back from a filtered call and stays pending until an unfiltered one takes it.
  if (core.quitPosted && window == nullptr && filterMin == 0 && filterMax == 0) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(core.quitCode);
    if (remove) core.quitPosted = false;
    return true;
  }
  if (filterMin == 0 || (filterMin <= WM_PAINT && WM_PAINT <= filterMax)) {
    for (WORD key : core.paintPending) {
      const auto found = core.windows.find(key);
      if (found == core.windows.end()) continue;
      TWindowEntry* entry = found->second.get();
      // A hidden window is passed over but keeps its request, so it can be painted once it is
      // shown.
      if (entry->destroying || !IsWindowVisible(entry->handle)) continue;
      if (window != nullptr && entry->handle != window && !IsChild(window, entry->handle)) continue;
      *msg = MSG{};
      msg->hwnd = entry->handle;
      msg->message = WM_PAINT;
      msg->time = static_cast<DWORD>(Now());
      // Taken as painted when retrieved, so a procedure that never validates cannot loop forever.
      if (remove) SetNeedsPaint(*entry, false);
      return true;
    }
  }
  if (filterMin == 0 || (filterMin <= WM_TIMER && WM_TIMER <= filterMax)) {
    std::uint64_t now = Now();
    TTimerEntry* best = nullptr;
    for (TTimerEntry& timer : core.timers) {
      if (timer.due > now) continue;
      if (window != nullptr && timer.window != window && !IsChild(window, timer.window)) continue;
      if (best == nullptr || timer.due < best->due || (timer.due == best->due && timer.order < best->order)) best = &timer;
    }
    if (best != nullptr) {
      *msg = TimerMessage(*best);
      // The next tick counts from now, not from the missed moment, so a late loop gets one tick
      // and no backlog. With interval 100, due 1000 and now 1350, one message comes out and the
      // next is due at 1450.
      if (remove) best->due = now + best->interval;
      return true;
    }
  }
  return false;
}

// Returning means only that something may have changed, so callers must try to retrieve again. A
// Peek gives the presenter its chance and then returns, whatever the answer.
void WaitForInput(WaitKind kind, HWND context) {
  TCore& core = Core();
  // What other programs owe this one comes before the user's next move.
  if (DesktopAwaitPartners(kind)) return;
  if (core.observer != nullptr && core.observer->OnWaitForInput(kind, context)) return;
  if (kind == WaitKind::Peek) return;
  // Real time will bring a timer due by itself, so wait just until the nearest one. With timers
  // due at 500 and 300 and now at 250, the wait is up to 50 milliseconds; one already due returns
  // at once.
  if (core.realTime && !core.timers.empty()) {
    std::uint64_t next = core.timers.front().due;
    for (const TTimerEntry& timer : core.timers) next = std::min(next, timer.due);
    std::uint64_t now = Now();
    if (next > now) DesktopWaitUpTo(next - now);
    return;
  }
  // Timers on the virtual clock do not save a loop from the abort below: that clock stands still
  // unless someone, such as the presenter, calls AdvanceClock.
  if (DesktopServeIdle()) return;
  win::AbortRun("the program waits for input and nothing can give it; shown: " + win::DescribeScreen());
}

}  // namespace win::detail

using namespace win::detail;

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TCore& core = Core();
  // A broadcast becomes one post for each target, and their separate results are dropped.
  if (HandleToWord(window) == 0xFFFF) {
    for (HWND target : BroadcastTargets()) PostMessage(target, message, wParam, lParam);
    return TRUE;
  }
  // A handle not among the core's windows is handed to the desktop when joined; otherwise the post
  // fails. A null window skips this test and is queued without a target.
  if (window != nullptr && Find(window) == nullptr)
    return DesktopJoined() && DesktopPost(window, message, wParam, lParam) ? TRUE : FALSE;
  if (core.queue.size() >= MAX_QUEUE) return FALSE;
  MSG msg;
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = static_cast<DWORD>(Now());
  core.queue.push_back(msg);
  return TRUE;
}

// Quit is reported as FALSE, which ends the usual loop, with the exit code in wParam. Each wait is
// followed by a fresh retrieval, since a wait may produce nothing that passes the filter.
BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) return FALSE;
  for (;;) {
    if (RetrieveMessage(msg, window, filterMin, filterMax, true)) return msg->message != WM_QUIT ? TRUE : FALSE;
    WaitForInput(WaitKind::GetMessage, nullptr);
  }
}

// Looks twice: the presenter is asked once in between, so input it posts there is returned by this
// same call.
BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (msg == nullptr) return FALSE;
  bool remove = (removeFlags & PM_REMOVE) != 0;
  if (RetrieveMessage(msg, window, filterMin, filterMax, remove)) return TRUE;
  WaitForInput(WaitKind::Peek, nullptr);
  return RetrieveMessage(msg, window, filterMin, filterMax, remove) ? TRUE : FALSE;
}

// The message is left in place for the next GetMessage or PeekMessage. A pending quit request also
// ends the wait.
BOOL WaitMessage() {
  MSG msg;
  while (!RetrieveMessage(&msg, nullptr, 0, 0, false)) WaitForInput(WaitKind::GetMessage, nullptr);
  return TRUE;
}

// Uses the key state recorded by RetrieveMessage, so call it right after retrieving the key
// message and before the next retrieval.
BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN) return FALSE;
  TCore& core = Core();
  bool shift = core.keyDown[VK_SHIFT] != 0;
  bool control = core.keyDown[VK_CONTROL] != 0;
  UINT key = static_cast<UINT>(msg->wParam);
  int ch = -1;
  if (key >= 'A' && key <= 'Z') {
    // Control wins over Shift. For the C key (67): with Control 67 - 65 + 1 = 3, with Shift 67,
    // and with neither 67 - 65 + 97 = 99, a small c.
    ch = control ? static_cast<int>(key - 'A' + 1) : shift ? static_cast<int>(key) : static_cast<int>(key - 'A' + 'a');
  } else if (key >= '0' && key <= '9') {
    ch = static_cast<int>(key);
  } else if (key == VK_RETURN) {
    ch = control ? '\n' : '\r';
  } else if (key == VK_ESCAPE) {
    ch = 0x1B;
  } else if (key == VK_BACK) {
    ch = 0x08;
  } else if (key == VK_TAB) {
    ch = '\t';
  } else if (key == VK_SPACE) {
    ch = ' ';
  }
  if (ch < 0) return FALSE;
  MSG charMsg = *msg;
  charMsg.message = WM_CHAR;
  charMsg.wParam = static_cast<WPARAM>(ch);
  // The character goes to the front so that it arrives before messages already waiting, such as
  // the key's release. It keeps the key message's window, lParam and time.
  core.queue.push_front(charMsg);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  TCore& core = Core();
  // A timer with its own procedure bypasses the window procedure, and lParam is replaced by the
  // current tick count. This comes before the window lookup because such a timer may have no
  // window.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (core.spy) core.spy(win::MessageEvent{msg->hwnd, msg->message, msg->wParam, msg->lParam, true});
    return CallWindowProc(proc, msg->hwnd, WM_TIMER, msg->wParam, static_cast<LPARAM>(Now() & 0xFFFFFFFF));
  }
  TWindowEntry* entry = Find(msg->hwnd);
  // A message whose window has gone since it was posted is dropped, unseen by the spy.
  if (entry == nullptr) return 0;
  if (core.spy) core.spy(win::MessageEvent{msg->hwnd, msg->message, msg->wParam, msg->lParam, true});
  return CallWindowProc(entry->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Quit is a flag, not a queue entry, so messages posted before or after it still come out first. A
// second call before retrieval replaces the exit code.
void PostQuitMessage(int exitCode) {
  Core().quitPosted = true;
  Core().quitCode = exitCode;
}

DWORD GetMessageTime() { return Core().lastMessageTime; }

// A held key returns 0x8000, which is negative as a SHORT, so callers may test the sign or the
// high bit. The low toggle bit is not kept.
SHORT GetKeyState(int virtualKey) {
  return Core().keyDown[virtualKey & 0xFF] != 0 ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

// ---- timers -----------------------------------------------------------------------------------

UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC proc) {
  TCore& core = Core();
  if (window != nullptr && Find(window) == nullptr) return 0;
  if (window == nullptr && proc == nullptr) return 0;
  // A timer without a window ignores the caller's id; the new one returned here is what KillTimer
  // needs.
  if (window == nullptr) id = core.nextTimerId++;
  // A zero interval would leave the timer due again at the same moment, and AdvanceClock would
  // never get past it.
  if (elapse == 0) elapse = 1;
  // Setting an existing timer restarts it in place: the period counts from now, and the new order
  // puts it behind others due at the same time.
  for (TTimerEntry& timer : core.timers) {
    if (timer.window == window && timer.id == id) {
      timer.interval = elapse;
      timer.due = Now() + elapse;
      timer.proc = proc;
      timer.order = ++core.timerOrder;
      // Zero means failure to the caller, so a window's timer with id 0 reports 1. It is still
      // stored under 0, and its ticks and KillTimer use 0.
      return window == nullptr ? id : (id != 0 ? id : 1);
    }
  }
  TTimerEntry timer;
  timer.window = window;
  timer.id = id;
  timer.interval = elapse;
  timer.due = Now() + elapse;
  timer.proc = proc;
  timer.order = ++core.timerOrder;
  core.timers.push_back(timer);
  return window == nullptr ? id : (id != 0 ? id : 1);
}

BOOL KillTimer(HWND window, UINT id) {
  auto& timers = Core().timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const TTimerEntry& t) { return t.window == window && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  // A tick already queued for it is dropped too.
  auto& queue = Core().queue;
  queue.erase(std::remove_if(queue.begin(), queue.end(),
                             [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == window && m.wParam == id; }),
              queue.end());
  return TRUE;
}

// The value wraps to zero after 2^32 milliseconds, about 49.7 days, so compare ticks by unsigned
// difference.
DWORD GetTickCount() { return static_cast<DWORD>(Now() & 0xFFFFFFFF); }
DWORD GetCurrentTime() { return GetTickCount(); }

// ---- registered messages and atoms ------------------------------------------------------------

ATOM GlobalAddAtom(LPCSTR name) {
  if (name == nullptr) return 0;
  // An integer name is its own atom: nothing is stored or counted for it.
  if (IS_INTRESOURCE(name)) return static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
  std::string text = name;
  if (text.empty() || text.size() > 255) return 0;
  // An answer from the desktop is final, and the local table is then left untouched.
  if (std::optional<ATOM> shared = DesktopAtomAdd(text)) return *shared;
  TCore& core = Core();
  // Names match without regard to case, while the first spelling is kept as the text. Adding "Foo"
  // and then "FOO" gives one atom with count 2, which takes two deletes to remove.
  std::string key = dos::ToUpperAscii(text);
  auto it = core.atomsByName.find(key);
  if (it != core.atomsByName.end()) {
    ++core.atoms[it->second].second;
    return it->second;
  }
  if (core.nextAtom == 0xFFFF) return 0;
  ATOM atom = core.nextAtom++;
  core.atomsByName[key] = atom;
  core.atoms[atom] = {text, 1};
  return atom;
}

ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom >= REGISTERED_MESSAGE_FIRST)
    if (std::optional<ATOM> shared = DesktopAtomDelete(atom)) return *shared;
  TCore& core = Core();
  auto it = core.atoms.find(atom);
  // Zero means success. An unknown atom below the registered range counts as deleted; one within
  // the range is returned unchanged to signal failure.
  if (it == core.atoms.end()) return atom < REGISTERED_MESSAGE_FIRST ? 0 : atom;
  if (--it->second.second <= 0) {
    // The name key is rebuilt from the stored text, so it must go before the entry that holds that
    // text.
    core.atomsByName.erase(dos::ToUpperAscii(it->second.first));
    core.atoms.erase(it);
  }
  return 0;
}

ATOM GlobalFindAtom(LPCSTR name) {
  if (name == nullptr) return 0;
  if (std::optional<ATOM> shared = DesktopAtomFind(name)) return *shared;
  auto it = Core().atomsByName.find(dos::ToUpperAscii(name));
  return it != Core().atomsByName.end() ? it->second : 0;
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int room) {
  // When joined, the desktop alone answers. In both cases an unknown atom is copied out as an
  // empty string.
  if (DesktopJoined()) {
    std::optional<std::string> name = DesktopAtomName(atom);
    return static_cast<UINT>(CopyToBuffer(name.value_or(std::string()), buffer, room));
  }
  auto it = Core().atoms.find(atom);
  return static_cast<UINT>(CopyToBuffer(it != Core().atoms.end() ? it->second.first : std::string(), buffer, room));
}

// Message numbers come from the same table as atoms, so one name gives one number however its
// letters are cased.
UINT RegisterWindowMessage(LPCSTR name) {
  if (name == nullptr || IS_INTRESOURCE(name) || *name == 0) return 0;
  if (std::optional<UINT> shared = DesktopRegisterMessage(name)) return *shared;
  TCore& core = Core();
  auto it = core.atomsByName.find(dos::ToUpperAscii(name));
  if (it != core.atomsByName.end()) return it->second;  // registered messages are never deleted
  ATOM atom = GlobalAddAtom(name);
  // The huge count outlasts any realistic number of GlobalDeleteAtom calls, each of which takes
  // off one.
  if (atom != 0) core.atoms[atom].second = 1 << 30;
  return atom;
}

// ---- the clock, the presenter, the spy --------------------------------------------------------

namespace win {

void AdvanceClock(DWORD milliseconds) {
  TCore& core = Core();
  if (core.realTime) return;
  // The layers' time of day moves with the tick clock, in whole seconds.
  static DWORD pendingMilliseconds = 0;
  // The remainder is carried between calls so that short steps add up. Two steps of 700 add no
  // second the first time, then 1400 / 1000 = 1, leaving 400.
  pendingMilliseconds += milliseconds % 1000;
  dos::AdvanceClock(static_cast<std::int64_t>(milliseconds / 1000 + pendingMilliseconds / 1000));
  pendingMilliseconds %= 1000;
  std::uint64_t target = core.now + milliseconds;
  // Ticks are dispatched directly, not queued. A timer of interval 100 due at 100, with the clock
  // advanced from 0 by 250, fires at 100 and 200, and the clock then ends at 250 with the next
  // tick due at 300.
  for (;;) {
    TTimerEntry* timer = NextDueTimer(target);
    if (timer == nullptr) break;
    // A timer already overdue fires at the present moment; the clock is not turned back to it.
    core.now = std::max(core.now, timer->due);
    MSG msg = TimerMessage(*timer);
    // Reschedule before dispatching: the handler may set or kill timers, after which this pointer
    // can no longer be used.
    timer->due = core.now + timer->interval;
    if (msg.hwnd != nullptr && Find(msg.hwnd) == nullptr) continue;
    DispatchMessage(&msg);
    // A handler may itself advance the clock beyond the target; the target follows, so timers that
    // fell due meanwhile are still served.
    target = std::max(target, core.now);
  }
  core.now = std::max(core.now, target);
}

void UseRealTimeClock(bool real) {
  TCore& core = Core();
  if (real == core.realTime) return;
  if (real) {
    // Placing the start in the past keeps time continuous: with the virtual clock at 5000, the
    // start is five seconds ago and Now goes on from 5000.
    core.realStart = std::chrono::steady_clock::now() - std::chrono::milliseconds(core.now);
  } else {
    // Now must still read real time here, which is why the flag changes last.
    core.now = Now();
  }
  core.realTime = real;
}

TWindowObserver* SetObserver(TWindowObserver* observer) {
  TWindowObserver* previous = Core().observer;
  Core().observer = observer;
  return previous;
}

TWindowObserver* GetObserver() { return Core().observer; }

void SetMessageSpy(MessageSpy spy) { Core().spy = std::move(spy); }

// Sets the state directly and posts no message; a key message retrieved later can overwrite it.
void SetKeyDown(UINT virtualKey, bool down) { Core().keyDown[virtualKey & 0xFF] = down ? 1 : 0; }

void FailWindowCreationAt(int n) { Core().failWindowCreationAt = n < 0 ? 0 : n; }

std::string DialogResourceName(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr ? entry->resourceName : std::string();
}

std::string DescribeScreen() {
  HWND active = GetActiveWindow();
  TWindowEntry* entry = Find(active);
  if (entry == nullptr) {
    // With no active window, the last visible top-level window in map order is described.
    for (auto& [key, other] : Core().windows)
      if (IsTopLevel(*other) && other->visible) entry = other.get();
  }
  if (entry == nullptr) return "no window";
  std::string out = entry->resourceName.empty() ? "window of class " + entry->className : "dialog " + entry->resourceName;
  out += " \"" + entry->text + "\"";
  if (!entry->enabled) out += " (disabled)";
  return out;
}

void ResetWindowSystem() {
  TCore& core = Core();
  // Entries are moved aside, not freed, because a reset may come from inside a window procedure
  // that is still using one. They are freed below only when no dispatch is running.
  for (auto& [key, entry] : core.windows) core.graveyard.push_back(std::move(entry));
  core.windows.clear();
  core.byWord.fill(nullptr);
  core.paintPending.clear();
  DesktopAllWindowsGone();
  if (core.dispatchDepth == 0) core.graveyard.clear();
  core.nextWindow = 1;
  core.classes.clear();
  core.queue.clear();
  core.quitPosted = false;
  core.quitCode = 0;
  core.timers.clear();
  core.nextTimerId = 0x100;
  core.now = 0;
  core.realTime = false;
  core.activation.clear();
  core.focus = nullptr;
  core.active = nullptr;
  core.atoms.clear();
  core.atomsByName.clear();
  // Ids, handles and the clock restart at fixed values, so a run after a reset gets the same
  // numbers as the first.
  core.nextAtom = REGISTERED_MESSAGE_FIRST;
  std::memset(core.keyDown, 0, sizeof core.keyDown);
  core.messageBoxes.clear();
  core.helpRequests.clear();
  core.beeps.clear();
  core.cursor = nullptr;
  core.failWindowCreationAt = 0;
  core.spy = nullptr;
  core.observer = nullptr;
  ResetMenus();
  ResetGdi();
  ResetGlobalMemory();
  ResetLibraries();
  ResetTemplates();
}

}  // namespace win
