// The receiver's start-up checks, its hidden window with the polling timer, the About box and
// the dispatch by command word.
//
// Invariants: the state word is written only as whole words that keep bit 0 as found, 4 then 6
// around a posted command; a state other than posted is never touched by a tick; the window
// ends only once (WM_DESTROY, or WM_ENDSESSION when the session really ends).
#include "receiver/receiver.h"

#include "common/receiver_records.h"
#include "platform/dos/ascii.h"
#include "platform/win/kernel.h"
#include "platform/win/win.h"

namespace receiver {

namespace {

constexpr const char* CLASS_NAME = "WINAppWClass";
constexpr const char* WINDOW_TITLE = "KV Win Command Processor";

// All that the window procedure, the timer tick and the commands share. OnCreate fills most of it,
// and assigning a fresh value resets it.
struct TReceiverState {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  WORD mailboxSegment = 0, mailboxOffset = 0;
  UINT selector = 0;
  TMailbox mailbox;
  TIMERPROC timerProc = nullptr;
  std::int16_t idleTicks = 0;
  bool ended = false;
};

TReceiverState g_state;

// Needs the window and timerProc that OnCreate stores. The new interval counts from this call.
void RestartPollTimer(UINT milliseconds) {
  KillTimer(g_state.window, POLL_TIMER);
  SetTimer(g_state.window, POLL_TIMER, milliseconds, g_state.timerProc);
}

// The presence bit is masked out, so a posted command is recognized whether or not that bit is
// set.
bool CommandPosted() { return (g_state.mailbox.State() & ~common::MAILBOX_RECEIVER_PRESENT) == common::MAILBOX_POSTED; }

void RunPostedCommand() {
  TMailbox& mailbox = g_state.mailbox;
  // Busy is written before the dispatch because WARN runs a modal dialog, whose message loop can
  // deliver further ticks. Those ticks no longer see a posted command and so cannot start it a
  // second time.
  mailbox.SetState(static_cast<std::uint16_t>((mailbox.State() & common::MAILBOX_RECEIVER_PRESENT) | common::MAILBOX_BUSY));
  DispatchMailboxCommand(mailbox);
  // The state is read again here, so a presence bit that EndReceiver cleared during the command
  // stays cleared.
  mailbox.SetState(static_cast<std::uint16_t>((mailbox.State() & common::MAILBOX_RECEIVER_PRESENT) | common::MAILBOX_DONE));
}

LRESULT OnCreate(HWND window) {
  g_state.window = window;
  GetMailboxAddress();
  // The data selector serves as the pattern for the new one, which is then pointed at the
  // mailbox's real-mode address. GetMailboxAddress must have run before the base is set.
  g_state.selector = AllocSelector(GetDataSelector());
  SetSelectorLimit(g_state.selector, common::MAILBOX_BYTES);
  SetSelectorBase(g_state.selector, win::RealModeLinear(g_state.mailboxSegment, g_state.mailboxOffset));
  g_state.mailbox = TMailbox(SelectorBytes(g_state.selector, 0, common::MAILBOX_BYTES));
  // Returning -1 from WM_CREATE makes CreateWindow fail, so CreateReceiverWindow returns FALSE and
  // the message loop is never entered.
  if (!g_state.mailbox.Valid()) return -1;
  // The bit is added to the word as found, so a command posted before start-up is still there for
  // the first tick.
  g_state.mailbox.SetState(static_cast<std::uint16_t>(g_state.mailbox.State() | common::MAILBOX_RECEIVER_PRESENT));
  g_state.idleTicks = 0;
  // Kept in the state because each timer restart passes the same procedure again.
  g_state.timerProc = MakeProcInstance(static_cast<TIMERPROC>(MAINWNDPROC), g_state.instance);
  SetTimer(window, POLL_TIMER, POLL_IDLE_MS, g_state.timerProc);
  return 0;
}

LRESULT OnPollTick(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CommandPosted()) {
    g_state.idleTicks = 0;
    // The faster pace is set before the command runs, so the next command of a series is found
    // within about a second.
    RestartPollTimer(POLL_BUSY_MS);
    RunPostedCommand();
    return 0;
  }
  // The counter must exceed 10, so the eleventh idle tick in a row, about 11 seconds after the
  // last command at the 1000 ms pace, brings back 5000 ms.
  if (++g_state.idleTicks > IDLE_TICKS_BEFORE_SLOWING) {
    g_state.idleTicks = 0;
    RestartPollTimer(POLL_IDLE_MS);
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Both WM_ENDSESSION and WM_DESTROY lead here, and the flag lets only the first do the work.
void EndReceiver(HWND window) {
  if (g_state.ended) return;
  g_state.ended = true;
  KillTimer(window, POLL_TIMER);
  TMailbox& mailbox = g_state.mailbox;
  mailbox.SetState(static_cast<std::uint16_t>(mailbox.State() & ~common::MAILBOX_RECEIVER_PRESENT));
  // A command posted before the end still gets its answer. The presence bit is already clear by
  // then, and RunPostedCommand keeps it so.
  if (CommandPosted()) RunPostedCommand();
  PostQuitMessage(0);
}

void RegisterAboutBox() {
  win::DialogTemplate about;
  about.resourceName = "AboutBox";
  about.caption = "About WINApp";
  about.cx = 144;
  about.cy = 75;
  about.controls = {
      {-1, "STATIC", "Kelvaro Vantorim 3.0", SS_CENTER, 0, 5, 144, 8},
      {-1, "STATIC", "Windows Command Processor", SS_CENTER, 0, 14, 144, 8},
      {-1, "STATIC", "Version 1.0", SS_CENTER, 0, 34, 144, 8},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 53, 55, 32, 14},
  };
  win::RegisterDialogTemplate(std::move(about));
}

void RegisterWarnDialog() {
  win::DialogTemplate warn;
  warn.resourceName = "WarnDlg";
  warn.caption = "Kelvaro Vantorim Warning Window";
  warn.cx = 183;
  warn.cy = 107;
  warn.fontName = "MS Sans Serif";
  warn.fontSize = 10;
  warn.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME | WS_VISIBLE;
  warn.controls = {
      {101, "STATIC", "", 0, 15, 7, 152, 73},
      {102, "BUTTON", "&Pause", WS_TABSTOP, 16, 87, 40, 14},
      {103, "BUTTON", "C&ontinue", WS_TABSTOP, 71, 87, 40, 14},
      {104, "BUTTON", "&Cancel", WS_TABSTOP, 126, 87, 40, 14},
  };
  win::RegisterDialogTemplate(std::move(warn));
}

}  // namespace

HINSTANCE ReceiverInstance() { return g_state.instance; }
HWND ReceiverWindow() { return g_state.window; }
TMailbox& ReceiverMailbox() { return g_state.mailbox; }

void ResetReceiverForTests() {
  // Must come before the state is replaced, which would lose the selector. The window and its
  // timer are forgotten, not destroyed.
  if (g_state.selector != 0) FreeSelector(g_state.selector);
  g_state = TReceiverState{};
  ResetEventLink();
  ResetWarnState();
}

void RegisterReceiverResources() {
  win::RegisterMenuTemplate(
      {"WINAppMenu", {win::MenuPopup("&Help", {win::MenuItem("&About WINApp...", IDM_ABOUT)})}});
  RegisterAboutBox();
  RegisterWarnDialog();
}

std::int16_t CheckAgentPresence() {
  RealModeRegisters vector;
  // DPMI function 0200h on interrupt 31h returns the real-mode vector of the interrupt in bx as
  // segment cx and offset dx.
  vector.ax = 0x0200;
  vector.bx = common::AGENT_INTERRUPT;
  Int86(0x31, vector);
  // A null vector means no handler is installed, and calling the interrupt would run whatever lies
  // at address 0.
  if (vector.cx == 0 && vector.dx == 0) return -1;
  RealModeRegisters call;
  call.ax = common::AGENT_SIGNATURE;
  call.bx = common::AGENT_PRESENCE;
  Int86(common::AGENT_INTERRUPT, call);
  // A handler alone is no proof, as another program may own the interrupt. The agent shows itself
  // by replacing the request in bx with its signature.
  return call.bx == common::AGENT_SIGNATURE ? 0 : -1;
}

// Reports no failure, so CheckAgentPresence has to succeed first, as it does in ReceiverMain.
void GetMailboxAddress() {
  RealModeRegisters call;
  call.ax = common::AGENT_SIGNATURE;
  call.bx = common::AGENT_MAILBOX_ADDRESS;
  Int86(common::AGENT_INTERRUPT, call);
  g_state.mailboxSegment = call.cx;
  g_state.mailboxOffset = call.dx;
}

BOOL RegisterReceiverClass(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.lpfnWndProc = MAINWNDPROC;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = WordToHandle<HBRUSH>(static_cast<WORD>(COLOR_WINDOW + 1));
  wc.lpszMenuName = "WINAppMenu";
  wc.lpszClassName = CLASS_NAME;
  return RegisterClass(&wc) != 0 ? TRUE : FALSE;
}

BOOL CreateReceiverWindow(HINSTANCE instance, int) {
  // Stored before CreateWindow because WM_CREATE arrives inside that call, and OnCreate uses the
  // instance for its timer procedure.
  g_state.instance = instance;
  HWND window = CreateWindow(CLASS_NAME, WINDOW_TITLE, WS_MINIMIZE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance,
                             nullptr);
  if (window == nullptr) return FALSE;
  HMENU system = GetSystemMenu(window, FALSE);
  DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);
  DeleteMenu(system, SC_MAXIMIZE, MF_BYCOMMAND);
  DeleteMenu(system, SC_CLOSE, MF_BYCOMMAND);
  // With Size, Maximize and Close gone, the standard menu holds Restore, Move and Minimize at 0 to
  // 2, so position 3 is the separator. It must follow the three deletions, which shift the
  // positions.
  DeleteMenu(system, 3, MF_BYPOSITION);
  ShowWindow(window, SW_HIDE);
  return TRUE;
}

