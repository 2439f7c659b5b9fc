// kvwinapp as a process on the workstation: the start-up refusals, one receiver at a time, and
// the end of the session.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/win/tests/desktop_processes.h"

namespace {

using win::testing::TChildProgram;

// Runs kvwinapp as a child process and watches it from outside, through its exit status, its
// window class and the mailbox state printed by kvagent. Because the receiver starts in its own
// time, the window and the mailbox state are polled with a limit of ten seconds each.
class ReceiverProcessTest : public win::testing::TDesktopTest {
 protected:
  std::string AgentSays(const std::vector<std::string>& arguments) {
    TChildProgram agent(Program("kvagent"), arguments);
    std::string out;
    // An empty line ends the reading. The newline is put back after each line so that callers can
    // compare the whole output.
    for (std::string line = agent.ReadLine(); !line.empty(); line = agent.ReadLine()) out += line + "\n";
    agent.Wait();
    return out;
  }
  HWND AwaitReceiverWindow() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    HWND window = nullptr;
    while (window == nullptr && std::chrono::steady_clock::now() < deadline) {
      window = FindWindow("WINAppWClass", nullptr);
      if (window == nullptr) std::this_thread::yield();
    }
    return window;
  }
  // The window can be found before its creation has marked the mailbox, so the present state is
  // awaited rather than read once.
  std::string AwaitAgentResult(const std::string& wanted) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string result = AgentSays({"result"});
    while (result != wanted && std::chrono::steady_clock::now() < deadline) result = AgentSays({"result"});
    // After a timeout the last answer is returned, so the caller's comparison shows what the
    // mailbox held.
    return result;
  }
};

TEST_F(ReceiverProcessTest, WithoutTheAgentOrOutsideEnhancedModeItEndsAtOnce) {
  {
    TChildProgram receiver(Program("kvwinapp"), {});
    EXPECT_EQ(receiver.Wait(), 0);
  }
  ASSERT_EQ(AgentSays({"load"}), "loaded\n");
  // The mode is set before the child is started, so that it inherits it, and removed straight
  // afterwards so that later children do not.
  setenv("KV_WIN_MODE", "standard", 1);
  TChildProgram receiver(Program("kvwinapp"), {});
  unsetenv("KV_WIN_MODE");
  EXPECT_EQ(receiver.Wait(), 0);
  EXPECT_EQ(FindWindow("WINAppWClass", nullptr), nullptr);
  EXPECT_EQ(AgentSays({"result"}), "state 0\ncode 0\n");
}

TEST_F(ReceiverProcessTest, ASecondReceiverIsRefusedAndTheFirstEndsWithTheSession) {
  ASSERT_EQ(AgentSays({"load"}), "loaded\n");
  TChildProgram first(Program("kvwinapp"), {});
  HWND window = AwaitReceiverWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(AwaitAgentResult("state 1\ncode 0\n"), "state 1\ncode 0\n");

  TChildProgram second(Program("kvwinapp"), {});
  EXPECT_EQ(second.Wait(), 0);
  // State 1 must survive the second receiver's exit: a refused start may not clear the mark of the
  // one still running.
  EXPECT_EQ(AgentSays({"result"}), "state 1\ncode 0\n");

  ASSERT_EQ(AgentSays({"post", "HELLO"}), "posted\n");
  // FALSE means the session goes on after all, so the window must remain. Only TRUE ends the
  // receiver.
  SendMessage(window, WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(IsWindow(window));
  SendMessage(window, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(first.Wait(), 0);
  // HELLO was posted before the end and has its answer by the time the process is gone.
  EXPECT_EQ(AgentSays({"result"}), "state 6\ncode 50\nUNSUPPORTED COMMAND\n");
}

}  // namespace
