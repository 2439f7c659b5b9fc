// The message core: what a window receives from creation to destruction, queue order, nested
// sends, broadcasts answered inside the send, registered messages, timers on the layer's clock
// and the end of a wait that nobody can answer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/tests/message_log.h"

namespace {

using namespace wintest;

// Everything goes to the default handling, so tests with this procedure see what the layer does by
// itself, such as turning a close command into the destruction of the window.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// Tests that create a "TestPlain" window directly must call this first, because it is what
// registers the class.
HWND MakeWindow(const char* title = "W", DWORD style = WS_OVERLAPPEDWINDOW) {
  WNDCLASS wc;
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "TestPlain";
  RegisterClass(&wc);  // the second registration fails, as it should; the class is there
  return CreateWindow("TestPlain", title, style, 0, 0, 100, 100, nullptr, nullptr, win::ProgramInstance(), nullptr);
}

class MessageTest : public TWindowTest {};

TEST_F(MessageTest, LifeOfAWindowSendsTheseMessagesInThisOrder) {
  // The focus messages are let through the filter but are absent from the expected table. Since
  // the log must match the table entry for entry, the test fails if one arrives.
  TMessageLog log({WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_PAINT, WM_CLOSE,
                   WM_DESTROY, WM_NCDESTROY, WM_SYSCOMMAND});
  HWND window = MakeWindow("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(window, nullptr);
  PumpPending();
  // The command is queued here and acts only when pumped: default handling then sends WM_CLOSE,
  // and that in turn destroys the window.
  PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpPending();
  EXPECT_FALSE(IsWindow(window));
  log.Expect({Sent(WM_NCCREATE), Sent(WM_CREATE), Sent(WM_SHOWWINDOW, 1, 0), Sent(WM_ACTIVATE, 1, 0), Posted(WM_PAINT, 0, 0),
              Posted(WM_SYSCOMMAND, SC_CLOSE, 0), Sent(WM_CLOSE, 0, 0), Sent(WM_DESTROY, 0, 0), Sent(WM_NCDESTROY, 0, 0)},
             "create visible, paint, close from the system menu");
}

TEST_F(MessageTest, QueueGivesPostedMessagesInOrderThenQuitThenPaint) {
  HWND window = MakeWindow();
  // The paint request is made first but must come out last, behind the posted messages and the
  // quit.
  ShowWindow(window, SW_SHOW);  // a paint request
  PostMessage(window, WM_USER + 1, 1, 0);
  PostMessage(window, WM_USER + 2, 2, 0);
  PostQuitMessage(5);
  struct {
    UINT message;
    WPARAM wParam;
    // GetMessage gives FALSE for WM_QUIT alone, with the exit code 5 in wParam. The paint that
    // follows shows that the quit is used up once it has been taken.
    BOOL result;
  } const expected[] = {{WM_USER + 1, 1, TRUE}, {WM_USER + 2, 2, TRUE}, {WM_QUIT, 5, FALSE}, {WM_PAINT, 0, TRUE}};
  for (const auto& e : expected) {
    MSG msg;
    BOOL result = GetMessage(&msg, nullptr, 0, 0);
    EXPECT_EQ(msg.message, e.message);
    EXPECT_EQ(msg.wParam, e.wParam);
    EXPECT_EQ(result, e.result);
  }
}

TEST_F(MessageTest, SendInsideASendIsAnsweredBeforeTheOuterSendReturns) {
  // A lambda used as a window procedure cannot capture, so what it shares with the test is static.
  // Statics outlive a test run, hence the clear before use.
  static std::vector<std::string> order;
  order.clear();
  static HWND other = nullptr;
  WNDCLASS wc;
  wc.lpszClassName = "Nesting";
  wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_USER) {
      order.push_back("outer in");
      // The outer handler is suspended here until the inner one returns 41. It then adds one, so
      // the first caller receives 42.
      LRESULT answer = SendMessage(other, WM_USER + 1, 0, 0);
      order.push_back("outer got " + std::to_string(answer));
      return answer + 1;
    }
    if (message == WM_USER + 1) {
      order.push_back("inner");
      return 41;
    }
    return DefWindowProc(window, message, wParam, lParam);
  };
  RegisterClass(&wc);
  HWND first = CreateWindow("Nesting", "a", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  other = CreateWindow("Nesting", "b", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessage(first, WM_USER, 0, 0), 42);
  EXPECT_EQ(order, (std::vector<std::string>{"outer in", "inner", "outer got 41"}));
}

TEST_F(MessageTest, BroadcastReachesTopLevelWindowsAndTheirAnswersArriveInsideTheSend) {
  static UINT hello = 0;
  static std::vector<HWND> answered;
  answered.clear();
  hello = RegisterWindowMessage("EVENTS");
  ASSERT_GE(hello, REGISTERED_MESSAGE_FIRST);
  EXPECT_EQ(RegisterWindowMessage("events"), hello) << "the same name, without regard to case";
  EXPECT_NE(RegisterWindowMessage("OTHER"), hello);

  WNDCLASS wc;
  wc.lpszClassName = "Peer";
  wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // The low word of lParam carries the sender's window handle, which lets a receiver reply to it
    // directly. The reply is the same message with the replying window's handle in that place.
    if (message == hello && wParam == 100) {
      HWND sender = WordToHandle<HWND>(LOWORD(lParam));
      if (sender == window) return 0;  // its own broadcast
      if (GetWindowTextLength(window) == 4)  // "peer" answers, "mute" does not
        SendMessage(sender, hello, 100, MAKELPARAM(HandleToWord(window), 0));
      else
        answered.push_back(window);
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  };
  RegisterClass(&wc);
  HWND receiver = CreateWindow("Peer", "receiver", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND peer = CreateWindow("Peer", "peer", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // The child's title also has four letters, so if the broadcast reached it, it would answer too
  // and the receiver would be recorded twice.
  HWND child = CreateWindow("Peer", "kid!", WS_CHILD, 0, 0, 1, 1, peer, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);

  // Nothing is pumped between this call and the check, so the peer's reply must have been
  // delivered before the broadcast returned.
  SendMessage(HWND_BROADCAST, hello, 100, MAKELPARAM(HandleToWord(receiver), 0));
  // The receiver (an 8-letter title) recorded the peer's answer during the broadcast; the child
  // window was never asked.
  EXPECT_EQ(answered, std::vector<HWND>{receiver});
}

TEST_F(MessageTest, TimersFireInTimeOrderEachAtItsOwnMoment) {
  static std::vector<std::pair<UINT, DWORD>> ticks;
  ticks.clear();
  WNDCLASS wc;
  wc.lpszClassName = "Ticking";
  wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_TIMER) {
      ticks.push_back({static_cast<UINT>(wParam), GetTickCount()});
      // Timer 2 ends itself from inside its own handler at its second tick, at 3000. The later
      // KillTimer call returns FALSE because of this.
      if (wParam == 2 && GetTickCount() >= 3000) KillTimer(window, 2);
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  };
  RegisterClass(&wc);
  HWND window = CreateWindow("Ticking", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  SetTimer(window, 1, 1000, nullptr);
  SetTimer(window, 2, 1500, nullptr);
  // A callback timer without a window: called like a window procedure.
  static int callbacks = 0;
  callbacks = 0;
  // With no window the given id 0 is not used. The returned id is the one that identifies the
  // timer and has to be passed to KillTimer.
  UINT callbackId = SetTimer(nullptr, 0, 2500, [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_TIMER) ++callbacks;
    return 0;
  });
  ASSERT_NE(callbackId, 0u);

  // One large step must still deliver each tick at its own time, with GetTickCount showing that
  // moment inside the handler. At 3000 both timers are due and timer 1 comes first. The callback
  // runs once, at 2500, as its next turn would be 5000. The times assume a clock that the
  // fixture's reset has set to zero.
  win::AdvanceClock(4000);
  std::vector<std::pair<UINT, DWORD>> expected = {{1, 1000}, {2, 1500}, {1, 2000}, {1, 3000}, {2, 3000}, {1, 4000}};
  EXPECT_EQ(ticks, expected);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(GetTickCount(), 4000u);
  EXPECT_TRUE(KillTimer(nullptr, callbackId));
  EXPECT_FALSE(KillTimer(window, 2)) << "killed by its own handler";
  DestroyWindow(window);
  ticks.clear();
  // Timer 1 was not killed by hand, so only the destruction of its window can have stopped it.
  win::AdvanceClock(5000);
  EXPECT_TRUE(ticks.empty()) << "a destroyed window's timers go with it";
}

TEST_F(MessageTest, AWaitNobodyCanAnswerEndsTheRunNamingTheScreen) {
  HWND window = MakeWindow("Nothing to do", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(window, nullptr);
  // The creation messages, the paint among them, have to be taken out first, or GetMessage below
  // would have something to return.
  PumpPending();
  MSG msg;
  try {
    GetMessage(&msg, nullptr, 0, 0);
    FAIL() << "GetMessage returned with nothing to give";
  } catch (const win::TRunAborted& aborted) {
    // The error text must hold the window's title in quotes, so that a stuck run shows which
    // screen it was waiting on.
    EXPECT_NE(std::string(aborted.what()).find("\"Nothing to do\""), std::string::npos) << aborted.what();
  }
}

TEST_F(MessageTest, PeekWithNothingQueuedAsksThePresenterOnceAndDoesNotWait) {
  struct TCounting : win::TWindowObserver {
    int peeks = 0;
    // Returning false tells the layer that no input was provided. Peek must accept that answer and
    // return, without asking again.
    bool OnWaitForInput(win::WaitKind kind, HWND) override {
      if (kind == win::WaitKind::Peek) ++peeks;
      return false;
    }
  } presenter;
  win::SetObserver(&presenter);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(presenter.peeks, 1);
  // The observer is a local object, so the layer must let go of it before the test returns.
  win::SetObserver(nullptr);
}

TEST_F(MessageTest, DestroyingAParentTellsItBeforeItsChildrenAndDropsTheirPostedMessages) {
  TMessageLog log({WM_DESTROY, WM_NCDESTROY});
  HWND parent = MakeWindow();
  // For a child window the menu argument carries its control id, here 5.
  HWND child = CreateWindow("TestPlain", "c", WS_CHILD, 0, 0, 1, 1, parent, reinterpret_cast<HMENU>(5), nullptr, nullptr);
  PostMessage(child, WM_USER, 0, 0);
  log.Watch(parent);
  log.Watch(child);
  DestroyWindow(parent);
  // WM_DESTROY goes down from the parent to the child, while WM_NCDESTROY comes back up, the
  // child's first. A parent can therefore still reach its children while it handles WM_DESTROY.
  log.Expect({Sent(WM_DESTROY), Sent(WM_DESTROY), Sent(WM_NCDESTROY), Sent(WM_NCDESTROY)}, "destroy parent with child");
  EXPECT_EQ(log.Events()[0].window, parent);
  EXPECT_EQ(log.Events()[1].window, child);
  EXPECT_EQ(log.Events()[2].window, child);
  MSG msg;
  // The message posted to the child was not pumped before the destruction, so an empty queue shows
  // that it was dropped along with its window.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(MessageTest, HandlesFitSixteenBitsAndWindowTextsAreCutToTheRoom) {
  HWND window = MakeWindow("A long caption");
  EXPECT_EQ(WordToHandle<HWND>(HandleToWord(window)), window);
  char room[5];
  // The room of 5 includes the terminating zero, so 4 characters fit and the result counts just
  // those. GetWindowTextLength still reports the full 14.
  EXPECT_EQ(GetWindowText(window, room, sizeof room), 4);
  EXPECT_STREQ(room, "A lo");
  EXPECT_EQ(GetWindowTextLength(window), 14);
}

TEST_F(MessageTest, AHandleFindsItsWindowUntilTheWindowIsDestroyedOrTheSystemReset) {
  HWND parent = MakeWindow("P");
  HWND child = CreateWindow("TestPlain", "C", WS_CHILD, 0, 0, 10, 10, parent, reinterpret_cast<HMENU>(1),
                            win::ProgramInstance(), nullptr);
  ASSERT_TRUE(IsWindow(parent) && IsWindow(child));
  EXPECT_EQ(GetParent(child), parent);
  DestroyWindow(parent);
  PumpPending();
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  // A stale handle is accepted and gives a length of zero.
  EXPECT_EQ(GetWindowTextLength(child), 0);

  HWND other = MakeWindow("O");
  ASSERT_TRUE(IsWindow(other));
  win::ResetWindowSystem();
  EXPECT_FALSE(IsWindow(other));
  // MakeWindow registers the class again, so a window can be made straight after a reset.
  HWND again = MakeWindow("Again");
  char text[8] = {};
  GetWindowText(again, text, sizeof text);
  EXPECT_STREQ(text, "Again");
}

}  // namespace