// Each failed check ends the program silently with 0, before anything is registered. A previous
// instance also ends it, so one receiver serves the mailbox.
int ReceiverMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show) {
  if ((GetWinFlags() & WF_ENHANCED) == 0) return 0;
  if (CheckAgentPresence() != 0) return 0;
  if (previous != nullptr) return 0;
  RegisterReceiverResources();
  if (!RegisterReceiverClass(instance)) return 0;
  if (!CreateReceiverWindow(instance, show)) return 0;
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UINT events = EventsMessageNumber();
  // The number is registered at run time and cannot be a case label. The test for 0 keeps WM_NULL
  // from matching while nothing is registered.
  if (events != 0 && message == events) {
    // A message that carries this window's own handle is dropped and not handled as a partner's.
    if (LOWORD(lParam) == HandleToWord(window)) return 0;
    return OnEventsMessage(message, wParam, lParam);
  }
  switch (message) {
    case WM_CREATE: return OnCreate(window);
    case WM_TIMER:
      // The timer names this procedure as its timer procedure, and there too the third argument is
      // the timer's id.
      if (wParam != POLL_TIMER) return 0;
      return OnPollTick(window, message, wParam, lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) != IDM_ABOUT) return DefWindowProc(window, message, wParam, lParam);
      DialogBox(g_state.instance, "AboutBox", window, MakeProcInstance(static_cast<DLGPROC>(ABOUT), g_state.instance));
      return 0;
    case WM_ENDSESSION:
      // A session that goes on (another program refused to end it) keeps the receiver.
      if (wParam != 0) EndReceiver(window);
      return 0;
    case WM_DESTROY: EndReceiver(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

BOOL CALLBACK ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

std::int16_t DispatchMailboxCommand(TMailbox& mailbox) {
  std::vector<std::string> strings = mailbox.Strings();
  // An empty text area gives an empty word, which matches no command and gets code 50.
  const std::string word = strings.empty() ? std::string() : strings.front();
  auto is = [&](const char* name) { return dos::EqualsIgnoreCase(word, name); };
  if (is("ICON")) return RunIconCommand(mailbox);
  if (is("INI")) return RunIniCommand(mailbox);
  if (is("SCHED")) return RunSchedCommand(mailbox);
  if (is("WARN")) {
    // Blocks until the dialog closes; its result becomes the code. The dialog gets the mailbox by
    // address, so the mailbox must outlive the call.
    int result = DialogBoxParam(g_state.instance, "WarnDlg", g_state.window,
                                MakeProcInstance(static_cast<DLGPROC>(WARNDLGPROC), g_state.instance),
                                reinterpret_cast<LPARAM>(&mailbox));
    mailbox.SetCode(static_cast<std::int16_t>(result));
    return static_cast<std::int16_t>(result);
  }
  mailbox.WriteText("UNSUPPORTED COMMAND\n");
  mailbox.SetCode(50);
  return 50;
}

}  // namespace receiver
