// The main window in the test's own process, its commands run under the headless driver, with
// the stand-in Event Processor serving the pipe as a process.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/codec/codec.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"
#include "platform/wsacc/tests/temp_workstation.h"
#include "scheduler/event_client.h"
#include "scheduler/scheduler.h"
#include "scheduler/tests/stand_in.h"

// Inside the PM face's namespace, so its names win over the Windows face's.
namespace os2pm {
namespace planrtest {

using namespace planr;
using ::planrtest::TStandIn;

inline EventRecord Named(const char* name, const char* command = "CMD.EXE") {
  EventRecord e;
  codec::CopyText(e.name, name);
  codec::CopyText(e.command, command);
  return e;
}

// Runs at the moment a `clock` step fires the test's timer: another client of the Event Processor.
inline std::function<void()>& Meanwhile() {
  static std::function<void()> meanwhile;
  return meanwhile;
}
inline MRESULT EXPENTRY MeanwhileProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && Meanwhile()) {
    WinStopTimer(0, window, 7);
    Meanwhile()();
  }
  return WinDefWindowProc(window, msg, mp1, mp2);
}

class TMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    win::ResetWindowSystem();
    ResetPresentationManager();
    Scheduler() = TSchedulerState{};
    RegisterSchedulerResources();
    ASSERT_TRUE(WinRegisterClass(0, "KVSCHED", CLIENTWNDPROC, CS_SIZEREDRAW, 0));
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU;
    Scheduler().frame = frame_ =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "KVSCHED", "Event Scheduler", 0, 0, ID_MAINWINDOW, &client_);
    ASSERT_NE(client_, nullptr);
    Scheduler().client = client_;
    Scheduler().started = true;
    WinRegisterClass(0, "KVMEANWHILE", MeanwhileProc, 0, 0);
    other_ = WinCreateWindow(HWND_OBJECT, "KVMEANWHILE", "", 0, 0, 0, 0, 0, nullptr, HWND_TOP, 1, nullptr, nullptr);
    Meanwhile() = nullptr;
  }
  void TearDown() override {
    Meanwhile() = nullptr;
    win::ResetWindowSystem();
    ResetPresentationManager();
  }
  // The stand-in with these events; the list filled from it, the item at `selected` selected.
  TStandIn& Serve(const std::vector<EventRecord>& events, int selected, std::vector<std::string> options = {}) {
    standIn_.reset();  // one server of the pipe at a time
    options.push_back("--no-dde");
    standIn_ = std::make_unique<TStandIn>(std::move(options));
    EXPECT_TRUE(standIn_->Ready());
    for (const EventRecord& e : events) EXPECT_GE(EpAddEvent(e), 0);
    for (std::size_t i = 0; i < events.size(); ++i) standIn_->NextRequest();
    RefreshEventList(-1, nullptr);
    standIn_->NextRequest();  // the count
    if (selected >= 0) WinSendMsg(Scheduler().list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(selected)), MPFROMSHORT(TRUE));
    return *standIn_;
  }
  // Runs the main window's command under the steps; the abort message, or "" when all went through.
  std::string Run(USHORT command, std::vector<ui::TStep> steps) {
    driver_ = std::make_unique<ui::THeadlessDriver>(std::move(steps));
    driver_->Attach();
    std::string aborted;
    try {
      WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    } catch (const win::TRunAborted& error) {
      aborted = error.what();
    }
    driver_->Detach();
    if (aborted.empty() && !driver_->Finished()) aborted = "left: " + driver_->NextStepText();
    return aborted;
  }
  std::vector<std::string> Transcript() const { return driver_->Transcript(); }
  // The removals the stand-in was asked for since the last look (the list's reads as it draws
  // come in between): everything up to the count this asks for.
  std::vector<std::string> Removals() {
    EpQueryCount();
    std::vector<std::string> removals;
    for (std::string line = standIn_->NextRequest(); line.rfind("1 -1 ", 0) != 0 && !line.empty();
         line = standIn_->NextRequest())
      if (line.rfind("5 ", 0) == 0) removals.push_back(line);
    return removals;
  }
  // Fires the test's timer (and so `Meanwhile`) at the next `clock` step.
  void Arm() { WinStartTimer(0, other_, 7, 500); }

  HWND frame_ = nullptr, client_ = nullptr, other_ = nullptr;
  std::unique_ptr<TStandIn> standIn_;
  std::unique_ptr<ui::THeadlessDriver> driver_;
};

inline const char* const kTitle = "Event Scheduler Error";

}  // namespace planrtest
}  // namespace os2pm
