// A second copy of planr-pm on a workstation where one runs: it hands over and ends.
// (Its own test program: the control program's segments keep the first workstation they saw.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win/tests/desktop_processes.h"
#include "scheduler/event_client.h"

namespace {

class SecondCopyTest : public win::testing::TDesktopTest {
 protected:
  void SetUp() override {
    TDesktopTest::SetUp();
    ResetPresentationManager();
    win::ServeOtherProgramsWhenIdle(true);
  }
  void TearDown() override {
    win::ServeOtherProgramsWhenIdle(false);
    ResetPresentationManager();
    TDesktopTest::TearDown();
  }
};

// A running copy answers the hello of application "KVSCHED": a new copy then ends at its first
// tick, before it asks for the Event Processor (none runs here, which would stop it with 9008).
bool g_runningAnswered = false;
MRESULT EXPENTRY RunningCopyProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DDE_INITIATE) {
    const auto* init = static_cast<const DDEINIT*>(PVOIDFROMMP(mp2));
    if (std::string(init->pszAppName) == "KVSCHED") {
      WinDdeRespond(HWNDFROMMP(mp1), window, "KVSCHED", "EXIST");
      g_runningAnswered = true;
      WinPostMsg(window, os2pm::WM_QUIT, nullptr, nullptr);
    }
    return nullptr;
  }
  return WinDefWindowProc(window, msg, mp1, mp2);
}

TEST_F(SecondCopyTest, ASecondCopyHandsOverToTheRunningOneAndEndsAtItsFirstTick) {
  WinRegisterClass(0, "KVRUNNING", RunningCopyProc, 0, 0);
  ULONG flags = FCF_TITLEBAR;
  HWND running = nullptr;
  WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "KVRUNNING", "Event Scheduler", 0, 0, 2, &running);
  ASSERT_NE(running, nullptr);
  const std::string script = std::string(std::getenv("KV_WORKSTATION")) + "/second.txt";
  std::ofstream(script) << "clock +1000\nend\n";
  setenv("KV_UI", "headless", 1);
  setenv("KV_UI_SCRIPT", script.c_str(), 1);
  win::testing::TChildProgram second(Program("planr-pm"), {});
  unsetenv("KV_UI_SCRIPT");
  QMSG qmsg;
  while (WinGetMsg(0, &qmsg, nullptr, 0, 0)) WinDispatchMsg(0, &qmsg);
  EXPECT_TRUE(g_runningAnswered);
  EXPECT_EQ(second.Wait(), 0);
}

}  // namespace
